/*
 * Declares the libudev event source. Calls go in order: open, then enumerate or startMonitor, then
 * waitEvent.
 */
#pragma once
#include "tokenmonitor/UdevEventSource.h"

struct udev;
struct udev_monitor;

namespace MountPoint {

// UdevEventSource over libudev: enumeration and the netlink monitor.
class LibudevEventSource : public UdevEventSource {
public:
    LibudevEventSource() = default;
    ~LibudevEventSource() override;
    LibudevEventSource(const LibudevEventSource&) = delete;
    LibudevEventSource& operator=(const LibudevEventSource&) = delete;

    bool open() override;
    std::vector<UdevDevicePtr> enumerate(const char* subsystem) override;
    bool startMonitor(const std::vector<std::string>& subsystems) override;
    Wait waitEvent(int timeoutMs, UdevDevicePtr& device) override;
    void close() override;

private:
    // Owned reference, null before open succeeds and after close; enumerate returns an empty list
    // while it is null.
    struct udev* m_udev = nullptr;
    // Owned reference, null until startMonitor succeeds.
    struct udev_monitor* m_monitor = nullptr;
};

} // namespace MountPoint
