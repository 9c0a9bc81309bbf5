/*
 * Passes the time and separators through to DeviceUtils and converts its string for Qt.
 */
#include "core/device_time.h"

#include "stolvex/DeviceUtils.h"

QString utcTimeText(uint32_t unixTime, char dateSeparator, char middle, char timeSeparator)
{
    return QString::fromStdString(DeviceUtils::unixTimeUTCToString(unixTime, dateSeparator, middle, timeSeparator));
}
