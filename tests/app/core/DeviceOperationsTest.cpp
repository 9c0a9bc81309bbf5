// Device operations of the core that windows ask for, on the in-process chip.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "apptestsupport/EmulatedDrive.h"
#include "stolvex/Device.h"
#include "core/device_operations.h"
#include "core/sx_parsers.h"

using apptest::EmulatedDrive;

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
