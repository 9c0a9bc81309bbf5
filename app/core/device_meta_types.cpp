#include "core/device_meta_types.h"

#include <QCoreApplication>

void registerDeviceMetaTypes()
{
    qRegisterMetaType<DeviceLUNStatus>("DeviceLUNStatus");
    qRegisterMetaType<std::vector<uint8_t>>("std::vector<uint8_t>");
    qRegisterMetaType<AccountParameters>("AccountParameters");
}

// Registered as the application object is built, before any queued signal.
Q_COREAPP_STARTUP_FUNCTION(registerDeviceMetaTypes)
