// The initialization wizard, the template editor and the slave initialization
// with a drive behind the real PC/SC stack (the private pcscd, the virtual
// reader and the chip emulator) that answers late: the window keeps running
// while the drive thinks, Escape is refused with the busy note, the work runs
// once; a drive that falls silent ends the operation in a sentence.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <string>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/LateDrive.h"
#include "apptestsupport/ModalAnswerer.h"
#include "core/app_settings.h"
#include "core/global_state.h"
#include "init/admin_template_editor.h"
#include "init/init_stick_by_template_dialog.h"
#include "init/init_stick_dialog.h"
#include "stolvex/CardException.h"
#include "stolvex/Device.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/device_error_text.h"

using apptest::Heartbeat;
using apptest::ModalAnswer;
using apptest::ModalAnswerer;

namespace {

constexpr int kLateMs = apptest::kLateDriveMs;

class InitLateDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::insidePcscd())
            GTEST_SKIP() << "not run under with-pcscd";
        m_device = apptest::startOnVirtualReader(m_emulator, 0);
        ASSERT_NE(m_device, nullptr) << "the emulated card did not appear on its reader";
        m_follow = std::make_unique<dlgtest::FollowPrimaryDevice>();
        DeviceControllerNoDubles::instance()->attachDevice(m_device, m_device->getSerialNumber());
        ASSERT_NE(app_global_state::instance()->getCurrentDeviceInformation(), nullptr);
    }
    void TearDown() override
    {
        if (m_follow)
            DeviceControllerNoDubles::instance()->detachDevice(testsupport::readerName(0));
        m_follow.reset();
        m_device.reset();
        if (m_emulator)
            m_emulator->stop();
    }

    void signInAdmin()
    {
        std::vector<uint8_t> password = AppSettings::defaultAdminPassword().toVector();
        ASSERT_TRUE(m_device->signIn(0, password));
    }
    void answerLate() { ASSERT_TRUE(m_emulator->control("delay " + std::to_string(kLateMs))); }

    // Escape while the dialog is busy: the dialog stays and says why.
    static void escapeIsRefused(BaseDialog& dialog)
    {
        ASSERT_TRUE(dialog.isBusy());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("busy_note_lbl"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), BaseDialog::busyText());
    }

    // The GUI thread went on through the late answer: a window that waited
    // on the drive would have stalled for the whole delay.
    static void keptRunning(const Heartbeat& beat) { EXPECT_TRUE(beat.keptRunning(kLateMs)); }

    static bool idle(const BaseDialog& dialog)
    {
        return QTest::qWaitFor([&] { return !dialog.isBusy(); }, 30000);
    }

    // The sentence for a drive that did not answer.
    static QString noAnswer() { return DeviceErrors::userText(CardException(0x80100066)); } // unresponsive card

    std::unique_ptr<testsupport::EmulatorProcess> m_emulator;
    std::unique_ptr<dlgtest::FollowPrimaryDevice> m_follow;
    std::shared_ptr<Device> m_device;
};

// The wizard filled up to its password page.
void fillWizard(InitStickDialog& w)
{
    w.show();
    dlgtest::field(&w, "full_name_lE")->setText(QStringLiteral("Ivan Ivanov"));
    dlgtest::field(&w, "account_number_of_skzi_lE")->setText(QStringLiteral("SKZI-0042"));
    auto* stack = w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    const char* next[] = {"next_btn", "next_btn_2", "next_btn_3", "next_btn_4", "next_btn_5", "next_btn_6"};
    while (stack->currentIndex() < 6)
        dlgtest::clickOn(&w, next[stack->currentIndex()]);
    dlgtest::typeInto(&w, "password_lE", QStringLiteral("Str0ng!Pass"));
    dlgtest::typeInto(&w, "approve_password_lE", QStringLiteral("Str0ng!Pass"));
    QCoreApplication::processEvents();
}

TEST_F(InitLateDriveTest, WizardStaysLiveAndInitializesOnce)
{
    signInAdmin();
    InitStickDialog w;
    fillWizard(w);
    ASSERT_TRUE(dlgtest::button(&w, "init_btn")->isEnabled());
    answerLate();
    Heartbeat beat;
    // One offer, declined: a second initialization would offer again.
    ModalAnswerer offer({ModalAnswer::reject()});
    dlgtest::clickOn(&w, "init_btn");
    escapeIsRefused(w);
    EXPECT_FALSE(dlgtest::button(&w, "init_btn")->isEnabled());
    QMetaObject::invokeMethod(&w, "on_init_btn_clicked");
    ASSERT_TRUE(offer.finish(30000)) << offer.report().toStdString();
    ASSERT_TRUE(dlgtest::waitFinished(w, 30000));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(offer.records().size(), 1);
    keptRunning(beat);
}

TEST_F(InitLateDriveTest, WizardOnASilentDriveEndsInTheSentence)
{
    signInAdmin();
    InitStickDialog w;
    fillWizard(w);
    ASSERT_TRUE(m_emulator->control("drop"));
    Heartbeat beat;
    ModalAnswerer error({ModalAnswer::accept()});
    dlgtest::clickOn(&w, "init_btn");
    EXPECT_TRUE(w.isBusy());
    ASSERT_TRUE(error.finish(30000)) << error.report().toStdString();
    EXPECT_EQ(error.records().at(0).messageType, MessageFBox::Error);
    EXPECT_EQ(error.records().at(0).text,
              QCoreApplication::translate("DeviceErrors", "The device was not initialized.") + QLatin1Char('\n') +
                  noAnswer());
    ASSERT_TRUE(idle(w));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(apptest::stalledLessThanTheDrive(beat.longestGapMs(), kLateMs));
}

TEST_F(InitLateDriveTest, EditorStaysLiveWhileItReadsAndSavesOnce)
{
    signInAdmin();
    // The read is sent at the end of the constructor; the beat starts with
    // it, so building the pages' widgets is not taken for a wait. The
    // window's first showing runs within the beat, and on a loaded machine
    // it alone may take half the usual delay: the read is twice as late.
    constexpr int kReadLateMs = 2 * kLateMs;
    ASSERT_TRUE(apptest::answerLate(*m_emulator, kReadLateMs));
    EditTemplateDialog e(m_device);
    Heartbeat readBeat;
    e.show();
    // The stored template is read after the window opened.
    escapeIsRefused(e);
    ASSERT_TRUE(idle(e));
    EXPECT_TRUE(readBeat.keptRunning(kReadLateMs));
    EXPECT_EQ(e.loaded(), EditTemplateDialog::Loaded::NoTemplate);
    EXPECT_TRUE(e.isVisible());

    auto* stack = e.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    const char* next[] = {"next_btn_1", "next_btn_2", "next_btn_3", "next_btn_4"};
    while (stack->currentIndex() < 4)
        dlgtest::clickOn(&e, next[stack->currentIndex()]);
    QSignalSpy accepted(&e, &QDialog::accepted);
    ModalAnswerer noBox({});
    answerLate();
    Heartbeat saveBeat;
    dlgtest::clickOn(&e, "save_btn_5");
    escapeIsRefused(e);
    QMetaObject::invokeMethod(&e, "save_btn_clicked");
    ASSERT_TRUE(dlgtest::waitFinished(e, 30000));
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_TRUE(noBox.records().isEmpty()) << noBox.report().toStdString();
    keptRunning(saveBeat);
    EXPECT_NE(m_device->getAdminTemplate()._DataExist, 0);
}

TEST_F(InitLateDriveTest, EditorSaveOnASilentDriveEndsInTheSentence)
{
    signInAdmin();
    EditTemplateDialog e(m_device);
    e.show();
    ASSERT_TRUE(idle(e));
    auto* stack = e.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    stack->setCurrentIndex(4);
    ASSERT_TRUE(m_emulator->control("drop"));
    Heartbeat beat;
    ModalAnswerer error({ModalAnswer::accept()});
    dlgtest::clickOn(&e, "save_btn_5");
    EXPECT_TRUE(e.isBusy());
    ASSERT_TRUE(error.finish(30000)) << error.report().toStdString();
    EXPECT_EQ(error.records().at(0).messageType, MessageFBox::Error);
    EXPECT_EQ(error.records().at(0).text,
              QCoreApplication::translate("EditTemplateDialog", "The template could not be saved on the device: %1")
                  .arg(noAnswer()));
    // The editor stays, with its edits, for another try.
    ASSERT_TRUE(idle(e));
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(stack->currentIndex(), 4);
    EXPECT_TRUE(apptest::stalledLessThanTheDrive(beat.longestGapMs(), kLateMs));
}

// The master is asked for its master keys before the slave is touched; a
// master without one ends the attempt in the warning, once.
TEST_F(InitLateDriveTest, SlaveInitializationStaysLiveWhileTheMasterIsAsked)
{
    signInAdmin();
    std::unique_ptr<testsupport::EmulatorProcess> slaveEmulator;
    std::shared_ptr<Device> slave = apptest::startOnVirtualReader(slaveEmulator, 1, "STX10003");
    ASSERT_NE(slave, nullptr) << "the emulated card did not appear on its reader";
    DeviceControllerNoDubles::instance()->attachDevice(slave, slave->getSerialNumber());
    struct Detach {
        ~Detach() { DeviceControllerNoDubles::instance()->detachDevice(testsupport::readerName(1)); }
    } detach;

    InitStickByTemplateDialog d(m_device, slave, AdminTemplate());
    d.show();
    dlgtest::field(&d, "full_name_lE")->setText(QStringLiteral("Ivan Ivanov"));
    dlgtest::field(&d, "account_number_of_skzi_lE")->setText(QStringLiteral("SKZI-0042"));
    dlgtest::clickOn(&d, "next_btn");
    dlgtest::typeInto(&d, "password_lE", QStringLiteral("Slave2024"));
    dlgtest::typeInto(&d, "approve_password_lE", QStringLiteral("Slave2024"));
    // Initialize follows the typing on the next turn of the event loop.
    QCoreApplication::processEvents();
    answerLate();
    Heartbeat beat;
    ModalAnswerer warning({ModalAnswer::accept()});
    dlgtest::clickOn(&d, "init_btn");
    escapeIsRefused(d);
    QMetaObject::invokeMethod(&d, "on_init_btn_clicked");
    ASSERT_TRUE(warning.finish(30000)) << warning.report().toStdString();
    ASSERT_TRUE(idle(d));
    EXPECT_EQ(warning.records().size(), 1);
    EXPECT_EQ(warning.records().at(0).messageType, MessageFBox::Warning);
    EXPECT_EQ(
        warning.records().at(0).text,
        QCoreApplication::translate("InitStickByTemplateDialog",
                                    "The master device holds no valid master key. Create a new master key first."));
    EXPECT_TRUE(d.isVisible());
    keptRunning(beat);
    if (slaveEmulator)
        slaveEmulator->stop();
}

} // namespace
