#include "core/sx_parsers.h"

#include <QDateTime>

#include <map>
#include <stdexcept>

#include "stolvex/DeviceUtils.h"
#include "stolvex/JournalParameters.h"
#include "stolvex/Logger.h"

namespace Parsers {

std::vector<EventItem> EventItemParser::parseFromBytes(std::vector<uint8_t> bytes)
{
    std::vector<EventItem> items;
    if (bytes.size() < JournalParameters::kSize) {
        SX_LOG(SX_LOG_ERROR, "JournalParser: Not enough data to parse events!");
        return items;
    }
    const std::size_t count = (bytes.size() - JournalParameters::kSize) / EventItem::kRecordSize;
    items.reserve(count);

    // Once per read, not per record: the names as texts, and the system
    // zone's offset from UTC (looking the zone up for every record would
    // cost more than reading the journal).
    std::map<uint16_t, QString> names;
    for (const auto& entry : SXJournalEventToString)
        names.emplace(static_cast<uint16_t>(entry.first), QString::fromStdString(entry.second));
    const QString unknown = QStringLiteral("Unknown event");
    const int offset = QDateTime::currentDateTime().offsetFromUtc();

    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* record = bytes.data() + JournalParameters::kSize + i * EventItem::kRecordSize;
        EventItem item;
        item.id = QString::number(++EventItem::row_id);
        const auto code = static_cast<uint16_t>(record[0] | (record[1] << 8));
        const uint32_t seconds = static_cast<uint32_t>(record[2]) | (static_cast<uint32_t>(record[3]) << 8) |
                                 (static_cast<uint32_t>(record[4]) << 16) | (static_cast<uint32_t>(record[5]) << 24);
        const auto name = names.find(code);
        item.event = name != names.end() ? name->second : unknown;
        try {
            item.dateTime = QString::fromStdString(DeviceUtils::unixTimeUTCToString(seconds, '-', ' ', ':'));
        } catch (const std::runtime_error&) {
            // keeps "Non"; a 32-bit time always converts on this platform
        }
        item.time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::OffsetFromUTC, offset);
        items.push_back(std::move(item));
    }
    SX_LOG(SX_LOG_DEBUG, "Parsed %zu events.", count);
    return items;
}

} // namespace Parsers
