#pragma once
#include <cstdint>

#include <QDate>
#include <QString>

// The journal table's whole current filter, as the filter pop-ups left it.
struct JournalFilter {
    enum Kind : uint8_t {
        DateRange = 0, // the date-range pop-up reported
        Nsd = 1,       // the NSD check box changed
        Search = 2,    // the search pop-up reported
        Other = 3,
    };

    uint8_t kind = DateRange;
    QDate from; // null until the date pop-up has reported
    QDate to;
    uint8_t sort = 0; // 0 none, 1 forward, 2 backward
    bool nsd = false;
    QString text;
};
