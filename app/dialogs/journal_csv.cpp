/*
 * Builds the event journal's CSV text and writes it to a new file. header() and row() return
 * finished lines, each ending in a newline, and writeNew() takes the joined content. It finds a
 * free name made from the time, writes the bytes out, and reports through WriteResult either the
 * path with ok set or an error text with its errno.
 */
#include "dialogs/journal_csv.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace JournalCsv {

namespace {

QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

QByteArray header()
{
    return QByteArrayLiteral("ID,Date/Time,Event,Result,NSD,Event data\n");
}

QByteArray row(const QString& id, const QString& dateTime, const QString& event, const QString& result, bool nsd,
               const uint8_t* data, std::size_t size)
{
    static const char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(64 + event.size() * 2 + static_cast<int>(size) * 3);
    out += id.toUtf8();
    out += ',';
    out += dateTime.toUtf8();
    out += ',';
    out += event.toUtf8();
    out += ',';
    out += result.toUtf8();
    out += ',';
    out += nsd ? "Yes" : "No";
    out += ',';
    for (std::size_t i = 0; i < size; ++i) {
        // Spaces stand only between bytes: 0x0A and 0xFF give "0a ff", and without data the last
        // column stays empty.
        if (i)
            out += ' ';
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 0x0F];
    }
    out += '\n';
    return out;
}

QString fileBaseName(const QDateTime& when)
{
    return QStringLiteral("stolvex_event_log_") + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

WriteResult writeNew(const QString& folder, const QDateTime& when, const QByteArray& content)
{
    WriteResult r;
    if (folder.isEmpty()) {
        r.error = QStringLiteral("Error path wasn't exist!");
        return r;
    }
    const QString stem = folder + QLatin1Char('/') + fileBaseName(when);
    auto fail = [&r](const QString& text, int errorNumber) {
        r.error = text;
        r.errorNumber = errorNumber;
        return r;
    };
    // Exclusive creation: a file that appears between the check and the open
    // is skipped like one that was there before.
    constexpr int kMaxSuffix = 1000;
    int fd = -1;
    QString path;
    // The plain name is tried first, then _1 up to _1000, at most 1001 names. Only EEXIST moves on
    // to the next name.
    for (int n = 0; n <= kMaxSuffix && fd < 0; ++n) {
        path = n == 0 ? stem + QStringLiteral(".csv")
                      : stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".csv");
        const QByteArray name = QFile::encodeName(path);
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            // Saved at once, because building the message may call functions that change errno.
            const int err = errno;
            return fail(QStringLiteral("Error Couldn't opened the file for write! %1").arg(errorText(err)), err);
        }
    }
    if (fd < 0)
        return fail(QStringLiteral("Error Couldn't opened the file for write! every name is taken"), 0);

    // The errno of the first step that failed is the reason the user reads.
    int err = 0;
    const char* data = content.constData();
    std::size_t left = static_cast<std::size_t>(content.size());
    while (left > 0 && err == 0) {
        // write() may take only part of the bytes, so the loop goes on from where it stopped; a
        // call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of 0 sets no errno, so it is reported as a full disk.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // The file is closed after a failure too, but an error of close() counts only when no earlier
    // one is held.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        // A cut or empty file would pass for an export; the file was ours.
        QFile::remove(path);
        return fail(QStringLiteral("Error while writing %1: %2").arg(path, errorText(err)), err);
    }
    r.path = path;
    r.ok = true;
    return r;
}

} // namespace JournalCsv
