// The restart, and the life-cycle switch that ends in one
// (device_operations.h).
#include "core/device_operations.h"

#include <QCoreApplication>

#include "core/device_operations_steps.h"
#include "core/device_worker.h"
#include "stolvex/Device.h"
#include "stolvex/StolvexApplet.h"
#include "ui/framework/app_log.h"
#include "ui/messages/device_error_text.h"

namespace DeviceOperations {

RestartFailed::RestartFailed(const QString& cause)
    : UserFacingError(QCoreApplication::translate("DeviceOperations",
                                                  "The device could not be restarted: %1\nUnplug the "
                                                  "device and plug it in again.")
                          .arg(cause))
{
}

void restart(const std::shared_ptr<Device>& device)
{
    QString cause;
    try {
        device->rebootDevice();
        return;
    } catch (...) {
        cause = deviceErrorText(std::current_exception(), QStringLiteral("%1"), tr("unknown error"));
    }
    APP_LOG(APP_LOG_ERROR, "Restarting the device failed: %s", cause.toUtf8().constData());
    // A restart would have ended the session; the device's channel may also be
    // out of step after the failed command.
    try {
        device->resetCurrentDeviceSession();
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_WARNING, "Ending the session after the failed restart failed: %s", e.what());
    }
    throw RestartFailed(cause);
}

void switchLifecycleAndRestart(const std::shared_ptr<Device>& device, OpenPartitionMode mode)
{
    device->updateLifecycleState(static_cast<StolvexApplet::LIFECYCLE_STATE>(static_cast<int>(mode)));
    restart(device);
}

void sendRestart(const std::shared_ptr<Device>& device)
{
    device->rebootDevice();
}

} // namespace DeviceOperations
