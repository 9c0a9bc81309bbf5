#pragma once
// What the application keeps about the chosen device.

#include <cstdint>
#include <string>
#include <vector>

#include "stolvex/AppletVersion.h"
#include "stolvex/MemoryCardInfo.h"

struct DeviceInformation {
    std::string name;
    std::string serial;
    AppletVersion version;
    std::vector<uint32_t> accountIds;
    MemoryCardInfo memoryCardInfo;

    std::string str() const;
};
