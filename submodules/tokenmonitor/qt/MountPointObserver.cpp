#include "tokenmonitor/MountPointObserver.h"

#include <mntent.h>

#include <cerrno>
#include <cinttypes>
#include <ctime>
#include <memory>
#include <vector>

#include "stolvex/Logger.h"

namespace MountPoint {

namespace {

struct InstanceOptions {
    std::mutex mutex;
    std::string mountTable = MountPointObserver::kDefaultMountTable;
    std::chrono::milliseconds period = MountPointObserver::kDefaultPeriod;
    bool created = false;
};

InstanceOptions& instanceOptions()
{
    static InstanceOptions options;
    return options;
}

// Sleeps the whole period even when a signal interrupts nanosleep.
void sleepFor(std::chrono::milliseconds period)
{
    timespec req{};
    req.tv_sec = static_cast<time_t>(period.count() / 1000);
    req.tv_nsec = static_cast<long>((period.count() % 1000) * 1000000L);
    timespec rem{};
    while (nanosleep(&req, &rem) == -1 && errno == EINTR)
        req = rem;
}

const char* const kFsSuffixes[] = {"_vfat", "_exfat", "_ntfs", "_ext2", "_ext3", "_btrfs"};

bool nodeMatches(const std::string& fsname, const std::string& device)
{
    if (fsname == device)
        return true;
    if (fsname.size() <= device.size() || fsname.compare(0, device.size(), device) != 0)
        return false;
    const std::string rest = fsname.substr(device.size());
    for (const char* suffix : kFsSuffixes)
        if (rest == suffix)
            return true;
    return false;
}

} // namespace

MountPointObserver& MountPointObserver::getInstance()
{
    // A function-local static is created once even when threads race here.
    static MountPointObserver* const instance = [] {
        InstanceOptions& options = instanceOptions();
        std::lock_guard<std::mutex> lock(options.mutex);
        options.created = true;
        static MountPointObserver observer("GlobalMountObserver", options.mountTable, options.period);
        return &observer;
    }();
    return *instance;
}

bool MountPointObserver::setInstanceOptions(const std::string& mountTable, std::chrono::milliseconds period)
{
    InstanceOptions& options = instanceOptions();
    std::lock_guard<std::mutex> lock(options.mutex);
    if (options.created)
        return false;
    options.mountTable = mountTable;
    options.period = period;
    return true;
}

MountPointObserver::MountPointObserver(const std::string& name, const std::string& mountTable,
                                       std::chrono::milliseconds period)
    : m_name(name), m_mountTable(mountTable), m_period(period)
{
    m_thread = std::thread(&MountPointObserver::run_loop, this);
}

MountPointObserver::~MountPointObserver()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

std::string MountPointObserver::prefix() const
{
    return m_name.empty() ? std::string() : "[" + m_name + "] ";
}

void MountPointObserver::shutdown()
{
    m_stop.exchange(true);
}

std::string MountPointObserver::find_mount_point(const std::string& device) const
{
    FILE* table = setmntent(m_mountTable.c_str(), "r");
    if (!table)
        return std::string();
    std::string result;
    mntent entry{};
    char buffer[4096];
    while (getmntent_r(table, &entry, buffer, sizeof(buffer))) {
        if (entry.mnt_fsname && nodeMatches(entry.mnt_fsname, device)) {
            result = entry.mnt_dir ? entry.mnt_dir : "";
            break;
        }
    }
    endmntent(table);
    return result;
}

uint64_t MountPointObserver::registrate(const std::string& device, Callback on_mount, Callback on_unmount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t id = m_nextId++;
    Listener listener;
    listener.id = id;
    listener.on_mount = std::move(on_mount);
    listener.on_unmount = std::move(on_unmount);
    m_listeners[device].push_back(listener);
    m_owners[id] = device;
    SX_LOG(SX_LOG_INFO, "Registered new listener with ID %" PRIu64 " for device: %s", id, device.c_str());
    auto mounted = m_mounted.find(device);
    if (mounted != m_mounted.end()) {
        SX_LOG(SX_LOG_INFO, "Device %s is already mounted at %s. Notifying listener ID %" PRIu64 ".", device.c_str(),
               mounted->second.c_str(), id);
        const Listener& added = m_listeners[device].back();
        if (added.on_mount)
            added.on_mount(md_rt_object{device, mounted->second});
    }
    return id;
}

void MountPointObserver::uregister(uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto owner = m_owners.find(id);
    if (owner == m_owners.end()) {
        SX_LOG(SX_LOG_WARNING, "Listener with ID %" PRIu64 " not found for unregistration.", id);
        return;
    }
    const std::string device = owner->second;
    auto list = m_listeners.find(device);
    if (list != m_listeners.end()) {
        list->second.remove_if([id](const Listener& l) { return l.id == id; });
        if (list->second.empty()) {
            m_listeners.erase(list);
            SX_LOG(SX_LOG_INFO, "No more listeners for %s. Removing from observation.", device.c_str());
        }
    }
    m_owners.erase(owner);
    SX_LOG(SX_LOG_INFO, "Unregistered listener with ID %" PRIu64 " for device: %s", id, device.c_str());
}

void MountPointObserver::run_loop()
{
    const std::string pre = prefix();
    SX_LOG(SX_LOG_INFO, "%sMountPointObserver thread started", pre.c_str());
    while (!m_stop.load()) {
        std::vector<std::string> watched;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            watched.reserve(m_listeners.size());
            for (const auto& entry : m_listeners)
                watched.push_back(entry.first);
        }

        std::map<std::string, std::string> current;
        for (const std::string& node : watched) {
            std::string mountPoint = find_mount_point(node);
            if (!mountPoint.empty())
                current.emplace(node, std::move(mountPoint));
        }

        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_mounted.begin(); it != m_mounted.end();) {
                if (current.count(it->first)) {
                    ++it;
                    continue;
                }
                const md_rt_object event{it->first, it->second};
                SX_LOG(SX_LOG_INFO, "Device %s unmounted from %s", event.device.c_str(), event.mount_point.c_str());
                auto list = m_listeners.find(event.device);
                if (list != m_listeners.end())
                    for (const Listener& listener : list->second)
                        if (listener.on_unmount)
                            listener.on_unmount(event);
                it = m_mounted.erase(it);
            }
            for (const auto& entry : current) {
                if (m_mounted.count(entry.first))
                    continue;
                const md_rt_object event{entry.first, entry.second};
                SX_LOG(SX_LOG_INFO, "Device %s mounted at %s", event.device.c_str(), event.mount_point.c_str());
                m_mounted.emplace(entry.first, entry.second);
                auto list = m_listeners.find(event.device);
                if (list != m_listeners.end())
                    for (const Listener& listener : list->second)
                        if (listener.on_mount)
                            listener.on_mount(event);
            }
        }

        sleepFor(m_period);
    }
    SX_LOG(SX_LOG_INFO, "%sMountPointObserver thread shutdown", pre.c_str());
    m_running.store(false);
}

} // namespace MountPoint
