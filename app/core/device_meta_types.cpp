#include "core/device_meta_types.h"

void registerDeviceMetaTypes()
{
    qRegisterMetaType<DeviceLUNStatus>("DeviceLUNStatus");
    qRegisterMetaType<std::vector<uint8_t>>("std::vector<uint8_t>");
    qRegisterMetaType<AccountParameters>("AccountParameters");
}
