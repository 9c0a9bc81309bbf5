// How a drive shows after an initialization that did not run to its end (a
// pulled plug, a crash, a quit between two commands): not initialized, so
// the administrator can initialize it again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "InitTestSupport.h"
#include "apptestsupport/SampleSettings.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "stolvex/StolvexApplet.h"

using inittest::AttachedDrive;

namespace {

// The record the wizard writes: stamped with the time and the user number.
AdditionalInitInformation wizardRecord()
{
    return getAdditionalInitInformationBy(apptest::sampleTemplate(), 1, QStringLiteral("Dept"), QStringLiteral("Pos"),
                                          QStringLiteral("Ivan Ivanov"), QString(), QStringLiteral("A-1"));
}

// Initializes the drive with the chip refusing the nth next command OP (0:
// none); false when the initialization did not complete.
bool initializeStoppingAt(AttachedDrive& drive, uint16_t op, unsigned nth)
{
    if (op)
        drive.chip().setStatusWordFor({chipemu::Chip::Target::Operation, op}, 0x6F00, nth);
    std::vector<uint8_t> password = apptest::EmulatedDrive::kUserPassword;
    bool done = false;
    try {
        done = drive.device()->initDevice(apptest::sampleTemplate(), wizardRecord(), password);
    } catch (const std::exception&) {
    }
    drive.chip().clearStatusWords();
    return done;
}

bool shownInitialized()
{
    app_global_state* state = app_global_state::instance();
    state->rereadPrimaryDevice();
    EXPECT_NE(state->getCurrentDeviceInformation(), nullptr);
    return state->currentDeviceIsInitialized();
}

} // namespace

TEST(InitState, ADriveLeftHalfSetIsNotInitializedAndCanBeInitializedAgain)
{
    // The record goes out in three pieces after three that clear it.
    const struct {
        const char* what;
        uint16_t op;
        unsigned nth;
    } cases[] = {
        {"the user account without its password", 0x4001, 1}, {"the account's policy not written", 0x1001, 1},
        {"the record cleared, not written", 0x100A, 4},       {"the record's first piece only", 0x100A, 5},
        {"the record but its last piece", 0x100A, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AttachedDrive drive;
        ASSERT_TRUE(drive.drive.signInAdmin());
        ASSERT_FALSE(initializeStoppingAt(drive, c.op, c.nth));
        // The account is there: counting accounts alone took this drive
        // for an initialized one.
        ASSERT_GE(drive.chip().state().accounts.size(), 2u);
        EXPECT_FALSE(shownInitialized());

        // The wizard's initialization starts over and finishes it.
        drive.device()->signOut();
        ASSERT_TRUE(drive.drive.signInAdmin());
        ASSERT_TRUE(initializeStoppingAt(drive, 0, 0));
        EXPECT_EQ(drive.chip().state().accounts.size(), 2u);
        EXPECT_TRUE(shownInitialized());
    }
}

// A finished initialization stays initialized whatever the administrator
// later does with the open partition's mode (the life cycle).
TEST(InitState, AFinishedDriveIsInitializedInEitherOpenPartitionMode)
{
    AttachedDrive drive;
    ASSERT_TRUE(drive.drive.signInAdmin());
    ASSERT_TRUE(initializeStoppingAt(drive, 0, 0));
    EXPECT_TRUE(shownInitialized());
    drive.device()->updateLifecycleState(StolvexApplet::LIFECYCLE_OPEN_PARTITION_RW);
    EXPECT_TRUE(shownInitialized());

    AttachedDrive fresh("STX10002", "Stolvex Virtual Drive 00 01");
    drive.detach();
    EXPECT_FALSE(shownInitialized());
}
