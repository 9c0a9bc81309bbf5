// Volumes of emulated drives reach the volume monitors through the control
// file: real monitors and a real mount-point observer (on a mount table of
// the test's own), the control file and the sysfs-like folders on disk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/emulated_volume_source.h"
#include "testsupport/Files.h"
#include "testsupport/TempVolume.h"
#include "tokenmonitor/MountPointMonitor.h"
#include "tokenmonitor/MountPointObserver.h"

namespace {

void writeAtomically(const std::string& path, const std::string& text)
{
    {
        std::ofstream out(path + ".new", std::ios::trunc);
        out << text;
    }
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

// What one monitor reported, in order.
struct Reports {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<bool, MountPoint::DeviceDetails>> seen;

    MountPoint::Monitor::Callback record(bool added)
    {
        return [this, added](const MountPoint::DeviceDetails& d) {
            std::lock_guard<std::mutex> l(lock);
            seen.emplace_back(added, d);
            changed.notify_all();
        };
    }
    bool waitForCount(std::size_t n)
    {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::seconds(5), [&] { return seen.size() >= n; });
    }
};

// The control file's source, counting the waits its monitor begins: a wait
// begun after a change of the files reads them again, and the one after it
// begins once the monitor has handled what that one found.
class CountedSource : public EmulatedVolumeSource {
public:
    CountedSource(std::string list, std::string mounts, std::atomic<int>& waits)
        : EmulatedVolumeSource(std::move(list), std::move(mounts)), m_waits(waits)
    {
    }
    Wait waitEvent(int timeoutMs, MountPoint::UdevDevicePtr& device) override
    {
        ++m_waits;
        return EmulatedVolumeSource::waitEvent(timeoutMs, device);
    }

private:
    std::atomic<int>& m_waits;
};

bool waitForAtLeast(const std::atomic<int>& count, int n)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (count.load() < n)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

class EmulatedVolumes : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_list = m_dir.path() + "/list";
        m_mounts = m_dir.path() + "/mounts";
        writeAtomically(m_mounts, "");
    }
    // A sysfs-like folder for a volume of `sectors` 512-byte sectors.
    std::string sysfs(const std::string& name, unsigned sectors)
    {
        const std::string dir = m_dir.path() + "/" + name;
        ::mkdir(dir.c_str(), 0755);
        std::ofstream(dir + "/size") << sectors << "\n";
        return dir;
    }
    testsupport::TempVolume m_dir;
    std::string m_list, m_mounts;
};

TEST(EmulatedVolumeSourceParse, KeepsWellFormedLinesOnly)
{
    std::vector<std::string> skipped;
    const auto volumes = EmulatedVolumeSource::parse("# serial node syspath\n"
                                                     "STX10001 /dev/emulated/a /sys/a\n"
                                                     "\n"
                                                     "STX10002 /dev/emulated/b\n"             // too few fields
                                                     "STX10002 /dev/emulated/c /sys/c x\n"    // too many
                                                     "  STX10002   /dev/emulated/d\t/sys/d\n" // any blanks between
                                                     "STX10003 /dev/emulated/a /sys/a2\n"     // same node: last wins
                                                     "STX10004 / /sys/e\n"                    // not an emulated node
                                                     "STX10004 /dev/sda1 /sys/e\n"
                                                     "STX10004 /dev/emulated/../sda1 /sys/e\n"
                                                     "STX10004 /dev/emulated/ /sys/e\n"
                                                     "STX/../1 /dev/emulated/f /sys/f\n" // serial: a name only
                                                     "STX10004 /dev/emulated/g sys/g\n"  // relative syspath
                                                     "STX10004 /dev/emulated/h /" +
                                                         std::string(5000, 'h') + "\n", // line over 4 KiB
                                                     &skipped);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(skipped.size(), 9u);
    EXPECT_EQ(skipped.front().rfind("line 4: ", 0), 0u) << skipped.front();
    EXPECT_EQ(volumes.at("/dev/emulated/a").serial, "STX10003");
    EXPECT_EQ(volumes.at("/dev/emulated/a").syspath, "/sys/a2");
    EXPECT_EQ(volumes.at("/dev/emulated/d").serial, "STX10002");
    EXPECT_TRUE(EmulatedVolumeSource::parse("").empty());
}

// Both monitors of the program (volume thread and drive table) read the same
// file: each is told of every mount and unmount, with the drive's serial
// number and the size a caller tells the secured partition by.
TEST_F(EmulatedVolumes, EveryMonitorSeesVolumesAddedAndRemoved)
{
    ASSERT_TRUE(m_dir.valid());
    const std::string openSys = sysfs("open", 0x10000);
    const std::string securedSys = sysfs("secured", 0x20000);
    writeAtomically(m_list, "STX10001 /dev/emulated/STX10001-open " + openSys + "\n");
    writeAtomically(m_mounts, "/dev/emulated/STX10001-open /media/open tmpfs rw 0 0\n");

    MountPoint::MountPointObserver observer("test", m_mounts, std::chrono::milliseconds(20));
    // Told by the observer's pass that finds the secured volume unmounted;
    // the pass tells every listener with the observer's mutex held.
    std::promise<void> unmountSeen;
    const uint64_t watch = observer.registrate("/dev/emulated/STX10001-secured", nullptr,
                                               [&](const MountPoint::md_rt_object&) { unmountSeen.set_value(); });
    Reports first, second;
    std::atomic<int> waitsA{0}, waitsB{0};
    MountPoint::Monitor a(first.record(true), first.record(false), "A",
                          std::make_unique<CountedSource>(m_list, m_mounts, waitsA), observer);
    MountPoint::Monitor b(second.record(true), second.record(false), "B",
                          std::make_unique<CountedSource>(m_list, m_mounts, waitsB), observer);
    std::thread ta([&] { a.start(); });
    std::thread tb([&] { b.start(); });

    // Present at start: found by the enumeration.
    ASSERT_TRUE(first.waitForCount(1));
    ASSERT_TRUE(second.waitForCount(1));

    // The secured partition: mounted first, then listed.
    writeAtomically(m_mounts, "/dev/emulated/STX10001-open /media/open tmpfs rw 0 0\n"
                              "/dev/emulated/STX10001-secured /media/secured tmpfs rw 0 0\n");
    writeAtomically(m_list, "STX10001 /dev/emulated/STX10001-open " + openSys + "\n" +
                                "STX10001 /dev/emulated/STX10001-secured " + securedSys + "\n");
    ASSERT_TRUE(first.waitForCount(2));
    ASSERT_TRUE(second.waitForCount(2));

    // Unlisted, then unmounted: one removal at least, none of the open volume.
    writeAtomically(m_list, "STX10001 /dev/emulated/STX10001-open " + openSys + "\n");
    ASSERT_TRUE(first.waitForCount(3));
    ASSERT_TRUE(second.waitForCount(3));
    writeAtomically(m_mounts, "/dev/emulated/STX10001-open /media/open tmpfs rw 0 0\n");
    const int afterA = waitsA.load(), afterB = waitsB.load();
    ASSERT_EQ(unmountSeen.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    observer.uregister(watch); // once the pass that told every listener has ended
    // Each source has read the files since, and its monitor handled it.
    EXPECT_TRUE(waitForAtLeast(waitsA, afterA + 2));
    EXPECT_TRUE(waitForAtLeast(waitsB, afterB + 2));

    a.shutdown();
    b.shutdown();
    ta.join();
    tb.join();

    for (Reports* r : {&first, &second}) {
        std::lock_guard<std::mutex> l(r->lock);
        ASSERT_GE(r->seen.size(), 3u);
        const MountPoint::DeviceDetails& open = r->seen[0].second;
        EXPECT_TRUE(r->seen[0].first);
        EXPECT_EQ(open.serial, "STX10001");
        EXPECT_EQ(open.vendor_id, "7a3e");
        EXPECT_EQ(open.model_id, "0c51");
        EXPECT_EQ(open.mount_point, "/media/open");
        EXPECT_EQ(open.size_bytes, 0x10000ull * 512);
        const MountPoint::DeviceDetails& secured = r->seen[1].second;
        EXPECT_TRUE(r->seen[1].first);
        EXPECT_EQ(secured.devnode, "/dev/emulated/STX10001-secured");
        EXPECT_EQ(secured.mount_point, "/media/secured");
        EXPECT_EQ(secured.size_bytes, 0x20000ull * 512);
        for (std::size_t i = 2; i < r->seen.size(); ++i) {
            EXPECT_FALSE(r->seen[i].first);
            EXPECT_EQ(r->seen[i].second.devnode, "/dev/emulated/STX10001-secured");
        }
    }
}

// Hostile list files: a FIFO, an endless device, a huge file, a link, lines
// naming real mounts or unmounted nodes. The list never blocks a read or
// grows it past the bound, and only the emulated volume that is mounted is
// taken.
TEST_F(EmulatedVolumes, HostileListFilesGiveOnlyMountedEmulatedVolumes)
{
    ASSERT_TRUE(m_dir.valid());
    const std::string sys = sysfs("open", 0x10000);
    const std::string good = "STX10001 /dev/emulated/STX10001-open " + sys + "\n";
    writeAtomically(m_mounts, "/dev/emulated/STX10001-open /media/open tmpfs rw 0 0\n"
                              "/dev/sda1 / ext4 rw 0 0\n"
                              "tmpfs /media/real tmpfs rw 0 0\n"
                              "/dev/emulated/STX10001-fifo /media/fifo tmpfs rw 0 0\n");
    const std::string fifoSys = sysfs("fifo", 0x10000);
    ::unlink((fifoSys + "/size").c_str());
    ASSERT_EQ(::mkfifo((fifoSys + "/size").c_str(), 0600), 0);
    const std::string target = m_dir.path() + "/target";
    writeAtomically(target, good);

    const auto write = [&](const std::string& text) { writeAtomically(m_list, text); };
    struct Case {
        const char* what;
        std::function<std::string()> make; // the list's path
        bool goodTaken;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(m_list.c_str(), 0600) == 0 ? m_list : std::string(); }, false},
        {"an endless device", [] { return std::string("/dev/zero"); }, false},
        {"a file over 64 KiB",
         [&] {
             write(good + std::string(EmulatedVolumeSource::kMaxFileBytes, '#'));
             return m_list;
         },
         false},
        {"a symbolic link to a good list",
         [&] { return ::symlink(target.c_str(), m_list.c_str()) == 0 ? m_list : std::string(); }, false},
        {"a line naming the root file system",
         [&] {
             write(good + "STX10001 / " + sys + "\nSTX10001 /dev/sda1 " + sys + "\n");
             return m_list;
         },
         true},
        {"a line naming another mount by its source",
         [&] {
             write(good + "STX10001 tmpfs " + sys + "\n");
             return m_list;
         },
         true},
        {"an emulated node not mounted",
         [&] {
             write(good + "STX10001 /dev/emulated/STX10001-secured " + sys + "\n");
             return m_list;
         },
         true},
        {"a syspath whose size is a FIFO",
         [&] {
             write(good + "STX10001 /dev/emulated/STX10001-fifo " + fifoSys + "\n");
             return m_list;
         },
         true},
        {"a line over 4 KiB",
         [&] {
             write(good + "STX10001 /dev/emulated/STX10001-fifo /" + std::string(5000, 'x') + "\n");
             return m_list;
         },
         true},
        {"the good list itself", [&] { return target; }, true},
    };
    for (const Case& c : cases) {
        ::unlink(m_list.c_str());
        const std::string list = c.make();
        ASSERT_FALSE(list.empty()) << c.what;
        EmulatedVolumeSource source(list, m_mounts);
        auto read = std::async(std::launch::async, [&] { return source.read(); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << ": the read waits";
            // Let the blocked open go on: a writer comes, then leaves.
            const int w = ::open(list.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
        }
        const auto volumes = read.get();
        EXPECT_EQ(volumes.size(), c.goodTaken ? 1u : 0u) << c.what;
        if (c.goodTaken && volumes.size() == 1) {
            EXPECT_EQ(volumes.begin()->first, "/dev/emulated/STX10001-open") << c.what;
        }
    }
}

// A list owned by another user is not read. Its volume's folder has a short
// path: the list of another user holds at most 65 bytes.
TEST_F(EmulatedVolumes, AListOfAnotherUserIsRefused)
{
    ASSERT_TRUE(m_dir.valid());
    const testsupport::TempDir sys("/tmp", "s");
    ASSERT_TRUE(sys.valid());
    std::ofstream(sys.sub("size")) << 0x10000 << "\n";
    writeAtomically(m_mounts, "/dev/emulated/STX10001-open /media/open tmpfs rw 0 0\n");
    const std::string line = "STX10001 /dev/emulated/STX10001-open " + sys.path() + "\n";
    writeAtomically(m_list, line);
    EmulatedVolumeSource source(m_list, m_mounts);
    ASSERT_EQ(source.read().size(), 1u);
    const testsupport::AnotherUsersFile theirs(m_list, line);
    ASSERT_EQ(theirs.error(), "");
    EXPECT_TRUE(source.read().empty());
}

} // namespace
