// The device's door once the quit began: every operation but the quit's
// lock is refused at once, before it waits for the drive that other work
// holds, and the session ending after a failed sign-out or restart
// (resetCurrentDeviceSession) goes through the same door: refused, it sends
// nothing and leaves the session to the lock, which still ends it. The quit
// is process-wide and never undone, so each case runs in a child process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "apptestsupport/EmulatedDrive.h"
#include "core/device_operations.h"
#include "stolvex/Device.h"
#include "stolvex/ProcessQuit.h"

using apptest::EmulatedDrive;
namespace opcodes = apptest::opcodes;

namespace {

// How late the drive answers the other work's command: far longer than a
// refusal at the door takes on any machine.
constexpr int kLateMs = 4000;

// What went wrong in the child, as its exit status.
enum Fault {
    kNone = 0,
    kArrange,
    kWaitedBehindTheWork,
    kPassedTheDoor,
    kSentPastTheDoor,
    kSessionForgotten,
    kSerialWaited,
    kLockFailed,
};

// The user's partition connected; other work's command to the drive waits
// kLateMs for its answer; then the quit begins and OPERATION is tried on
// the GUI thread's behalf.
int quitWhileOtherWorkHoldsTheDrive()
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    std::vector<uint8_t> password = EmulatedDrive::kUserPassword;
    if (!DeviceOperations::signInAccount(drive.device, 1, password))
        return kArrange;
    drive.device->connectPrivateDisk(DeviceOperations::kSecuredLun, false);
    auto held = std::make_shared<std::atomic<bool>>(false);
    drive.script([held](const apptest::Bytes& command) -> std::optional<apptest::Bytes> {
        if (apptest::mainCode(command) == opcodes::kGetIds && !held->exchange(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(kLateMs));
        return std::nullopt;
    });
    std::atomic<bool> workDone{false};
    std::thread work([&] {
        try {
            (void)drive.device->getAccountIds();
        } catch (...) {
        }
        workDone = true;
    });
    while (!held->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stolvex::beginProcessQuit();
    const std::size_t sentBefore = drive.codes().size();

    int fault = kNone;
    const auto refused = [&](auto operation, Fault passed) {
        try {
            operation();
            if (!fault)
                fault = passed;
        } catch (const stolvex::ProcessQuitting&) {
        } catch (...) {
            if (!fault)
                fault = passed;
        }
        if (!fault && workDone)
            fault = kWaitedBehindTheWork;
    };
    // A redraw's read, and the session's end after a failed sign-out.
    refused([&] { (void)drive.device->getMemoryCardInfo(); }, kPassedTheDoor);
    refused([&] { drive.device->resetCurrentDeviceSession(); }, kPassedTheDoor);
    refused([&] { (void)drive.device->signOut(); }, kPassedTheDoor);
    if (!fault && drive.device->getSerialNumber() != "STX10001")
        fault = kArrange;
    if (!fault && workDone)
        fault = kSerialWaited;
    if (!fault && drive.codes().size() != sentBefore)
        fault = kSentPastTheDoor;
    if (!fault && !drive.device->currentSessionIsAuthenticated())
        fault = kSessionForgotten;
    work.join();

    // The quit's lock still passes, and ends what the refusals left.
    {
        const stolvex::QuitLockCommands lock;
        try {
            drive.device->disconnectPrivateDisk(DeviceOperations::kSecuredLun);
            (void)drive.device->signOut();
        } catch (...) {
            if (!fault)
                fault = kLockFailed;
        }
    }
    if (!fault &&
        (drive.chip().lunState(DeviceOperations::kSecuredLun) == 3 || drive.device->currentSessionIsAuthenticated()))
        fault = kLockFailed;
    return fault;
}

TEST(QuitDoorDeathTest, FromTheQuitOnOnlyTheLockPassesTheDoor)
{
    EXPECT_EXIT(std::_Exit(quitWhileOtherWorkHoldsTheDrive()), ::testing::ExitedWithCode(kNone), "")
        << "1 arrange, 2 waited behind the work, 3 passed the door, 4 sent past the door, 5 session forgotten, "
           "6 serial waited, 7 lock failed";
}

} // namespace
