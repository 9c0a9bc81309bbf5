#pragma once
// Device times (unsigned 32-bit UTC seconds) as the texts windows show and
// write: "yyyy" date "MM" date "dd" middle "hh" time "mm" time "ss", in UTC.

#include <QString>

#include <cstdint>

// Throws std::runtime_error when the time cannot be converted.
QString utcTimeText(uint32_t unixTime, char dateSeparator, char middle, char timeSeparator);
