// How a drive reads after an initialization that did not run to its end (a
// pulled plug, a crash, a quit between two commands): the main window and
// the administration dialog's list read it alike, and only a drive that
// holds every setting reads as initialized.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "InitTestSupport.h"
#include "apptestsupport/SampleSettings.h"
#include "core/device_operations.h"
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

enum class Sequence { Wizard, Slave };

// Runs one initialization with the chip refusing the nth next command OP (0:
// none), which leaves the drive as a cut right before that command would;
// false when the initialization did not complete.
bool initializeStoppingAt(AttachedDrive& drive, Sequence sequence, uint16_t op, unsigned nth)
{
    if (op)
        drive.chip().setStatusWordFor({chipemu::Chip::Target::Operation, op}, 0x6F00, nth);
    std::vector<uint8_t> password = apptest::EmulatedDrive::kUserPassword;
    bool done = false;
    try {
        if (sequence == Sequence::Wizard) {
            done = drive.device()->initDevice(apptest::sampleTemplate(), wizardRecord(), password);
        } else {
            const std::vector<uint8_t> adminKey(32, 0x5A);
            done = drive.device()->initDeivceAsSlave(apptest::sampleTemplate(), wizardRecord(), adminKey, password);
        }
    } catch (const std::exception&) {
    }
    drive.chip().clearStatusWords();
    return done;
}

// The drive as the main window reads it.
bool windowReadsInitialized()
{
    app_global_state* state = app_global_state::instance();
    state->rereadPrimaryDevice();
    EXPECT_NE(state->getCurrentDeviceInformation(), nullptr);
    return state->currentDeviceIsInitialized();
}

// The drive as the administration dialog's list reads it.
bool listReadsInitialized(AttachedDrive& drive)
{
    return DeviceOperations::setupState(drive.device()) == DeviceOperations::SetupState::Initialized;
}

} // namespace

TEST(InitState, NoCutLeavesADriveThatReadsInitialized)
{
    // Each row stops the sequence right before one of its commands. The
    // record goes out in three pieces after three that clear it; the slave's
    // sequence ends with the administrator key, which its dialog installed
    // before, so a cut there leaves every setting in place.
    const struct {
        const char* what;
        Sequence sequence;
        uint16_t op;
        unsigned nth;
        bool initialized;
    } cases[] = {
        {"wizard: interface set, no account", Sequence::Wizard, 0x1000, 1, false},
        {"wizard: the user account without its password", Sequence::Wizard, 0x4001, 1, false},
        {"wizard: the account's policy not written", Sequence::Wizard, 0x1001, 1, false},
        {"wizard: the record cleared, not written", Sequence::Wizard, 0x100A, 4, false},
        {"wizard: the record's first piece only", Sequence::Wizard, 0x100A, 5, false},
        {"wizard: the record but its last piece", Sequence::Wizard, 0x100A, 6, false},
        {"wizard: the whole record, the factory cipher type", Sequence::Wizard, 0x1008, 1, false},
        {"wizard: run to its end", Sequence::Wizard, 0, 0, true},
        {"slave: the user account without its password", Sequence::Slave, 0x4001, 1, false},
        {"slave: the account's policy not written", Sequence::Slave, 0x1001, 1, false},
        {"slave: the record but its last piece", Sequence::Slave, 0x100A, 6, false},
        {"slave: the whole record, the factory cipher type", Sequence::Slave, 0x1008, 1, false},
        {"slave: all but the administrator key", Sequence::Slave, 0x4005, 1, true},
        {"slave: run to its end", Sequence::Slave, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AttachedDrive drive;
        ASSERT_TRUE(drive.drive.signInAdmin());
        EXPECT_EQ(initializeStoppingAt(drive, c.sequence, c.op, c.nth), c.op == 0);
        if (c.op == 0x1008) {
            // The account is there and the record whole: counting accounts,
            // or reading the record alone, took this drive for an
            // initialized one.
            ASSERT_EQ(drive.chip().state().accounts.size(), 2u);
            ASSERT_TRUE(drive.device()->getAdditionalInitInformation()._unix_time_of_device_initialized != 0);
        }
        drive.device()->signOut();
        EXPECT_EQ(windowReadsInitialized(), c.initialized);
        EXPECT_EQ(listReadsInitialized(drive), c.initialized);
    }
}

// A finished initialization stays initialized whatever the administrator
// later does with the open partition's mode (the life cycle), and whatever
// cipher type its template chose.
TEST(InitState, AFinishedDriveIsInitializedInEitherOpenPartitionMode)
{
    const struct {
        const char* what;
        bool encryption, masking;
    } templates[] = {{"encrypted", true, false}, {"masked", false, true}, {"neither", false, false}};
    for (const auto& t : templates) {
        SCOPED_TRACE(t.what);
        AttachedDrive drive;
        ASSERT_TRUE(drive.drive.signInAdmin());
        AdminTemplate tmpl = apptest::sampleTemplate();
        tmpl.encription_radio_btn = t.encryption;
        tmpl.masking_radio_btn = t.masking;
        std::vector<uint8_t> password = apptest::EmulatedDrive::kUserPassword;
        ASSERT_TRUE(drive.device()->initDevice(tmpl, wizardRecord(), password));
        ASSERT_TRUE(drive.drive.signInAdmin());
        EXPECT_TRUE(windowReadsInitialized());
        drive.device()->updateLifecycleState(StolvexApplet::LIFECYCLE_OPEN_PARTITION_RW);
        EXPECT_TRUE(windowReadsInitialized());
        EXPECT_TRUE(listReadsInitialized(drive));
    }

    AttachedDrive fresh("STX10002", "Stolvex Virtual Drive 00 01");
    EXPECT_FALSE(windowReadsInitialized());
    EXPECT_FALSE(listReadsInitialized(fresh));
}
