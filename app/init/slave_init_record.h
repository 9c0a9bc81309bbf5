#pragma once
// The record of one slave initialization: a CSV line of seven fields
// appended to <serial>_init/<serial>_<UTC time>.csv on the master's
// secured partition. A serial number goes into the path only when
// MasterPartition::isSafeFileNameComponent accepts it.

#include <string>

#include "stolvex/AdditionalInitInformation.h"
#include "tokenmonitor/DeviceFileTypes.h"

namespace SlaveInitRecord {

// A field as CSV writes it: inner double quotes doubled, and the whole field
// quoted when it holds a comma, a double quote, a line feed or a carriage
// return.
std::string csvField(const std::string& field);

// The seven fields (department, position, full name, additional
// information, account number, UTC time, "Yes"/"No") ending in a line feed.
// Throws std::runtime_error when the time cannot be converted.
std::string line(const AdditionalInitInformation& info);

// <serial>_init / <serial>_<yyyy-mm-dd hh-mm-ss>.csv
DeviceFile::FilePath path(const std::string& serial, const AdditionalInitInformation& info);

} // namespace SlaveInitRecord
