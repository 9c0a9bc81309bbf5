#include "stolvex/DeviceUtils.h"

#include <chrono>
#include <stdexcept>

void DeviceUtils::unixTimeToBytes(uint32_t t, unsigned char out[4])
{
    out[0] = static_cast<unsigned char>(t);
    out[1] = static_cast<unsigned char>(t >> 8);
    out[2] = static_cast<unsigned char>(t >> 16);
    out[3] = static_cast<unsigned char>(t >> 24);
}

void DeviceUtils::sx_getUnixTimeBytesUTC(uint32_t& out)
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    out = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

void DeviceUtils::getUnixTimeBytesUTC(unsigned char out[4])
{
    uint32_t t = 0;
    sx_getUnixTimeBytesUTC(t);
    unixTimeToBytes(t, out);
}

bool DeviceUtils::getUTCTimeSafe(time_t t, struct tm& out)
{
    return gmtime_r(&t, &out) != nullptr;
}

std::string DeviceUtils::unixTimeUTCToString(uint32_t t, char dateSep, char dateTimeSep, char timeSep)
{
    const char format[] = {'%', 'Y', dateSep, '%', 'm', dateSep, '%', 'd', dateTimeSep,
                           '%', 'H', timeSep, '%', 'M', timeSep, '%', 'S', '\0'};
    struct tm utc {};
    if (!getUTCTimeSafe(static_cast<time_t>(t), utc))
        throw std::runtime_error("Failed to convert time_t to tm_struct (GMT)");
    char buf[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const size_t n = strftime(buf, sizeof buf, format, &utc);
#pragma GCC diagnostic pop
    return std::string(buf, n);
}
