#pragma once
#include <cstdint>

#include <QDate>

// The date pop-up's range: sort 0 after a reset, 1 forward, 2 backward.
struct DateRangeFilter {
    QDate from;
    QDate to;
    uint8_t sort = 0;
};
