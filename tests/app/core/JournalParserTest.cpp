/*
 * Turns hand-built journal bytes into event items and compares their fields, numbers and log text
 * with fixed expectations. Helpers put a parameter block in front of 16-byte records and run the
 * parser with standard output captured, so the items and the messages of one call can be checked
 * together. Two pieces of process-wide state matter: the counter EventItem::row_id, which goes on
 * from test to test, and the TZ variable, which the zone test changes and puts back before it
 * asserts anything.
 */
#include "core/sx_parsers.h"
#include "testsupport/LogLines.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <random>

#include <time.h>

using Bytes = std::vector<uint8_t>;

namespace {

// One record: code and time little-endian, the other ten bytes `fill`.
Bytes record(uint16_t code, uint32_t time, uint8_t fill = 0)
{
    // The fill goes in first, then code and time overwrite the first six bytes. Code 1 at
    // 1600000000 (0x5F5E1000) begins 01 00 00 10 5E 5F.
    Bytes r(EventItem::kRecordSize, fill);
    r[0] = static_cast<uint8_t>(code);
    r[1] = static_cast<uint8_t>(code >> 8);
    for (int i = 0; i < 4; ++i)
        r[2 + i] = static_cast<uint8_t>(time >> (8 * i));
    return r;
}

// The journal area as the device returns it: parameter block, then records.
Bytes journal(std::initializer_list<Bytes> records)
{
    // The block is as long as one record and carries a named code, so a parser that began at
    // offset 0 would return one item too many and fail the size checks.
    Bytes area = record(JE_AuthenticationSucceeded, 1600000000, 0x11); // looks like an event, is not one
    for (const auto& r : records)
        area.insert(area.end(), r.begin(), r.end());
    return area;
}

struct Parsed {
    std::vector<EventItem> items;
    std::string logged, errors; // every message, and of them the errors
};

Parsed parse(const Bytes& bytes)
{
    // Capture has to start before the parser runs and be collected straight after. Googletest
    // allows one stdout capture at a time, so calls to this helper cannot be nested.
    testing::internal::CaptureStdout();
    Parsed p{Parsers::EventItemParser::parseFromBytes(bytes), {}, {}};
    const std::string out = testing::internal::GetCapturedStdout();
    p.logged = testsupport::logMessages(out);
    p.errors = testsupport::loggedProblems(out);
    return p;
}

} // namespace

TEST(JournalParser, RecordsFollowTheParameterBlock)
{
    // Past the 16-byte block only whole records count: 40 bytes leave 24, which is one record and
    // a dropped tail; 56 leave 40, which is two. Below 16 the message is an error, while a block
    // without records is a normal result.
    const struct {
        std::size_t length;
        std::size_t items;
        const char* logged;
        const char* errors;
    } cases[] = {
        {0, 0, "JournalParser: Not enough data to parse events!\n",
         "JournalParser: Not enough data to parse events!\n"},
        {15, 0, "JournalParser: Not enough data to parse events!\n",
         "JournalParser: Not enough data to parse events!\n"},
        {16, 0, "Parsed 0 events.\n", ""},
        {31, 0, "Parsed 0 events.\n", ""},
        {32, 1, "Parsed 1 events.\n", ""},
        {40, 1, "Parsed 1 events.\n", ""},
        {56, 2, "Parsed 2 events.\n", ""},
    };
    for (const auto& c : cases) {
        const auto p = parse(Bytes(c.length, 0));
        EXPECT_EQ(p.items.size(), c.items) << c.length << " bytes";
        EXPECT_EQ(p.logged, c.logged) << c.length << " bytes";
        EXPECT_EQ(p.errors, c.errors) << c.length << " bytes";
    }

    // Two different records show that the order is kept; 86400 seconds is exactly one day, hence
    // the second date.
    const auto p = parse(journal({record(JE_JournalCleared, 0), record(JE_FactoryReset, 86400)}));
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].event.toStdString(), "Очистка журнала событий");
    EXPECT_EQ(p.items[0].dateTime, QStringLiteral("1970-01-01 00:00:00"));
    EXPECT_EQ(p.items[1].event.toStdString(), "Сброс к заводским настройкам");
    EXPECT_EQ(p.items[1].dateTime, QStringLiteral("1970-01-02 00:00:00"));
}

TEST(JournalParser, FieldsOfARecord)
{
    // Code 12 is the last one with a name and 13 the first without. The time 0xFFFFFFFF must be
    // read as unsigned: as a signed value it would be one second before 1970 instead of a date in
    // 2106.
    const struct {
        uint16_t code;
        uint32_t time;
        const char* event;
        const char* dateTime;
    } cases[] = {
        {0, 0, "Подключение ССМНИ к СВТ", "1970-01-01 00:00:00"},
        {1, 1600000000, "Создание новой учёрной записи", "2020-09-13 12:26:40"},
        {12, 0xFFFFFFFFu, "Замена карты памяти", "2106-02-07 06:28:15"},
        {13, 951782400, "Unknown event", "2000-02-29 00:00:00"},
        {0xFFFF, 59, "Unknown event", "1970-01-01 00:00:59"},
        {0x0100, 0, "Unknown event", "1970-01-01 00:00:00"}, // code 1 read big-endian would be named
    };
    for (const auto& c : cases) {
        // The ten further bytes are not interpreted, whatever they hold.
        const auto p = parse(journal({record(c.code, c.time, 0xFF)}));
        ASSERT_EQ(p.items.size(), 1u);
        const EventItem& e = p.items[0];
        EXPECT_EQ(e.event.toStdString(), c.event) << c.code;
        EXPECT_EQ(e.dateTime.toStdString(), c.dateTime) << c.code;
        EXPECT_EQ(e.time.toSecsSinceEpoch(), static_cast<qint64>(c.time));
        // At the system zone's offset as it is while parsing.
        EXPECT_EQ(e.time.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc()) << c.code;
        // These fields keep fixed values even though the record's last ten bytes are all 0xFF, so
        // nothing from the record leaks into them.
        EXPECT_EQ(e.result, QStringLiteral("Non"));
        EXPECT_FALSE(e.nsd);
        EXPECT_EQ(e.data, (std::array<uint8_t, 10>{}));
        // An item built from one record reads the same names and time text.
        const Bytes one = record(c.code, c.time, 0xFF);
        // The constructor gets a bare pointer without a length, so the buffer behind it must hold
        // a full record.
        const EventItem single(one.data());
        EXPECT_EQ(single.event, e.event) << c.code;
        EXPECT_EQ(single.dateTime, e.dateTime) << c.code;
    }
}

// Times keep the record's instant and take the system zone's offset: a
// zone three hours east of UTC (without daylight saving since 2014) moves
// the local reading, never the instant or the UTC text.
TEST(JournalParser, TimesTakeTheSystemZone)
{
    // An unset variable and an empty one both read as an empty array, so the flag is needed to
    // restore the right one of the two.
    const QByteArray saved = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Moscow");
    // The C library picks up a changed TZ for certain only after this call, so it follows both the
    // change and the restore.
    tzset();
    const auto p = parse(journal({record(JE_JournalCleared, 1600000000), record(JE_FactoryReset, 0)}));
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // later tests would then run in the Moscow zone.
    if (had)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].time.offsetFromUtc(), 3 * 3600);
    EXPECT_EQ(p.items[0].time.toSecsSinceEpoch(), 1600000000);
    // 12:26:40 UTC plus three hours.
    EXPECT_EQ(p.items[0].time.time(), QTime(15, 26, 40));
    EXPECT_EQ(p.items[0].dateTime, QStringLiteral("2020-09-13 12:26:40"));
    EXPECT_EQ(p.items[1].time.toSecsSinceEpoch(), 0);
    EXPECT_LT(p.items[1].time, p.items[0].time);
}

TEST(JournalParser, NumberingContinuesAcrossReadingsAndWraps)
{
    const Bytes area = journal({record(1, 0), record(2, 0)});
    const auto first = parse(area).items;
    const auto second = parse(area).items;
    // Earlier tests have already moved the counter, so the first number is read, not assumed. The
    // modulo keeps the sums right even if the wrap falls between these items.
    const unsigned base = first[0].id.toUInt();
    EXPECT_EQ(first[1].id.toUInt(), (base + 1) % 65536);
    EXPECT_EQ(second[0].id.toUInt(), (base + 2) % 65536);

    // The counter is raised before it is used: 65534 gives 65535 first, and the 16-bit range then
    // wraps to 0 and 1.
    EventItem::row_id = 65534;
    const auto wrapped = parse(journal({record(1, 0), record(1, 0), record(1, 0)})).items;
    EXPECT_EQ(wrapped[0].id, QStringLiteral("65535"));
    EXPECT_EQ(wrapped[1].id, QStringLiteral("0"));
    EXPECT_EQ(wrapped[2].id, QStringLiteral("1"));

    const EventItem empty;
    EXPECT_EQ(empty.id, QStringLiteral("Non"));
    EXPECT_FALSE(empty.time.isValid());
    EXPECT_EQ(EventItem::row_id, 1) << "an empty item takes no number";
}

TEST(JournalParser, BytesOfAnyLengthNeverCrash)
{
    // A fixed seed gives the same bytes in each run, so a failing length can be reproduced.
    std::mt19937 random(20261216);
    for (std::size_t length = 0; length <= 300; ++length) {
        Bytes bytes(length);
        for (auto& b : bytes)
            b = static_cast<uint8_t>(random());
        const auto p = parse(bytes);
        // The lengths are unsigned, so without the guard a length under 16 would wrap to a huge
        // expected count. A length of 47 leaves 31 bytes, one record.
        EXPECT_EQ(p.items.size(), length < 16 ? 0 : (length - 16) / 16) << length;
        for (const auto& e : p.items)
            EXPECT_FALSE(e.event.isEmpty());
    }
}

// Runs again under several system languages: the names stay Russian.
TEST(LangJournal, EventNamesAreRussianUnderEveryLanguage)
{
    const auto p = parse(journal({record(JE_PasswordChanged, 0), record(JE_AuthenticationFailed, 0)}));
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].event.toStdString(), "Смена пароля учётной записи");
    EXPECT_EQ(p.items[1].event.toStdString(), "Неуспешная аутентификация учётной записи");
    // Thirteen names fit codes 0 to 12, the range the field test relies on.
    EXPECT_EQ(SXJournalEventToString.size(), 13u);
}
