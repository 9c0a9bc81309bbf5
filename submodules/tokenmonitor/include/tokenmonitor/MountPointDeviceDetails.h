#pragma once
#include <cstdint>
#include <string>

#include "tokenmonitor/UdevEventSource.h"

namespace MountPoint {

// A block device of the drive as udev and sysfs describe it.
struct DeviceDetails {
    std::string devpath;
    std::string subsystem;
    std::string sysname;
    std::string devnode;
    std::string syspath;
    std::string vendor_id;
    std::string model_id;
    std::string serial; // ID_SERIAL_SHORT of the USB device, else ID_SERIAL
    std::string mount_point;
    uint64_t sector_size = 0;
    uint64_t sector_count = 0;
    uint64_t size_bytes = 0;

    DeviceDetails() = default;
    DeviceDetails(const UdevDevice* device, const std::string& mountPoint);
};

// One unsigned decimal number read from a (sysfs) file; 0 when missing or unreadable.
uint64_t read_sysfs_value(const std::string& path);

} // namespace MountPoint
