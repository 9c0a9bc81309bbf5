#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace MountPoint {

// One mount-table transition of a watched block-device node.
struct md_rt_object {
    std::string device;      // the node exactly as it was registered
    std::string mount_point; // second field of the mount-table line
};

// Process-wide watcher of the mount table. Callbacks run with the observer's
// mutex held: they must never call registrate/uregister, and whoever calls
// those must not hold a lock that a callback takes.
class MountPointObserver {
public:
    using Callback = std::function<void(const md_rt_object&)>;

    struct Listener {
        uint64_t id = 0;
        Callback on_mount;
        Callback on_unmount;
    };

    static constexpr const char* kDefaultMountTable = "/proc/mounts";
    static constexpr std::chrono::milliseconds kDefaultPeriod{500};

    // The instance is named "GlobalMountObserver". Its table path and period
    // are taken from setInstanceOptions when that ran before the first call.
    static MountPointObserver& getInstance();
    // Test seam; only effective before the instance exists. Returns false otherwise.
    static bool setInstanceOptions(const std::string& mountTable, std::chrono::milliseconds period);

    explicit MountPointObserver(const std::string& name, const std::string& mountTable = kDefaultMountTable,
                                std::chrono::milliseconds period = kDefaultPeriod);
    ~MountPointObserver();
    MountPointObserver(const MountPointObserver&) = delete;
    MountPointObserver& operator=(const MountPointObserver&) = delete;

    uint64_t registrate(const std::string& device, Callback on_mount, Callback on_unmount);
    void uregister(uint64_t id);
    std::string find_mount_point(const std::string& device) const;
    void shutdown();

    const std::string& name() const { return m_name; }
    // False once the polling thread has left its loop.
    bool running() const { return m_running.load(); }

private:
    void run_loop();
    std::string prefix() const;

    std::string m_name;
    std::string m_mountTable;
    std::chrono::milliseconds m_period;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{true};
    std::mutex m_mutex;
    std::map<std::string, std::list<Listener>> m_listeners;
    std::map<uint64_t, std::string> m_owners;
    std::map<std::string, std::string> m_mounted;
    uint64_t m_nextId = 1;
    std::thread m_thread; // last: started once every member above exists
};

} // namespace MountPoint
