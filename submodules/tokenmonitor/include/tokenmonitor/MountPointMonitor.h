#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tokenmonitor/MountPointDeviceDetails.h"
#include "tokenmonitor/MountPointObserver.h"
#include "tokenmonitor/UdevEventSource.h"

namespace MountPoint {

// Watches udev for the drive (USB 7a3e:0c51), registers its block-device
// nodes with the mount-point observer and reports their mounts (added) and
// unmounts or removals (removed). The loop runs on the thread calling start().
class Monitor {
public:
    using Callback = std::function<void(const DeviceDetails&)>;
    using SourceFactory = std::function<std::unique_ptr<UdevEventSource>()>;

    struct MonitoredToken {
        DeviceDetails details;
    };

    static constexpr const char* kVendorId = "7a3e";
    static constexpr const char* kModelId = "0c51";
    static constexpr int kSelectTimeoutMs = 200;

    // libudev and the process-wide observer.
    Monitor(Callback added, Callback removed, const std::string& name);
    // An explicit event source and observer (both must outlive the monitor).
    Monitor(Callback added, Callback removed, const std::string& name, std::unique_ptr<UdevEventSource> source,
            MountPointObserver& observer);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    void start();
    void shutdown();

    // Test seams for monitors created by the token-monitor and drive-table
    // threads: what the first constructor uses. An empty factory or a null
    // observer restores libudev and the process-wide observer.
    static void setDefaultSourceFactory(SourceFactory factory);
    static void setDefaultObserver(MountPointObserver* observer);

private:
    void run_monitoring_loop();
    void enumerate_devices();
    void monitor_devices();
    void process_device(const UdevDevicePtr& device);
    std::vector<UdevDevicePtr> findBlockDevices(const UdevDevicePtr& device) const;
    void registerNode(const std::string& node, const UdevDevicePtr& device, bool direct);
    void unregisterNode(const std::string& node, bool direct);
    void onMount(const md_rt_object& object);
    void onUmount(const md_rt_object& object);
    static bool belongsToDrive(const UdevDevice& device);

    Callback m_added;
    Callback m_removed;
    std::atomic<bool> m_stop{false};
    std::map<std::string, MonitoredToken> m_registry;
    std::map<std::string, uint64_t> m_listenerIds;
    std::mutex m_mutex;
    MountPointObserver& m_observer;
    std::string m_name;
    std::string m_prefix;
    std::unique_ptr<UdevEventSource> m_source;
};

} // namespace MountPoint
