#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LibudevEventSource.h"
#include "MonitorTestUtil.h"
#include "tokenmonitor/MountPointMonitor.h"

using MountPoint::DeviceDetails;
using MountPoint::Monitor;
using MountPoint::MountPointObserver;
using testutil::FakeDrive;
using testutil::MountTable;
using testutil::TempDir;
using testutil::waitFor;

namespace {

struct Calls {
    std::mutex mutex;
    std::vector<std::pair<std::string, DeviceDetails>> list;
    Monitor::Callback added()
    {
        return [this](const DeviceDetails& d) { push("added", d); };
    }
    Monitor::Callback removed()
    {
        return [this](const DeviceDetails& d) { push("removed", d); };
    }
    void push(const char* what, const DeviceDetails& d)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.emplace_back(what, d);
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list.size();
    }
    std::pair<std::string, DeviceDetails> at(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list.at(i);
    }
};

// A monitor on a fake udev bus and a private observer of a fixture mount table.
class MonitorTest : public ::testing::Test {
protected:
    TempDir dir;
    MountTable table{dir.sub("mounts")};
    std::shared_ptr<fakeudev::Bus> bus = std::make_shared<fakeudev::Bus>();
    MountPointObserver observer{"test", table.path(), std::chrono::milliseconds(20)};
    Calls calls;
    std::unique_ptr<Monitor> monitor;
    std::thread loop;

    void startMonitor(const std::string& name = "SX_VM")
    {
        monitor = std::make_unique<Monitor>(calls.added(), calls.removed(), name,
                                            std::make_unique<fakeudev::Source>(bus), observer);
        loop = std::thread([this] { monitor->start(); });
    }
    void stopMonitor()
    {
        if (monitor)
            monitor->shutdown();
        if (loop.joinable())
            loop.join();
        monitor.reset();
    }
    void TearDown() override { stopMonitor(); }
    // Every queued udev event has been taken and processed.
    bool settled()
    {
        return waitFor([&] { return bus->drained(); }) && waitFor([&] {
                   std::lock_guard<std::mutex> lock(bus->mutex);
                   return bus->waits > 0;
               });
    }
};

TEST_F(MonitorTest, DrivePresentAtStartIsReportedWhenItsPartitionMounts)
{
    FakeDrive drive = testutil::makeDrive(*bus, dir.sub("sys"), "SN0001", "sdb", true);
    startMonitor();
    table.mount("/dev/sdb1", "/media/u/STOLVEX");
    ASSERT_TRUE(waitFor([&] { return calls.size() == 1; }));
    auto added = calls.at(0);
    EXPECT_EQ(added.first, "added");
    EXPECT_EQ(added.second.devnode, "/dev/sdb1");
    EXPECT_EQ(added.second.mount_point, "/media/u/STOLVEX");
    EXPECT_EQ(added.second.serial, "SN0001");
    EXPECT_EQ(added.second.vendor_id, "7a3e");
    EXPECT_EQ(added.second.model_id, "0c51");
    EXPECT_EQ(added.second.subsystem, "block");
    EXPECT_EQ(added.second.size_bytes, 2048u * 512u);
    EXPECT_EQ(added.second.sector_size, 512u); // from the whole disk's queue
    EXPECT_EQ(added.second.sector_count, 2048u);

    table.unmount("/dev/sdb1");
    ASSERT_TRUE(waitFor([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.at(1).first, "removed");
    EXPECT_EQ(calls.at(1).second.mount_point, "/media/u/STOLVEX"); // the mount that went away

    // The node stays registered: mounting it again reports it again.
    table.mount("/dev/sdb1", "/media/u/AGAIN");
    ASSERT_TRUE(waitFor([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls.at(2).second.mount_point, "/media/u/AGAIN");
}

TEST_F(MonitorTest, HotPluggedDiskWithoutPartitionTableAndForeignDevices)
{
    startMonitor();
    ASSERT_TRUE(settled());
    FakeDrive other = testutil::makeDrive(*bus, dir.sub("sys"), "OTHER", "sdc", false, "0781", "5567");
    FakeDrive drive = testutil::makeDrive(*bus, dir.sub("sys"), "SN0002", "sdd", false);
    // The USB device's own event belongs to the hub; interfaces and blocks carry the drive.
    bus->push(drive.usb->asEvent("add"));
    bus->push(other.iface->asEvent("add"));
    bus->push(other.disk->asEvent("add"));
    bus->push(drive.disk->asEvent("add"));
    bus->push(drive.disk->asEvent("change")); // already registered: nothing new
    bus->push(drive.disk->asEvent("bind"));
    ASSERT_TRUE(settled());
    table.mount("/dev/sdc", "/media/other");
    table.mount("/dev/sdd", "/media/drive");
    ASSERT_TRUE(waitFor([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls.at(0).second.devnode, "/dev/sdd");
    EXPECT_EQ(calls.at(0).second.serial, "SN0002");
    EXPECT_EQ(observer.registrate("/dev/sdd", nullptr, nullptr), 2u); // exactly one listener was taken before
}

TEST_F(MonitorTest, TwoMonitorsEachReceiveTheirOwnCalls)
{
    testutil::makeDrive(*bus, dir.sub("sys"), "SN0003", "sde", true);
    startMonitor("SX_VM");
    Calls second;
    Monitor dfw(second.added(), second.removed(), "DFW", std::make_unique<fakeudev::Source>(bus), observer);
    std::thread dfwLoop([&] { dfw.start(); });
    table.mount("/dev/sde1", "/media/e");
    const bool both = waitFor([&] { return calls.size() == 1 && second.size() == 1; });
    table.unmount("/dev/sde1");
    const bool bothRemoved = waitFor([&] { return calls.size() == 2 && second.size() == 2; });
    // Shutting one monitor down also ends the shared observer's polling.
    dfw.shutdown();
    dfwLoop.join();
    EXPECT_TRUE(both);
    EXPECT_TRUE(bothRemoved);
    EXPECT_EQ(second.at(0).second.serial, "SN0003");
    EXPECT_TRUE(waitFor([&] { return !observer.running(); }));
}

TEST_F(MonitorTest, RemovalOfTheDriveReportsRegisteredNodesAndForgetsThem)
{
    FakeDrive drive = testutil::makeDrive(*bus, dir.sub("sys"), "SN0004", "sdf", true);
    startMonitor();
    table.mount("/dev/sdf1", "/media/f");
    ASSERT_TRUE(waitFor([&] { return calls.size() == 1; }));
    // udev's removal of the interface, while its ancestors are still known:
    // both block nodes of the subtree are dropped, mounted or not.
    bus->push(drive.iface->asEvent("remove"));
    ASSERT_TRUE(waitFor([&] { return calls.size() == 3; }));
    std::vector<std::string> removedNodes{calls.at(1).second.devnode, calls.at(2).second.devnode};
    EXPECT_EQ(removedNodes, (std::vector<std::string>{"/dev/sdf", "/dev/sdf1"}));
    EXPECT_EQ(calls.at(1).second.mount_point, "");
    EXPECT_EQ(calls.at(2).second.mount_point, "/media/f");
    // Forgotten: the observer has no listener left for either node.
    EXPECT_EQ(observer.registrate("/dev/sdf1", nullptr, nullptr), 3u);
}

TEST_F(MonitorTest, UntraceableRemovalStillDropsTheNodeSoANewDriveGetsItsOwnSerial)
{
    FakeDrive first = testutil::makeDrive(*bus, dir.sub("sys1"), "FIRST", "sdg", false);
    startMonitor();
    ASSERT_TRUE(settled());
    // The block device's removal arrives after its USB parents are gone.
    bus->remove(first.hub);
    bus->push(first.disk->asEvent("remove", /*detached=*/true));
    ASSERT_TRUE(waitFor([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls.at(0).first, "removed");
    EXPECT_EQ(calls.at(0).second.serial, "FIRST");

    FakeDrive second = testutil::makeDrive(*bus, dir.sub("sys2"), "SECOND", "sdg", false);
    bus->push(second.disk->asEvent("add"));
    ASSERT_TRUE(settled());
    table.mount("/dev/sdg", "/media/g");
    ASSERT_TRUE(waitFor([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.at(1).first, "added");
    EXPECT_EQ(calls.at(1).second.serial, "SECOND");
}

TEST_F(MonitorTest, InterruptedWaitIsRetried)
{
    startMonitor();
    ASSERT_TRUE(settled());
    bus->interrupt(3);
    FakeDrive drive = testutil::makeDrive(*bus, dir.sub("sys"), "SN0005", "sdh", false);
    bus->push(drive.disk->asEvent("add"));
    table.mount("/dev/sdh", "/media/h");
    ASSERT_TRUE(waitFor([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls.at(0).second.serial, "SN0005");
}

// A source that cannot be opened, a monitor that cannot start and a failing
// wait each end the loop by itself: a failed wait is not tried again.
TEST_F(MonitorTest, FailuresEndStartAtOnce)
{
    struct Case {
        const char* name;
        bool failOpen, failMonitor, failSelect;
        int waits;
    } cases[] = {{"no udev context", true, false, false, 0},
                 {"no netlink monitor", false, true, false, 0},
                 {"select fails", false, false, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto failing = std::make_shared<fakeudev::Bus>();
        failing->failOpen = c.failOpen;
        failing->failMonitor = c.failMonitor;
        failing->failSelect = c.failSelect;
        Monitor m(nullptr, nullptr, "", std::make_unique<fakeudev::Source>(failing), observer);
        std::atomic<bool> ended{false};
        std::thread run([&] {
            m.start(); // returns by itself, no shutdown needed
            ended = true;
        });
        EXPECT_TRUE(waitFor([&] { return ended.load(); }, 30000));
        if (!ended)
            m.shutdown(); // a loop that kept going
        run.join();
        std::lock_guard<std::mutex> lock(failing->mutex);
        EXPECT_EQ(failing->waits, c.waits);
    }
}

// shutdown() ends the loop once the wait in progress is over: no wait starts
// after it, and each is held to the select timeout.
TEST_F(MonitorTest, ShutdownEndsTheLoopWithinTheSelectTimeout)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    monitor = std::make_unique<Monitor>(calls.added(), calls.removed(), "SX_VM",
                                        std::make_unique<fakeudev::Source>(bus), observer);
    loop = std::thread([this, ended] {
        monitor->start();
        *ended = true;
    });
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(bus->mutex);
        return bus->waits >= 2;
    }));
    int waitsAtShutdown = 0;
    {
        std::lock_guard<std::mutex> lock(bus->mutex);
        waitsAtShutdown = bus->waits;
    }
    monitor->shutdown();
    EXPECT_TRUE(waitFor([&] { return ended->load(); }, 30000));
    std::lock_guard<std::mutex> lock(bus->mutex);
    // The loop may have been between two waits when it was told.
    EXPECT_LE(bus->waits, waitsAtShutdown + 1);
    EXPECT_EQ(bus->longestWaitMs, MountPoint::Monitor::kSelectTimeoutMs);
}

// Real libudev: enumeration and the netlink monitor. No udev daemon runs
// here, so no event arrives, but both must work and stop on request.
TEST(LibudevEventSource, EnumeratesAndMonitorsThroughLibudev)
{
    MountPoint::LibudevEventSource source;
    ASSERT_TRUE(source.open());
    for (const MountPoint::UdevDevicePtr& device : source.enumerate("usb")) {
        EXPECT_EQ(device->subsystem(), "usb");
        EXPECT_EQ(device->action(), "");
    }
    if (source.startMonitor({"block", "usb"})) {
        MountPoint::UdevDevicePtr device;
        const auto result = source.waitEvent(50, device);
        EXPECT_NE(result, MountPoint::UdevEventSource::Wait::Error);
    }
    source.close();

    TempDir dir;
    MountTable table(dir.sub("mounts"));
    MountPointObserver observer("test", table.path(), std::chrono::milliseconds(20));
    Monitor monitor(nullptr, nullptr, "REAL", std::make_unique<MountPoint::LibudevEventSource>(), observer);
    std::thread loop([&] { monitor.start(); });
    std::this_thread::yield();
    monitor.shutdown();
    loop.join();
}

struct DetailsCase {
    const char* name;
    const char* sizeText;     // sysfs size in 512-byte units; nullptr: no file
    const char* hwSectorText; // the disk's hw_sector_size; nullptr: no file
    uint64_t size_bytes, sector_size, sector_count;
};

TEST(DeviceDetails, SizesFromSysfs)
{
    const DetailsCase cases[] = {
        {"4096-byte sectors", "8", "4096", 4096, 4096, 1},
        {"unreadable hw_sector_size", "8", nullptr, 4096, 512, 8},
        {"garbage hw_sector_size", "8", "x", 4096, 512, 8},
        {"no size", nullptr, "512", 0, 0, 0},
        {"zero size", "0", "512", 0, 0, 0},
    };
    for (const DetailsCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        TempDir dir;
        auto bus = std::make_shared<fakeudev::Bus>();
        FakeDrive drive = testutil::makeDrive(*bus, dir.sub("sys"), "S", "sdz", true);
        std::remove((drive.disk->syspathText + "/queue/hw_sector_size").c_str());
        std::remove((drive.part->syspathText + "/size").c_str());
        if (c.sizeText)
            testutil::writeFile(drive.part->syspathText + "/size", c.sizeText);
        if (c.hwSectorText)
            testutil::writeFile(drive.disk->syspathText + "/queue/hw_sector_size", c.hwSectorText);
        DeviceDetails d(drive.part.get(), "");
        EXPECT_EQ(d.size_bytes, c.size_bytes) << c.name;
        EXPECT_EQ(d.sector_size, c.sector_size) << c.name;
        EXPECT_EQ(d.sector_count, c.sector_count) << c.name;
    }
}

TEST(DeviceDetails, IdentityOfTheUsbDevice)
{
    TempDir dir;
    auto bus = std::make_shared<fakeudev::Bus>();
    FakeDrive drive = testutil::makeDrive(*bus, dir.sub("sys"), "", "sdy", false);
    drive.usb->properties["ID_SERIAL_SHORT"] = "";
    DeviceDetails d(drive.disk.get(), "/media/y");
    EXPECT_EQ(d.serial, "Stolvex_Drive_"); // ID_SERIAL when the short one is empty
    EXPECT_EQ(d.mount_point, "/media/y");
    EXPECT_EQ(d.devnode, "/dev/sdy");
    EXPECT_EQ(d.sector_size, 512u);
    EXPECT_EQ(d.sector_count, 4096u);

    // The USB device itself only when its sysname begins with "usb" (a root hub).
    DeviceDetails hub(drive.hub.get(), "");
    EXPECT_EQ(hub.vendor_id, "1d6b");
    DeviceDetails usb(drive.usb.get(), "");
    EXPECT_EQ(usb.vendor_id, "1d6b"); // its usb_device ancestor is the hub
    EXPECT_EQ(usb.size_bytes, 0u);    // not a block device

    DeviceDetails none(nullptr, "/m");
    EXPECT_EQ(none.devnode, "");
    EXPECT_EQ(none.size_bytes, 0u);
    EXPECT_EQ(MountPoint::read_sysfs_value(dir.sub("missing")), 0u);
}

} // namespace
