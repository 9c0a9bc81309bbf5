#pragma once
// Turns the journal area that Device::readEventLog returns into EventItems.

#include <cstdint>
#include <vector>

#include "core/sx_structs.h"

namespace Parsers {

class EventItemParser {
public:
    // The area starts with the 16-byte journal parameter block, which is not
    // an event; the records follow it in 16-byte steps and a trailing partial
    // record is ignored. Any length is accepted: less than the parameter
    // block gives no items and an error in the log. Every item's time
    // is the record's instant at the system zone's offset from UTC at the
    // moment of parsing (one offset for the whole read).
    static std::vector<EventItem> parseFromBytes(std::vector<uint8_t> bytes);
};

} // namespace Parsers
