// A dialog opened for one drive works on that drive or on none. Two drives:
// drive 2 is primary when the dialog opens, drive 1 arrives, drive 2 leaves
// (drive 1 becomes primary) and comes back as a new device without its
// session. The dialog's next action sends nothing to either drive, tells the
// user, and closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "MessageBoxes.h"
#include "apptestsupport/ProgramTranslation.h"
#include "core/global_state.h"
#include "dialogs/change_factory_reset_pwd.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/factory_reset_select_dialog.h"
#include "dialogs/signin_dialog.h"
#include "stolvex/CallbackTransport.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/UserLanguage.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using dlgtest::Bytes;
using dlgtest::PrimaryDrive;

namespace {

const char* const kSecondName = "Stolvex Virtual Drive 00 01";

// The sentence for a drive that has gone, in the system's language.
QString goneText(bool reset)
{
    switch (UserLanguage::system()) {
    case UserLanguage::Language::Russian:
        return reset ? QStringLiteral("Носитель был отключён: начните сброс к заводским настройкам заново")
                     : QStringLiteral("Носитель был отключён: войдите снова");
    case UserLanguage::Language::Japanese:
        return reset ? QStringLiteral("デバイスが切断されました: 工場出荷時設定へのリセットをもう一度始めてください")
                     : QStringLiteral("デバイスが切断されました: もう一度サインインしてください");
    case UserLanguage::Language::Chinese:
        return reset ? QStringLiteral("设备已断开连接：请重新开始恢复出厂设置")
                     : QStringLiteral("设备已断开连接：请重新登录");
    case UserLanguage::Language::English:
        break;
    }
    return reset ? QStringLiteral("The drive was disconnected: start the factory reset again")
                 : QStringLiteral("The drive was disconnected: sign in again");
}

// An initialized drive with a typeable administrator password, as the
// dialogs' other tests set one up.
void setUp(apptest::EmulatedDrive& drive)
{
    drive.initializeWithUser();
    ASSERT_TRUE(drive.signInAdmin());
    Bytes admin = dlgtest::bytesOf(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(drive.device->changePassword(0, admin));
    drive.device->signOut();
}

class TwoDrives {
public:
    TwoDrives()
    {
        setUp(m_second);
        setUp(m_first);
        m_second.insert();
    }
    ~TwoDrives()
    {
        if (m_back)
            DeviceControllerNoDubles::instance()->detachDevice(kSecondName);
    }

    apptest::EmulatedDrive& second() { return m_second; }

    // Drive 1 arrives; drive 2 leaves and comes back as a new device. False
    // when drive 1 did not become the primary device.
    bool swap()
    {
        m_first.insert();
        m_second.pullOut();
        m_second.remove();
        if (app_global_state::instance()->primaryDevice() != m_first.device)
            return false;
        // Powered off with the plug: the chip's session is gone as well.
        m_second.chip().reset();
        chipemu::Chip* chip = &m_second.chip();
        auto log = m_backLog;
        m_back = std::make_shared<Device>(BaseApplet::CCID, kSecondName, "STX10002",
                                          CallbackTransport::factory([chip, log](const Bytes& command) {
                                              {
                                                  std::lock_guard<std::mutex> lock(log->mutex);
                                                  if (apptest::mainCode(command) >= 0)
                                                      log->codes.push_back(apptest::mainCode(command));
                                              }
                                              return chip->transmit(command);
                                          }));
        DeviceControllerNoDubles::instance()->attachDevice(m_back, "STX10002");
        m_first.clearCodes();
        std::lock_guard<std::mutex> lock(m_backLog->mutex);
        m_backLog->codes.clear();
        return app_global_state::instance()->primaryDevice() == m_first.device;
    }

    std::vector<int> firstCodes() { return m_first.codes(); }
    std::vector<int> backCodes()
    {
        std::lock_guard<std::mutex> lock(m_backLog->mutex);
        return m_backLog->codes;
    }

private:
    struct Log {
        std::mutex mutex;
        std::vector<int> codes;
    };
    dlgtest::FollowPrimaryDevice m_follow;
    apptest::EmulatedDrive m_second{"STX10002", kSecondName};
    apptest::EmulatedDrive m_first{"STX10001", "Stolvex Virtual Drive 00 00"};
    std::shared_ptr<Log> m_backLog = std::make_shared<Log>();
    std::shared_ptr<Device> m_back;
};

void typeAndClick(QWidget* dialog, const char* field, const QString& text, const char* button)
{
    dlgtest::typeInto(dialog, field, text);
    dlgtest::clickOn(dialog, button);
}

// Closes a dialog still waiting in exec() a while after the press (or long
// after the start, when the press never came), so a dialog that stays open
// fails the test instead of holding it until its time runs out.
class LeftOpen : public QObject {
public:
    LeftOpen()
    {
        m_started.start();
        m_poll.setInterval(100);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            const bool late =
                m_pressed.isValid() ? m_pressed.elapsed() > kAfterPressMs : m_started.elapsed() > kAtMostMs;
            if (!late)
                return;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && !qobject_cast<MessageFBox*>(dialog)) {
                m_closed << QString::fromLatin1(dialog->metaObject()->className());
                dialog->hide();
            }
        });
        m_poll.start();
    }
    void pressed() { m_pressed.start(); }
    // The dialogs it had to close, in order.
    const QStringList& closed() const { return m_closed; }

private:
    static constexpr qint64 kAfterPressMs = 20000;
    static constexpr qint64 kAtMostMs = 90000;
    QElapsedTimer m_started;
    QElapsedTimer m_pressed;
    QTimer m_poll;
    QStringList m_closed;
};

} // namespace

TEST(DialogForOneDriveByLanguage, ItsDriveGoneAndBackItSendsNothingTellsAndCloses)
{
    apptest::ProgramTranslation translation;
    struct Case {
        const char* name;
        bool reset; // the factory reset's advice, not the sign-in's
        std::function<std::unique_ptr<BaseDialog>(TwoDrives&)> open;
        std::function<void(BaseDialog*)> act;
    };
    const Case cases[] = {
        {"sign-in", false, [](TwoDrives&) { return std::make_unique<SigninDialog>(SigninDialog::Administrator); },
         [](BaseDialog* d) { typeAndClick(d, "lineEdit", PrimaryDrive::kAdminPassword, "signin_btn"); }},
        {"sign-in's factory reset link", false,
         [](TwoDrives&) { return std::make_unique<SigninDialog>(SigninDialog::Administrator); },
         [](BaseDialog* d) { dlgtest::clickOn(d, "factory_reset_pwd_btn"); }},
        {"connection", false, [](TwoDrives&) { return std::make_unique<ConnectSecurePartDialog>(1); },
         [](BaseDialog* d) { typeAndClick(d, "lineEdit", PrimaryDrive::kUserPassword, "connect_btn"); }},
        {"connection's password change", false, [](TwoDrives&) { return std::make_unique<ConnectSecurePartDialog>(1); },
         [](BaseDialog* d) { dlgtest::clickOn(d, "change_pwd_btn"); }},
        {"user's password with the current one", false,
         [](TwoDrives&) {
             return std::make_unique<ChangePwdDialog>(ChangePwdDialog::Authenticate, ChangePwdDialog::IamUser,
                                                      ChangePwdDialog::ChangeUser);
         },
         [](BaseDialog* d) {
             dlgtest::submitPasswordChange(d, PrimaryDrive::kUserPassword, QStringLiteral("Fresh2025"),
                                           QStringLiteral("Fresh2025"));
         }},
        {"administrator's password in the session", false,
         [](TwoDrives& drives) {
             Bytes admin = dlgtest::bytesOf(PrimaryDrive::kAdminPassword);
             EXPECT_TRUE(drives.second().device->signIn(0, admin));
             return std::make_unique<ChangePwdDialog>(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin,
                                                      ChangePwdDialog::ChangeAdmin);
         },
         [](BaseDialog* d) {
             dlgtest::typeInto(d, "new_pwd_le", QStringLiteral("Admin2025"));
             typeAndClick(d, "approve_new_pwd_le", QStringLiteral("Admin2025"), "change_btn");
         }},
        {"factory-reset password", true, [](TwoDrives&) { return std::make_unique<ChangeFactoryResetPassword>(); },
         [](BaseDialog* d) {
             dlgtest::submitPasswordChange(d, PrimaryDrive::kFactoryResetPassword, QStringLiteral("Reset2026"),
                                           QStringLiteral("Reset2026"));
         }},
        {"factory reset", true, [](TwoDrives&) { return std::make_unique<FactoryResetDialog>(); },
         [](BaseDialog* d) { typeAndClick(d, "lineEdit", PrimaryDrive::kFactoryResetPassword, "ok_btn"); }},
        {"factory reset's choice", true, [](TwoDrives&) { return std::make_unique<FactoryResetSelectDialog>(); },
         [](BaseDialog* d) { dlgtest::clickOn(d, "run_reset_btn"); }},
    };
    // A failed case returns from here alone, so every case reports.
    auto check = [](const Case& c) {
        TwoDrives drives;
        std::unique_ptr<BaseDialog> dialog = c.open(drives);
        dialog->show();
        // What the dialog reads when it opens comes from drive 2.
        ASSERT_TRUE(dlgtest::waitIdle(*dialog));
        ASSERT_TRUE(drives.swap());

        ModalAnswerer told({ModalAnswer::accept()});
        c.act(dialog.get());
        const bool answered = told.finish();
        ASSERT_TRUE(dlgtest::waitIdle(*dialog));
        EXPECT_EQ(drives.firstCodes(), std::vector<int>()) << "sent to drive 1";
        EXPECT_EQ(drives.backCodes(), std::vector<int>()) << "sent to drive 2 after its return";
        ASSERT_TRUE(answered) << told.report().toStdString();
        EXPECT_EQ(told.records().size(), 1) << told.report().toStdString();
        EXPECT_EQ(told.records().at(0).messageType, MessageFBox::Error);
        EXPECT_EQ(told.records().at(0).text.toStdString(), goneText(c.reset).toStdString());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// The drive leaves while a dialog's worker thread runs on it: the worker's
// next command is refused at the door, and the dialog tells that once and
// closes, as it does for every other command's refusal.
TEST(DialogForOneDriveByLanguage, ItsDriveGoneWhileItsWorkerRunsIsToldOnceAndCloses)
{
    apptest::ProgramTranslation translation;
    struct Case {
        const char* name;
        int heldAt; // the command the drive holds until it has left
        std::function<std::unique_ptr<BaseDialog>(PrimaryDrive&)> open;
        std::function<void(BaseDialog*)> act;
    };
    const Case cases[] = {
        // An open session is ended first: the sign-in comes after the drive left.
        {"administrator's sign-in", apptest::opcodes::kGuestMode,
         [](PrimaryDrive& drive) {
             Bytes admin = dlgtest::bytesOf(PrimaryDrive::kAdminPassword);
             EXPECT_TRUE(drive.device()->signIn(0, admin));
             return std::make_unique<SigninDialog>(SigninDialog::Administrator);
         },
         [](BaseDialog* d) { typeAndClick(d, "lineEdit", PrimaryDrive::kAdminPassword, "signin_btn"); }},
        // The user signs in; the partition's connection comes after the drive left.
        {"connection", apptest::opcodes::kCheckPassword,
         [](PrimaryDrive&) { return std::make_unique<ConnectSecurePartDialog>(1); },
         [](BaseDialog* d) { typeAndClick(d, "lineEdit", PrimaryDrive::kUserPassword, "connect_btn"); }},
    };
    auto check = [](const Case& c) {
        dlgtest::FollowPrimaryDevice follow;
        PrimaryDrive drive;
        std::unique_ptr<BaseDialog> dialog = c.open(drive);
        dialog->show();
        ASSERT_TRUE(dlgtest::waitIdle(*dialog));

        struct Gate {
            std::mutex mutex;
            std::condition_variable opened;
            bool reached = false;
            bool open = false;
        };
        auto gate = std::make_shared<Gate>();
        drive.drive().script([gate, code = c.heldAt](const Bytes& command) -> std::optional<Bytes> {
            std::unique_lock<std::mutex> lock(gate->mutex);
            if (apptest::mainCode(command) == code && !gate->reached) {
                gate->reached = true;
                gate->opened.wait_for(lock, std::chrono::seconds(30), [&] { return gate->open; });
            }
            return std::nullopt;
        });
        ModalAnswerer told({ModalAnswer::accept()});
        c.act(dialog.get());
        const bool held = QTest::qWaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(gate->mutex);
                return gate->reached;
            },
            20000);
        const std::shared_ptr<Device> device = drive.device();
        drive.drive().remove();
        {
            std::lock_guard<std::mutex> lock(gate->mutex);
            gate->open = true;
        }
        gate->opened.notify_all();
        ASSERT_TRUE(held) << "the worker never reached the held command";
        const bool answered = told.finish();
        ASSERT_TRUE(dlgtest::waitIdle(*dialog));
        ASSERT_TRUE(answered) << told.report().toStdString();
        EXPECT_EQ(told.records().size(), 1) << told.report().toStdString();
        EXPECT_EQ(told.records().at(0).messageType, MessageFBox::Error);
        EXPECT_EQ(told.records().at(0).text.toStdString(), goneText(false).toStdString());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(device->isRetired());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// The reset opened from the sign-in: the drive goes while the reset dialog
// is open; its press tells once, and the three dialogs close.
TEST(DialogForOneDrive, DialogsOverOneAnotherTellOnceAndAllClose)
{
    TwoDrives drives;
    SigninDialog signin(SigninDialog::Administrator);
    signin.show();
    dlgtest::MessageBoxes boxes;
    LeftOpen leftOpen;
    bool resetOpened = false;
    bool resetClosed = false;
    bool selectClosed = false;
    dlgtest::whenModal<FactoryResetSelectDialog>([&](FactoryResetSelectDialog* select) {
        dlgtest::whenModal<FactoryResetDialog>([&](FactoryResetDialog* reset) {
            resetOpened = true;
            ASSERT_TRUE(drives.swap());
            typeAndClick(reset, "lineEdit", PrimaryDrive::kFactoryResetPassword, "ok_btn");
            leftOpen.pressed();
            resetClosed = !reset->isVisible();
        });
        dlgtest::clickOn(select, "run_reset_btn");
        selectClosed = !select->isVisible();
    });
    dlgtest::clickOn(&signin, "factory_reset_pwd_btn");
    ASSERT_TRUE(resetOpened);
    EXPECT_EQ(leftOpen.closed().join(QStringLiteral(", ")).toStdString(), "") << "left open after the press";
    EXPECT_TRUE(resetClosed);
    EXPECT_TRUE(selectClosed);
    EXPECT_FALSE(signin.isVisible());
    EXPECT_EQ(signin.result(), QDialog::Rejected);
    ASSERT_EQ(boxes.boxes().size(), 1) << boxes.report().toStdString();
    EXPECT_EQ(boxes.boxes().at(0).messageType, MessageFBox::Error);
    // The reset is started again; no sign-in would bring it back.
    EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("The drive was disconnected: start the factory reset again"));
    EXPECT_EQ(drives.firstCodes(), std::vector<int>());
    EXPECT_EQ(drives.backCodes(), std::vector<int>());
    // Drive 2 was not reset either: its user is still there.
    EXPECT_GT(drives.second().chip().state().accounts.size(), 1u);
}
