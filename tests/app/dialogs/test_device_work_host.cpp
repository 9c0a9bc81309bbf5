// The host of a window's device work: the busy state of both kinds of window,
// overlapping works, a window that dies before its answer, the device work
// of windows opened over another (the administration dialog's poller pauses
// for it) and the thread rule of its entry.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "apptestsupport/AdminBench.h"
#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "apptestsupport/ProgramTranslation.h"
#include "core/async_task.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/manage_devices_dialog.h"
#include "dialogs/show_token_info_dialog.h"
#include "dialogs/signin_dialog.h"
#include "stolvex/Device.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/DeviceWorkHost.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/wait_step_text.h"

using admintest::AdminBench;
using admintest::SlaveKind;
using apptest::ModalAnswer;
using apptest::ModalAnswerer;

namespace {

// Work that waits until its gate opens.
class Gates {
public:
    std::function<void()> next()
    {
        m_gates.emplace_back();
        std::shared_future<void> open = m_gates.back().get_future().share();
        return [open]() { open.wait(); };
    }
    void open(std::size_t i) { m_gates.at(i).set_value(); }
    ~Gates()
    {
        // Work still waiting on the pool ends with the test.
        for (auto& g : m_gates)
            try {
                g.set_value();
            } catch (const std::future_error&) {
            }
    }

private:
    std::vector<std::promise<void>> m_gates;
};

// A window of either kind, with a control and one that was off already.
struct Window {
    explicit Window(DeviceWorkHost::Input input, QWidget* parent = nullptr)
    {
        widget = input == DeviceWorkHost::Input::ControlsOff ? new BaseDialog(parent) : new QWidget(parent, Qt::Window);
        auto* layout = new QVBoxLayout(widget);
        button = new QPushButton(QStringLiteral("Go"), widget);
        off = new QPushButton(QStringLiteral("Off"), widget);
        off->setEnabled(false);
        layout->addWidget(button);
        layout->addWidget(off);
        if (auto* dialog = qobject_cast<BaseDialog*>(widget))
            host = &dialog->deviceWork();
        else
            host = new DeviceWorkHost(widget, input);
    }
    DeviceWorkHost& deviceWork() const { return *host; }
    // Whether a click on the control would reach it.
    bool takesInput() const { return button->isEnabledTo(nullptr) && button->isEnabled(); }

    QWidget* widget;
    QPushButton* button;
    QPushButton* off;
    DeviceWorkHost* host;
};

// A window that records what its host tells of the device work over it.
struct OuterWindow {
    OuterWindow() : window(DeviceWorkHost::Input::ControlsOff), owner(window.widget)
    {
        QObject::connect(window.host, &DeviceWorkHost::deviceWorkRunning,
                         [this](bool running) { heard.push_back(running); });
    }
    Window window;
    std::unique_ptr<QWidget> owner;
    std::vector<bool> heard;
};

class DeviceWorkHostByInput : public ::testing::TestWithParam<DeviceWorkHost::Input> {};

TEST_P(DeviceWorkHostByInput, BusyFromTheFirstWorkUntilTheLastAnswerOfOverlappingWorks)
{
    Window window(GetParam());
    std::unique_ptr<QWidget> owner(window.widget);
    window.widget->show();
    Gates gates;
    std::vector<int> answered;
    std::vector<bool> busyInCallback;
    for (int i = 0; i < 2; ++i)
        AsyncTask::runDeviceWork(&window, gates.next(), [&, i](AsyncTask::Outcome<void> done) {
            done.get();
            answered.push_back(i);
            busyInCallback.push_back(window.host->isBusy());
        });
    EXPECT_TRUE(window.host->isBusy());
    EXPECT_FALSE(window.takesInput());
    EXPECT_EQ(window.widget->cursor().shape(), Qt::WaitCursor);

    // The second answers first: its callback runs, the window stays busy.
    gates.open(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 1; }, 5000));
    EXPECT_EQ(answered.at(0), 1);
    EXPECT_TRUE(busyInCallback.at(0));
    EXPECT_TRUE(window.host->isBusy());
    EXPECT_FALSE(window.takesInput());

    gates.open(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 2; }, 5000));
    EXPECT_FALSE(busyInCallback.at(1)) << "the busy state ends before the last callback";
    EXPECT_FALSE(window.host->isBusy());
    EXPECT_TRUE(window.takesInput());
    EXPECT_FALSE(window.off->isEnabled()) << "a control that was off stays off";
    EXPECT_NE(window.widget->cursor().shape(), Qt::WaitCursor);
}

INSTANTIATE_TEST_SUITE_P(DialogAndMainWindow, DeviceWorkHostByInput,
                         ::testing::Values(DeviceWorkHost::Input::ControlsOff, DeviceWorkHost::Input::WindowOff));

TEST(DeviceWorkHost, ADialogRefusesToCloseWithTheNoteUntilTheLastWorkAnswered)
{
    BaseDialog dialog;
    auto* field = new QLineEdit(&dialog);
    dialog.resize(320, 160);
    dialog.show();
    Gates gates;
    int calls = 0;
    for (int i = 0; i < 2; ++i)
        AsyncTask::runDeviceWork(&dialog, gates.next(), [&calls](AsyncTask::Outcome<void>) { ++calls; });
    gates.open(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
    dialog.close();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("busy_note_lbl"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->isEnabled()) << "the note is not a control";
    EXPECT_EQ(note->text(), BaseDialog::busyText());
    EXPECT_FALSE(field->isEnabled());

    gates.open(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, 5000));
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(field->isEnabled());
    // A new busy period leaves the note usable too.
    AsyncTask::runDeviceWork(&dialog, gates.next(), [&calls](AsyncTask::Outcome<void>) { ++calls; });
    EXPECT_TRUE(note->isEnabled());
    EXPECT_FALSE(field->isEnabled());
    gates.open(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 3; }, 5000));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

// The second after which a wait is told.
constexpr qint64 kASecondMs = 1000;

// The outer window of a window with work running hears of it (the
// administration dialog pauses its poller) but is not made busy itself.
// A wait past a second says what it waits for, on the dialog and on a window
// over it alike: the drive and the step its starter named (or the drive of
// the window under it), until the work ends; not before the second.
TEST(DeviceWorkHost, AWaitPastASecondNamesTheDriveAndTheStepUntilItEnds)
{
    struct Case {
        const char* name;
        AsyncTask::Wait wait;
        QString shown;
    };
    const Case cases[] = {
        {"named by its starter",
         {QStringLiteral("STX10002"), QStringLiteral("Update PDSCh")},
         QStringLiteral("Waiting for the drive STX10002 to answer: Update PDSCh.")},
        {"the drive of the window under it", {}, QStringLiteral("Waiting for the drive STX10001 to answer.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window main(DeviceWorkHost::Input::WindowOff);
        std::unique_ptr<QWidget> owner(main.widget);
        main.host->setDrive(QStringLiteral("STX10001"));
        auto* dialog = new BaseDialog(main.widget);
        dialog->resize(420, 300);
        dialog->show();
        const auto note = [dialog]() { return dialog->findChild<QLabel*>(QStringLiteral("busy_note_lbl")); };
        Gates gates;
        bool answered = false;
        QElapsedTimer sinceStart;
        sinceStart.start();
        AsyncTask::runDeviceWork(dialog, c.wait, gates.next(), [&](AsyncTask::Outcome<void>) { answered = true; });
        EXPECT_FALSE(note() && note()->isVisible()) << "a note at the start";
        // Half a second in, the wait is not worth a word yet; a look that a
        // loaded machine makes later than the second proves nothing.
        QTest::qWait(kASecondMs / 2);
        const bool shownEarly = note() && note()->isVisible();
        if (sinceStart.elapsed() < kASecondMs) {
            EXPECT_FALSE(shownEarly) << "a note before the second";
        }
        // The drive is late as long as the test holds the gate.
        ASSERT_TRUE(QTest::qWaitFor([&] { return note() && note()->isVisible(); }, 10000));
        EXPECT_GE(sinceStart.elapsed(), kASecondMs);
        EXPECT_EQ(note()->text(), c.shown);
        EXPECT_TRUE(dialog->isBusy());
        // A refused close tells its own note for a while; the wait's comes back.
        dialog->reject();
        EXPECT_EQ(note()->text(), BaseDialog::busyText());
        ASSERT_TRUE(QTest::qWaitFor([&] { return note()->text() == c.shown; }, 10000));
        EXPECT_TRUE(note()->isVisible());
        gates.open(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
        EXPECT_FALSE(note()->isVisible()) << "the note outlived the wait";
    }
}

TEST(DeviceWorkHost, WorkInAWindowOverAnotherRunsForTheOuterToo)
{
    OuterWindow outerWindow;
    Window& outer = outerWindow.window;
    const std::vector<bool>& heard = outerWindow.heard;
    Gates gates;
    int calls = 0;
    auto count = [&calls](AsyncTask::Outcome<void>) { ++calls; };

    // A child dialog, then a parentless one linked by hand, then one of each
    // overlapping with the outer's own work: one start and one end each time.
    auto* child = new Window(DeviceWorkHost::Input::ControlsOff, outer.widget);
    std::unique_ptr<Window> childHolder(child);
    Window loose(DeviceWorkHost::Input::ControlsOff);
    std::unique_ptr<QWidget> looseOwner(loose.widget);
    loose.host->setOuter(outer.host);

    AsyncTask::runDeviceWork(child, gates.next(), count);
    EXPECT_EQ(heard, std::vector<bool>({true}));
    EXPECT_FALSE(outer.host->isBusy());
    EXPECT_TRUE(outer.takesInput());
    gates.open(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
    EXPECT_EQ(heard, std::vector<bool>({true, false}));

    AsyncTask::runDeviceWork(&loose, gates.next(), count);
    AsyncTask::runDeviceWork(&outer, gates.next(), count);
    AsyncTask::runDeviceWork(child, gates.next(), count);
    gates.open(1);
    gates.open(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 3; }, 5000));
    EXPECT_EQ(heard, std::vector<bool>({true, false, true})) << "the outer's own work still runs";
    gates.open(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 4; }, 5000));
    EXPECT_EQ(heard, std::vector<bool>({true, false, true, false}));
}

// A window destroyed before its work answered: the work runs to its end,
// the callback is dropped, and the outer window does not wait for it.
TEST(DeviceWorkHost, TheCallbackIsDroppedWhenTheWindowGoesFirst)
{
    OuterWindow outerWindow;
    Window& outer = outerWindow.window;
    const std::vector<bool>& heard = outerWindow.heard;
    auto* inner = new Window(DeviceWorkHost::Input::ControlsOff, outer.widget);
    std::unique_ptr<Window> innerHolder(inner);
    Gates gates;
    std::function<void()> gated = gates.next();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    bool called = false;
    AsyncTask::runDeviceWork(
        inner,
        [gated, ran]() {
            gated();
            ran->store(true);
        },
        [&called](AsyncTask::Outcome<void>) { called = true; });
    delete inner->widget;
    EXPECT_EQ(heard, std::vector<bool>({true, false}));
    gates.open(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran->load(); }, 5000));
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

// The poller sends nothing while the slave's password is changed: it is
// stopped whenever the password dialog (opened over the administration
// dialog) has device work running, and runs again after it.
TEST(DeviceWorkHost, TheAdministrationPollerPausesForTheOtherDevicePasswordChange)
{
    AdminBench bench;
    bench.addSlave("STX10002", SlaveKind::Blocked);
    ManageDevicesDialog dialog;
    dialog.show();
    auto* table = dialog.findChild<QTableView*>(QStringLiteral("tableView"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->model()->rowCount() == 1; }, 5000));
    auto* pollTimer = dialog.poller()->findChild<QTimer*>();
    ASSERT_NE(pollTimer, nullptr);
    ASSERT_TRUE(pollTimer->isActive());

    int busyPeriods = 0;
    int pollingWhileBusy = 0;
    bool pollingBetween = false;
    std::unique_ptr<ModalAnswerer> success;
    dlgtest::whenModal<ChangePwd4OtherDevDialog>([&](ChangePwd4OtherDevDialog* change) {
        QObject::connect(&change->deviceWork(), &DeviceWorkHost::busyChanged, [&](bool busy) {
            if (busy) {
                ++busyPeriods;
                pollingWhileBusy += pollTimer->isActive() ? 1 : 0;
            }
        });
        ASSERT_TRUE(dlgtest::waitIdle(*change));
        // Waiting for the user, the poller runs.
        pollingBetween = QTest::qWaitFor([&] { return pollTimer->isActive(); }, 5000);
        for (const char* field : {"new_pwd_le", "approve_new_pwd_le"})
            dlgtest::typeInto(change, field, QStringLiteral("Slave2026"));
        dlgtest::clickOn(change, "change_btn");
        EXPECT_FALSE(pollTimer->isActive());
        ASSERT_TRUE(dlgtest::waitFinished(*change));
        success.reset(new ModalAnswerer({ModalAnswer::accept()}));
    });
    dlgtest::whenModal<MessageDialog>([](MessageDialog* confirm) {
        const QList<MessageDialogButton*> buttons = confirm->findChildren<MessageDialogButton*>();
        const auto unlock = std::find_if(buttons.begin(), buttons.end(), [](MessageDialogButton* b) {
            return b->action() == MessageDialogButton::Accept;
        });
        ASSERT_NE(unlock, buttons.end());
        QTest::mouseClick(*unlock, Qt::LeftButton);
    });
    dlgtest::clickOn(&dialog, "exec_btn");
    ASSERT_TRUE(QTest::qWaitFor([&success] { return success != nullptr; }, 10000));
    ASSERT_TRUE(success->finish()) << success->report().toStdString();
    EXPECT_TRUE(pollingBetween);
    EXPECT_GE(busyPeriods, 1);
    EXPECT_EQ(pollingWhileBusy, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isBusy() && pollTimer->isActive(); }, 10000));
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

// A step as the user reads it, by the system's language.
struct Words {
    const char* en;
    const char* ru;
    const char* ja;
    const char* zh;
};

QString inTheSystemLanguage(const Words& w)
{
    switch (QLocale::system().language()) {
    case QLocale::Russian:
        return QString::fromUtf8(w.ru);
    case QLocale::Japanese:
        return QString::fromUtf8(w.ja);
    case QLocale::Chinese:
        return QString::fromUtf8(w.zh);
    default:
        return QString::fromUtf8(w.en);
    }
}

QString waitingFor(const QString& serial, const Words& step)
{
    const Words sentence = {"Waiting for the drive %1 to answer: %2.", "Ожидается ответ носителя %1: %2.",
                            "ドライブ %1 の応答を待っています: %2。", "正在等待驱动器 %1 响应：%2。"};
    return inTheSystemLanguage(sentence).arg(serial, inTheSystemLanguage(step));
}

const Words kReadingDetails = {"reading the drive's details", "чтение сведений о носителе", "ドライブの詳細の読み取り",
                               "读取驱动器详细信息"};
const Words kChangingPassword = {"changing the password", "смена пароля", "パスワードの変更", "更改密码"};
const Words kSigningIn = {"signing in", "вход", "サインイン", "登录"};
const Words kConnecting = {"connecting the secured partition", "подключение защищённого раздела",
                           "保護されたパーティションの接続", "连接安全分区"};
const Words kRestoring = {"restoring the factory settings", "сброс к заводским настройкам", "工場出荷時設定への復元",
                          "恢复出厂设置"};

// A dialog's device work, its drive late by as long as the test holds the
// command, names the drive and the step in the user's words once past a
// second, whether the dialog runs it on the pool or on a worker thread of its
// own, and whether a window under it names the drive or none does; the note
// goes when the drive answered.
TEST(DeviceWorkHostByLanguage, ADialogsLateStepIsNamedUntilItEnds)
{
    apptest::ProgramTranslation translation;
    const auto typeAndClick = [](const QString& password, const char* button) {
        return [password, button](BaseDialog* d) {
            dlgtest::typeInto(d, "lineEdit", password);
            dlgtest::clickOn(d, button);
        };
    };
    struct Case {
        const char* name;
        int heldAt; // the command the drive holds
        Words step;
        bool heldOpening; // the command held is the first of the dialog's opening, or of its act
        std::function<BaseDialog*(QWidget*)> open;
        std::function<void(BaseDialog*)> act;
        bool asAdministrator = true; // the administrator signed in before the dialog opens
    };
    const Case cases[] = {
        {"the drive's details read as the dialog opens", apptest::opcodes::kGetInfo, kReadingDetails, true,
         [](QWidget* main) { return new ShowTokenInfoDialog(main); }, [](BaseDialog*) {}},
        {"a password change", -1, kChangingPassword, false,
         [](QWidget* main) {
             return new ChangePwdDialog(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin,
                                        ChangePwdDialog::ChangeUser, main);
         },
         [](BaseDialog* d) {
             for (const char* field : {"new_pwd_le", "approve_new_pwd_le"})
                 dlgtest::typeInto(d, field, QStringLiteral("Fresh2025"));
             dlgtest::clickOn(d, "change_btn");
         }},
        {"the sign-in's password check, on the dialog's worker", apptest::opcodes::kCheckPassword, kSigningIn, false,
         [](QWidget* main) { return new SigninDialog(SigninDialog::Administrator, main); },
         typeAndClick(dlgtest::PrimaryDrive::kAdminPassword, "signin_btn")},
        // Opened as the application state opens it: no window under it.
        {"the connection's password check, with no window under the dialog", apptest::opcodes::kCheckPassword,
         kConnecting, false, [](QWidget*) { return new ConnectSecurePartDialog(1); },
         typeAndClick(dlgtest::PrimaryDrive::kUserPassword, "connect_btn"), false},
        {"the connection's disk connection", apptest::opcodes::kDiskConnection, kConnecting, false,
         [](QWidget*) { return new ConnectSecurePartDialog(1); },
         typeAndClick(dlgtest::PrimaryDrive::kUserPassword, "connect_btn"), false},
        {"the factory reset, on the dialog's worker", -1, kRestoring, false,
         [](QWidget* main) { return new FactoryResetDialog(main); },
         typeAndClick(dlgtest::PrimaryDrive::kFactoryResetPassword, "ok_btn"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlgtest::FollowPrimaryDevice follow;
        dlgtest::PrimaryDrive drive;
        std::vector<uint8_t> admin = dlgtest::bytesOf(dlgtest::PrimaryDrive::kAdminPassword);
        if (c.asAdministrator) {
            ASSERT_TRUE(drive.device()->signIn(0, admin));
        }
        auto held = std::make_shared<std::atomic<bool>>(false);
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        // The window under the dialog shows the drive, as the main window does.
        Window main(DeviceWorkHost::Input::WindowOff);
        std::unique_ptr<QWidget> owner(main.widget);
        main.host->setDrive(QStringLiteral("STX10001"));
        const auto holdNext = [&] {
            drive.drive().script([held, released, code = c.heldAt](const apptest::Bytes& command) {
                if ((code < 0 || apptest::mainCode(command) == code) && !held->exchange(true))
                    released.wait_for(std::chrono::seconds(30));
                return std::optional<apptest::Bytes>();
            });
        };
        if (c.heldOpening)
            holdNext();
        BaseDialog* dialog = c.open(main.widget);
        std::unique_ptr<BaseDialog> loose(dialog->parent() ? nullptr : dialog);
        dialog->show();
        if (!c.heldOpening) {
            ASSERT_TRUE(dlgtest::waitIdle(*dialog));
            holdNext();
        }
        // A box at the end, should one come, does not hold the test.
        ModalAnswerer told({ModalAnswer::accept()});
        c.act(dialog);
        const auto note = [dialog]() { return dialog->findChild<QLabel*>(QStringLiteral("busy_note_lbl")); };
        // The note of the step held, not of one before it that was slow.
        const bool shown = QTest::qWaitFor([&] { return held->load() && note() && note()->isVisible(); }, 20000);
        const QString text = shown ? note()->text() : QString();
        release->set_value();
        ASSERT_TRUE(held->load()) << "the command was never sent";
        ASSERT_TRUE(shown) << "no note while the drive was late";
        EXPECT_EQ(text.toStdString(), waitingFor(QStringLiteral("STX10001"), c.step).toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 20000));
        EXPECT_FALSE(note()->isVisible()) << "the note outlived the wait";
    }
}

// A dialog that marks itself busy for a worker of its own, as the dialogs
// with a device worker do.
class WorkerDialog : public BaseDialog {
public:
    using BaseDialog::setBusy;
};

// Entered from a pool thread, each way of starting a window's device work
// stops the test program (fatal checks are on in every test executable):
// the host's begin checks the thread, whoever calls it.
TEST(DeviceWorkHostDeathTest, EnteringFromThePoolFailsTheThreadCheck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* entry;
        std::function<void(WorkerDialog&)> start;
    } entries[] = {
        {"runDeviceWork",
         [](WorkerDialog& d) {
             AsyncTask::runDeviceWork(
                 &d, [] {}, [](AsyncTask::Outcome<void>) {});
         }},
        {"BaseDialog::setBusy", [](WorkerDialog& d) { d.setBusy(true); }},
        {"DeviceWorkHost::begin", [](WorkerDialog& d) { d.deviceWork().begin(); }},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        EXPECT_DEATH(
            {
                WorkerDialog dialog;
                std::thread pool([&dialog, &e] { e.start(dialog); });
                pool.join();
            },
            "");
    }
}

} // namespace
