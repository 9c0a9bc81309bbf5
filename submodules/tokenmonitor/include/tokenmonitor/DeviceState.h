#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class Device;

// A snapshot of one device's accounts for the administration dialog's list.
class DeviceState {
public:
    // Reads the account ids (one device command); device errors leave the constructor.
    explicit DeviceState(std::shared_ptr<Device> device);

    bool isInitialized() const;
    bool isBlocked() const;

private:
    std::vector<uint32_t> m_accountIds;
    std::shared_ptr<Device> m_device;
};
