/*
 * Checks how WriterThread keeps a stack of mounted drives per serial number and writes files onto
 * them. Most tests send mount and unmount events straight to onProcessingDeivceEvent, with no
 * monitor thread; the FileWriter fixture does so once in SetUp and then writes through the drive
 * it reads back. A LogicalDrivePtr from the table is the handle for a write, so the ADDED event
 * has to come first, and its removal ends the handle's use. The last test starts the writer's own
 * monitor, which fills the same table from fake udev and a fixture mount table.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>

#include "tokenmonitor/DeviceFileWriterThread.h"
#include "MonitorTestUtil.h"
#include "tokenmonitor/MountPointMonitor.h"

using DeviceFile::DeviceSerialNumber;
using DeviceFile::FilePath;
using DeviceFile::LogicalDrive;
using DeviceFile::LogicalDrivePtr;
using DeviceFile::MonitorThread;
using DeviceFile::WriterThread;
using MountPoint::DeviceDetails;
using testutil::readFile;
using testutil::TempDir;
using testutil::waitFor;
using testutil::writeFile;

namespace {

// Gives every volume the same syspath, so the tests tell volumes apart by serial number and mount
// point. The default size of 1 << 20 bytes makes 1048576 / 512 = 2048 sectors.
DeviceDetails volume(const std::string& serial, const std::string& mountPoint, uint64_t bytes = 1 << 20)
{
    DeviceDetails d;
    d.serial = serial;
    d.mount_point = mountPoint;
    d.syspath = "/sys/block/sdb/sdb1";
    d.sector_size = 512;
    d.size_bytes = bytes;
    d.sector_count = bytes / 512;
    return d;
}

// Lists a stack from the oldest mount to the newest, so the last name is that of top().
std::vector<std::string> mountPoints(const DeviceFile::LogicalDriveStack& stack)
{
    std::vector<std::string> result;
    for (const LogicalDrivePtr& d : stack)
        result.push_back(d->mountPoint.getMountPoint());
    return result;
}

TEST(DriveTable, StackPerSerialNumberFollowsMountsAndUnmounts)
{
    WriterThread writer;
    EXPECT_TRUE(writer.getSerialNumbers().empty());
    EXPECT_TRUE(writer.getLogicalDrivesFor(DeviceSerialNumber{"SN1"}).empty());

    writer.onProcessingDeivceEvent(MonitorThread::ADDED, volume("SN1", "/media/open"));
    writer.onProcessingDeivceEvent(MonitorThread::ADDED, volume("SN1", "/media/secured"));
    writer.onProcessingDeivceEvent(MonitorThread::ADDED, volume("SN2", "/media/other"));
    DeviceFile::LogicalDriveStack sn1 = writer.getLogicalDrivesFor(DeviceSerialNumber{"SN1"});
    ASSERT_EQ(sn1.size(), 2u);
    EXPECT_EQ(sn1.top()->mountPoint.getMountPoint(), "/media/secured"); // mounted last
    // Only the difference of the ids is checked, so the test does not depend on the number the
    // first drive was given.
    EXPECT_EQ(sn1.top()->id, sn1.front()->id + 1);
    EXPECT_EQ(writer.getSerialNumbers().size(), 2u);

    // Another drive's unmount, and an unmount matching nothing, change nothing.
    writer.onProcessingDeivceEvent(MonitorThread::REMOVED, volume("SN2", "/media/open"));
    writer.onProcessingDeivceEvent(MonitorThread::REMOVED, volume("SN3", "/media/x"));
    // The SN2 removal above names the mount point of an SN1 drive: a match on the mount point
    // alone would have dropped /media/open here.
    EXPECT_EQ(mountPoints(writer.getLogicalDrivesFor(DeviceSerialNumber{"SN1"})),
              (std::vector<std::string>{"/media/open", "/media/secured"}));

    // Unmounting the lower drive keeps the other on top.
    writer.onProcessingDeivceEvent(MonitorThread::REMOVED, volume("SN1", "/media/open"));
    EXPECT_EQ(mountPoints(writer.getLogicalDrivesFor(DeviceSerialNumber{"SN1"})),
              (std::vector<std::string>{"/media/secured"}));

    // The same volume twice: two entries, one removal takes both, and the key goes.
    writer.onProcessingDeivceEvent(MonitorThread::ADDED, volume("SN2", "/media/other"));
    EXPECT_EQ(writer.getLogicalDrivesFor(DeviceSerialNumber{"SN2"}).size(), 2u);
    writer.onProcessingDeivceEvent(MonitorThread::REMOVED, volume("SN2", "/media/other"));
    EXPECT_TRUE(writer.getLogicalDrivesFor(DeviceSerialNumber{"SN2"}).empty());
    // Only SN1 is left. The count also covers two side effects: neither the removal for the
    // unknown SN3 nor the lookup of the emptied SN2 just above may leave a key behind.
    EXPECT_EQ(writer.getSerialNumbers().size(), 1u);
}

// Validity belongs to the object in the table, not to an equal serial number and mount point.
// After an unmount and an identical mount the caller has to fetch the drive again, since the old
// pointer stays refused.
TEST(DriveTable, ADriveTakenOutOfTheTableStaysInvalid)
{
    TempDir dir;
    WriterThread writer;
    writer.onProcessingDeivceEvent(MonitorThread::ADDED, volume("SN1", dir.path()));
    LogicalDrivePtr old = writer.getLogicalDrivesFor(DeviceSerialNumber{"SN1"}).top();
    EXPECT_TRUE(writer.isValid(old));
    writer.onProcessingDeivceEvent(MonitorThread::REMOVED, volume("SN1", dir.path()));
    writer.onProcessingDeivceEvent(MonitorThread::ADDED, volume("SN1", dir.path())); // identical, new object
    EXPECT_FALSE(writer.isValid(old));
    EXPECT_FALSE(writer.isValid(nullptr));
    // The directory exists and the volume is mounted there again, so the path would be writable;
    // the stale drive alone has to stop this write.
    EXPECT_EQ(writer.writeDataToFileTo(old, FilePath{"", "f.csv"}, WriterThread::CreateIfMissing, WriterThread::Append,
                                       std::string("x")),
              -1);
    EXPECT_EQ(writer.writeDataToFileTo(nullptr, FilePath{"", "f.csv"}, WriterThread::CreateIfMissing,
                                       WriterThread::Append, std::string("x")),
              -1);
    // Both refusals must come before anything is created, even though CreateIfMissing was asked
    // for.
    EXPECT_NE(access(dir.sub("f.csv").c_str(), F_OK), 0);
}

// Each test gets a new temporary directory and a writer with one drive at media/x. SetUp only
// announces the drive and does not make media/x, so a test that needs something there beforehand
// creates it, and the others leave that to the writer.
class FileWriter : public ::testing::Test {
protected:
    // Being the first member, it is destroyed last and so outlives the writer and the drive that
    // point into it.
    TempDir dir;
    WriterThread writer;
    LogicalDrivePtr drive;
    void SetUp() override
    {
        writer.onProcessingDeivceEvent(MonitorThread::ADDED, volume("SN1", dir.sub("media/x")));
        drive = writer.getLogicalDrivesFor(DeviceSerialNumber{"SN1"}).top();
    }
    int write(const FilePath& path, WriterThread::FileMakeMode make, WriterThread::WriteMode mode,
              const std::string& data)
    {
        return writer.writeDataToFileTo(drive, path, make, mode, data);
    }
};

// Covers the combinations of the two modes. Rewriting "123456" with "ab" must leave "ab" and no
// old tail such as "ab3456". Truncating and appending contradict each other, so that pair is
// refused with the file untouched. Empty data is a success that still creates the file.
TEST_F(FileWriter, ModesOfCreatingAndWriting)
{
    struct Case {
        const char* name;
        const char* existing; // nullptr: no file before
        WriterThread::FileMakeMode make;
        WriterThread::WriteMode mode;
        const char* data;
        int result;
        const char* after; // nullptr: the file does not exist
    } cases[] = {
        {"create-append, missing", nullptr, WriterThread::CreateIfMissing, WriterThread::Append, "abc", 0, "abc"},
        {"create-append, existing", "12", WriterThread::CreateIfMissing, WriterThread::Append, "abc", 0, "12abc"},
        {"create-rewrite, existing", "123456", WriterThread::CreateIfMissing, WriterThread::Rewrite, "ab", 0, "ab"},
        {"truncate-rewrite, missing", nullptr, WriterThread::OpenTruncate, WriterThread::Rewrite, "ab", 0, "ab"},
        {"truncate-append refused", "keep", WriterThread::OpenTruncate, WriterThread::Append, "ab",
         DeviceFile::kWriteFailed, "keep"},
        {"empty data, missing", nullptr, WriterThread::CreateIfMissing, WriterThread::Append, "", 0, ""},
    };
    // Numbers the files f0.csv to f5.csv, so no case finds what an earlier one left.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        const std::string file = "f" + std::to_string(n++) + ".csv";
        const std::string full = dir.sub("media/x/journal/" + file);
        if (c.existing)
            writeFile(full, c.existing);
        EXPECT_EQ(write(FilePath{"journal", file}, c.make, c.mode, c.data), c.result) << c.name;
        if (c.after) {
            EXPECT_EQ(readFile(full), c.after) << c.name;
        }
    }
    // Byte-buffer data travel unchanged, zero bytes included.
    const std::vector<unsigned char> bytes{0x00, 0xFF, 0x0A, 0x00};
    EXPECT_EQ(
        writer.writeDataToFileTo(drive, FilePath{"", "bin"}, WriterThread::OpenTruncate, WriterThread::Rewrite, bytes),
        0);
    // The length 4 is given because the literal begins with a zero byte; without it the expected
    // string would end there and be empty.
    EXPECT_EQ(readFile(dir.sub("media/x/bin")), std::string("\x00\xFF\x0A\x00", 4));
}

TEST_F(FileWriter, MissingDirectoriesAreCreatedLevelByLevel)
{
    ::umask(022);
    ASSERT_EQ(write(FilePath{"a/b", "out.csv"}, WriterThread::CreateIfMissing, WriterThread::Append, "1"), 0);
    // The list starts with the mount directory itself, which nothing has made before the write.
    for (const char* level : {"media/x", "media/x/a", "media/x/a/b"}) {
        struct stat st {};
        ASSERT_EQ(stat(dir.sub(level).c_str(), &st), 0) << level;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // With the umask of 022 set above, directories requested with 0777 and with 0755 both end
        // up as 0755, whatever umask the test was started with.
        EXPECT_EQ(st.st_mode & 0777, 0755u) << level;
    }
    EXPECT_EQ(readFile(dir.sub("media/x/a/b/out.csv")), "1");
}

TEST_F(FileWriter, ARegularFileInThePathFails)
{
    writeFile(dir.sub("media/x/a"), "not a directory");
    // The first level, a, is a plain file, so b cannot be made below it. The write has to fail
    // without replacing that file by a directory.
    EXPECT_EQ(write(FilePath{"a/b", "out.csv"}, WriterThread::CreateIfMissing, WriterThread::Append, "1"),
              DeviceFile::kWriteFailed);
    EXPECT_EQ(readFile(dir.sub("media/x/a")), "not a directory");
}

TEST_F(FileWriter, AWriteThatFailsAtCloseIsAFailure)
{
    // /dev/full accepts the buffered bytes and fails with ENOSPC on flush.
    ASSERT_EQ(::mkdir(dir.sub("media").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.sub("media/x").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/dev/full", dir.sub("media/x/full").c_str()), 0);
    EXPECT_EQ(write(FilePath{"", "full"}, WriterThread::CreateIfMissing, WriterThread::Append, "journal line\n"),
              DeviceFile::kWriteFailed);
}

TEST_F(FileWriter, PathsThatWouldLeaveTheMountPointAreRefused)
{
    writeFile(dir.sub("outside/keep"), "k");
    // The first entries climb upward or are absolute; the later ones spoil the file name with a
    // slash, "..", nothing at all, or a zero byte. A C call would stop at that byte and open "x",
    // a name nobody asked for; the length 3 keeps the byte in the string.
    const FilePath refused[] = {
        {"..", "escape.csv"},
        {"../outside", "keep"},
        {"a/../..", "escape.csv"},
        {"/tmp", "escape.csv"},
        {"", "../escape.csv"},
        {"", "a/b.csv"},
        {"", ".."},
        {"", ""},
        {"a", std::string("x\0y", 3)},
    };
    for (const FilePath& p : refused)
        EXPECT_EQ(write(p, WriterThread::OpenTruncate, WriterThread::Rewrite, "bad"), DeviceFile::kWriteFailed)
            << p.directory << " | " << p.fileName;
    EXPECT_EQ(readFile(dir.sub("outside/keep")), "k");
    EXPECT_NE(access(dir.sub("escape.csv").c_str(), F_OK), 0);
    // One level above media/x is media, so this is where "..", "a/../.." and the file name
    // "../escape.csv" would have put the file.
    EXPECT_NE(access(dir.sub("media/escape.csv").c_str(), F_OK), 0);
    // Ordinary names with dots are fine.
    EXPECT_EQ(write(FilePath{"exports.d", "SN1 2024-03-05 14-07-09.csv"}, WriterThread::CreateIfMissing,
                    WriterThread::Append, "ok"),
              0);
}

// The path is walked from the mount point without following links: a linked
// folder or a linked file would carry the data into the user's own files.
TEST_F(FileWriter, LinksOnTheWayAreRefused)
{
    writeFile(dir.sub("home/.profile"), "export PATH\n");
    ASSERT_EQ(::mkdir(dir.sub("media").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.sub("media/x").c_str(), 0755), 0);
    // Through this link logs/a.csv would become home/a.csv, and creating logs/sub would make a
    // folder in home.
    ASSERT_EQ(::symlink(dir.sub("home").c_str(), dir.sub("media/x/logs").c_str()), 0);
    ASSERT_EQ(::symlink(dir.sub("home/.profile").c_str(), dir.sub("media/x/journal.csv").c_str()), 0);
    const struct {
        const char* what;
        FilePath path;
        WriterThread::FileMakeMode make;
        WriterThread::WriteMode mode;
    } cases[] = {
        {"linked folder", FilePath{"logs", "a.csv"}, WriterThread::CreateIfMissing, WriterThread::Append},
        {"linked folder deeper", FilePath{"logs/sub", "a.csv"}, WriterThread::CreateIfMissing, WriterThread::Append},
        {"linked file, append", FilePath{"", "journal.csv"}, WriterThread::CreateIfMissing, WriterThread::Append},
        {"linked file, rewrite", FilePath{"", "journal.csv"}, WriterThread::OpenTruncate, WriterThread::Rewrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write(c.path, c.make, c.mode, "evil\n"), DeviceFile::kWriteFailed);
        EXPECT_EQ(readFile(dir.sub("home/.profile")), "export PATH\n");
        // A failure code is not enough: a writer that followed the link and failed afterwards
        // could still have left a file or folder behind it.
        EXPECT_NE(access(dir.sub("home/a.csv").c_str(), F_OK), 0);
        EXPECT_NE(access(dir.sub("home/sub").c_str(), F_OK), 0);
    }
    struct stat st {};
    // lstat describes the link, where stat would follow it and report the regular file .profile.
    ASSERT_EQ(lstat(dir.sub("media/x/journal.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself is left alone";
}

// A rewrite that fails half way (a full volume, here a file-size limit) keeps
// the old file whole and leaves no temporary file behind.
TEST_F(FileWriter, FailedRewriteKeepsTheOldFile)
{
    const std::string full = dir.sub("media/x/settings.csv");
    writeFile(full, "old,contents\n");
    ::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ ends the process when a write passes the size limit. With the signal
    // ignored as above, the write call fails with EFBIG instead, which the writer sees as an
    // ordinary error.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The 65536
    // bytes written below cannot fit into 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = write(FilePath{"", "settings.csv"}, WriterThread::OpenTruncate, WriterThread::Rewrite,
                             std::string(64 * 1024, 'n'));
    // The limit holds for the whole process, so it is lifted before the result is checked;
    // otherwise it would also apply to test output that goes to a file.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(result, DeviceFile::kWriteFailed);
    EXPECT_EQ(readFile(full), "old,contents\n");
    DIR* d = opendir(dir.sub("media/x").c_str());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> names;
    // Skips just "." and "..". A hidden name such as ".tmp1" fails the first half of the condition
    // but passes the second, so a hidden leftover would be listed too.
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
            names.push_back(e->d_name);
    closedir(d);
    EXPECT_EQ(names, std::vector<std::string>{"settings.csv"});

    // A rewrite that succeeds replaces the contents and keeps the file's mode.
    ASSERT_EQ(::chmod(full.c_str(), 0600), 0);
    EXPECT_EQ(write(FilePath{"", "settings.csv"}, WriterThread::CreateIfMissing, WriterThread::Rewrite, "new\n"), 0);
    EXPECT_EQ(readFile(full), "new\n");
    struct stat st {};
    ASSERT_EQ(stat(full.c_str(), &st), 0);
    // If the new contents go into a new file that takes the old one's place, its mode comes from
    // the creating call and the umask, so 0600 survives only when it is carried over.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Units step by 1024 and show two decimals: 1536 / 1024 = 1.50 KB, 3145728 / 1048576 = 3.00 MB.
// Below 1024 the count stays in plain bytes without decimals, as for 1000.
TEST(LogicalDrive, InformationText)
{
    struct Case {
        uint64_t bytes;
        const char* sizeLine;
    } cases[] = {
        {1536, "  Total Size:    1536 bytes (1.50 KB)\n"},
        {1610612736ULL, "  Total Size:    1610612736 bytes (1.50 GB)\n"},
        {3145728, "  Total Size:    3145728 bytes (3.00 MB)\n"},
        {1000, "  Total Size:    1000 bytes (1000 bytes)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // The braces hold sector size, sector count and total bytes, in that order. For 1000 bytes
        // the count is 1, as the division drops the remainder.
        LogicalDrive d(DeviceSerialNumber{"SN"}, DeviceFile::DeivceSystemPath("/sys/x"),
                       DeviceFile::DeivceMountPoint("/media/x"), {512, c.bytes / 512, c.bytes});
        const std::string text = d.getInformation();
        EXPECT_NE(text.find(c.sizeLine), std::string::npos) << text;
        const std::string head = "Logical Drive ID: " + std::to_string(d.id) +
                                 "\n  Serial Number: SN\n  System Path:   /sys/x\n  Mount Point:   /media/x\n"
                                 "  Sector Size:   512 bytes\n  Total Sectors (512B units): " +
                                 std::to_string(c.bytes / 512) + "\n";
        // The head must open the text exactly, with the drive's own id filled in; the size line
        // above may stand anywhere.
        EXPECT_EQ(text.substr(0, head.size()), head);
    }
}

// The writer's own monitor thread, fed by fake udev and a fixture mount table.
TEST(DriveTableMonitor, MountedVolumeOfTheDriveBecomesWritable)
{
    TempDir dir;
    testutil::MountTable table(dir.sub("mounts"));
    MountPoint::MountPointObserver observer("test", table.path(), std::chrono::milliseconds(20));
    auto bus = std::make_shared<fakeudev::Bus>();
    testutil::makeDrive(*bus, dir.sub("sys"), "SN77", "sdk", true);
    // These defaults are static, so they are set before the writer exists and its monitor can pick
    // them up.
    MountPoint::Monitor::setDefaultObserver(&observer);
    MountPoint::Monitor::setDefaultSourceFactory([bus] { return std::make_unique<fakeudev::Source>(bus); });

    {
        // The inner block destroys the writer, and its monitor with it, before the defaults are
        // cleared and the observer goes out of scope.
        WriterThread writer;
        writer.startMonitor();
        const std::string volumeDir = dir.sub("vol");
        ASSERT_EQ(::mkdir(volumeDir.c_str(), 0755), 0);
        table.mount("/dev/sdk1", volumeDir);
        // The mount is noticed on the monitor's thread, so the entry turns up some time after
        // table.mount returns and has to be waited for.
        ASSERT_TRUE(waitFor([&] { return writer.getLogicalDrivesFor(DeviceSerialNumber{"SN77"}).size() == 1; }));
        LogicalDrivePtr drive = writer.getLogicalDrivesFor(DeviceSerialNumber{"SN77"}).top();
        EXPECT_EQ(drive->mountPoint.getMountPoint(), volumeDir);
        EXPECT_EQ(writer.writeDataToFileTo(drive, FilePath{"logs", "a.csv"}, WriterThread::CreateIfMissing,
                                           WriterThread::Append, std::string("row\n")),
                  0);
        EXPECT_EQ(readFile(volumeDir + "/logs/a.csv"), "row\n");

        table.unmount("/dev/sdk1");
        // The drive is still on the fake bus; the unmount alone must empty the table.
        ASSERT_TRUE(waitFor([&] { return writer.getSerialNumbers().empty(); }));
        EXPECT_FALSE(writer.isValid(drive));
        writer.stopMonitor();
        writer.stopMonitor(); // nothing left to stop
    }
    // The observer is a local of this test, so a default left in place would point to a dead
    // object for whatever runs next.
    MountPoint::Monitor::setDefaultObserver(nullptr);
    MountPoint::Monitor::setDefaultSourceFactory(nullptr);
}

} // namespace
