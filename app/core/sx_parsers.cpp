#include "core/sx_parsers.h"

#include <iostream>

#include "stolvex/JournalParameters.h"

namespace Parsers {

std::vector<EventItem> EventItemParser::parseFromBytes(std::vector<uint8_t> bytes)
{
    std::vector<EventItem> items;
    if (bytes.size() < JournalParameters::kSize) {
        std::cerr << "JournalParser: Not enough data to parse events!" << std::endl;
        return items;
    }
    const std::size_t count = (bytes.size() - JournalParameters::kSize) / EventItem::kRecordSize;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        items.emplace_back(bytes.data() + JournalParameters::kSize + i * EventItem::kRecordSize);
    std::cout << "Parsed " << count << " events." << std::endl;
    return items;
}

} // namespace Parsers
