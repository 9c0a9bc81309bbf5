#pragma once
// Which journal records the journal page shows for a filter, and in which
// order. Pure functions over the parsed journal, which they never change.

#include <QDate>

#include <cstdint>
#include <vector>

#include "core/sx_structs.h"

namespace journal {

struct Selection {
    QDate from;       // null: no lower bound
    QDate to;         // null: no upper bound
    uint8_t sort = 0; // 0 journal order and no date range; 1 oldest first; 2 newest first
    bool nsdOnly = false;
};

// The records to show, in display order. With sort 1 records go by time,
// equal times by number; sort 2 reverses both keys. The date range (from
// 00:00:00 UTC of `from` up to, not including, 00:00:00 UTC of the day after
// `to`) applies only when a sort is chosen.
std::vector<const EventItem*> select(const std::vector<EventItem>& events, const Selection& selection);

} // namespace journal
