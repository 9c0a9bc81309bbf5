#pragma once

#include <stdexcept>
#include <string>

// What the device's door throws for a Device whose drive has left the device
// controller: nothing is sent. A drive that comes back is a new Device, so
// this one never works again.
class DeviceRetired : public std::runtime_error {
public:
    explicit DeviceRetired(const std::string& serial);
    // The serial number of the drive that left.
    const std::string& serial() const { return m_serial; }

private:
    std::string m_serial;
};
