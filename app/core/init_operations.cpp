#include "core/init_operations.h"

#include <QCoreApplication>

#include <exception>

#include "core/device_operations.h"
#include "core/device_worker_errors.h"
#include "stolvex/Device.h"
#include "stolvex/Logger.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

namespace InitOperations {

void restartKeepingState(const std::shared_ptr<Device>& device)
{
    QString cause;
    try {
        device->rebootDevice();
        return;
    } catch (...) {
        cause = deviceErrorText(std::current_exception(), QStringLiteral("%1"),
                                QCoreApplication::translate("DeviceOperations", "unknown error"));
    }
    SX_LOG(SX_LOG_ERROR, "Restarting the device failed: %s", cause.toUtf8().constData());
    // The channel may be out of step after the failed command as well.
    try {
        device->resetCurrentDeviceSession();
    } catch (const std::exception& e) {
        SX_LOG(SX_LOG_WARNING, "Ending the session after the failed restart failed: %s", e.what());
    }
    throw DeviceOperations::RestartFailed(cause);
}

bool stillHeld(const std::shared_ptr<Device>& device)
{
    return device && DeviceControllerNoDubles::instance()->isValid(device);
}

} // namespace InitOperations
