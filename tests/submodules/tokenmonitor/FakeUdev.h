/*
 * Replaces udev with a device tree and an event queue in memory, both held by a Bus that the test
 * and the monitor's Source share. The test changes the Bus from its own thread while the monitor
 * enumerates and waits, so the lists and counters are guarded by the Bus mutex. Tree and queue are
 * independent: add and remove send no event, so a test pushes one itself, for instance a copy made
 * by asEvent.
 */
#pragma once
// udev cannot run in the test containers: these stand-ins give the monitor
// the device trees and events of real drives, while sysfs attributes are
// real files in a temporary directory.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tokenmonitor/UdevEventSource.h"

namespace fakeudev {

class Bus;

class Device : public MountPoint::UdevDevice {
public:
    std::string actionText, devpathText, subsystemText, devtypeText, sysnameText, devnodeText, syspathText;
    std::map<std::string, std::string> properties;
    std::shared_ptr<Device> parent;
    // Weak because the Bus owns its devices through present; a strong pointer back would keep both
    // alive forever.
    std::weak_ptr<Bus> bus;

    std::string action() const override { return actionText; }
    std::string devpath() const override { return devpathText; }
    std::string subsystem() const override { return subsystemText; }
    std::string devtype() const override { return devtypeText; }
    std::string sysname() const override { return sysnameText; }
    std::string devnode() const override { return devnodeText; }
    std::string syspath() const override { return syspathText; }
    // A missing key and an empty value look the same to the caller.
    std::string property(const char* key) const override
    {
        auto it = properties.find(key);
        return it == properties.end() ? std::string() : it->second;
    }
    // The search starts at the parent, so a device never finds itself. A null devtype matches any
    // type, and nullptr means that no ancestor fits.
    MountPoint::UdevDevicePtr parentWithSubsystemDevtype(const char* subsystem, const char* devtype) const override
    {
        for (auto p = parent; p; p = p->parent)
            if (p->subsystemText == subsystem && (!devtype || p->devtypeText == devtype))
                return p;
        return nullptr;
    }
    std::vector<MountPoint::UdevDevicePtr> blockDevices() const override;

    // Compares syspaths, not pointers, because asEvent copies are other objects for the same
    // device. A device counts as below itself.
    bool isBelow(const Device* ancestor) const
    {
        for (const Device* d = this; d; d = d->parent.get())
            if (d->syspathText == ancestor->syspathText)
                return true;
        return false;
    }

    // The same device as an event of `action`; detached drops the ancestors,
    // as for a removal that arrives after its parents are gone.
    std::shared_ptr<Device> asEvent(const std::string& action, bool detached = false) const
    {
        // The copy has its own texts and properties, so later changes to the original do not reach
        // a queued event; the parent is shared.
        auto copy = std::make_shared<Device>(*this);
        copy->actionText = action;
        if (detached)
            copy->parent.reset();
        return copy;
    }
};

using DevicePtr = std::shared_ptr<Device>;

// Present devices and the event queue; shared by the test and the source.
class Bus : public std::enable_shared_from_this<Bus> {
public:
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<DevicePtr> present;
    std::deque<MountPoint::UdevDevicePtr> events;
    int interruptsPending = 0;
    // failOpen and failMonitor are read without the mutex, so set them before the monitor starts.
    bool failOpen = false;
    bool failMonitor = false;
    bool failSelect = false;
    int waits = 0;
    int longestWaitMs = 0; // the longest timeout a wait was given

    DevicePtr add(DevicePtr parent, const std::string& subsystem, const std::string& devtype,
                  const std::string& sysname, const std::string& syspath = std::string())
    {
        auto d = std::make_shared<Device>();
        d->parent = std::move(parent);
        d->subsystemText = subsystem;
        d->devtypeText = devtype;
        d->sysnameText = sysname;
        // Without a parent, "usb1" gets /devices/usb1 and the syspath /sys/devices/usb1; a child
        // "sdk" gets /devices/usb1/sdk. A syspath passed in replaces only the syspath.
        d->devpathText = (d->parent ? d->parent->devpathText : std::string("/devices")) + "/" + sysname;
        d->syspathText = syspath.empty() ? "/sys" + d->devpathText : syspath;
        // Needs a Bus owned by a shared_ptr; otherwise this stays empty and blockDevices finds
        // nothing.
        d->bus = weak_from_this();
        std::lock_guard<std::mutex> lock(mutex);
        present.push_back(d);
        return d;
    }

    // Takes out the whole subtree, the device included.
    void remove(const DevicePtr& device)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = present.begin(); it != present.end();)
            it = (*it)->isBelow(device.get()) ? present.erase(it) : it + 1;
    }

    void push(MountPoint::UdevDevicePtr event)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(std::move(event));
        }
        cv.notify_all();
    }

    void interrupt(int times)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            interruptsPending += times;
        }
        cv.notify_all();
    }

    // True once everything has been taken from the queue, which does not mean that the monitor has
    // finished handling it.
    bool drained()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.empty() && interruptsPending == 0;
    }
};

// Locks the Bus mutex, which is not recursive, so the caller must not hold it.
inline std::vector<MountPoint::UdevDevicePtr> Device::blockDevices() const
{
    std::vector<MountPoint::UdevDevicePtr> result;
    auto owner = bus.lock();
    if (!owner)
        return result;
    std::lock_guard<std::mutex> lock(owner->mutex);
    for (const DevicePtr& d : owner->present)
        if (d->subsystemText == "block" && !d->devnodeText.empty() && d->isBelow(this))
            result.push_back(d);
    return result;
}

class Source : public MountPoint::UdevEventSource {
public:
    explicit Source(std::shared_ptr<Bus> bus) : m_bus(std::move(bus)) {}
    bool open() override { return !m_bus->failOpen; }
    std::vector<MountPoint::UdevDevicePtr> enumerate(const char* subsystem) override
    {
        std::vector<MountPoint::UdevDevicePtr> result;
        std::lock_guard<std::mutex> lock(m_bus->mutex);
        for (const DevicePtr& d : m_bus->present)
            if (d->subsystemText == subsystem)
                result.push_back(d->asEvent(std::string()));
        return result;
    }
    bool startMonitor(const std::vector<std::string>&) override { return !m_bus->failMonitor; }
    Wait waitEvent(int timeoutMs, MountPoint::UdevDevicePtr& device) override
    {
        device.reset();
        std::unique_lock<std::mutex> lock(m_bus->mutex);
        ++m_bus->waits;
        m_bus->longestWaitMs = std::max(m_bus->longestWaitMs, timeoutMs);
        // Returns at once without waiting out the timeout, yet the wait is already counted.
        if (m_bus->failSelect)
            return Wait::Error;
        m_bus->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return !m_bus->events.empty() || m_bus->interruptsPending > 0; });
        // Interruptions go ahead of events and use up one wait each: after interrupt(3), three
        // waits return Interrupted before a queued device is delivered.
        if (m_bus->interruptsPending > 0) {
            --m_bus->interruptsPending;
            return Wait::Interrupted;
        }
        if (m_bus->events.empty())
            return Wait::Timeout;
        device = m_bus->events.front();
        m_bus->events.pop_front();
        return Wait::Device;
    }
    void close() override {}

private:
    std::shared_ptr<Bus> m_bus;
};

} // namespace fakeudev
