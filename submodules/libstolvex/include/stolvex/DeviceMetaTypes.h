#pragma once
// Toolkit meta-type declarations for the device records that travel through
// queued signals. Included only by code built with Qt; the library itself
// does not depend on the toolkit. Register at run time with
// qRegisterMetaType<AccountParameters>("AccountParameters") and
// qRegisterMetaType<DeviceLUNStatus>("DeviceLUNStatus").

#include <QMetaType>

#include "stolvex/AccountParameters.h"
#include "stolvex/DeviceLUNStatus.h"

Q_DECLARE_METATYPE(AccountParameters)
Q_DECLARE_METATYPE(DeviceLUNStatus)
