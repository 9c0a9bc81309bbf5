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
    if (selection.to.isValid())
        to = QDateTime(selection.to.addDays(1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();

    // The keys are worked out once per record; comparing QDateTimes inside
    // the sort would convert time zones at every comparison.
    std::vector<Keyed> keyed;
    keyed.reserve(events.size());
    for (const EventItem& e : events) {
        if (selection.nsdOnly && !e.nsd)
            continue;
        if (!e.time.isValid())
            continue;
        const qint64 t = e.time.toMSecsSinceEpoch();
        if (t < from || t >= to)
            continue;
        keyed.push_back({t, e.id.toULongLong(), &e});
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
