// The quit's lock of every stored drive (DeviceControllerNoDubles::
// lockStoredDevices): a drive counts as locked only when its secured
// partition was disconnected and its session closed; any other end names
// the drive, the reason and "left unlocked" in one log line, and the drive is
// among those the quit reports.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <list>
#include <string>
#include <thread>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/EmulatedDrive.h"
#include "core/device_operations.h"
#include "stolvex/CardException.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

using apptest::EmulatedDrive;
namespace opcodes = apptest::opcodes;

namespace {

constexpr uint16_t kGetDeviceState = 0x0006; // P1 P2

// The user's secured partition connected with the user's password, as the
// connection dialog does it.
void connectAsUser(EmulatedDrive& drive)
{
    std::vector<uint8_t> password = EmulatedDrive::kUserPassword;
    ASSERT_TRUE(DeviceOperations::signInAccount(drive.device, 1, password));
    drive.device->connectPrivateDisk(DeviceOperations::kSecuredLun, false);
    ASSERT_EQ(drive.chip().lunState(DeviceOperations::kSecuredLun), 3);
}

// A script that holds every answer to OP back by MS, then lets the chip answer.
EmulatedDrive::Script lateAnswerTo(int op, int ms)
{
    return [op, ms](const apptest::Bytes& command) -> std::optional<apptest::Bytes> {
        if (apptest::mainCode(command) == op)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return std::nullopt;
    };
}

// A command of other work on the drive while the lock runs.
std::thread g_busy;

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer since;
    since.start();
    while (!done()) {
        if (since.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(QuitLock, ADriveCountsAsLockedOnlyWhenItsPartitionAndSessionAreClosed)
{
    struct Case {
        const char* name;
        // After the user connected the partition.
        std::function<void(EmulatedDrive&)> arrange;
        int silentMs; // a step of the lock that waits this long cuts the drive
        int timeoutMs;
        // Empty: locked, no "left unlocked" line; else that line's words.
        const char* leftUnlocked;
        bool partitionStaysConnected;
    };
    const Case cases[] = {
        {"the user's session", [](EmulatedDrive&) {}, 6000, 10000, "", false},
        // The administrator's sign-out ended the only session: the chip
        // refuses the disconnect without one, and nothing signs in without a
        // password.
        {"an administrator's visit ended the session",
         [](EmulatedDrive& d) {
             ASSERT_TRUE(d.signInAdmin());
             ASSERT_TRUE(d.device->signOut());
         },
         6000, 10000,
         "The drive STX10001 did not disconnect its secured partition (PRE_AUTHENTICATION_REQUIRED): left unlocked",
         true},
        {"a disconnect the drive refuses",
         [](EmulatedDrive& d) { d.script(apptest::failNth(opcodes::kDiskConnection, 0x6A82)); }, 6000, 10000,
         "The drive STX10001 did not disconnect its secured partition (", true},
        // A state that cannot be read is no proof of a disconnected
        // partition: the disconnect is sent all the same.
        {"the state query answered with no data",
         [](EmulatedDrive& d) {
             d.chip().setStatusWordFor({chipemu::Chip::Target::Operation, kGetDeviceState}, 0x9000);
         },
         6000, 10000, "", false},
        // The restart the program sent (or a pull) cleared the chip, and
        // the reader says so: nothing is left connected, nothing to report.
        {"a drive that restarted before the lock",
         [](EmulatedDrive& d) {
             d.chip().reset();
             d.script([](const apptest::Bytes&) -> std::optional<apptest::Bytes> {
                 throw CardException(static_cast<int64_t>(0x80100069U)); // SCARD_W_REMOVED_CARD
             });
         },
         6000, 10000, "", false},
        // Late, but answering: the lock waits, however long past a second
        // the answer takes, and the drive is locked, not reported.
        {"a slow drive that locks in time",
         [](EmulatedDrive& d) { d.script(lateAnswerTo(opcodes::kDiskConnection, 1500)); }, 3000, 20000, "", false},
        // Its answer waited for longer than the drive's silence: cut, though
        // the lock's whole time is far from over.
        {"a drive that stopped answering",
         [](EmulatedDrive& d) { d.script(lateAnswerTo(opcodes::kDiskConnection, 3000)); }, 300, 20000,
         "The drive STX10001 did not answer at the quit: left unlocked", false},
        // Another command holds the drive's door, and the drive does not
        // answer it: the lock's wait there is a wait for that drive.
        {"a drive busy with another command it does not answer",
         [](EmulatedDrive& d) {
             auto held = std::make_shared<std::atomic<bool>>(false);
             d.script([held](const apptest::Bytes&) -> std::optional<apptest::Bytes> {
                 if (!held->exchange(true))
                     std::this_thread::sleep_for(std::chrono::milliseconds(3000));
                 return std::nullopt;
             });
             g_busy = std::thread([&d] { (void)d.device->getAccountIds(); });
             ASSERT_TRUE(waitFor([held] { return held->load(); }, 5000));
         },
         300, 20000, "The drive STX10001 did not answer at the quit: left unlocked", false},
        // Answering, but the lock's whole time runs out first.
        {"a drive that keeps answering too slowly",
         [](EmulatedDrive& d) { d.script(lateAnswerTo(opcodes::kDiskConnection, 1500)); }, 3000, 500,
         "The drive STX10001 answered too slowly to be locked in the quit's time: left unlocked", false},
    };
    DeviceControllerNoDubles* controller = DeviceControllerNoDubles::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(controller->deviceIsConnected());
        EmulatedDrive drive;
        drive.initializeWithUser();
        ASSERT_NO_FATAL_FAILURE(connectAsUser(drive));
        ASSERT_NO_FATAL_FAILURE(c.arrange(drive));
        drive.insert();

        dlgtest::LogCapture log;
        QElapsedTimer since;
        since.start();
        const std::list<std::string> left = controller->lockStoredDevices(c.silentMs, c.timeoutMs);
        // A drive cut for its silence goes before its late answer comes.
        if (std::string(c.leftUnlocked).find("did not answer") != std::string::npos) {
            EXPECT_LT(since.elapsed(), 2500);
        }
        const bool expectLeft = *c.leftUnlocked != '\0';
        EXPECT_EQ(left, expectLeft ? std::list<std::string>{"STX10001"} : std::list<std::string>{});
        if (expectLeft)
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.leftUnlocked))) << log.lines().join('\n').toStdString();
        else
            EXPECT_FALSE(log.contains(QStringLiteral("left unlocked"))) << log.lines().join('\n').toStdString();

        // What the chip holds once the lock's thread is done (a late drive's
        // after its answer).
        const uint8_t lun = DeviceOperations::kSecuredLun;
        if (c.partitionStaysConnected) {
            EXPECT_EQ(drive.chip().lunState(lun), 3);
        } else {
            EXPECT_TRUE(
                waitFor([&] { return drive.chip().lunState(lun) == 1 && !drive.chip().sessionAccount(); }, 10000));
        }
        if (g_busy.joinable())
            g_busy.join();
        drive.script({});
        drive.chip().clearStatusWords();
        drive.remove();
    }
}

} // namespace
