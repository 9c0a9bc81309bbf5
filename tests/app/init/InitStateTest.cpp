// How a drive reads after an initialization that did not run to its end (a
// pulled plug, a crash, a quit between two commands): the main window and
// the administration dialog's list read it alike, and only a drive that
// holds every setting, and that this computer saw finish, reads as
// initialized.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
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
#include "testsupport/Files.h"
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
                                    device->getMemoryCardInfo(), {});
}

} // namespace

TEST(InitState, NoCutLeavesADriveThatReadsInitialized)
{
    // Each row stops the sequence right before one of its commands. The
    // record goes out in three pieces after three that clear it. The life
    // cycle is all a cut can leave unset on a drive whose settings are
    // otherwise all there, and only this computer's record of the
    // unfinished work tells such a drive from a finished one whose open
    // partition was opened for writing. The slave's sequence installs the
    // administrator key first and sets that same key again last: a slave cut
    // before it holds every setting, and its life cycle shows the end.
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
        {"slave: all but the last administrator key", Sequence::Slave, 0x4005, 2, true, true},
        {"slave: run to its end", Sequence::Slave, 0, 0, true, true},
    };
    // The host's record before the run: none, a stale entry for this drive
    // (another initialization, long ago), or a line that names no drive
    // beside it; none of them changes how the drive reads.
    const QByteArray recordStates[] = {QByteArray(), QByteArrayLiteral("STX10001 1000 0 0\n"),
                                       QByteArrayLiteral("STX 10003\nSTX20002\n")};
    for (const QByteArray& before : recordStates)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(before.toStdString());
            forgetPendingInits();
            if (!before.isEmpty())
                writePendingInits(before);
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

// The record is this computer's own: a file it cannot trust is not used, so
// it neither hides a finished drive nor stops the next initialization; a
// line that names no drive is skipped and the others count.
TEST(InitState, ALineThatNamesNoDriveIsSkippedAndAnUntrustedFileRefused)
{
    enum class RecordFile { Plain, OtherOwner, Link };
    using RF = RecordFile;
    const QByteArray thisDrive = QByteArrayLiteral("STX20002\nSTX10001\n");
    const char* const skipped = "line(s) that name no drive";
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
        {"the last line unended", QByteArrayLiteral("STX20002\nSTX10001"), RF::Plain, false, nullptr},
        {"a serial with a space, then this drive", QByteArrayLiteral("STX 10003\nSTX10001\n"), RF::Plain, false,
         skipped},
        {"this drive, then a serial with a space", QByteArrayLiteral("STX10001\nSTX 10003\n"), RF::Plain, false,
         skipped},
        {"an empty line", QByteArrayLiteral("STX10001\n\n"), RF::Plain, false, skipped},
        {"binary", QByteArray("STX10001\n\x00\xff\n", 12), RF::Plain, false, skipped},
        {"only a serial with a space", QByteArrayLiteral("STX 10001\n"), RF::Plain, true, skipped},
        {"a trace that is no numbers", QByteArrayLiteral("STX10001 a b c\n"), RF::Plain, true, skipped},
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
        std::optional<testsupport::AnotherUsersFile> theirs;
        if (c.kind == RF::OtherOwner) {
            theirs.emplace(path.toStdString(), c.bytes.toStdString());
            ASSERT_EQ(theirs->error(), "");
        }
        dlgtest::LogCapture log;
        EXPECT_EQ(windowReadsInitialized(), c.initialized);
        EXPECT_EQ(listReadsInitialized(drive), c.initialized);
        if (c.warning) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.warning))) << log.lines().join('\n').toStdString();
        }
        if (theirs)
            theirs->release();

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

// An entry counts only while the drive holds what this computer's unfinished
// initialization left on it: a drive whose chip shows another initialization,
// or this one run to its end, reads by the chip alone and its entry goes.
TEST(InitState, AStaleEntryNeverLocksAFinishedDriveOut)
{
    AttachedDrive drive;
    ASSERT_TRUE(drive.drive.signInAdmin());
    forgetPendingInits();
    ASSERT_TRUE(initializeStoppingAt(drive, Sequence::Wizard, 0, 0));
    drive.device()->signOut();
    const uint32_t at = drive.device()->getAdditionalInitInformation()._unix_time_of_device_initialized;
    ASSERT_NE(at, 0u);
    const QString now = QString::number(at);
    const QString hourAgo = QString::number(at - 3600);
    const struct {
        const char* what;
        QString line;
        bool initialized;
    } cases[] = {
        {"another initialization, done elsewhere", hourAgo + QStringLiteral(" 0 0"), true},
        {"another initialization cut before its record",
         hourAgo + QStringLiteral(" ") + QString::number(at - 7200) + QStringLiteral(" 0"), true},
        {"this one, run to its end where the drive held another life cycle", now + QStringLiteral(" 0 0"), true},
        {"this one, cut before a life cycle the drive held already", now + QStringLiteral(" 0 1"), false},
        {"this one, the life cycle before unknown", now + QStringLiteral(" 0 -"), false},
        {"a later one cut before its record",
         QString::number(at + 60) + QStringLiteral(" ") + now + QStringLiteral(" 0"), false},
        {"the serial alone", QString(), false},
    };
    const QString path = QString::fromStdString(PendingInits::filePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray entry = (QStringLiteral("STX10001") + (c.line.isEmpty() ? QString() : QStringLiteral(" ")) +
                                  c.line + QLatin1Char('\n'))
                                     .toLatin1();
        writePendingInits(QByteArrayLiteral("STX20002\n") + entry);
        EXPECT_EQ(windowReadsInitialized(), c.initialized);
        EXPECT_EQ(listReadsInitialized(drive), c.initialized);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray left = file.readAll();
        // A dropped entry goes; the other drive's stays.
        EXPECT_EQ(left.contains("STX10001"), !c.initialized) << left.toStdString();
        EXPECT_TRUE(left.startsWith("STX20002\n")) << left.toStdString();
    }

    // Initialized again here and cut before its record: the drive holds its
    // new user and the record of the first initialization, which its entry
    // names as the one it held before.
    forgetPendingInits();
    ASSERT_TRUE(drive.drive.signInAdmin());
    AdditionalInitInformation later = wizardRecord();
    later._unix_time_of_device_initialized = at + 60;
    drive.chip().setStatusWordFor({chipemu::Chip::Target::Operation, 0x100A}, 0x6F00, 1);
    std::vector<uint8_t> password = apptest::EmulatedDrive::kUserPassword;
    EXPECT_ANY_THROW(DeviceOperations::initDevice(drive.device(), apptest::sampleTemplate(), later, password));
    drive.chip().clearStatusWords();
    drive.device()->signOut();
    ASSERT_TRUE(chipHoldsAnInitializedDrive(drive));
    EXPECT_FALSE(windowReadsInitialized());
    EXPECT_FALSE(listReadsInitialized(drive));
}

// The record cannot be written: no initialization starts, nothing that
// changes the drive is sent, and the user reads which folder is at fault.
TEST(InitState, ARecordThatCannotBeWrittenStartsNoInitialization)
{
    enum class Fault { DiskFull, DirectoryInItsPlace, FolderIsAFile };
    const QString path = QString::fromStdString(PendingInits::filePath());
    const QString folder = QString::fromStdString(PendingInits::folderPath());
    for (const Fault fault : {Fault::DiskFull, Fault::DirectoryInItsPlace, Fault::FolderIsAFile})
        for (const Sequence sequence : {Sequence::Wizard, Sequence::Slave}) {
            SCOPED_TRACE(static_cast<int>(fault));
            SCOPED_TRACE(sequence == Sequence::Wizard ? "wizard" : "slave");
            forgetPendingInits();
            QDir(folder).removeRecursively();
            QFile::remove(folder);
            AttachedDrive drive;
            AttachedDrive master("STX10002", "Stolvex Virtual Drive 00 01");
            ASSERT_TRUE(master.drive.signInAdmin());
            if (sequence == Sequence::Wizard) {
                ASSERT_TRUE(drive.drive.signInAdmin());
            }
            if (fault == Fault::DirectoryInItsPlace) {
                ASSERT_TRUE(QDir().mkpath(path));
            } else if (fault == Fault::FolderIsAFile) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
                QFile file(folder);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
            // A full disk, for root as for any user: no file may grow.
            struct rlimit limit {};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            const struct rlimit saved = limit;
            const sighandler_t xfsz = ::signal(SIGXFSZ, SIG_IGN);
            if (fault == Fault::DiskFull) {
                limit.rlim_cur = 0;
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            drive.drive.clearCodes();
            std::vector<uint8_t> password = apptest::EmulatedDrive::kUserPassword;
            QString told;
            try {
                if (sequence == Sequence::Wizard)
                    DeviceOperations::initDevice(drive.device(), apptest::sampleTemplate(), wizardRecord(), password);
                else
                    DeviceOperations::initializeSlave(master.device(), drive.device(), apptest::sampleTemplate(),
                                                      slaveKey(), wizardRecord, password);
            } catch (const DeviceOperations::InitRecordUnwritable& e) {
                told = e.text();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, xfsz);
            EXPECT_TRUE(told.contains(folder)) << told.toStdString();
            EXPECT_TRUE(drive.drive.codes().empty());
            EXPECT_EQ(drive.chip().state().accounts.size(), 1u);
            drive.device()->signOut();
            EXPECT_FALSE(windowReadsInitialized());
            EXPECT_FALSE(listReadsInitialized(drive));
            QDir(folder).removeRecursively();
            QFile::remove(folder);
        }
}
