/*
 * Wraps libudev behind the UdevEventSource and UdevDevice interfaces, so callers handle shared
 * pointers and strings instead of raw references. open creates the context that enumerate and
 * startMonitor depend on, and startMonitor creates the monitor that waitEvent polls. Devices from
 * a scan or an event are handed out as LibudevDevice objects, each owning one libudev reference.
 * close drops the monitor and the context, and open can then begin again.
 */
#include "LibudevEventSource.h"

#include <libudev.h>
#include <sys/select.h>

#include <cerrno>

namespace MountPoint {

namespace {

// libudev returns null for a value the device does not have, and building a std::string from null
// is undefined. Callers therefore see a missing value as an empty string.
std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// Owns exactly one udev_device reference and gives it back in the destructor. Copying is deleted
// because two owners would release the same reference twice.
class LibudevDevice : public UdevDevice {
public:
    // Takes over one reference of `device`.
    explicit LibudevDevice(struct udev_device* device) : m_device(device) {}
    ~LibudevDevice() override { udev_device_unref(m_device); }
    LibudevDevice(const LibudevDevice&) = delete;
    LibudevDevice& operator=(const LibudevDevice&) = delete;

    std::string action() const override { return text(udev_device_get_action(m_device)); }
    std::string devpath() const override { return text(udev_device_get_devpath(m_device)); }
    std::string subsystem() const override { return text(udev_device_get_subsystem(m_device)); }
    std::string devtype() const override { return text(udev_device_get_devtype(m_device)); }
    std::string sysname() const override { return text(udev_device_get_sysname(m_device)); }
    std::string devnode() const override { return text(udev_device_get_devnode(m_device)); }
    std::string syspath() const override { return text(udev_device_get_syspath(m_device)); }
    std::string property(const char* key) const override { return text(udev_device_get_property_value(m_device, key)); }

    // The search starts above the device and never returns the device itself, so a caller must
    // check separately whether this device is the one it wants. Null means no ancestor matches.
    UdevDevicePtr parentWithSubsystemDevtype(const char* subsystem, const char* devtype) const override
    {
        // The parent belongs to the child; take a reference of our own.
        struct udev_device* parent = udev_device_get_parent_with_subsystem_devtype(m_device, subsystem, devtype);
        if (!parent)
            return nullptr;
        return std::make_shared<LibudevDevice>(udev_device_ref(parent));
    }

    std::vector<UdevDevicePtr> blockDevices() const override
    {
        std::vector<UdevDevicePtr> result;
        // Borrowed from the device, so it is not released here.
        struct udev* context = udev_device_get_udev(m_device);
        struct udev_enumerate* enumerate = udev_enumerate_new(context);
        if (!enumerate)
            return result;
        udev_enumerate_add_match_subsystem(enumerate, "block");
        // The match covers the device itself as well as everything below it: for a USB disk the
        // result can hold both sda and sda1, and a block device finds itself.
        udev_enumerate_add_match_parent(enumerate, m_device);
        udev_enumerate_scan_devices(enumerate);
        struct udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            struct udev_device* block = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            // A device can disappear between the scan and this lookup; it is skipped.
            if (!block)
                continue;
            // The wrapper takes over the reference of a block device that has a node; one without
            // a node has to be released by hand.
            if (udev_device_get_devnode(block))
                result.push_back(std::make_shared<LibudevDevice>(block));
            else
                udev_device_unref(block);
        }
        udev_enumerate_unref(enumerate);
        return result;
    }

private:
    struct udev_device* m_device;
};

} // namespace

LibudevEventSource::~LibudevEventSource()
{
    close();
}

bool LibudevEventSource::open()
{
    if (!m_udev)
        m_udev = udev_new();
    return m_udev != nullptr;
}

std::vector<UdevDevicePtr> LibudevEventSource::enumerate(const char* subsystem)
{
    std::vector<UdevDevicePtr> result;
    if (!m_udev)
        return result;
    struct udev_enumerate* enumerate = udev_enumerate_new(m_udev);
    if (!enumerate)
        return result;
    udev_enumerate_add_match_subsystem(enumerate, subsystem);
    udev_enumerate_scan_devices(enumerate);
    struct udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        struct udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        if (device)
            result.push_back(std::make_shared<LibudevDevice>(device));
    }
    udev_enumerate_unref(enumerate);
    return result;
}

bool LibudevEventSource::startMonitor(const std::vector<std::string>& subsystems)
{
    if (!m_udev)
        return false;
    // The "udev" group delivers events after the udev rules have run, so properties such as
    // ID_MODEL_ID are already filled in. The "kernel" group would deliver them earlier, without
    // those.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor)
        return false;
    for (const std::string& subsystem : subsystems)
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor, subsystem.c_str(), nullptr);
    // The filters are added before receiving is enabled so that they apply from the first event.
    // On failure m_monitor goes back to null, and waitEvent then answers Error.
    if (udev_monitor_enable_receiving(m_monitor) < 0) {
        udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return false;
    }
    return true;
}

UdevEventSource::Wait LibudevEventSource::waitEvent(int timeoutMs, UdevDevicePtr& device)
{
    device.reset();
    if (!m_monitor) {
        // The caller reads errno to describe an Error, so it needs a value here too.
        errno = EBADF;
        return Wait::Error;
    }
    const int fd = udev_monitor_get_fd(m_monitor);
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval tv{};
    // Splits the milliseconds for select: 1500 becomes 1 s and 500000 us.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    const int ret = select(fd + 1, &fds, nullptr, nullptr, &tv);
    if (ret < 0)
        return errno == EINTR ? Wait::Interrupted : Wait::Error;
    if (ret == 0 || !FD_ISSET(fd, &fds))
        return Wait::Timeout;
    // Receiving can yield nothing even though the descriptor was readable. Wait::Device is then
    // returned with an empty pointer, so callers must test it.
    if (struct udev_device* received = udev_monitor_receive_device(m_monitor))
        device = std::make_shared<LibudevDevice>(received);
    return Wait::Device;
}

void LibudevEventSource::close()
{
    // Both pointers are cleared after release, so an explicit close followed by the destructor
    // releases nothing twice.
    if (m_monitor) {
        udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
    }
    if (m_udev) {
        udev_unref(m_udev);
        m_udev = nullptr;
    }
}

} // namespace MountPoint
