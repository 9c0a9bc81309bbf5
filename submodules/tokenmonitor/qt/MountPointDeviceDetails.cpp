/*
 * Collects what is known about a udev device at the moment of construction: its names and paths,
 * USB identity and, for block devices, its size. A null device leaves the details at their
 * defaults.
 */
#include "tokenmonitor/MountPointDeviceDetails.h"

#include <fstream>

namespace MountPoint {

// Returns 0 for a file that is missing or does not start with a number, so callers read 0 as
// unknown.
uint64_t read_sysfs_value(const std::string& path)
{
    std::ifstream file(path);
    if (!file.is_open())
        return 0;
    uint64_t value = 0;
    if (!(file >> value))
        return 0;
    return value;
}

DeviceDetails::DeviceDetails(const UdevDevice* device, const std::string& mountPoint)
{
    if (!device)
        return;
    mount_point = mountPoint;
    devpath = device->devpath();
    subsystem = device->subsystem();
    sysname = device->sysname();
    devnode = device->devnode();
    syspath = device->syspath();

    // The IDs come from the nearest usb_device above this one. A device with none above it, such
    // as a root hub named usb1, uses its own.
    const UdevDevice* identity = nullptr;
    UdevDevicePtr usbDevice = device->parentWithSubsystemDevtype("usb", "usb_device");
    if (usbDevice)
        identity = usbDevice.get();
    else if (subsystem == "usb" && sysname.compare(0, 3, "usb") == 0)
        identity = device;
    if (identity) {
        vendor_id = identity->property("ID_VENDOR_ID");
        model_id = identity->property("ID_MODEL_ID");
        serial = identity->property("ID_SERIAL_SHORT");
        if (serial.empty())
            serial = identity->property("ID_SERIAL");
    }

    if (subsystem != "block" || syspath.empty())
        return;
    const uint64_t blocks = read_sysfs_value(syspath + "/size");
    if (blocks == 0)
        return;
    // sysfs counts size in 512-byte units whatever the hardware sector is: 2048 units are 1048576
    // bytes, which makes 256 sectors of 4096.
    size_bytes = blocks * 512;
    // A partition has no queue directory of its own, so the sector size is read from its disk.
    UdevDevicePtr disk = device->parentWithSubsystemDevtype("block", "disk");
    const std::string sectorFile = (disk ? disk->syspath() : syspath) + "/queue/hw_sector_size";
    const uint64_t sector = read_sysfs_value(sectorFile);
    if (sector == 0) {
        sector_size = 512;
        sector_count = blocks;
    } else {
        sector_size = sector;
        sector_count = size_bytes / sector;
    }
}

} // namespace MountPoint
