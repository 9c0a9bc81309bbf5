#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "MonitorTestUtil.h"
#include "tokenmonitor/MountPointObserver.h"

using MountPoint::md_rt_object;
using MountPoint::MountPointObserver;
using testutil::MountTable;
using testutil::TempDir;
using testutil::waitFor;

namespace {

constexpr std::chrono::milliseconds kPeriod{20};

// Records every notification with the listener that received it.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> events;
    MountPointObserver::Callback mount(const std::string& who)
    {
        return [this, who](const md_rt_object& o) { add(who + " mount " + o.device + " " + o.mount_point); };
    }
    MountPointObserver::Callback unmount(const std::string& who)
    {
        return [this, who](const md_rt_object& o) { add(who + " unmount " + o.device + " " + o.mount_point); };
    }
    void add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    size_t size() { return snapshot().size(); }
};

class ObserverTest : public ::testing::Test {
protected:
    TempDir dir;
    MountTable table{dir.sub("mounts")};
};

TEST_F(ObserverTest, MountAndUnmountReachEveryListenerInRegistrationOrder)
{
    MountPointObserver observer("test", table.path(), kPeriod);
    Recorder rec;
    EXPECT_EQ(observer.registrate("/dev/sdb1", rec.mount("A"), rec.unmount("A")), 1u);
    EXPECT_EQ(observer.registrate("/dev/sdb1", rec.mount("B"), rec.unmount("B")), 2u);

    table.mount("/dev/sdb1", "/media/u/VOL");
    ASSERT_TRUE(waitFor([&] { return rec.size() == 2; }));
    table.unmount("/dev/sdb1");
    ASSERT_TRUE(waitFor([&] { return rec.size() == 4; }));
    EXPECT_EQ(rec.snapshot(),
              (std::vector<std::string>{"A mount /dev/sdb1 /media/u/VOL", "B mount /dev/sdb1 /media/u/VOL",
                                        "A unmount /dev/sdb1 /media/u/VOL", "B unmount /dev/sdb1 /media/u/VOL"}));
}

TEST_F(ObserverTest, ListenerOfRecordedMountIsNotifiedBeforeRegistrateReturns)
{
    MountPointObserver observer("test", table.path(), kPeriod);
    Recorder rec;
    observer.registrate("/dev/sdc", rec.mount("A"), rec.unmount("A"));
    table.mount("/dev/sdc", "/media/c");
    ASSERT_TRUE(waitFor([&] { return rec.size() == 1; }));

    observer.registrate("/dev/sdc", rec.mount("B"), rec.unmount("B"));
    // Synchronous: no polling cycle is needed.
    EXPECT_EQ(rec.snapshot().back(), "B mount /dev/sdc /media/c");
}

TEST_F(ObserverTest, MountTableMatchingRules)
{
    table.mount("/dev/sdd1_exfat", "/media/exfat", "exfat");
    table.mount("/dev/sdd2_foo", "/media/foo");
    table.mount("/dev/sdd11", "/media/other-partition");
    table.mount("/dev/sde1", "/media/first");
    table.mount("/dev/sde1", "/media/bind-second");
    MountPointObserver observer("", table.path(), kPeriod);

    struct Case {
        const char* node;
        const char* expected;
    } cases[] = {
        {"/dev/sdd1", "/media/exfat"}, // listed file-system suffix
        {"/dev/sdd2", ""},             // unlisted suffix
        {"/dev/sdd", ""},              // a prefix of another node is not that node
        {"/dev/sde1", "/media/first"}, // the first line wins
        {"/dev/SDE1", ""},             // case-sensitive
    };
    for (const Case& c : cases)
        EXPECT_EQ(observer.find_mount_point(c.node), c.expected) << c.node;

    MountPointObserver missing("", dir.sub("no-such-table"), kPeriod);
    EXPECT_EQ(missing.find_mount_point("/dev/sde1"), "");
}

TEST_F(ObserverTest, UnreadableTableReportsUnmountThenMountAgain)
{
    MountPointObserver observer("test", table.path(), kPeriod);
    Recorder rec;
    observer.registrate("/dev/sdf", rec.mount("A"), rec.unmount("A"));
    table.mount("/dev/sdf", "/media/f");
    ASSERT_TRUE(waitFor([&] { return rec.size() == 1; }));
    ASSERT_EQ(::rename(table.path().c_str(), dir.sub("hidden").c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return rec.size() == 2; }));
    ASSERT_EQ(::rename(dir.sub("hidden").c_str(), table.path().c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return rec.size() == 3; }));
    EXPECT_EQ(rec.snapshot(), (std::vector<std::string>{"A mount /dev/sdf /media/f", "A unmount /dev/sdf /media/f",
                                                        "A mount /dev/sdf /media/f"}));
}

TEST_F(ObserverTest, UnregisteredListenersAreNeverCalledAgain)
{
    MountPointObserver observer("test", table.path(), kPeriod);
    Recorder rec;
    const uint64_t a = observer.registrate("/dev/sdg", rec.mount("A"), rec.unmount("A"));
    const uint64_t b = observer.registrate("/dev/sdg", rec.mount("B"), nullptr); // empty callback skipped
    observer.registrate("/dev/sentinel", rec.mount("S"), rec.unmount("S"));
    table.mount("/dev/sdg", "/media/g");
    ASSERT_TRUE(waitFor([&] { return rec.size() == 2; }));
    observer.uregister(a);
    observer.uregister(a); // already gone: warning only
    observer.uregister(0); // never issued
    // The cycle that reports the sentinel has also seen /dev/sdg leave.
    table.unmount("/dev/sdg");
    table.mount("/dev/sentinel", "/media/s");
    ASSERT_TRUE(waitFor([&] { return rec.size() == 3; }));
    observer.uregister(b);
    table.mount("/dev/sdg", "/media/g2");
    table.unmount("/dev/sentinel");
    ASSERT_TRUE(waitFor([&] { return rec.size() == 4; }));
    EXPECT_EQ(rec.snapshot(),
              (std::vector<std::string>{"A mount /dev/sdg /media/g", "B mount /dev/sdg /media/g",
                                        "S mount /dev/sentinel /media/s", "S unmount /dev/sentinel /media/s"}));
    // Ids are never reused.
    EXPECT_EQ(observer.registrate("/dev/sdg", nullptr, nullptr), 4u);
}

TEST_F(ObserverTest, ShutdownEndsPollingButKeepsRecordedMounts)
{
    MountPointObserver observer("test", table.path(), kPeriod);
    Recorder rec;
    observer.registrate("/dev/sdh", rec.mount("A"), rec.unmount("A"));
    table.mount("/dev/sdh", "/media/h");
    ASSERT_TRUE(waitFor([&] { return rec.size() == 1; }));
    EXPECT_TRUE(observer.running());
    observer.shutdown();
    ASSERT_TRUE(waitFor([&] { return !observer.running(); }));
    table.unmount("/dev/sdh");
    // Still answered from the last polled state.
    observer.registrate("/dev/sdh", rec.mount("B"), rec.unmount("B"));
    EXPECT_EQ(rec.snapshot(), (std::vector<std::string>{"A mount /dev/sdh /media/h", "B mount /dev/sdh /media/h"}));
}

} // namespace
