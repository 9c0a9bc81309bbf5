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

namespace {

std::size_t journalRecords(EmulatedDrive& drive)
{
    return drive.chip().state().journal.size();
}

} // namespace

// The journal is cleared only once the caller has kept the records; a write
// that failed or threw leaves every record on the device.
TEST(DeviceOperations, JournalIsClearedOnlyAfterTheRecordsWereKept)
{
    enum class Write { Kept, Failed, Threw };
    const struct {
        Write write;
        bool cleared;
    } cases[] = {{Write::Kept, true}, {Write::Failed, false}, {Write::Threw, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.write));
        EmulatedDrive drive;
        drive.initializeWithUser();
        ASSERT_TRUE(drive.signInAdmin());
        const std::size_t before = journalRecords(drive);
        ASSERT_GT(before, 0u);

        std::size_t handed = 0;
        const auto write = [&](const std::vector<EventItem>& journal) {
            handed = journal.size();
            if (c.write == Write::Threw)
                throw std::runtime_error("disk full");
            return c.write == Write::Kept;
        };
        bool result = false;
        if (c.write == Write::Threw)
            EXPECT_THROW(DeviceOperations::exportJournalThenClear(drive.device, write), std::runtime_error);
        else
            result = DeviceOperations::exportJournalThenClear(drive.device, write);

        EXPECT_EQ(handed, before);
        EXPECT_EQ(result, c.cleared);
        if (c.cleared)
            EXPECT_LT(journalRecords(drive), before);
        else
            EXPECT_GE(journalRecords(drive), before);
    }
}

// Without a session the device refuses the read: nothing is handed over and
// nothing is cleared.
TEST(DeviceOperations, RefusedJournalReadHandsNothingOver)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    const std::size_t before = journalRecords(drive);
    bool called = false;
    EXPECT_ANY_THROW(DeviceOperations::exportJournalThenClear(drive.device, [&](const std::vector<EventItem>&) {
        called = true;
        return true;
    }));
    EXPECT_FALSE(called);
    EXPECT_EQ(journalRecords(drive), before);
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
