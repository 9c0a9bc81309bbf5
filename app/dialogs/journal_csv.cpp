#include "dialogs/journal_csv.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace JournalCsv {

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
    // Exclusive creation: a file that appears between the check and the open
    // is skipped like one that was there before.
    constexpr int kMaxSuffix = 1000;
    QFile file;
    bool opened = false;
    for (int n = 0; n <= kMaxSuffix && !opened; ++n) {
        const QString candidate = n == 0 ? stem + QStringLiteral(".csv")
                                         : stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".csv");
        if (QFileInfo::exists(candidate))
            continue;
        file.setFileName(candidate);
        opened = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!opened && !QFileInfo::exists(candidate)) {
            r.error = QStringLiteral("Error Couldn't opened the file for write! %1").arg(file.errorString());
            return r;
        }
    }
    if (!opened) {
        r.error = QStringLiteral("Error Couldn't opened the file for write! every name is taken");
        return r;
    }
    const QString path = file.fileName();
    const bool written = file.write(content) == content.size();
    const bool flushed = written && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || !flushed || file.error() != QFileDevice::NoError) {
        r.error = QStringLiteral("Error while writing %1: %2").arg(path, file.errorString());
        // A cut or empty file would pass for an export; the file was ours.
        QFile::remove(path);
        return r;
    }
    r.path = path;
    r.ok = true;
    return r;
}

} // namespace JournalCsv
