// Dialogs with a drive that answers late, behind the real PC/SC stack (the
// private pcscd, the virtual reader and the chip emulator): the window keeps
// repainting while the drive thinks, an Escape typed meanwhile is answered,
// and a drive that falls silent ends the operation in a sentence.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "apptestsupport/LateDrive.h"
#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "apptestsupport/ProgramTranslation.h"
#include "core/app_settings.h"
#include "core/global_state.h"
#include "dialogs/change_factory_reset_pwd.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/journal_export_dialog.h"
#include "dialogs/manage_devices_dialog.h"
#include "stolvex/Remote2Exception.h"
#include "dialogs/show_token_info_dialog.h"
#include "dialogs/signin_dialog.h"
#include "stolvex/CardException.h"
#include "stolvex/Device.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/device_error_text.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using dlgtest::Bytes;

namespace {

using apptest::Heartbeat;

class LateDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::insidePcscd())
            GTEST_SKIP() << "not run under with-pcscd";
        const std::shared_ptr<Device> device = apptest::startOnVirtualReader(m_emulator, 0);
        ASSERT_NE(device, nullptr) << "the emulated card did not appear on its reader";
        m_follow = std::make_unique<dlgtest::FollowPrimaryDevice>();
        DeviceControllerNoDubles::instance()->attachDevice(device, device->getSerialNumber());
        ASSERT_NE(app_global_state::instance()->getCurrentDeviceInformation(), nullptr);
    }
    void TearDown() override
    {
        if (m_follow)
            DeviceControllerNoDubles::instance()->detachDevice(testsupport::readerName(0));
        m_follow.reset();
        if (m_emulator)
            m_emulator->stop();
    }

    // The next answer of the drive comes late.
    void answerLate() { ASSERT_TRUE(apptest::answerLate(*m_emulator)); }

    // Escape while the dialog is busy: the dialog stays and says why.
    static void escapeIsAnswered(BaseDialog& dialog, const QString& note)
    {
        ASSERT_TRUE(dialog.isBusy());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("busy_note_lbl"));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), note);
        EXPECT_FALSE(note.isEmpty());
        // The whole note fits in the window.
        EXPECT_TRUE(dialog.rect().contains(label->geometry()));
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }

    // The GUI thread went on ticking through the late answer.
    static void keptRunning(const Heartbeat& beat) { EXPECT_TRUE(beat.keptRunning()); }

    std::unique_ptr<testsupport::EmulatorProcess> m_emulator;
    std::unique_ptr<dlgtest::FollowPrimaryDevice> m_follow;
};

TEST_F(LateDriveTest, FactoryResetRefusesEscapeAndReportsTheReset)
{
    FactoryResetDialog dialog;
    dialog.show();
    dlgtest::typeInto(&dialog, "lineEdit", dlgtest::PrimaryDrive::kFactoryResetPassword);
    answerLate();
    Heartbeat beat;
    dlgtest::clickOn(&dialog, "ok_btn");
    escapeIsAnswered(dialog, BaseDialog::busyText());
    EXPECT_FALSE(dlgtest::button(&dialog, "ok_btn")->isEnabled());
    EXPECT_EQ(dialog.cursor().shape(), Qt::WaitCursor);
    ASSERT_TRUE(dlgtest::waitFinished(dialog, 20000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    keptRunning(beat);
}

TEST_F(LateDriveTest, FactoryResetPasswordChangeStaysResponsive)
{
    answerLate();
    Heartbeat readBeat;
    ChangeFactoryResetPassword dialog;
    dialog.show();
    // The administrator's policy is read after the window opened.
    escapeIsAnswered(dialog, BaseDialog::busyText());
    ASSERT_TRUE(dlgtest::waitIdle(dialog, 20000));
    keptRunning(readBeat);
    EXPECT_TRUE(dialog.isVisible());
    // Idle again, Change waits only for the three passwords.
    EXPECT_FALSE(dlgtest::button(&dialog, "change_btn")->isEnabled());
    EXPECT_TRUE(dlgtest::field(&dialog, "current_pwd_le")->isEnabled());
    EXPECT_NE(dialog.cursor().shape(), Qt::WaitCursor);

    answerLate();
    Heartbeat changeBeat;
    dlgtest::submitPasswordChange(&dialog, dlgtest::PrimaryDrive::kFactoryResetPassword, QStringLiteral("Reset2026"),
                                  QStringLiteral("Reset2026"));
    escapeIsAnswered(dialog, BaseDialog::busyText());
    ASSERT_TRUE(dlgtest::waitFinished(dialog, 20000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    keptRunning(changeBeat);
}

TEST_F(LateDriveTest, SignInRefusesEscapeWhileTheDriveChecks)
{
    SigninDialog dialog(SigninDialog::Administrator);
    dialog.show();
    const SecureBuffer factory = AppSettings::defaultAdminPassword();
    dlgtest::typeInto(
        &dialog, "lineEdit",
        QString::fromLatin1(reinterpret_cast<const char*>(factory.data()), static_cast<int>(factory.size()) - 1));
    answerLate();
    Heartbeat beat;
    dlgtest::clickOn(&dialog, "signin_btn");
    escapeIsAnswered(dialog, BaseDialog::busyText());
    EXPECT_FALSE(dlgtest::button(&dialog, "signin_btn")->isEnabled());
    ASSERT_TRUE(dlgtest::waitFinished(dialog, 20000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    keptRunning(beat);
}

TEST_F(LateDriveTest, WrongSignInEndsInTheRefusalWithoutFreezing)
{
    SigninDialog dialog(SigninDialog::Administrator);
    dialog.show();
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("Wrong2024"));
    answerLate();
    Heartbeat beat;
    ModalAnswerer refusal({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "signin_btn");
    escapeIsAnswered(dialog, BaseDialog::busyText());
    // The check, then the counters, then the refusal.
    ASSERT_TRUE(refusal.finish(20000)) << refusal.report().toStdString();
    EXPECT_EQ(refusal.records().at(0).text, QStringLiteral("Incorrect password of administrator"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isBusy());
    EXPECT_TRUE(dlgtest::button(&dialog, "signin_btn")->isEnabled());
    keptRunning(beat);
}

TEST_F(LateDriveTest, PasswordChangeRefusesEscapeUntilTheDriveAnswered)
{
    answerLate();
    Heartbeat readBeat;
    ChangePwdDialog dialog(ChangePwdDialog::Authenticate, ChangePwdDialog::IamAdmin, ChangePwdDialog::ChangeAdmin);
    dialog.show();
    // The policy is read after the window opened.
    escapeIsAnswered(dialog, BaseDialog::busyText());
    ASSERT_TRUE(dlgtest::waitIdle(dialog, 20000));
    keptRunning(readBeat);
    EXPECT_TRUE(dialog.isVisible());

    const SecureBuffer factory = AppSettings::defaultAdminPassword();
    const QString typed =
        QString::fromLatin1(reinterpret_cast<const char*>(factory.data()), static_cast<int>(factory.size()) - 1);
    answerLate();
    Heartbeat changeBeat;
    dlgtest::submitPasswordChange(&dialog, typed, QStringLiteral("Admin2026"), QStringLiteral("Admin2026"));
    escapeIsAnswered(dialog, BaseDialog::busyText());
    ASSERT_TRUE(dlgtest::waitFinished(dialog, 20000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    keptRunning(changeBeat);
}

TEST_F(LateDriveTest, ConnectionRefusesEscapeWhileTheAccountIsRead)
{
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("User2025"));
    answerLate();
    Heartbeat beat;
    auto boxes = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "connect_btn");
    EXPECT_TRUE(dialog.connecting());
    escapeIsAnswered(dialog, BaseDialog::busyText());
    // The drive has no such user: the attempt ends in a sentence, and the
    // dialog can be left again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *boxes && (*boxes)->finish(1); }, 20000));
    EXPECT_FALSE((*boxes)->records().at(0).text.isEmpty());
    ASSERT_TRUE(dlgtest::waitIdle(dialog, 20000));
    EXPECT_FALSE(dialog.connecting());
    keptRunning(beat);
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(LateDriveTest, DeviceInformationClosesOnEscapeOnceTheDriveAnswered)
{
    answerLate();
    Heartbeat beat;
    ShowTokenInfoDialog dialog;
    dialog.show();
    escapeIsAnswered(dialog, BaseDialog::closesAfterWorkText());
    // The Escape is acted on once the reads are done.
    ASSERT_TRUE(dlgtest::waitFinished(dialog, 20000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isBusy());
    keptRunning(beat);
}

TEST_F(LateDriveTest, JournalExportWithDeleteStaysResponsive)
{
    // The journal is the administrator's.
    Bytes password = AppSettings::defaultAdminPassword().toVector();
    ASSERT_TRUE(DeviceControllerNoDubles::instance()->getPrimaryDevice()->signIn(0, password));
    ModalAnswerer noBox({});
    const std::vector<EventItem> page;
    QTemporaryDir folder;
    JournalExportDialog dialog(nullptr, &page);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(folder.path());
    dlgtest::clickOn(&dialog, "checkBox");
    answerLate();
    Heartbeat beat;
    dlgtest::clickOn(&dialog, "pushButton");
    escapeIsAnswered(dialog, BaseDialog::busyText());
    ASSERT_TRUE(dlgtest::waitFinished(dialog, 20000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    keptRunning(beat);
    EXPECT_TRUE(noBox.records().isEmpty()) << noBox.report().toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), 1);
}

// The drive stops answering in the middle of the command (its answer is
// lost and the reader loses the card): the operation ends at once with the
// device error in the dialog's own error box, and the dialog is usable. The
// failure comes within milliseconds, too soon to judge a stall; the late
// drive above shows that the window does not wait for the drive.
TEST_F(LateDriveTest, SilentDriveEndsTheOperationInTheErrorBox)
{
    ChangeFactoryResetPassword dialog;
    dialog.show();
    ASSERT_TRUE(dlgtest::waitIdle(dialog, 20000));
    ASSERT_TRUE(m_emulator->control("drop"));
    QElapsedTimer clock;
    clock.start();
    ModalAnswerer error({ModalAnswer::accept()});
    dlgtest::submitPasswordChange(&dialog, dlgtest::PrimaryDrive::kFactoryResetPassword, QStringLiteral("Reset2026"),
                                  QStringLiteral("Reset2026"));
    EXPECT_TRUE(dialog.isBusy());
    ASSERT_TRUE(error.finish(20000)) << error.report().toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(error.records().at(0).messageType, MessageFBox::Error);
    // The mapping's sentence for a drive that gave no answer.
    EXPECT_EQ(error.records().at(0).text, DeviceErrors::userText(CardException(0x80100066))); // unresponsive card
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isBusy());
    // The fields were emptied: Change waits for the passwords typed again.
    EXPECT_TRUE(dlgtest::field(&dialog, "current_pwd_le")->isEnabled());
    EXPECT_FALSE(dlgtest::button(&dialog, "change_btn")->isEnabled());
}

// The administration dialog with a second drive, the slave, behind its own
// reader: its commands on the slave keep the dialogs live while the slave
// thinks, and the dialog cannot be left before the slave answered.
class LateSlaveTest : public LateDriveTest {
protected:
    void SetUp() override
    {
        LateDriveTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_slave = apptest::startOnVirtualReader(m_slaveEmulator, 1, "STX10003");
        ASSERT_NE(m_slave, nullptr) << "the emulated card did not appear on its reader";
        DeviceControllerNoDubles::instance()->attachDevice(m_slave, m_slave->getSerialNumber());
        m_master = DeviceControllerNoDubles::instance()->getPrimaryDevice();
        ASSERT_NE(m_master, m_slave);
    }
    void TearDown() override
    {
        if (m_slave)
            DeviceControllerNoDubles::instance()->detachDevice(testsupport::readerName(1));
        m_slave.reset();
        m_master.reset();
        if (m_slaveEmulator)
            m_slaveEmulator->stop();
        LateDriveTest::TearDown();
    }

    void slaveAnswersLate() { ASSERT_TRUE(apptest::answerLate(*m_slaveEmulator)); }

    // The dialog listing the slave; closed without its closing sequence.
    struct OpenDialog {
        ManageDevicesDialog dialog;
        OpenDialog()
        {
            dialog.show();
            auto* table = dialog.findChild<QTableView*>(QStringLiteral("tableView"));
            EXPECT_TRUE(QTest::qWaitFor([table] { return table->model()->rowCount() == 1; }, 10000));
        }
        ~OpenDialog() { dialog.done(QDialog::Rejected); }
    };

    std::unique_ptr<testsupport::EmulatorProcess> m_slaveEmulator;
    std::shared_ptr<Device> m_slave;
    std::shared_ptr<Device> m_master;
};

TEST_F(LateSlaveTest, ResetOfTheSlaveRefusesEscapeUntilTheSlaveAnswered)
{
    OpenDialog open;
    std::optional<Heartbeat> beat;
    std::unique_ptr<ModalAnswerer> success;
    bool resetAccepted = false;
    dlgtest::whenModal<FactoryReset4OtherDevDialog>([&](FactoryReset4OtherDevDialog* reset) {
        dlgtest::typeInto(reset, "lineEdit", dlgtest::PrimaryDrive::kFactoryResetPassword);
        slaveAnswersLate();
        beat.emplace();
        dlgtest::clickOn(reset, "ok_btn");
        escapeIsAnswered(*reset, BaseDialog::busyText());
        EXPECT_FALSE(dlgtest::button(reset, "ok_btn")->isEnabled());
        // A second press while busy sends nothing more.
        QMetaObject::invokeMethod(reset, "on_ok_btn_clicked");
        ASSERT_TRUE(dlgtest::waitFinished(*reset, 20000));
        resetAccepted = reset->result() == QDialog::Accepted;
        success.reset(new ModalAnswerer({ModalAnswer::accept()}));
    });
    open.dialog.factoryReset(m_master, m_slave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return success != nullptr; }, 20000));
    ASSERT_TRUE(success->finish(10000)) << success->report().toStdString();
    EXPECT_TRUE(resetAccepted);
    EXPECT_EQ(success->records().at(0).className, QStringLiteral("MessageDialog"));
    keptRunning(*beat);
    EXPECT_TRUE(open.dialog.isVisible());
    EXPECT_FALSE(open.dialog.isBusy());
}

// While the dialog's own work on the slave runs, Escape and a close request
// only tell that the command still runs: no unmount question, no reboot of
// the master, and the command's answer is shown once.
TEST_F(LateSlaveTest, AdministrationDialogStaysUntilTheSlavesSelfTestAnswered)
{
    OpenDialog open;
    slaveAnswersLate();
    Heartbeat beat;
    ModalAnswerer result({ModalAnswer::accept()});
    open.dialog.RegulatoryCtrlOfPdsch(m_slave);
    escapeIsAnswered(open.dialog, BaseDialog::busyText());
    EXPECT_FALSE(dlgtest::button(&open.dialog, "exec_btn")->isEnabled());
    ASSERT_TRUE(result.finish(20000)) << result.report().toStdString();
    ASSERT_TRUE(dlgtest::waitIdle(open.dialog, 20000));
    keptRunning(beat);
    QTest::qWait(100);
    ASSERT_EQ(result.records().size(), 1) << result.report().toStdString();
    EXPECT_EQ(result.records().at(0).className, QStringLiteral("MessageDialog"));
    EXPECT_TRUE(open.dialog.isVisible());
}

// The slave falls silent during its reset: the reset dialog shows the
// sentence for a drive that did not answer and can be used again.
TEST_F(LateSlaveTest, SilentSlaveEndsItsResetInTheErrorBox)
{
    OpenDialog open;
    bool checked = false;
    dlgtest::whenModal<FactoryReset4OtherDevDialog>([&](FactoryReset4OtherDevDialog* reset) {
        dlgtest::typeInto(reset, "lineEdit", dlgtest::PrimaryDrive::kFactoryResetPassword);
        ASSERT_TRUE(m_slaveEmulator->control("drop"));
        auto error = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
        dlgtest::clickOn(reset, "ok_btn");
        EXPECT_TRUE(reset->isBusy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return *error && (*error)->finish(1); }, 20000));
        EXPECT_EQ((*error)->records().at(0).messageType, MessageFBox::Error);
        EXPECT_EQ((*error)->records().at(0).text, DeviceErrors::userText(CardException(0x80100066)));
        EXPECT_TRUE(reset->isVisible());
        EXPECT_FALSE(reset->isBusy());
        EXPECT_TRUE(dlgtest::button(reset, "ok_btn")->isEnabled());
        checked = true;
        reset->reject();
    });
    open.dialog.factoryReset(m_master, m_slave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked && !open.dialog.isBusy(); }, 30000));
    // Refused, so no success message follows.
    QTest::qWait(200);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

namespace {

// Two drives behind the real PC/SC stack: drive 2 (reader 1) is primary
// when a dialog opens, drive 1 (reader 0) arrives, drive 2 is pulled and
// plugged in again, so drive 1 is primary. A status word armed on drive 1
// shows whether anything reached it: the first command it receives takes
// it.
class OtherDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::insidePcscd())
            GTEST_SKIP() << "not run under with-pcscd";
        m_follow = std::make_unique<dlgtest::FollowPrimaryDevice>();
        m_second = apptest::startOnVirtualReader(m_secondEmulator, 1, "STX10002");
        ASSERT_NE(m_second, nullptr) << "drive 2 did not appear on its reader";
        DeviceControllerNoDubles::instance()->attachDevice(m_second, "STX10002");
        ASSERT_EQ(app_global_state::instance()->primaryDevice(), m_second);
    }
    void TearDown() override
    {
        auto* controller = DeviceControllerNoDubles::instance();
        if (m_first)
            controller->detachDevice(testsupport::readerName(0));
        if (m_second)
            controller->detachDevice(testsupport::readerName(1));
        m_follow.reset();
        for (auto* emulator : {&m_firstEmulator, &m_secondEmulator})
            if (*emulator)
                (*emulator)->stop();
    }

    // Drive 1 arrives, drive 2 leaves and comes back; then drive 1 is armed.
    void swap()
    {
        auto* controller = DeviceControllerNoDubles::instance();
        m_first = apptest::startOnVirtualReader(m_firstEmulator, 0, "STX10001");
        ASSERT_NE(m_first, nullptr) << "drive 1 did not appear on its reader";
        controller->attachDevice(m_first, "STX10001");
        ASSERT_TRUE(m_secondEmulator->control("remove"));
        controller->detachDevice(testsupport::readerName(1));
        ASSERT_EQ(app_global_state::instance()->primaryDevice(), m_first);
        ASSERT_TRUE(m_secondEmulator->control("insert"));
        m_second = apptest::openVirtualReader(1);
        ASSERT_NE(m_second, nullptr) << "drive 2 did not come back";
        controller->attachDevice(m_second, "STX10002");
        ASSERT_EQ(app_global_state::instance()->primaryDevice(), m_first);
        ASSERT_TRUE(m_firstEmulator->control("sw 6A82"));
    }

    // True when the status word armed on drive 1 was still waiting: the
    // probe took it, and the next command passes. A failure that is not
    // that word never reached the chip (a reader service slow under load
    // drops a transmission now and then), so the probe asks again.
    bool firstReceivedNothing()
    {
        bool armedWordTaken = false;
        for (int attempt = 0; attempt < 5 && !armedWordTaken; ++attempt) {
            try {
                m_first->getAccountInfoById(0);
                return false;
            } catch (const Remote2Exception& e) {
                armedWordTaken = e.code == 0x6A82;
            } catch (const std::exception&) {
            }
            if (!armedWordTaken)
                QTest::qWait(100);
        }
        if (!armedWordTaken)
            return false;
        try {
            m_first->getAccountInfoById(0);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::unique_ptr<dlgtest::FollowPrimaryDevice> m_follow;
    std::unique_ptr<testsupport::EmulatorProcess> m_firstEmulator;
    std::unique_ptr<testsupport::EmulatorProcess> m_secondEmulator;
    std::shared_ptr<Device> m_first;
    std::shared_ptr<Device> m_second;
};

} // namespace

TEST_F(OtherDriveTest, DialogsOfTheDriveThatLeftSendNothingToTheNewPrimaryDrive)
{
    apptest::ProgramTranslation translation;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BaseDialog>()> open;
        std::function<void(BaseDialog*)> act;
    };
    const Case cases[] = {
        {"sign-in", [] { return std::make_unique<SigninDialog>(SigninDialog::Administrator); },
         [](BaseDialog* d) {
             dlgtest::typeInto(d, "lineEdit", QStringLiteral("Admin2024"));
             dlgtest::clickOn(d, "signin_btn");
         }},
        {"factory reset", [] { return std::make_unique<FactoryResetDialog>(); },
         [](BaseDialog* d) {
             dlgtest::typeInto(d, "lineEdit", dlgtest::PrimaryDrive::kFactoryResetPassword);
             dlgtest::clickOn(d, "ok_btn");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (m_first) {
            // The next case starts from drive 2 alone again.
            DeviceControllerNoDubles::instance()->detachDevice(testsupport::readerName(0));
            m_first.reset();
            m_firstEmulator->stop();
            ASSERT_EQ(app_global_state::instance()->primaryDevice(), m_second);
        }
        std::unique_ptr<BaseDialog> dialog = c.open();
        dialog->show();
        swap();
        if (HasFatalFailure())
            return;
        ModalAnswerer told({ModalAnswer::accept()});
        c.act(dialog.get());
        ASSERT_TRUE(told.finish(20000)) << told.report().toStdString();
        ASSERT_TRUE(dlgtest::waitIdle(*dialog, 20000));
        EXPECT_EQ(told.records().size(), 1) << told.report().toStdString();
        EXPECT_EQ(told.records().at(0).messageType, MessageFBox::Error);
        EXPECT_FALSE(told.records().at(0).text.isEmpty());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(firstReceivedNothing()) << "a command reached drive 1";
    }
}
