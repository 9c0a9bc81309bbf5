/*
 * Checks utcTimeText against fixed UTC texts, from the epoch through a leap day to the largest
 * 32-bit time, with varying separators.
 */
#include "core/device_time.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(DeviceTime, UtcTextWithEachSeparatorInItsPlace)
{
    // Expected texts from `date -u -d @T`.
    const struct {
        // Unsigned, since the last case, 4294967295, does not fit a signed 32-bit integer.
        uint32_t t;
        char date, middle, time;
        const char* text;
    } cases[] = {
        {0, '-', ' ', ':', "1970-01-01 00:00:00"},          {1709647629, '-', ' ', ':', "2024-03-05 14:07:09"},
        {1709647629, '-', ' ', '-', "2024-03-05 14-07-09"}, // a file name
        {951782400, '.', 'T', ':', "2000.02.29T00:00:00"},  {4294967295u, '-', ' ', ':', "2106-02-07 06:28:15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utcTimeText(c.t, c.date, c.middle, c.time), QString::fromLatin1(c.text)) << c.t;
}
