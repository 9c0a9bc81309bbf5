// How a drive reads after an initialization that did not run to its end (a
// pulled plug, a crash, a quit between two commands): the main window and
// the administration dialog's list read it alike, and only a drive that
// holds every setting, and that this computer saw finish, reads as
// initialized.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "InitTestSupport.h"
#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/SampleSettings.h"
#include "core/device_operations.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "core/pending_inits.h"
#include "stolvex/SecureBuffer.h"
#include "stolvex/StolvexApplet.h"
#include "tokenmonitor/DeviceState.h"

using inittest::AttachedDrive;

namespace {

// The record the wizard writes: stamped with the time and the user number.
AdditionalInitInformation wizardRecord()
{
    return getAdditionalInitInformationBy(apptest::sampleTemplate(), 1, QStringLiteral("Dept"), QStringLiteral("Pos"),
                                          QStringLiteral("Ivan Ivanov"), QString(), QStringLiteral("A-1"));
}

// The administrator key a slave initialization installs.
const SecureBuffer& slaveKey()
{
    static const SecureBuffer key(std::vector<uint8_t>(32, 0x5A));
    return key;
}

// The host's record, as a fresh home has it.
void forgetPendingInits()
{
    QFile::remove(QString::fromStdString(PendingInits::filePath()));
}

void writePendingInits(const QByteArray& bytes)
{
    const QString path = QString::fromStdString(PendingInits::filePath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

enum class Sequence { Wizard, Slave };

// Runs one initialization as the program does, with the chip refusing the
// nth next command OP (0: none), which leaves the drive as a cut right
// before that command would; false when the initialization did not
// complete. A slave is initialized with MASTER's seed.
bool initializeStoppingAt(AttachedDrive& drive, Sequence sequence, uint16_t op, unsigned nth,
                          AttachedDrive* master = nullptr)
{
    if (op)
        drive.chip().setStatusWordFor({chipemu::Chip::Target::Operation, op}, 0x6F00, nth);
    std::vector<uint8_t> password = apptest::EmulatedDrive::kUserPassword;
    bool done = false;
    try {
        if (sequence == Sequence::Wizard) {
            done = DeviceOperations::initDevice(drive.device(), apptest::sampleTemplate(), wizardRecord(), password);
        } else {
            done = DeviceOperations::initializeSlave(master->device(), drive.device(), apptest::sampleTemplate(),
                                                     slaveKey(), wizardRecord,
                                                     password) == DeviceOperations::SlaveInit::Initialized;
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

// What the chip alone says, without the host's record.
bool chipHoldsAnInitializedDrive(AttachedDrive& drive)
{
    const std::shared_ptr<Device> device = drive.device();
    return DeviceState::initialized(device->getAccountIds(), device->getAdditionalInitInformation(),
                                    device->getMemoryCardInfo(), false);
}

} // namespace

TEST(InitState, NoCutLeavesADriveThatReadsInitialized)
{
    // Each row stops the sequence right before one of its commands. The
    // record goes out in three pieces after three that clear it. The slave's
    // sequence installs the administrator key first and again last; the
    // life cycle and that last key are all a cut can leave unset on a drive
    // whose settings are otherwise all there, and only this computer's
    // record of the unfinished work tells such a drive from a finished one
    // whose open partition was opened for writing.
    const struct {
        const char* what;
        Sequence sequence;
        uint16_t op;
        unsigned nth;
        bool initialized;
        bool chipAloneSaysInitialized;
    } cases[] = {
        {"wizard: interface set, no account", Sequence::Wizard, 0x1000, 1, false, false},
        {"wizard: the user account without its password", Sequence::Wizard, 0x4001, 1, false, false},
        {"wizard: the account's policy not written", Sequence::Wizard, 0x1001, 1, false, false},
        {"wizard: the record cleared, not written", Sequence::Wizard, 0x100A, 4, false, false},
        {"wizard: the record's first piece only", Sequence::Wizard, 0x100A, 5, false, false},
        {"wizard: the record but its last piece", Sequence::Wizard, 0x100A, 6, false, false},
        {"wizard: the whole record, the factory cipher type", Sequence::Wizard, 0x1008, 1, false, false},
        {"wizard: the cipher type, not the life cycle", Sequence::Wizard, 0x1007, 1, false, true},
        {"wizard: run to its end", Sequence::Wizard, 0, 0, true, true},
        {"slave: the user account without its password", Sequence::Slave, 0x4001, 1, false, false},
        {"slave: the account's policy not written", Sequence::Slave, 0x1001, 1, false, false},
        {"slave: the record but its last piece", Sequence::Slave, 0x100A, 6, false, false},
        {"slave: the whole record, the factory cipher type", Sequence::Slave, 0x1008, 1, false, false},
        {"slave: the cipher type, not the life cycle", Sequence::Slave, 0x1007, 1, false, true},
        {"slave: all but the last administrator key", Sequence::Slave, 0x4005, 2, false, true},
        {"slave: run to its end", Sequence::Slave, 0, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forgetPendingInits();
        AttachedDrive drive;
        AttachedDrive master("STX10002", "Stolvex Virtual Drive 00 01");
        ASSERT_TRUE(master.drive.signInAdmin());
        if (c.sequence == Sequence::Wizard) {
            ASSERT_TRUE(drive.drive.signInAdmin());
        }
        EXPECT_EQ(initializeStoppingAt(drive, c.sequence, c.op, c.nth, &master), c.op == 0);
        if (c.op == 0x1008) {
            // The account is there and the record whole: counting accounts,
            // or reading the record alone, took this drive for an
            // initialized one.
            ASSERT_EQ(drive.chip().state().accounts.size(), 2u);
            ASSERT_TRUE(drive.device()->getAdditionalInitInformation()._unix_time_of_device_initialized != 0);
        }
        EXPECT_EQ(chipHoldsAnInitializedDrive(drive), c.chipAloneSaysInitialized);
        drive.device()->signOut();
        EXPECT_EQ(windowReadsInitialized(), c.initialized);
        EXPECT_EQ(listReadsInitialized(drive), c.initialized);

        // The page's button initializes it again, which clears the record.
        if (c.sequence == Sequence::Wizard) {
            ASSERT_TRUE(drive.drive.signInAdmin());
        } else {
            std::vector<uint8_t> key = slaveKey().toVector();
            ASSERT_TRUE(drive.device()->signIn(0, key));
        }
        EXPECT_TRUE(initializeStoppingAt(drive, Sequence::Wizard, 0, 0));
        drive.device()->signOut();
        EXPECT_TRUE(windowReadsInitialized());
        EXPECT_TRUE(listReadsInitialized(drive));
    }
}

// The record is this computer's own: one it cannot trust is not used, so
// it neither hides a finished drive nor stops the next initialization.
TEST(InitState, ARecordThatIsNotOnlyOurSerialsIsRefused)
{
    enum class RecordFile { Plain, OtherOwner, Link };
    using RF = RecordFile;
    const QByteArray thisDrive = QByteArrayLiteral("STX20002\nSTX10001\n");
    const struct {
        const char* what;
        QByteArray bytes;
        RecordFile kind;
        bool initialized;
        const char* warning;
    } cases[] = {
        {"names another drive", QByteArrayLiteral("STX20002\n"), RF::Plain, true, nullptr},
        {"names this drive", thisDrive, RF::Plain, false, nullptr},
        {"empty", QByteArray(), RF::Plain, true, nullptr},
        {"the last line unended", QByteArrayLiteral("STX20002\nSTX10001"), RF::Plain, true, "one serial number a line"},
        {"a serial with a space", QByteArrayLiteral("STX 10001\nSTX10001\n"), RF::Plain, true,
         "one serial number a line"},
        {"an empty line", QByteArrayLiteral("STX10001\n\n"), RF::Plain, true, "one serial number a line"},
        {"binary", QByteArray("STX10001\n\x00\xff\n", 12), RF::Plain, true, "one serial number a line"},
        {"too large", thisDrive.repeated(int(PendingInits::kMaxBytes / thisDrive.size()) + 1), RF::Plain, true,
         "is too large"},
        {"owned by another user", thisDrive, RF::OtherOwner, true, "belongs to another user"},
        {"a link to a record", thisDrive, RF::Link, true, "is a symbolic link"},
    };
    AttachedDrive drive;
    ASSERT_TRUE(drive.drive.signInAdmin());
    forgetPendingInits();
    ASSERT_TRUE(initializeStoppingAt(drive, Sequence::Wizard, 0, 0));
    drive.device()->signOut();
    const QString path = QString::fromStdString(PendingInits::filePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kind == RF::Link) {
            writePendingInits(QByteArray());
            const QString target = path + QStringLiteral(".target");
            QFile::remove(target);
            QFile::remove(path);
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
            file.close();
            ASSERT_TRUE(QFile::link(target, path));
        } else {
            writePendingInits(c.bytes);
        }
        if (c.kind == RF::OtherOwner) {
            ASSERT_EQ(::geteuid(), 0u) << "only root gives a file away";
            ASSERT_EQ(::chown(path.toLocal8Bit().constData(), 65534, 65534), 0);
        }
        dlgtest::LogCapture log;
        EXPECT_EQ(windowReadsInitialized(), c.initialized);
        EXPECT_EQ(listReadsInitialized(drive), c.initialized);
        if (c.warning) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.warning))) << log.lines().join('\n').toStdString();
        }

        // The next initialization writes a record of its own in its place:
        // cut before the life cycle, the drive reads as not initialized.
        ASSERT_TRUE(drive.drive.signInAdmin());
        EXPECT_FALSE(initializeStoppingAt(drive, Sequence::Wizard, 0x1007, 1));
        drive.device()->signOut();
        EXPECT_FALSE(windowReadsInitialized());
        ASSERT_TRUE(drive.drive.signInAdmin());
        EXPECT_TRUE(initializeStoppingAt(drive, Sequence::Wizard, 0, 0));
        drive.device()->signOut();
        EXPECT_TRUE(windowReadsInitialized());
        if (c.kind == RF::Link) {
            // The link was replaced, never written through.
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            QFile target(path + QStringLiteral(".target"));
            ASSERT_TRUE(target.open(QIODevice::ReadOnly));
            EXPECT_EQ(target.readAll(), c.bytes);
            target.remove();
        }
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
