#include "core/init_operations.h"

#include "stolvex/Device.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

namespace InitOperations {

bool stillHeld(const std::shared_ptr<Device>& device)
{
    return device && DeviceControllerNoDubles::instance()->isValid(device);
}

} // namespace InitOperations
