#pragma once
#include <cstdint>
#include <ctime>
#include <string>

// Time helpers of the device library: the 4-byte UTC time field that every
// main-applet command carries, and UTC texts for journals and file names.
class DeviceUtils {
public:
    // Current UTC Unix time in whole seconds, little-endian, low 32 bits.
    static void getUnixTimeBytesUTC(unsigned char out[4]);
    static void sx_getUnixTimeBytesUTC(uint32_t& out);

    // The little-endian image of a given time (the clock-free half of the above).
    static void unixTimeToBytes(uint32_t t, unsigned char out[4]);

    // Reentrant UTC conversion; true on success.
    static bool getUTCTimeSafe(time_t t, struct tm& out);

    // "%Y<a>%m<a>%d<b>%H<c>%M<c>%S" in UTC; throws std::runtime_error when the
    // time cannot be converted.
    static std::string unixTimeUTCToString(uint32_t t, char dateSep, char dateTimeSep, char timeSep);
};
