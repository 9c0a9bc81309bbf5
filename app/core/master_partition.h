#pragma once
// Where files meant for the administrator's own (master) drive may go: only
// the mount point of the master's secured partition, and only as the
// partition the program connected. Names derived from another drive's serial
// number are used in a path only when they are a plain file-name component.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "tokenmonitor/LogicalDrive.h"

class Device;

namespace MasterPartition {

constexpr uint8_t kSecuredLun = 1;

// Letters, digits, '-' and '_' only, and not empty.
bool isSafeFileNameComponent(const std::string& name);

// The drive table's volume of the master's secured partition: the LUN is
// connected on the master, exactly one of the master's mounted volumes has
// the LUN's size, and a file can be written there. Null otherwise, with the
// reason for the user in *why. Device errors pass through.
DeviceFile::LogicalDrivePtr find(const std::shared_ptr<Device>& master, QString* why);

// Appends the content to directory/fileName below the drive's mount point
// (both created when missing), then checks that the file ends with the
// content and that it reached the disk. False, with the reason for the log
// in *why, when any step failed.
bool appendDurably(const DeviceFile::LogicalDrivePtr& drive, const std::string& directory, const std::string& fileName,
                   const QByteArray& content, QString* why);

} // namespace MasterPartition
