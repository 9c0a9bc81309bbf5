#include "core/emulated_volume_source.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "tokenmonitor/MountPointMonitor.h"

namespace {

constexpr std::chrono::milliseconds kReadPeriod{100};

// Identity of the drive itself, as udev gives it for the USB device.
class UsbDrive : public MountPoint::UdevDevice {
public:
    explicit UsbDrive(std::string serial) : m_serial(std::move(serial)) {}
    std::string action() const override { return {}; }
    std::string devpath() const override { return "/devices/emulated/" + m_serial; }
    std::string subsystem() const override { return "usb"; }
    std::string devtype() const override { return "usb_device"; }
    std::string sysname() const override { return m_serial; }
    std::string devnode() const override { return {}; }
    std::string syspath() const override { return {}; }
    std::string property(const char* key) const override
    {
        const std::string k = key;
        if (k == "ID_VENDOR_ID")
            return MountPoint::Monitor::kVendorId;
        if (k == "ID_MODEL_ID")
            return MountPoint::Monitor::kModelId;
        if (k == "ID_SERIAL_SHORT" || k == "ID_SERIAL")
            return m_serial;
        return {};
    }
    MountPoint::UdevDevicePtr parentWithSubsystemDevtype(const char*, const char*) const override { return {}; }
    std::vector<MountPoint::UdevDevicePtr> blockDevices() const override { return {}; }

private:
    std::string m_serial;
};

// One volume: a whole-disk block device under its drive.
class Volume : public MountPoint::UdevDevice, public std::enable_shared_from_this<Volume> {
public:
    Volume(EmulatedVolumeSource::Volume volume, std::string action)
        : m_volume(std::move(volume)), m_action(std::move(action)), m_drive(std::make_shared<UsbDrive>(m_volume.serial))
    {
    }
    std::string action() const override { return m_action; }
    std::string devpath() const override { return "/devices/emulated/" + m_volume.serial + "/" + sysname(); }
    std::string subsystem() const override { return "block"; }
    std::string devtype() const override { return "disk"; }
    std::string sysname() const override
    {
        const std::size_t slash = m_volume.node.rfind('/');
        return slash == std::string::npos ? m_volume.node : m_volume.node.substr(slash + 1);
    }
    std::string devnode() const override { return m_volume.node; }
    std::string syspath() const override { return m_volume.syspath; }
    std::string property(const char*) const override { return {}; }
    MountPoint::UdevDevicePtr parentWithSubsystemDevtype(const char* subsystem, const char* devtype) const override
    {
        if (std::string(subsystem) == "usb" && std::string(devtype) == "usb_device")
            return m_drive;
        return {};
    }
    std::vector<MountPoint::UdevDevicePtr> blockDevices() const override
    {
        return {std::const_pointer_cast<Volume>(shared_from_this())};
    }

private:
    EmulatedVolumeSource::Volume m_volume;
    std::string m_action;
    std::shared_ptr<UsbDrive> m_drive;
};

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file.is_open())
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

EmulatedVolumeSource::EmulatedVolumeSource(std::string controlFile) : m_controlFile(std::move(controlFile)) {}

std::map<std::string, EmulatedVolumeSource::Volume> EmulatedVolumeSource::parse(const std::string& text)
{
    std::map<std::string, Volume> volumes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Volume v;
        std::string extra;
        if (!(fields >> v.serial) || v.serial[0] == '#')
            continue;
        if (!(fields >> v.node >> v.syspath) || (fields >> extra))
            continue;
        volumes[v.node] = v;
    }
    return volumes;
}

bool EmulatedVolumeSource::open()
{
    m_known.clear();
    m_pending.clear();
    m_monitoring = false;
    return true;
}

std::vector<MountPoint::UdevDevicePtr> EmulatedVolumeSource::enumerate(const char* subsystem)
{
    // The monitor enumerates USB devices and finds their block devices; a
    // volume stands for both.
    std::vector<MountPoint::UdevDevicePtr> devices;
    if (std::string(subsystem) != "usb" && std::string(subsystem) != "block")
        return devices;
    m_known = parse(readFile(m_controlFile));
    m_lastRead = std::chrono::steady_clock::now();
    for (const auto& entry : m_known)
        devices.push_back(std::make_shared<::Volume>(entry.second, std::string()));
    return devices;
}

bool EmulatedVolumeSource::startMonitor(const std::vector<std::string>&)
{
    m_monitoring = true;
    return true;
}

void EmulatedVolumeSource::refresh()
{
    m_lastRead = std::chrono::steady_clock::now();
    const std::map<std::string, Volume> now = parse(readFile(m_controlFile));
    for (const auto& entry : m_known) {
        const auto still = now.find(entry.first);
        if (still == now.end() || !(still->second == entry.second))
            m_pending.push_back(std::make_shared<::Volume>(entry.second, "remove"));
    }
    for (const auto& entry : now) {
        const auto before = m_known.find(entry.first);
        if (before == m_known.end() || !(before->second == entry.second))
            m_pending.push_back(std::make_shared<::Volume>(entry.second, "add"));
    }
    m_known = now;
}

MountPoint::UdevEventSource::Wait EmulatedVolumeSource::waitEvent(int timeoutMs, MountPoint::UdevDevicePtr& device)
{
    if (!m_monitoring)
        return Wait::Error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_pending.empty() && std::chrono::steady_clock::now() - m_lastRead >= kReadPeriod)
            refresh();
        if (!m_pending.empty()) {
            device = m_pending.front();
            m_pending.erase(m_pending.begin());
            return Wait::Device;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return Wait::Timeout;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kReadPeriod, deadline - now));
    }
}

void EmulatedVolumeSource::close()
{
    m_monitoring = false;
    m_pending.clear();
}

std::string EmulatedVolumeSource::installFromEnvironment()
{
    const char* value = std::getenv(kEnvironmentVariable);
    if (!value || !*value)
        return {};
    const std::string file = value;
    MountPoint::Monitor::setDefaultSourceFactory([file]() -> std::unique_ptr<MountPoint::UdevEventSource> {
        return std::make_unique<EmulatedVolumeSource>(file);
    });
    return file;
}
