#pragma once
// Registers the device records that travel through queued signals:
// "DeviceLUNStatus", "std::vector<uint8_t>" and "AccountParameters".
// Safe to call any number of times, from any thread; also runs by itself
// when the application object is built.

#include <cstdint>
#include <vector>

#include <QMetaType>

#include "stolvex/AccountParameters.h"
#include "stolvex/DeviceLUNStatus.h"

Q_DECLARE_METATYPE(AccountParameters)
Q_DECLARE_METATYPE(DeviceLUNStatus)

void registerDeviceMetaTypes();
