/*
 * Builds a record of one logical drive and formats it as readable text. The constructor takes over
 * the serial, path, mount point and size and gives the drive the next number from a counter shared
 * by the whole class; getInformation only reads them.
 */
#include "tokenmonitor/LogicalDrive.h"

#include <cstdio>
#include <sstream>

namespace DeviceFile {

// Next id to hand out: the first drive gets 0, the second 1.
uint32_t LogicalDrive::_uid = 0;

LogicalDrive::LogicalDrive(DeviceSerialNumber serial, DeivceSystemPath sysPath, DeivceMountPoint mount,
                           DeviceLogicalDriveSize driveSize)
    : serialNumber(std::move(serial)), systemPath(std::move(sysPath)), mountPoint(std::move(mount)), size(driveSize),
      id(_uid++)
{
}

std::string LogicalDrive::getInformation() const
{
    const uint64_t total = size.totalSize;
    // Units are powers of 1024, so 1536 bytes gives "1.50 KB)" and 1023 stays "1023 bytes)". The
    // closing bracket belongs to this text; the opening one is written with the total below.
    char scaled[64];
    if (total >= (1ULL << 30))
        snprintf(scaled, sizeof(scaled), "%.2f GB)", static_cast<double>(total) / static_cast<double>(1ULL << 30));
    else if (total >= (1ULL << 20))
        snprintf(scaled, sizeof(scaled), "%.2f MB)", static_cast<double>(total) / static_cast<double>(1ULL << 20));
    else if (total >= (1ULL << 10))
        snprintf(scaled, sizeof(scaled), "%.2f KB)", static_cast<double>(total) / 1024.0);
    else
        snprintf(scaled, sizeof(scaled), "%llu bytes)", static_cast<unsigned long long>(total));

    std::ostringstream out;
    out << "Logical Drive ID: " << id << "\n"
        << "  Serial Number: " << serialNumber.value << "\n"
        << "  System Path:   " << systemPath.getSysPath() << "\n"
        << "  Mount Point:   " << mountPoint.getMountPoint() << "\n"
        << "  Sector Size:   " << size.sectorSize << " bytes\n"
        << "  Total Sectors (512B units): " << size.sectorCount << "\n"
        << "  Total Size:    " << total << " bytes (" << scaled << "\n";
    return out.str();
}

} // namespace DeviceFile
