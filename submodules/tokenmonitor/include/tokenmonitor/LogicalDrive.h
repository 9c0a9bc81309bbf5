#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tokenmonitor/DeviceFileTypes.h"

namespace DeviceFile {

// One mounted volume of a drive. Identity matters: the drive table holds the
// very objects it hands out, and a drive taken out of the table stays invalid.
class LogicalDrive {
public:
    LogicalDrive(DeviceSerialNumber serialNumber, DeivceSystemPath systemPath, DeivceMountPoint mountPoint,
                 DeviceLogicalDriveSize size);

    std::string getInformation() const;

    DeviceSerialNumber serialNumber;
    DeivceSystemPath systemPath;
    DeivceMountPoint mountPoint;
    DeviceLogicalDriveSize size;
    uint32_t id;

private:
    static uint32_t _uid;
};

using LogicalDrivePtr = std::shared_ptr<LogicalDrive>;

// The logical drives of one serial number in the order they were added:
// front() is the oldest, top()/back() the drive mounted last.
class LogicalDriveStack : public std::vector<LogicalDrivePtr> {
public:
    using std::vector<LogicalDrivePtr>::vector;
    const LogicalDrivePtr& top() const { return back(); }
    LogicalDrivePtr& top() { return back(); }
    void push(LogicalDrivePtr drive) { push_back(std::move(drive)); }
    void pop() { pop_back(); }
};

} // namespace DeviceFile
