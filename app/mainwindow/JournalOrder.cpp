/*
 * Filters parsed journal records and puts them in display order without copying them. With no sort
 * chosen, records pass in journal order and their times are not read. Otherwise each record first
 * gets a numeric time and number, the date range is tested on that time, and the keys are sorted.
 * The result points into the caller's vector, which must outlive it and not reallocate meanwhile.
 */
#include "mainwindow/JournalOrder.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <limits>

namespace journal {

namespace {

struct Keyed {
    qint64 time;
    qulonglong number;
    const EventItem* item;
};

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
qint64 daysFromCivil(int y, int m, int d)
{
    // Years run from March here, which puts the leap day last: January and February count to the
    // year before.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080: 584388 + 135080 - 719468
    // = 0.
    return static_cast<qint64>(era) * 146097 + doe - 719468;
}

// The record's instant in UTC milliseconds, read from its UTC text
// ("YYYY-MM-DD hh:mm:ss"): converting the local QDateTime of every record
// through the time zone costs far more than the sort itself.
bool utcMsecs(const EventItem& e, qint64& out)
{
    const QString& t = e.dateTime;
    // Text of another shape falls back to the slower QDateTime, if that is valid.
    if (t.size() != 19 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-') || t[10] != QLatin1Char(' ') ||
        t[13] != QLatin1Char(':') || t[16] != QLatin1Char(':')) {
        if (!e.time.isValid())
            return false;
        out = e.time.toMSecsSinceEpoch();
        return true;
    }
    auto number = [&t](int at, int digits, int& value) {
        value = 0;
        for (int i = at; i < at + digits; ++i) {
            const int d = t[i].unicode() - '0';
            if (d < 0 || d > 9)
                return false;
            value = value * 10 + d;
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) || !number(14, 2, mi) ||
        !number(17, 2, s))
        return false;
    out = ((daysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000 + s * 1000;
    return true;
}

qulonglong numberOf(const QString& id)
{
    qulonglong n = 0;
    for (const QChar c : id) {
        const int d = c.unicode() - '0';
        if (d < 0 || d > 9)
            return id.toULongLong();
        n = n * 10 + static_cast<qulonglong>(d);
    }
    return n;
}

} // namespace

std::vector<const EventItem*> select(const std::vector<EventItem>& events, const Selection& selection)
{
    std::vector<const EventItem*> out;
    if (selection.sort == 0) {
        out.reserve(events.size());
        for (const EventItem& e : events)
            if (!selection.nsdOnly || e.nsd)
                out.push_back(&e);
        return out;
    }

    qint64 from = std::numeric_limits<qint64>::min();
    qint64 to = std::numeric_limits<qint64>::max();
    if (selection.from.isValid())
        from = QDateTime(selection.from, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    // The bound is the following midnight and is exclusive, so the whole last day is included.
    if (selection.to.isValid())
        to = QDateTime(selection.to.addDays(1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();

    // The keys are worked out once per record; comparing QDateTimes inside
    // the sort would convert time zones at every comparison.
    std::vector<Keyed> keyed;
    keyed.reserve(events.size());
    for (const EventItem& e : events) {
        if (selection.nsdOnly && !e.nsd)
            continue;
        qint64 t = 0;
        // A record whose time cannot be read is left out of a sorted list, even without date
        // bounds.
        if (!utcMsecs(e, t) || t < from || t >= to)
            continue;
        keyed.push_back({t, numberOf(e.id), &e});
    }
    const bool newestFirst = selection.sort == 2;
    std::sort(keyed.begin(), keyed.end(), [newestFirst](const Keyed& a, const Keyed& b) {
        if (a.time != b.time)
            return newestFirst ? a.time > b.time : a.time < b.time;
        return newestFirst ? a.number > b.number : a.number < b.number;
    });
    out.reserve(keyed.size());
    for (const Keyed& k : keyed)
        out.push_back(k.item);
    return out;
}

} // namespace journal
