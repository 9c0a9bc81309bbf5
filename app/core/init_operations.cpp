#include "core/init_operations.h"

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

} // namespace InitOperations
