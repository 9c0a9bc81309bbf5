// Device operations of the core that windows ask for, on the in-process chip.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QSignalSpy>

#include <thread>

#include "apptestsupport/EmulatedDrive.h"
#include "stolvex/Device.h"
#include "stolvex/DeviceRetired.h"
#include "core/device_operations.h"
#include "core/global_state.h"
#include "core/sx_parsers.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

using apptest::EmulatedDrive;

// A restart refused by the primary device, run on the pool as the windows run
// it: the session ends and RestartFailed says so, and the application state
// is left to the caller on the GUI thread (a change of it off the GUI thread
// would abort this test).
TEST(DeviceOperations, AFailedRestartEndsTheSessionAndLeavesTheStateToTheCaller)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    app_global_state* state = app_global_state::instance();
    DeviceControllerNoDubles* controller = DeviceControllerNoDubles::instance();
    controller->attachDevice(drive.device, drive.device->getSerialNumber());
    state->rereadPrimaryDevice();
    ASSERT_TRUE(drive.signInAdmin());
    const DeviceInformation* info = state->getCurrentDeviceInformation();
    ASSERT_NE(info, nullptr);
    drive.script(apptest::failNth(apptest::opcodes::kReboot, 0x670B));
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    QString failure;
    std::thread pool([&] {
        try {
            DeviceOperations::restart(drive.device);
        } catch (const DeviceOperations::RestartFailed& e) {
            failure = e.text();
        }
    });
    pool.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(failure.contains("could not be restarted")) << failure.toStdString();
    EXPECT_FALSE(drive.device->currentSessionIsAuthenticated());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(state->getCurrentDeviceInformation(), info);
    EXPECT_EQ(state->getStatus(), DeviceChosen);
    controller->detachDevice(drive.device->name);
    state->clear_current_device_information();
    state->clear_current_user_information();
}

// A password change with a session whose password differs from the one
// typed sends no change, and the new password is wiped anyway.
TEST(DeviceOperations, PasswordChangeAgainstAnOtherSessionIsRefused)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    ASSERT_TRUE(drive.signInAdmin());
    std::vector<uint8_t> current = {'w', 'r', 'o', 'n', 'g', '!'};
    std::vector<uint8_t> fresh = {'N', 'e', 'w', '-', '1', '2', '3', '4'};
    drive.clearCodes();
    EXPECT_EQ(DeviceOperations::changePassword(drive.device, 0, 1, current, fresh, false),
              DeviceOperations::PasswordChange::CurrentPasswordRefused);
    EXPECT_TRUE(fresh.empty() || fresh != std::vector<uint8_t>({'N', 'e', 'w', '-', '1', '2', '3', '4'}));
    EXPECT_TRUE(current.empty() || current != std::vector<uint8_t>({'w', 'r', 'o', 'n', 'g', '!'}));
    // The user's password is still the old one.
    drive.device->signOut();
    std::vector<uint8_t> user = EmulatedDrive::kUserPassword;
    EXPECT_TRUE(drive.device->signIn(1, user));
}

TEST(DeviceOperations, AppletRefusalsAreToldFromHostFailures)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    try {
        DeviceOperations::accountParameters(drive.device, 6);
        FAIL() << "a missing account was read";
    } catch (const std::exception& e) {
        EXPECT_TRUE(DeviceOperations::isAppletRefusal(e));
    }
    EXPECT_FALSE(DeviceOperations::isAppletRefusal(std::runtime_error("host")));
    EXPECT_FALSE(DeviceOperations::isSignedIn(nullptr));
    EXPECT_FALSE(DeviceOperations::lunIsConnected(nullptr, 1));
}

// The factory-reset password is changed and then used; the passwords handed
// over are wiped whether the device accepts them or not, and a refused reset
// leaves the drive initialized.
TEST(DeviceOperations, FactoryResetPasswordsAreWipedOnEveryPath)
{
    const auto wiped = [](const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& was) {
        return bytes.empty() || bytes != was;
    };
    EmulatedDrive drive;
    drive.initializeWithUser();
    const std::vector<uint8_t> oldPassword = chipemu::ChipConfig::defaultFactoryResetPassword();
    const std::vector<uint8_t> newPassword = {'N', 'e', 'w', 'R', 'e', 's', 'e', 't'};

    std::vector<uint8_t> current = oldPassword;
    std::vector<uint8_t> fresh = newPassword;
    DeviceOperations::changeFactoryResetPassword(drive.device, current, fresh);
    EXPECT_TRUE(wiped(current, oldPassword));
    EXPECT_TRUE(wiped(fresh, newPassword));

    std::vector<uint8_t> refused = oldPassword;
    EXPECT_ANY_THROW(DeviceOperations::resetToFactorySettings(drive.device, refused));
    EXPECT_TRUE(wiped(refused, oldPassword));
    EXPECT_EQ(DeviceOperations::setupState(drive.device), DeviceOperations::SetupState::Initialized);

    std::vector<uint8_t> accepted = newPassword;
    DeviceOperations::resetToFactorySettings(drive.device, accepted);
    EXPECT_TRUE(wiped(accepted, newPassword));
    EXPECT_EQ(DeviceOperations::setupState(drive.device), DeviceOperations::SetupState::Uninitialized);
}

// A drive that leaves while its generator is seeded is refused at the door
// at the next step; that reads as a drive that left, not as a failed step,
// and nothing follows the command it left with.
TEST(DeviceOperations, ADriveThatLeavesWhileSeedingIsNoFailedStep)
{
    using namespace apptest::opcodes;
    constexpr int kGetRandom = 0x05;
    constexpr int kBefore = -1;
    struct Row {
        const char* name;
        int leavesWith; // the command during which the drive leaves
        std::vector<int> sent;
    };
    const Row rows[] = {
        {"before the seed", kBefore, {}},
        {"with the seed", kUpdatePrng, {kUpdatePrng}},
        {"with the key draw", kGetRandom, {kUpdatePrng, kGetRandom}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EmulatedDrive drive;
        drive.initializeWithUser();
        ASSERT_TRUE(drive.signInAdmin());
        Device* device = drive.device.get();
        const int leavesWith = row.leavesWith;
        drive.script([device, leavesWith](const apptest::Bytes& command) -> std::optional<apptest::Bytes> {
            if (apptest::mainCode(command) == leavesWith)
                device->retire();
            return std::nullopt;
        });
        drive.clearCodes();
        if (leavesWith == kBefore)
            device->retire();
        std::vector<uint8_t> seed(36, 0x5A);
        try {
            DeviceOperations::seedGeneratorAndAddMasterKey(drive.device, seed);
            ADD_FAILURE() << "seeded a drive that left";
        } catch (const DeviceRetired& gone) {
            EXPECT_EQ(gone.serial(), "STX10001");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the refusal read as: " << e.what();
        }
        EXPECT_EQ(drive.codes(), row.sent);
    }
}
