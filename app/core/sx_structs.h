#pragma once
// Records of the device's event journal as the program shows them.

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "stolvex/Lun2Str.h"

// Journal event codes (bytes 0-1 of a record).
enum SXJournalEventCode : uint16_t {
    JE_DeviceConnected = 0,
    JE_AccountCreated = 1,
    JE_AccountDeleted = 2,
    JE_AuthenticationSucceeded = 3,
    JE_AuthenticationFailed = 4,
    JE_PasswordBlocked = 5,
    JE_DiskConnectionChanged = 6,
    JE_JournalCleared = 7,
    JE_MemoryCardCleared = 8,
    JE_FactoryReset = 9,
    JE_PasswordChanged = 10,
    JE_PartitionInitialized = 11,
    JE_MemoryCardReplaced = 12,
};

// Event names, UTF-8, in Russian under every system language, read like the
// map they are (find, end, begin, size, at). The map exists once in the
// process, built on first use and only read afterwards, so it is safe from any
// thread and at any time of start-up.
class SXJournalEventNames {
public:
    using Map = std::map<SXJournalEventCode, std::string>;

    constexpr SXJournalEventNames() = default;
    Map::const_iterator find(SXJournalEventCode code) const { return map().find(code); }
    Map::const_iterator begin() const { return map().begin(); }
    Map::const_iterator end() const { return map().end(); }
    Map::size_type size() const { return map().size(); }
    // Throws std::out_of_range for a code without a name.
    const std::string& at(SXJournalEventCode code) const { return map().at(code); }

    static const Map& map();
};

inline constexpr SXJournalEventNames SXJournalEventToString{};

// One 16-byte journal record: code (2 bytes, LE), Unix time UTC (4 bytes, LE),
// 10 further bytes that are not interpreted.
struct EventItem {
    static constexpr std::size_t kRecordSize = 16;

    QString id;       // decimal, from row_id
    QString dateTime; // UTC, "YYYY-MM-DD hh:mm:ss"
    QDateTime time;   // the same instant in the system time zone
    bool nsd = false;
    QString event;
    QString result;
    std::array<uint8_t, 10> data{};

    // Numbering shared by every item of the process: incremented before each
    // item takes it (the first item is 1), never reset, wraps after 65535.
    static uint16_t row_id;

    // An empty item ("Non" texts, invalid time); takes no number.
    EventItem();
    // Reads the 16 bytes at `record` and takes the next number.
    explicit EventItem(const uint8_t* record);
};
