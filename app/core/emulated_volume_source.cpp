/*
 * Stands in for udev by comparing successive readings of a control file. read() loads the file,
 * parse() turns it into volumes keyed by node, and those not mounted or without a usable syspath
 * are dropped. enumerate() keeps its reading in m_known as the baseline; waitEvent() has refresh()
 * compare later readings with it, queue the differences in m_pending and then hands out one per
 * call. open() clears this state, and waitEvent() fails until startMonitor() has run. The object's
 * own state has no lock.
 */
#include "core/emulated_volume_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "core/safe_file.h"
#include "ui/framework/app_log.h"
#include "tokenmonitor/MountPointMonitor.h"

namespace {

// Both the shortest time between two readings while waiting and the longest single sleep in
// waitEvent().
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
        // An unknown key gives an empty string, as does a property the emulated drive does not
        // have.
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
        // "/dev/emulated/vol1" gives "vol1"; a node without a slash is its own name.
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
        // shared_from_this() needs an object already owned by a shared_ptr, so volumes are created
        // with make_shared. In a const method it yields a pointer to const, hence the cast.
        return {std::const_pointer_cast<Volume>(shared_from_this())};
    }

private:
    // Must stay declared before m_drive: members are initialized in declaration order, and m_drive
    // is built from m_volume.serial after the constructor's parameter was moved from.
    EmulatedVolumeSource::Volume m_volume;
    std::string m_action;
    std::shared_ptr<UsbDrive> m_drive;
};

// Logs a refusal once per process: the list is read every 100 ms, by every
// monitor. Past kMaxReported distinct texts nothing more is logged.
void reportOnce(const std::string& message)
{
    constexpr std::size_t kMaxReported = 256;
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    // The size is tested first, so a full set takes no more texts; insert() reports false for a
    // text already logged.
    if (reported.size() >= kMaxReported || !reported.insert(message).second)
        return;
    APP_LOG(APP_LOG_WARNING, "Emulated volume list: %s", message.c_str());
    // Only the insertion that fills the set gets here, so this closing notice appears once, right
    // after the 256th text.
    if (reported.size() == kMaxReported)
        APP_LOG(APP_LOG_WARNING, "Emulated volume list: further refusals are not logged");
}

bool isName(const std::string& text)
{
    if (text.empty())
        return false;
    // Explicit ASCII ranges keep the result independent of the locale. Slashes and dots fail, so a
    // name cannot contain a further path step or "..".
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// Why the monitor may not read the file at path as a sysfs value (it would
// wait on a FIFO for ever); empty when it may. Missing is fine unless required.
std::string sysfsFault(const std::string& path, bool required)
{
    // lstat judges a symbolic link itself instead of its target, so a link counts as no regular
    // file.
    struct stat st {};
    // Only ENOENT excuses an optional file; any other error refuses it too.
    if (::lstat(path.c_str(), &st) != 0)
        return (errno == ENOENT && !required) ? std::string() : "is missing";
    return S_ISREG(st.st_mode) ? std::string() : "is no regular file";
}

std::string syspathFault(const std::string& syspath)
{
    struct stat st {};
    if (::lstat(syspath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "the syspath is no folder";
    // The flag says whether the file must exist: "size" must, while the sector size may be absent.
    for (const auto& file : {std::make_pair("size", true), std::make_pair("queue/hw_sector_size", false)}) {
        const std::string fault = sysfsFault(syspath + "/" + file.first, file.second);
        if (!fault.empty())
            return std::string("the syspath's ") + file.first + " " + fault;
    }
    return {};
}

// The first field of every line of the mount table.
std::set<std::string> mountedNodes(const std::string& mountTable)
{
    std::set<std::string> nodes;
    std::ifstream table(mountTable);
    std::string line;
    // A line without a space is taken whole. If the table cannot be opened the set stays empty,
    // and read() then drops every volume as not mounted.
    while (std::getline(table, line))
        nodes.insert(line.substr(0, line.find(' ')));
    return nodes;
}

} // namespace

EmulatedVolumeSource::EmulatedVolumeSource(std::string controlFile, std::string mountTable)
    : m_controlFile(std::move(controlFile)), m_mountTable(std::move(mountTable))
{
}

std::map<std::string, EmulatedVolumeSource::Volume> EmulatedVolumeSource::parse(const std::string& text,
                                                                                std::vector<std::string>* skipped)
{
    std::map<std::string, Volume> volumes;
    std::istringstream lines(text);
    std::string line;
    const std::string prefix = kNodePrefix;
    // Blank and comment lines are counted too, so the number in a reason matches the line in the
    // file.
    for (unsigned number = 1; std::getline(lines, line); ++number) {
        const auto skip = [&](const char* reason) {
            if (skipped)
                skipped->push_back("line " + std::to_string(number) + ": " + reason);
        };
        if (line.size() > kMaxLineBytes) {
            skip("longer than 4096 bytes");
            continue;
        }
        std::istringstream fields(line);
        Volume v;
        std::string extra;
        // A blank line fails the extraction, which also guarantees that serial[0] exists when it
        // is tested. Neither blank lines nor comments are listed in skipped.
        if (!(fields >> v.serial) || v.serial[0] == '#')
            continue;
        // Reading a fourth field must fail: "A1 /dev/emulated/a /tmp/a x" is refused as a whole.
        if (!(fields >> v.node >> v.syspath) || (fields >> extra)) {
            skip("not three fields");
            continue;
        }
        if (!isName(v.serial)) {
            skip("the serial number is not letters, digits, '-' and '_'");
            continue;
        }
        // A node shorter than the prefix already compares unequal, so substr() is not reached with
        // a position past its end. "/dev/emulated/a/b" leaves "a/b", which isName() refuses for
        // its slash.
        if (v.node.compare(0, prefix.size(), prefix) != 0 || !isName(v.node.substr(prefix.size()))) {
            skip("the node is no name under /dev/emulated/");
            continue;
        }
        if (v.syspath[0] != '/') {
            skip("the syspath is not absolute");
            continue;
        }
        // When two valid lines name the same node, the later one wins.
        volumes[v.node] = v;
    }
    return volumes;
}

std::map<std::string, EmulatedVolumeSource::Volume> EmulatedVolumeSource::read()
{
    SafeFile::Options options;
    options.maxBytes = kMaxFileBytes;
    options.refuseLinks = true;
    options.ownedByUser = true;
    const SafeFile::Result file = SafeFile::read(m_controlFile, options);
    if (file.status != SafeFile::Status::Ok) {
        // A missing file is the normal state without volumes and is not logged.
        if (file.status != SafeFile::Status::Missing)
            reportOnce(m_controlFile + " " + SafeFile::describe(file.status) + ", so it lists no volume");
        return {};
    }
    std::vector<std::string> skipped;
    std::map<std::string, Volume> volumes = parse(file.text, &skipped);
    const std::set<std::string> mounted = mountedNodes(m_mountTable);
    // The loop header does not advance the iterator: erase() returns the next entry, and a kept
    // entry steps on by itself.
    for (auto it = volumes.begin(); it != volumes.end();) {
        // The syspath is examined only for a mounted node.
        const std::string fault = mounted.count(it->first) ? syspathFault(it->second.syspath) : "it is not mounted";
        if (fault.empty()) {
            ++it;
            continue;
        }
        skipped.push_back(it->first + ": " + fault);
        it = volumes.erase(it);
    }
    // Reasons from parse() contain the line number, so the same bad line counts as a new text once
    // it moves.
    for (const std::string& reason : skipped)
        reportOnce(reason + ", skipped");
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
    // This reading is the baseline for refresh(): volumes returned here do not come again as "add"
    // unless they change or go and return.
    m_known = read();
    m_lastRead = std::chrono::steady_clock::now();
    // ::Volume is the device class above, not the nested struct of the same name. The action is
    // empty because an enumerated device is no event.
    for (const auto& entry : m_known)
        devices.push_back(std::make_shared<::Volume>(entry.second, std::string()));
    return devices;
}

bool EmulatedVolumeSource::startMonitor(const std::vector<std::string>&)
{
    // The subsystem list is not used; later events are not filtered by it.
    m_monitoring = true;
    return true;
}

void EmulatedVolumeSource::refresh()
{
    m_lastRead = std::chrono::steady_clock::now();
    const std::map<std::string, Volume> now = read();
    // Removals are queued before additions. If a node's serial changes from A1 to B2, the listener
    // first gets "remove" with A1 and then "add" with B2, never two volumes on one node.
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
    // A zero or negative timeout still allows one pass through the loop, so an event that is ready
    // is delivered.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The file is read again only after the queue is empty. Three queued changes thus take
        // three calls, and their order is kept.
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
        // The sleep ends at the deadline at the latest: a timeout of 250 ms without events sleeps
        // about 100, 100 and 50 ms. The type is spelled out because the two durations differ in
        // type and std::min needs one.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kReadPeriod, deadline - now));
    }
}

void EmulatedVolumeSource::close()
{
    // A later waitEvent() returns Error instead of waiting; undelivered events are dropped.
    m_monitoring = false;
    m_pending.clear();
}

std::string EmulatedVolumeSource::installFromEnvironment()
{
    const char* value = std::getenv(kEnvironmentVariable);
    // A variable set to an empty text counts as not set.
    if (!value || !*value)
        return {};
    const std::string file = value;
    APP_LOG(APP_LOG_WARNING, "Volume events come from the file %s, not from udev: for emulated drives only",
            file.c_str());
    // The path is captured by value because the factory outlives this call. Each call builds a
    // separate source, so monitors do not share a baseline or take each other's events.
    MountPoint::Monitor::setDefaultSourceFactory([file]() -> std::unique_ptr<MountPoint::UdevEventSource> {
        return std::make_unique<EmulatedVolumeSource>(file);
    });
    return file;
}
