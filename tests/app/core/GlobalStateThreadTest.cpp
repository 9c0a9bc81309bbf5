// The application state's thread rule: every member that changes the state
// checks that it runs on the GUI thread. Off it, the check aborts in a test
// build, and otherwise logs and leaves the state as it was; on the GUI thread
// it says nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <functional>
#include <thread>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/EmulatedDrive.h"
#include "core/global_state.h"
#include "ui/framework/thread_check.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

using apptest::EmulatedDrive;

namespace {

// Calls the state's changing members from a second thread and checks that they are refused, then
// makes allowed calls on the GUI thread to show that the check stays quiet there. This helper
// joins its thread before returning, so the checks after it see a finished call. The fixture
// attaches a drive and has it read first, so there is a known state that a refused call could
// damage. One test lets the check abort in a child process, and another turns aborting off and
// goes through a table of members.
void offTheGuiThread(const std::function<void()>& call)
{
    std::thread pool(call);
    pool.join();
}

// Fatal checks off for one test, on again afterwards (as every test runs).
class NonFatalChecks {
public:
    NonFatalChecks() { ThreadCheck::setFatal(false); }
    // The setting is global to the process. Restoring it in the destructor also covers a test that
    // leaves early through a failed ASSERT.
    ~NonFatalChecks() { ThreadCheck::setFatal(true); }
};

class GlobalStateThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = app_global_state::instance();
        controller = DeviceControllerNoDubles::instance();
        ASSERT_FALSE(controller->deviceIsConnected());
        controller->attachDevice(drive.device, drive.device->getSerialNumber());
        // This fixture connects no controller signals, so it asks for the read itself. The tests
        // then start from DeviceChosen whether or not the state also heard of the attach.
        state->rereadPrimaryDevice();
        ASSERT_EQ(state->getStatus(), DeviceChosen);
        ASSERT_NE(state->getCurrentDeviceInformation(), nullptr);
    }
    void TearDown() override
    {
        controller->detachDevice(drive.device->name);
        // Cleared by hand for the same reason: without a connected signal, the detach alone would
        // leave the old information in the shared state.
        state->clear_current_device_information();
        state->clear_current_user_information();
    }

    EmulatedDrive drive;
    app_global_state* state = nullptr;
    DeviceControllerNoDubles* controller = nullptr;
};

TEST_F(GlobalStateThreadTest, AChangeFromThePoolAbortsATestBuild)
{
    // In this style the child process starts the test program again and runs this test up to the
    // death statement, instead of only forking a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call runs in the child, which must end by SIGABRT. The empty pattern accepts any error
    // output, so only the way it ends is checked.
    EXPECT_EXIT(offTheGuiThread([this] { state->slot_on_connectedToken(); }), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(offTheGuiThread([this] { state->rereadIfPrimary(drive.device); }), testing::KilledBySignal(SIGABRT),
                "");
    // The parent, where nothing ran off the GUI thread, is as it was.
    EXPECT_EQ(state->getStatus(), DeviceChosen);
}

TEST_F(GlobalStateThreadTest, OffTheGuiThreadEveryChangeIsLoggedAndLeavesTheStateAsItWas)
{
    // Must stay alive for the whole loop: with fatal checks on, the first refused call would end
    // the test program.
    const NonFatalChecks nonFatal;
    // The name is both the label in a failure report and the text that the log must contain, so it
    // has to match the member's name exactly. Members that return a bool are also checked to
    // return false when refused.
    const struct {
        const char* name;
        std::function<void(app_global_state*, const std::shared_ptr<Device>&)> call;
    } changes[] = {
        {"slot_on_choisedToken", [](app_global_state* s, auto&) { s->slot_on_choisedToken(); }},
        {"slot_on_disconnectedToken", [](app_global_state* s, auto&) { s->slot_on_disconnectedToken(); }},
        {"slot_on_connectedToken", [](app_global_state* s, auto&) { s->slot_on_connectedToken(); }},
        {"clear_current_device_information", [](app_global_state* s, auto&) { s->clear_current_device_information(); }},
        {"clear_current_user_information", [](app_global_state* s, auto&) { s->clear_current_user_information(); }},
        {"rereadPrimaryDevice", [](app_global_state* s, auto&) { s->rereadPrimaryDevice(); }},
        {"rereadIfPrimary", [](app_global_state* s, auto& d) { EXPECT_FALSE(s->rereadIfPrimary(d)); }},
        {"PD_enterToGuestMode", [](app_global_state* s, auto&) { s->PD_enterToGuestMode(); }},
        // The state's halves that the window's pool work hands back to.
        {"finishSignOut",
         [](app_global_state* s, auto& d) {
             s->finishSignOut(d, {true, true});
         }},
        {"finishCountersUnlock",
         [](app_global_state* s, auto& d) {
             EXPECT_FALSE(s->finishCountersUnlock(d, {nullptr, true}));
         }},
        {"PD_unlockByAdmin", [](app_global_state* s, auto&) { EXPECT_FALSE(s->PD_unlockByAdmin()); }},
        {"connectLUNsBy", [](app_global_state* s, auto& d) { EXPECT_FALSE(s->connectLUNsBy(d, 1)); }},
        {"disconectLUNsBy", [](app_global_state* s, auto& d) { EXPECT_FALSE(s->disconectLUNsBy(d, 1)); }},
        {"PD_connectSecuredPartitions",
         [](app_global_state* s, auto&) { EXPECT_FALSE(s->PD_connectSecuredPartitions()); }},
        {"PD_disconnectSecuredPartitons",
         [](app_global_state* s, auto&) { EXPECT_FALSE(s->PD_disconnectSecuredPartitons()); }},
        {"connectSecuredPartition", [](app_global_state* s, auto&) { s->connectSecuredPartition(); }},
        {"disconnectSecuredPartition",
         [](app_global_state* s, auto&) { EXPECT_FALSE(s->disconnectSecuredPartition()); }},
        {"setMountWait", [](app_global_state* s, auto&) { s->setMountWait(std::chrono::milliseconds(1)); }},
        {"whenSecuredPartitionMounted",
         [](app_global_state* s, auto&) { s->whenSecuredPartitionMounted(nullptr, [] { ADD_FAILURE() << "ran"; }); }},
        {"setApplicationPath", [](app_global_state* s, auto&) { s->setApplicationPath("/elsewhere/stolvex"); }},
    };
    // The two pointers are kept to compare addresses, since a clear or a new read would change
    // them. The path is copied as text, so that a change to the original can be noticed.
    const DeviceInformation* info = state->getCurrentDeviceInformation();
    const std::vector<UserInformation>* users = state->getCurrentUserInformation();
    const std::string path = state->applicationPath();
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // The spy, the log capture and the cleared command list are new for each entry, so one
        // member's log line or signal cannot pass for another's.
        QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
        dlgtest::LogCapture log;
        drive.clearCodes();
        offTheGuiThread([this, &c] { c.call(state, drive.device); });
        // Delivers what the other thread may have queued for the GUI thread. Without it, a late
        // signal or callback would arrive after the checks and go unnoticed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(log.contains(QStringLiteral("ran off the GUI thread")));
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.name)));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(state->getStatus(), DeviceChosen);
        EXPECT_EQ(state->getCurrentDeviceInformation(), info);
        EXPECT_EQ(state->getCurrentUserInformation(), users);
        EXPECT_EQ(state->applicationPath(), path);
        // Nothing reached the drive either.
        EXPECT_TRUE(drive.codes().empty());
    }
}

TEST_F(GlobalStateThreadTest, OnTheGuiThreadTheCheckIsSilent)
{
    // With fatal checks on, a false alarm in the calls below would abort the program and not only
    // add a log line.
    ASSERT_TRUE(ThreadCheck::isFatal());
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    dlgtest::LogCapture log;
    // The slot sets the connected status without any LUN being switched. The re-read then takes
    // the status from the drive, where nothing is connected, and so returns to DeviceChosen; that
    // makes two signals in all.
    state->slot_on_connectedToken();
    EXPECT_EQ(state->getStatus(), PartitionConnected);
    EXPECT_TRUE(state->rereadIfPrimary(drive.device));
    EXPECT_EQ(state->getStatus(), DeviceChosen);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(log.contains(QStringLiteral("ran off the GUI thread")));
}

} // namespace
