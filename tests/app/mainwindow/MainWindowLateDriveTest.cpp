// The main window with a drive that answers late, behind the real PC/SC
// stack (the private pcscd, the virtual reader and the chip emulator): the
// window keeps repainting while the drive thinks, takes no second operation
// meanwhile, and a drive that falls silent ends the action in a sentence.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "ChipProvisioning.h"
#include "apptestsupport/LateDrive.h"
#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "core/global_state.h"
#include "dialogs/change_pwd_dialog.h"
#include "mainwindow/MainWindow.h"
#include "stolvex/CardException.h"
#include "stolvex/Device.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"
#include "ui/messages/device_error_text.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;

namespace {

using apptest::Heartbeat;
using apptest::kLateDriveMs;

class MainWindowLateDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::insidePcscd())
            GTEST_SKIP() << "not run under with-pcscd";
        m_device = apptest::startOnVirtualReader(m_emulator, 0);
        ASSERT_NE(m_device, nullptr) << "the emulated card did not appear on its reader";
        // An initialized drive whose administrator has left the factory
        // password behind: every administration button is offered.
        provision::initializeWithUser(*m_device);
        provision::changeAdminPassword(*m_device);

        m_follow = std::make_unique<dlgtest::FollowPrimaryDevice>();
        window = std::make_unique<MainWindow>();
        QObject::connect(app_global_state::instance(), &app_global_state::sig_app_status_changed, window.get(),
                         &MainWindow::proc_on_new_app_state);
        window->show();
        DeviceControllerNoDubles::instance()->attachDevice(m_device, m_device->getSerialNumber());
        ASSERT_TRUE(QTest::qWaitFor([] { return app_global_state::instance()->getStatus() == DeviceChosen; }, 10000));
    }
    void TearDown() override
    {
        window.reset();
        if (m_follow)
            DeviceControllerNoDubles::instance()->detachDevice(testsupport::readerName(0));
        m_follow.reset();
        app_global_state::instance()->clear_current_device_information();
        app_global_state::instance()->clear_current_user_information();
        m_device.reset();
        if (m_emulator)
            m_emulator->stop();
    }

    template <class T = QWidget> T* w(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    int page() const { return w<QStackedWidget>("stackedWidget")->currentIndex(); }

    // The administrator's session and page, as after the sign-in dialog.
    void enterAdministration()
    {
        provision::signIn(*m_device, false, provision::changedAdminPassword());
        w<QStackedWidget>("stackedWidget")->setCurrentIndex(2);
    }

    void answerLate() { ASSERT_TRUE(apptest::answerLate(*m_emulator)); }

    // The GUI thread went on ticking through the late answer.
    static void keptRunning(const Heartbeat& beat) { EXPECT_TRUE(beat.keptRunning()); }

    // While the drive thinks the window is busy: no input, the wait cursor,
    // and neither a click nor the action asked for again starts anything.
    void busyRefusesASecondStart(const char* button, const char* slot)
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isBusy(); }, 5000));
        EXPECT_FALSE(window->isEnabled());
        EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
        QTest::mouseClick(w<QAbstractButton>(button), Qt::LeftButton);
        QMetaObject::invokeMethod(window.get(), slot);
        QTest::qWait(50);
        EXPECT_TRUE(window->isBusy());
    }

    void endsIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }, 20000));
        EXPECT_TRUE(window->isEnabled());
        EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
    }

    // The user's secured partition connected, by the user as the connection
    // dialog leaves it, or by the administrator whose session goes on.
    void connectUsersPartition(bool byAdministrator)
    {
        if (!byAdministrator)
            provision::signIn(*m_device, true);
        m_device->connectPrivateDisk(1, false);
        app_global_state::instance()->slot_on_connectedToken();
        ASSERT_EQ(app_global_state::instance()->getStatus(), PartitionConnected);
    }

    std::unique_ptr<testsupport::EmulatorProcess> m_emulator;
    std::shared_ptr<Device> m_device;
    std::unique_ptr<dlgtest::FollowPrimaryDevice> m_follow;
    std::unique_ptr<MainWindow> window;
};

// One action on the secured partition or the session, started by its button
// while the drive answers late.
struct PartitionAction {
    const char* name;
    bool administrator;   // on the administration page, signed in
    bool connectedBefore; // the user's partition connected before the click
    const char* button;
    const char* slot;
    bool connectedAfter; // the partition connected afterwards, on the drive and in the state
    const char* command; // the drive's operation code (P1P2) the action sends once
};

void PrintTo(const PartitionAction& a, std::ostream* os)
{
    *os << a.name;
}

class MainWindowLateDrivePartitionTest : public MainWindowLateDriveTest,
                                         public ::testing::WithParamInterface<PartitionAction> {};

// The window keeps running through the late answer, is busy meanwhile, and
// a second click (or the slot called again) starts nothing: a disconnect is
// not followed by a connect, nor a connect by a disconnect.
TEST_P(MainWindowLateDrivePartitionTest, StaysLiveAndActsOnce)
{
    const PartitionAction& a = GetParam();
    if (a.administrator)
        enterAdministration();
    if (a.connectedBefore)
        connectUsersPartition(a.administrator);
    ModalAnswerer noBox({});
    ASSERT_TRUE(m_emulator->control("served reset"));
    answerLate();
    Heartbeat beat;
    QTest::mouseClick(w<QAbstractButton>(a.button), Qt::LeftButton);
    busyRefusesASecondStart(a.button, a.slot);
    endsIdle();
    keptRunning(beat);
    RecordProperty("longestStallMs", static_cast<int>(beat.longestGapMs()));
    // A second action would show its dialog or box only now.
    QTest::qWait(300);
    EXPECT_TRUE(noBox.records().isEmpty()) << noBox.report().toStdString();
    EXPECT_EQ(app_global_state::instance()->getStatus() == PartitionConnected, a.connectedAfter);
    // The drive got the action's command once, and a partition command only
    // when the action is one.
    const auto served = [this](const std::string& command, int times) {
        const std::string line = "served " + command + " " + std::to_string(times);
        return m_emulator->control(line) ? std::string("ok") : m_emulator->lastReply();
    };
    EXPECT_EQ(served(a.command, 1), "ok");
    if (std::string(a.command) != "3001") {
        EXPECT_EQ(served("3001", 0), "ok");
    }
    // The drive's own LUN state, asked through a handle of the test's own.
    const std::shared_ptr<Device> drive = apptest::openVirtualReader(0);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->diskIsConnected(1), a.connectedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, MainWindowLateDrivePartitionTest,
    ::testing::Values(
        PartitionAction{"UserDisconnects", false, true, "connect_btn", "on_connect_btn_clicked", false, "3001"},
        PartitionAction{"AdministratorConnects", true, false, "connecting_secrd_part_btn", "on_connect_btn_clicked",
                        true, "3001"},
        PartitionAction{"AdministratorDisconnects", true, true, "connecting_secrd_part_btn", "on_connect_btn_clicked",
                        false, "3001"},
        // The user's partition stays connected when the administrator leaves.
        PartitionAction{"AdministratorLeaves", true, true, "back_btn_2", "on_back_btn_2_clicked", true, "4002"}),
    [](const ::testing::TestParamInfo<PartitionAction>& p) { return std::string(p.param.name); });

// The administrator leaves while the user's partition is connected: the
// device page shows it connected and offers Disconnect, as the drive has it.
TEST_F(MainWindowLateDriveTest, AfterTheAdministratorLeftTheDevicePageShowsThePartitionConnected)
{
    enterAdministration();
    connectUsersPartition(true);
    QTest::mouseClick(w<QToolButton>("back_btn_2"), Qt::LeftButton);
    endsIdle();
    EXPECT_EQ(page(), 0);
    EXPECT_FALSE(m_device->currentSessionIsAuthenticated());
    EXPECT_TRUE(m_device->diskIsConnected(1));
    EXPECT_EQ(app_global_state::instance()->getStatus(), PartitionConnected);
    EXPECT_EQ(w<QPushButton>("connect_btn")->text(), Text4Button[ButtonText::Disconnect]);
    EXPECT_EQ(w<QLabel>("state_of_sp_dyn_textarea")->text(), Text4DeviceStatus[DeviceStatus::Connected]);
}

// The unlock after the new user password: the drive is late with the
// unlock itself, the window stays live, and the counters come back once.
TEST_F(MainWindowLateDriveTest, UnlockStaysLiveAndUnlocksOnce)
{
    provision::blockUser(*m_device, 3);
    app_global_state::instance()->rereadPrimaryDevice();
    enterAdministration();
    ASSERT_TRUE(w<QPushButton>("unlock_device_btn")->isEnabled());
    dlgtest::whenModal<MessageDialog>([](MessageDialog* question) {
        for (MessageDialogButton* b : question->findChildren<MessageDialogButton*>())
            if (b->action() == MessageDialogButton::Accept)
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    });
    // The drive is late from the password's change on: with the unlock.
    std::optional<Heartbeat> beat;
    dlgtest::whenModal<ChangePwdDialog>([this, &beat](ChangePwdDialog* dialog) {
        ASSERT_TRUE(dlgtest::waitIdle(*dialog));
        dlgtest::typeInto(dialog, "new_pwd_le", QStringLiteral("Unlocked2026"));
        dlgtest::typeInto(dialog, "approve_new_pwd_le", QStringLiteral("Unlocked2026"));
        dlgtest::clickOn(dialog, "change_btn");
        ASSERT_TRUE(dlgtest::waitFinished(*dialog));
        answerLate();
        beat.emplace();
    });
    // The success is told once the late unlock went through.
    bool told = false;
    dlgtest::whenModal<MessageFBox>(
        [&told](MessageFBox* box) {
            told = box->messageType() == MessageFBox::Success;
            QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        },
        40000);
    QTest::mouseClick(w<QPushButton>("unlock_device_btn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&beat] { return beat.has_value(); }, 20000));
    busyRefusesASecondStart("unlock_device_btn", "on_unlock_sec_part_btn_clicked");
    ASSERT_TRUE(QTest::qWaitFor([&told] { return told; }, 20000));
    endsIdle();
    keptRunning(*beat);
    RecordProperty("longestStallMs", static_cast<int>(beat->longestGapMs()));
    ModalAnswerer noBox({});
    QTest::qWait(300);
    EXPECT_TRUE(noBox.records().isEmpty()) << noBox.report().toStdString();
    const AccountParameters user = m_device->getAccountInfoById(1);
    EXPECT_GT(user.attempts[AccountParameters::SessionLeft], 0);
    EXPECT_GT(user.attempts[AccountParameters::TotalLeft], 0);
}

TEST_F(MainWindowLateDriveTest, AdministratorsClearOfTheCardStaysLiveAndRunsOnce)
{
    enterAdministration();
    // The confirmation only; no error box afterwards and no second run.
    ModalAnswerer boxes({ModalAnswer::accept()});
    answerLate();
    Heartbeat beat;
    QMetaObject::invokeMethod(window.get(), "on_clear_sd_card_btn_1_clicked", Qt::QueuedConnection);
    ASSERT_TRUE(boxes.finish(10000)) << boxes.report().toStdString();
    busyRefusesASecondStart("clear_secured_part_btn_2", "on_clear_sd_card_btn_1_clicked");
    endsIdle();
    keptRunning(beat);
    QTest::qWait(100);
    EXPECT_EQ(boxes.records().size(), 1) << boxes.report().toStdString();
    EXPECT_EQ(page(), 2);
}

TEST_F(MainWindowLateDriveTest, GeneratorSelfTestStaysLiveAndReportsOnce)
{
    enterAdministration();
    ASSERT_TRUE(w<QPushButton>("regulatory_ctrl_of_pdsch")->isEnabled());
    answerLate();
    Heartbeat beat;
    ModalAnswerer result({ModalAnswer::accept()});
    QTest::mouseClick(w<QPushButton>("regulatory_ctrl_of_pdsch"), Qt::LeftButton);
    busyRefusesASecondStart("regulatory_ctrl_of_pdsch", "on_regulatory_ctrl_of_pdsch_clicked");
    ASSERT_TRUE(result.finish(20000)) << result.report().toStdString();
    endsIdle();
    keptRunning(beat);
    QTest::qWait(100);
    ASSERT_EQ(result.records().size(), 1) << result.report().toStdString();
    EXPECT_EQ(result.records().at(0).className, QStringLiteral("MessageDialog"));
    // The button is back for the next run.
    EXPECT_TRUE(w<QPushButton>("regulatory_ctrl_of_pdsch")->isEnabled());
}

// The drive stops answering in the middle of the command: the action ends
// in the program's error box with the sentence for a drive that did not
// answer, and the window takes input again. The failure comes within
// milliseconds, too soon to judge a stall; the late self-test above shows
// that the window does not wait for the drive.
TEST_F(MainWindowLateDriveTest, SilentDriveEndsTheSelfTestInTheErrorBox)
{
    enterAdministration();
    ASSERT_TRUE(m_emulator->control("drop"));
    QElapsedTimer clock;
    clock.start();
    ModalAnswerer error({ModalAnswer::accept()});
    QTest::mouseClick(w<QPushButton>("regulatory_ctrl_of_pdsch"), Qt::LeftButton);
    EXPECT_TRUE(window->isBusy());
    ASSERT_TRUE(error.finish(20000)) << error.report().toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
    const apptest::ModalRecord& box = error.records().at(0);
    EXPECT_EQ(box.messageType, MessageFBox::Error);
    // The control's own sentence carries the reason: the one for a drive
    // that did not answer (unresponsive card), whichever error came first.
    // No advice about the generator for a drive that gave no answer at all.
    EXPECT_EQ(
        box.text.toStdString(),
        QCoreApplication::translate("MainWindow", "The regulatory control of the PDSCH could not be carried out.\n%1")
            .arg(DeviceErrors::userText(CardException(0x80100066)))
            .toStdString());
    endsIdle();
}

// The journal is read on the journal page's own worker: the window stays
// live, and asking again while the read runs starts no second read.
TEST_F(MainWindowLateDriveTest, JournalReadOnALateDriveStaysLiveAndReadsOnce)
{
    enterAdministration();
    QTableView* table = w<QTableView>("journalTableViewInfo");
    answerLate();
    Heartbeat beat;
    ModalAnswerer noBox({});
    QTest::mouseClick(w<QPushButton>("journal_btn"), Qt::LeftButton);
    EXPECT_EQ(page(), 3);
    QTest::qWait(100);
    QMetaObject::invokeMethod(window.get(), "on_journal_btn_clicked");
    EXPECT_EQ(page(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->model() && table->model()->rowCount() > 0; }, 20000));
    keptRunning(beat);
    // One read answered both requests: every record shows once.
    const int rows = table->model()->rowCount();
    QTest::qWait(300);
    EXPECT_EQ(table->model()->rowCount(), rows);
    EXPECT_TRUE(noBox.records().isEmpty()) << noBox.report().toStdString();
}

// Leaving the journal page asks only whether the session is still open,
// which needs no command: the back arrow answers at once, read or no read.
TEST_F(MainWindowLateDriveTest, BackFromTheJournalPageAnswersWhileTheReadRuns)
{
    enterAdministration();
    answerLate();
    ModalAnswerer noBox({});
    QTest::mouseClick(w<QPushButton>("journal_btn"), Qt::LeftButton);
    ASSERT_EQ(page(), 3);
    QTest::qWait(100);
    Heartbeat beat;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w<QToolButton>("back_btn_3"), Qt::LeftButton);
    EXPECT_TRUE(apptest::stalledLessThanTheDrive(clock.elapsed())) << "the back arrow waited for the drive";
    EXPECT_EQ(page(), 2);
    // Watched until the late answer has come.
    QTest::qWait(kLateDriveMs);
    keptRunning(beat);
    EXPECT_TRUE(noBox.records().isEmpty()) << noBox.report().toStdString();
}

} // namespace
