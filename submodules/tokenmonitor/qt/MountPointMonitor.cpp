/*
 * Watches udev for USB drives of one vendor and model and reports their mounts and removals
 * through two callbacks. start first handles the USB devices already present, then waits for
 * events until shutdown or an error. process_device turns matching events into registerNode and
 * unregisterNode calls, which keep two maps keyed by device node and subscribe to the
 * MountPointObserver. The observer calls onMount and onUmount, which look the node up and pass on
 * a copy of its details. m_mutex guards both maps and is released before observer calls and user
 * callbacks.
 */
#include "tokenmonitor/MountPointMonitor.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "LibudevEventSource.h"
#include "stolvex/Logger.h"

namespace MountPoint {

namespace {

// Process-wide choices used by monitors built without an explicit source or observer. The mutex
// guards both fields.
struct Defaults {
    std::mutex mutex;
    Monitor::SourceFactory factory;
    MountPointObserver* observer = nullptr;
};

// A local static is built on first use, so the setters work even when called during the start-up
// of other static objects.
Defaults& defaults()
{
    static Defaults d;
    return d;
}

std::unique_ptr<UdevEventSource> defaultSource()
{
    Defaults& d = defaults();
    std::lock_guard<std::mutex> lock(d.mutex);
    // The factory runs with the lock held, so it must not call setDefaultSourceFactory or
    // setDefaultObserver: the mutex is not recursive.
    if (d.factory)
        return d.factory();
    return std::make_unique<LibudevEventSource>();
}

MountPointObserver& defaultObserver()
{
    {
        Defaults& d = defaults();
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.observer)
            return *d.observer;
    }
    return MountPointObserver::getInstance();
}

} // namespace

// Affects only monitors created afterwards, since the source is chosen in the constructor. An
// empty factory brings back LibudevEventSource.
void Monitor::setDefaultSourceFactory(SourceFactory factory)
{
    Defaults& d = defaults();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.factory = std::move(factory);
}

// The observer is not owned and must outlive the monitors that use it. Null brings back the
// MountPointObserver singleton.
void Monitor::setDefaultObserver(MountPointObserver* observer)
{
    Defaults& d = defaults();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.observer = observer;
}

Monitor::Monitor(Callback added, Callback removed, const std::string& name)
    : Monitor(std::move(added), std::move(removed), name, defaultSource(), defaultObserver())
{
}

Monitor::Monitor(Callback added, Callback removed, const std::string& name, std::unique_ptr<UdevEventSource> source,
                 MountPointObserver& observer)
    : m_added(std::move(added)), m_removed(std::move(removed)), m_observer(observer), m_name(name),
      m_prefix(name.empty() ? std::string() : "[" + name + "] "), m_source(std::move(source))
{
    SX_LOG(SX_LOG_INFO, "%sMountMonitor was created", m_prefix.c_str());
}

// The registered lambdas capture this, so each one has to be cancelled before the monitor goes
// away. The ids are copied out first because onMount and onUmount take the same mutex, and holding
// it while calling the observer could leave the two waiting for each other.
Monitor::~Monitor()
{
    SX_LOG(SX_LOG_INFO, "%sMountMonitor is deleting. Cancel registration on MountPointObserver", m_prefix.c_str());
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_listenerIds)
            ids.push_back(entry.second);
        m_listenerIds.clear();
    }
    for (uint64_t id : ids)
        m_observer.uregister(id);
    SX_LOG(SX_LOG_INFO, "%sCancel registration on MountPointObserver finished", m_prefix.c_str());
}

// Blocks the calling thread until shutdown is called or monitoring fails, so it is normally given
// a thread of its own.
void Monitor::start()
{
    run_monitoring_loop();
}

void Monitor::shutdown()
{
    // The loop in monitor_devices checks this flag between waits, so it can take up to one
    // kSelectTimeoutMs to notice.
    m_stop.store(true);
    m_observer.shutdown();
}

void Monitor::run_monitoring_loop()
{
    SX_LOG(SX_LOG_INFO, "%sMonitor thread started", m_prefix.c_str());
    if (!m_source || !m_source->open()) {
        SX_LOG(SX_LOG_ERROR, "Can't create udev for service %s", m_name.c_str());
        return;
    }
    // Devices plugged in earlier send no event, so they are walked through before waiting for new
    // ones.
    enumerate_devices();
    monitor_devices();
    m_source->close();
    SX_LOG(SX_LOG_INFO, "%sMonitor thread finished", m_prefix.c_str());
}

void Monitor::enumerate_devices()
{
    // Only USB devices are listed; their block devices are reached through findBlockDevices.
    for (const UdevDevicePtr& device : m_source->enumerate("usb"))
        process_device(device);
}

void Monitor::monitor_devices()
{
    SX_LOG(SX_LOG_INFO, "%sStart udev monitor", m_prefix.c_str());
    if (!m_source->startMonitor({"block", "usb"})) {
        SX_LOG(SX_LOG_ERROR, "%sFailed to create udev_monitor", m_prefix.c_str());
        return;
    }
    while (!m_stop.load()) {
        UdevDevicePtr device;
        const UdevEventSource::Wait result = m_source->waitEvent(kSelectTimeoutMs, device);
        if (result == UdevEventSource::Wait::Interrupted || result == UdevEventSource::Wait::Timeout)
            continue; // a signal must not end monitoring
        if (result == UdevEventSource::Wait::Error) {
            SX_LOG(SX_LOG_ERROR, "%sselect error: %s", m_prefix.c_str(), strerror(errno));
            break;
        }
        // A wait can report a device and still deliver none.
        if (device)
            process_device(device);
    }
    SX_LOG(SX_LOG_INFO, "%sStop udev monitor", m_prefix.c_str());
}

// The nearest usb_device ancestor decides; the device's own properties count only when it has none
// and is itself in the usb subsystem. Both IDs must be present and match, so a device whose IDs
// cannot be read is never taken for the drive.
bool Monitor::belongsToDrive(const UdevDevice& device)
{
    std::string model;
    std::string vendor;
    if (UdevDevicePtr usb = device.parentWithSubsystemDevtype("usb", "usb_device")) {
        model = usb->property("ID_MODEL_ID");
        vendor = usb->property("ID_VENDOR_ID");
    } else if (device.subsystem() == "usb") {
        model = device.property("ID_MODEL_ID");
        vendor = device.property("ID_VENDOR_ID");
    }
    return !model.empty() && !vendor.empty() && model == kModelId && vendor == kVendorId;
}

std::vector<UdevDevicePtr> Monitor::findBlockDevices(const UdevDevicePtr& device) const
{
    return device->blockDevices();
}

void Monitor::process_device(const UdevDevicePtr& device)
{
    if (!device)
        return;
    std::string action = device->action();
    // Devices from enumeration carry no action; "exist" sends them down the same path as "add".
    if (action.empty())
        action = "exist";
    const std::string syspath = device->syspath();
    SX_LOG(SX_LOG_INFO, "%sEvent: %s, Path: %s", m_prefix.c_str(), action.c_str(), syspath.c_str());

    const bool belongs = belongsToDrive(*device);
    if (belongs && (action == "add" || action == "change" || action == "exist")) {
        // One drive can arrive several times, as a USB interface, a disk and a partition, and each
        // event can list the same nodes. registerNode ignores those it already knows.
        const std::vector<UdevDevicePtr> blocks = findBlockDevices(device);
        // With no block device below it, the device's own node is used if it has one.
        if (blocks.empty()) {
            const std::string node = device->devnode();
            if (!node.empty())
                registerNode(node, device, true);
        } else {
            for (const UdevDevicePtr& block : blocks)
                registerNode(block->devnode(), block, false);
        }
        return;
    }

    if (action != "remove")
        return;
    if (belongs) {
        const std::vector<UdevDevicePtr> blocks = findBlockDevices(device);
        if (blocks.empty()) {
            const std::string node = device->devnode();
            if (!node.empty())
                unregisterNode(node, true);
        } else {
            for (const UdevDevicePtr& block : blocks)
                unregisterNode(block->devnode(), false);
        }
        return;
    }
    // The drive's ancestors may already be gone when its block device's
    // removal arrives; a registered node is dropped all the same, or a later
    // drive on the same node would be reported with this drive's serial.
    const std::string node = device->devnode();
    if (!node.empty())
        unregisterNode(node, true);
}

void Monitor::registerNode(const std::string& node, const UdevDevicePtr& device, bool direct)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The check and the insert share one lock, so a node is registered once: an "add" followed
        // by a "change" for /dev/sdb1 keeps the details from the first event.
        if (m_registry.count(node))
            return;
        m_registry[node] = MonitoredToken{DeviceDetails(device.get(), std::string())};
    }
    // Called without the mutex, and only after the node is in m_registry, so a mount reported
    // straight away can take the lock and find its entry.
    const uint64_t id = m_observer.registrate(
        node, [this](const md_rt_object& object) { onMount(object); },
        [this](const md_rt_object& object) { onUmount(object); });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Kept so that unregisterNode and the destructor can cancel this subscription.
        m_listenerIds[node] = id;
    }
    if (direct)
        SX_LOG(SX_LOG_INFO, "%sRegistered observer for direct block device: %s", m_prefix.c_str(), node.c_str());
    else
        SX_LOG(SX_LOG_INFO, "%sRegistered observer for child block device: %s", m_prefix.c_str(), node.c_str());
}

void Monitor::unregisterNode(const std::string& node, bool direct)
{
    DeviceDetails details;
    bool hadId = false;
    uint64_t id = 0;
    {
        // Details and id are taken out and both entries erased in one step. From then on a late
        // onUmount for this node finds nothing and stays silent, and an unknown node ends here
        // without a callback.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto entry = m_registry.find(node);
        if (entry == m_registry.end())
            return;
        details = entry->second.details;
        m_registry.erase(entry);
        auto listener = m_listenerIds.find(node);
        if (listener != m_listenerIds.end()) {
            hadId = true;
            id = listener->second;
            m_listenerIds.erase(listener);
        }
    }
    if (direct)
        SX_LOG(SX_LOG_INFO, "%sRemove event for direct device: %s", m_prefix.c_str(), node.c_str());
    else
        SX_LOG(SX_LOG_INFO, "%sRemove event for child device: %s", m_prefix.c_str(), node.c_str());
    // A registered node is reported as removed even if it was never mounted, so m_removed must
    // accept details with an empty mount point.
    if (hadId) {
        m_observer.uregister(id);
        if (m_removed)
            m_removed(details);
    } else if (!details.mount_point.empty() && m_removed) {
        m_removed(details);
    }
}

void Monitor::onMount(const md_rt_object& object)
{
    SX_LOG(SX_LOG_INFO, "%sMountMonitor: Device is mounted: %s into %s", m_prefix.c_str(), object.device.c_str(),
           object.mount_point.c_str());
    DeviceDetails copy;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The lookup needs object.device to be exactly the string udev gave as the device node.
        auto entry = m_registry.find(object.device);
        if (entry != m_registry.end()) {
            found = true;
            // Stored in the registry as well as in the copy, so that a later unmount or removal
            // can tell where the drive was mounted.
            entry->second.details.mount_point = object.mount_point;
            copy = entry->second.details;
        }
    }
    if (!found) {
        SX_LOG(SX_LOG_WARNING, "%sMountMonitor: Mounted device %s not found in registered tokens map.",
               m_prefix.c_str(), object.device.c_str());
        return;
    }
    SX_LOG(SX_LOG_INFO, "%sMountMonitor: Device is mounted: %s into %s, call the \"add\" callback", m_prefix.c_str(),
           object.device.c_str(), object.mount_point.c_str());
    // Runs on a copy with the mutex released, so a slow callback does not hold up event handling
    // that needs the maps.
    if (m_added)
        m_added(copy);
}

void Monitor::onUmount(const md_rt_object& object)
{
    SX_LOG(SX_LOG_INFO, "%sMountMonitor: Device is unmounted: %s from %s ", m_prefix.c_str(), object.device.c_str(),
           object.mount_point.c_str());
    DeviceDetails copy;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto entry = m_registry.find(object.device);
        if (entry != m_registry.end()) {
            found = true;
            // The mount point in this copy is the one onMount stored, not the one in object. The
            // entry stays registered, so mounting the node again is reported again, and a later
            // removal of the device calls m_removed once more.
            copy = entry->second.details;
        }
    }
    if (!found) {
        SX_LOG(SX_LOG_WARNING,
               "%sMountMonitor: Unmounted device %s not found in registered tokens map, will send new md_rt_object "
               "form exectad.",
               m_prefix.c_str(), object.device.c_str());
        return;
    }
    SX_LOG(SX_LOG_INFO, "%sMountMonitor: Device is unmounted: %s from %s, call the \"remove\" callback ",
           m_prefix.c_str(), object.device.c_str(), object.mount_point.c_str());
    if (m_removed)
        m_removed(copy);
}

} // namespace MountPoint
