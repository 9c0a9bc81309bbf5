#pragma once
// Where files meant for the administrator's own (master) drive may go: only
// the mount point of the master's secured partition, and only as the
// partition the program connected. Names derived from another drive's serial
// number are used in a path only when they are a plain file-name component.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "stolvex/StolvexApplet.h"
#include "tokenmonitor/LogicalDrive.h"

class Device;

namespace MasterPartition {

constexpr uint8_t kSecuredLun = StolvexApplet::kSecuredLun;

// Letters, digits, '-' and '_' only, and not empty.
bool isSafeFileNameComponent(const std::string& name);

// The drive table's volume of the master's secured partition: the LUN is
// connected on the master, exactly one of the master's mounted volumes has
// the LUN's size, and a file can be written there. Null otherwise, with the
// reason for the user in *why (a volume that takes no file names the
// system's reason, such as a full disk). Device errors pass through.
DeviceFile::LogicalDrivePtr find(const std::shared_ptr<Device>& master, QString* why);

// Appends the content to directory/fileName below the drive's mount point
// (both created when missing), then checks that the file ends with the
// content and that it reached the disk. False, with the reason for the log
// in *why, when any step failed; *errorNumber is then the system's reason
// (ENOSPC for a volume without room for the content), or 0 when there is
// none. A volume without room for the content is refused before the write.
bool appendDurably(const DeviceFile::LogicalDrivePtr& drive, const std::string& directory, const std::string& fileName,
                   const QByteArray& content, QString* why, int* errorNumber = nullptr);

// Throws UserFacingError when the master's secured partition is no longer
// connected; device errors pass through.
void requireConnected(const std::shared_ptr<Device>& master);

// Whether the drive table lists volumes of the drive with that serial number.
bool isInDriveTable(const std::string& serial);

// What disconnecting an account's secured-partition LUNs came to.
struct Disconnection {
    // The account has no LUN it could disconnect; nothing was sent.
    bool nothing = false;
    // A LUN refused (those before it stay disconnected).
    std::exception_ptr failure;
    bool done() const { return !nothing && !failure; }
};

// Disconnects every LUN the account may use on the master, the read/write
// ones first, then the read-only ones, each in ascending order. An error
// reading the account passes through.
Disconnection disconnectLuns(const std::shared_ptr<Device>& master, uint32_t accountId);

} // namespace MasterPartition
