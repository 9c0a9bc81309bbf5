#include "core/init_operations.h"

#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

namespace InitOperations {

bool stillHeld(const std::shared_ptr<Device>& device)
{
    if (!device)
        return false;
    // The serial number was read when the controller made the device; the
    // query does not reach the drive again.
    return DeviceControllerNoDubles::instance()->getDeviceBySerialNumber(device->getSerialNumber()) == device;
}

bool initializationFinished(const AdditionalData& record)
{
    // Cleared before it is written the record is all zero; a factory-fresh
    // storage is all FF.
    return record._DataExist == 1 && record._unix_time_of_device_initialized != 0 &&
           record._unix_time_of_device_initialized != 0xFFFFFFFFu;
}

} // namespace InitOperations
