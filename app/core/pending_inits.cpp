#include "core/pending_inits.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/safe_file.h"
#include "ui/framework/app_log.h"

namespace PendingInits {

namespace {

// The pool's initialization and the GUI thread's reading meet here.
std::mutex& fileLock()
{
    static std::mutex lock;
    return lock;
}

bool validSerial(const std::string& serial)
{
    return !serial.empty() && serial.size() <= kMaxSerialBytes &&
           std::all_of(serial.begin(), serial.end(), [](char c) { return c > ' ' && c <= '~'; });
}

// The entries of TEXT in their order; false when any line breaks the format.
bool parse(const std::string& text, std::vector<std::string>& entries)
{
    std::string::size_type at = 0;
    while (at < text.size()) {
        const std::string::size_type eol = text.find('\n', at);
        if (eol == std::string::npos)
            return false;
        std::string serial = text.substr(at, eol - at);
        if (!validSerial(serial) || entries.size() == kMaxEntries)
            return false;
        if (std::find(entries.begin(), entries.end(), serial) == entries.end())
            entries.push_back(std::move(serial));
        at = eol + 1;
    }
    return true;
}

enum class Read { Ok, Refused };

// A refused file is read at every poll of the drives: its warning is given
// once for as long as the reason stays. Called under the lock.
void warnRefused(const std::string& path, const char* reason)
{
    static std::string last;
    const std::string now = path + reason;
    if (now == last)
        return;
    last = now;
    APP_LOG(APP_LOG_WARNING, "The record of unfinished initializations %s %s and is not used", path.c_str(), reason);
}

// The entries on the disk; a missing file holds none. Called under the lock.
Read load(std::vector<std::string>& entries)
{
    entries.clear();
    SafeFile::Options options;
    options.maxBytes = kMaxBytes;
    options.refuseLinks = true;
    options.ownedByUser = true;
    const std::string path = filePath();
    const SafeFile::Result file = SafeFile::read(path, options);
    if (file.status != SafeFile::Status::Ok && file.status != SafeFile::Status::Missing) {
        warnRefused(path, SafeFile::describe(file.status));
        return Read::Refused;
    }
    if (!parse(file.text, entries)) {
        entries.clear();
        warnRefused(path, "is not one serial number a line");
        return Read::Refused;
    }
    warnRefused(std::string(), "");
    return Read::Ok;
}

bool store(const std::vector<std::string>& entries)
{
    const std::string path = filePath();
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        APP_LOG(APP_LOG_ERROR, "The folder of the record of unfinished initializations %s cannot be made",
                folder.c_str());
        return false;
    }
    std::string text;
    for (const std::string& serial : entries)
        text += serial + '\n';
    const int err = SafeFile::replace(path, text);
    if (err != 0) {
        APP_LOG(APP_LOG_ERROR, "The record of unfinished initializations %s cannot be written: %s", path.c_str(),
                std::strerror(err));
        return false;
    }
    return true;
}

} // namespace

std::string filePath()
{
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/Stolvex/pending-initializations"))
        .toStdString();
}

bool contains(const std::string& serial)
{
    std::lock_guard<std::mutex> guard(fileLock());
    std::vector<std::string> entries;
    load(entries);
    return std::find(entries.begin(), entries.end(), serial) != entries.end();
}

bool begin(const std::string& serial)
{
    if (!validSerial(serial)) {
        APP_LOG(APP_LOG_WARNING, "%s", "A serial number unfit for the record of unfinished initializations");
        return false;
    }
    std::lock_guard<std::mutex> guard(fileLock());
    std::vector<std::string> entries;
    // A refused file is replaced: it records nothing anyway.
    load(entries);
    if (std::find(entries.begin(), entries.end(), serial) != entries.end())
        return true;
    if (entries.size() == kMaxEntries)
        entries.erase(entries.begin());
    entries.push_back(serial);
    return store(entries);
}

bool end(const std::string& serial)
{
    std::lock_guard<std::mutex> guard(fileLock());
    std::vector<std::string> entries;
    if (load(entries) == Read::Refused)
        return false;
    const auto found = std::find(entries.begin(), entries.end(), serial);
    if (found == entries.end())
        return true;
    entries.erase(found);
    return store(entries);
}

} // namespace PendingInits
