#pragma once
#include <memory>
#include <string>
#include <vector>

namespace MountPoint {

// The few udev facts the monitor reads of one device. The production
// implementation wraps libudev; tests feed their own device trees.
class UdevDevice {
public:
    virtual ~UdevDevice() = default;
    virtual std::string action() const = 0; // empty when the device came from an enumeration
    virtual std::string devpath() const = 0;
    virtual std::string subsystem() const = 0;
    virtual std::string devtype() const = 0;
    virtual std::string sysname() const = 0;
    virtual std::string devnode() const = 0;
    virtual std::string syspath() const = 0;
    virtual std::string property(const char* key) const = 0;
    // Nearest ancestor (the device itself excluded) with that subsystem and device type.
    virtual std::shared_ptr<UdevDevice> parentWithSubsystemDevtype(const char* subsystem,
                                                                   const char* devtype) const = 0;
    // Devices of subsystem "block" in this device's subtree, itself included,
    // that have a device node, in enumeration order.
    virtual std::vector<std::shared_ptr<UdevDevice>> blockDevices() const = 0;
};

using UdevDevicePtr = std::shared_ptr<UdevDevice>;

// A udev context with its enumeration and its event monitor.
class UdevEventSource {
public:
    enum class Wait { Device, Timeout, Interrupted, Error };

    virtual ~UdevEventSource() = default;
    // Creates the context; false when udev cannot be reached.
    virtual bool open() = 0;
    // Every device of the subsystem present now.
    virtual std::vector<UdevDevicePtr> enumerate(const char* subsystem) = 0;
    // Creates the netlink monitor on the "udev" source with these subsystem
    // filters and enables receiving; false when it cannot be created.
    virtual bool startMonitor(const std::vector<std::string>& subsystems) = 0;
    // Waits up to timeoutMs for an event. On Device, `device` holds the
    // received device, which may be empty when receiving failed.
    virtual Wait waitEvent(int timeoutMs, UdevDevicePtr& device) = 0;
    // Releases the monitor and the context.
    virtual void close() = 0;
};

} // namespace MountPoint
