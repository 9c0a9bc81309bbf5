#pragma once
#include "testsupport/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "FakeUdev.h"
#include "tokenmonitor/MountPointDeviceDetails.h"

namespace testutil {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// A mount table file that the tests edit to mount and unmount.
class MountTable {
public:
    explicit MountTable(std::string path) : m_path(std::move(path)) { write(); }
    const std::string& path() const { return m_path; }
    void mount(const std::string& node, const std::string& dir, const std::string& fstype = "vfat")
    {
        m_lines.push_back(node + " " + dir + " " + fstype + " rw,relatime 0 0");
        write();
    }
    void unmount(const std::string& node)
    {
        for (auto it = m_lines.begin(); it != m_lines.end();)
            it = it->compare(0, node.size() + 1, node + " ") == 0 ? m_lines.erase(it) : it + 1;
        write();
    }
    void clear()
    {
        m_lines.clear();
        write();
    }

private:
    void write()
    {
        // Replace atomically so the observer never reads half a table.
        const std::string tmp = m_path + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << "proc /proc proc rw 0 0\n";
            for (const std::string& line : m_lines)
                out << line << "\n";
        }
        std::rename(tmp.c_str(), m_path.c_str());
    }
    std::string m_path;
    std::vector<std::string> m_lines;
};

// Polls `condition` (processing Qt events) until it holds or the time is up.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The udev tree of one drive: hub -> drive (7a3e:0c51) -> interface -> disk
// [-> partition]. Sysfs attributes live under `sysRoot`.
struct FakeDrive {
    fakeudev::DevicePtr hub, usb, iface, disk, part;
};

inline FakeDrive makeDrive(fakeudev::Bus& bus, const std::string& sysRoot, const std::string& serial,
                           const std::string& diskName, bool withPartition, const std::string& vendor = "7a3e",
                           const std::string& model = "0c51")
{
    FakeDrive d;
    d.hub = bus.add(nullptr, "usb", "usb_device", "usb1");
    d.hub->properties = {{"ID_VENDOR_ID", "1d6b"}, {"ID_MODEL_ID", "0002"}};
    d.usb = bus.add(d.hub, "usb", "usb_device", "1-1-" + diskName);
    d.usb->properties = {{"ID_VENDOR_ID", vendor},
                         {"ID_MODEL_ID", model},
                         {"ID_SERIAL_SHORT", serial},
                         {"ID_SERIAL", "Stolvex_Drive_" + serial}};
    d.iface = bus.add(d.usb, "usb", "usb_interface", "1-1-" + diskName + ":1.0");
    const std::string diskSys = sysRoot + "/" + diskName;
    d.disk = bus.add(d.iface, "block", "disk", diskName, diskSys);
    d.disk->devnodeText = "/dev/" + diskName;
    writeFile(diskSys + "/size", "4096\n");
    writeFile(diskSys + "/queue/hw_sector_size", "512\n");
    if (withPartition) {
        const std::string partSys = diskSys + "/" + diskName + "1";
        d.part = bus.add(d.disk, "block", "partition", diskName + "1", partSys);
        d.part->devnodeText = "/dev/" + diskName + "1";
        writeFile(partSys + "/size", "2048\n");
    }
    return d;
}

} // namespace testutil
