#pragma once
// The journal CSV file: header "ID,Date/Time,Event,Result,NSD,Event data",
// one row per journal record, LF line ends, UTF-8 without a byte-order mark,
// no quoting. Files are always created new: an existing file is never
// truncated, a name already taken gets a counter suffix.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace JournalCsv {

// The header line, LF included.
QByteArray header();

// One row, LF included. The data bytes are written as two lower-case hex
// digits each, separated by one blank.
QByteArray row(const QString& id, const QString& dateTime, const QString& event, const QString& result, bool nsd,
               const uint8_t* data, std::size_t size);

// A row from a journal record (anything with id, dateTime, event, result,
// nsd and data fields, data a byte sequence).
template <class Item> QByteArray row(const Item& e)
{
    return row(e.id, e.dateTime, e.event, e.result, e.nsd, reinterpret_cast<const uint8_t*>(std::data(e.data)),
               std::size(e.data));
}

// Header and every row, in order.
template <class Items> QByteArray document(const Items& items)
{
    QByteArray out = header();
    for (const auto& e : items)
        out += row(e);
    return out;
}

// "stolvex_event_log_yyyy-MM-dd_HH-mm-ss" for the given local time.
QString fileBaseName(const QDateTime& when);

struct WriteResult {
    bool ok = false;
    QString path;        // the file written, empty when none
    QString error;       // why it failed, for the log
    int errorNumber = 0; // the system's errno of the step that failed, 0 when none
};

// Creates a new file in folder named after `when` (with "_1", "_2", ... when
// the name is taken), writes the content, flushes it to the disk and closes
// it. ok only when every step succeeded; on failure the file it created is
// removed again, so no partial or empty export is left behind.
WriteResult writeNew(const QString& folder, const QDateTime& when, const QByteArray& content);

} // namespace JournalCsv
