#include "core/pending_inits.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core/safe_file.h"
#include "ui/framework/app_log.h"

namespace PendingInits {

namespace {

struct Entry {
    std::string serial;
    bool traced = false;
    Trace trace;
};

// The pool's initialization and the GUI thread's reading meet here.
std::mutex& fileLock()
{
    static std::mutex lock;
    return lock;
}

// Two copies of the program of one user (two sessions, two temporary
// folders) change the same record: each read-change-write holds an advisory
// lock on a file beside it, the user's own (mode 0600), so that neither
// writes back a record without the other's entry. The lock is waited for a
// bounded time only: a copy stopped while it holds it must not hang this
// one's GUI thread; the change is then refused as an unwritable record is.
class RecordLock {
public:
    static constexpr auto kWait = std::chrono::seconds(5);

    RecordLock()
    {
        const std::string path = lockPath();
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (m_fd < 0) {
            APP_LOG(APP_LOG_ERROR, "The lock of the record of unfinished initializations %s cannot be opened: %s",
                    path.c_str(), std::strerror(errno));
            return;
        }
        const auto until = std::chrono::steady_clock::now() + kWait;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) {
                APP_LOG(APP_LOG_ERROR, "The lock of the record of unfinished initializations %s cannot be taken: %s",
                        path.c_str(), std::strerror(errno));
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~RecordLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets the lock go
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Serials whose initialization ended in this run while their entry could not
// be removed: they no longer count, and the next write leaves them out.
// Called under the lock.
std::vector<std::string>& endedHere()
{
    static std::vector<std::string> serials;
    return serials;
}

bool validSerial(const std::string& serial)
{
    return !serial.empty() && serial.size() <= kMaxSerialBytes &&
           std::all_of(serial.begin(), serial.end(), [](char c) { return c > ' ' && c <= '~'; });
}

bool parseNumber(const std::string& text, uint64_t max, uint64_t& value)
{
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return value <= max;
}

// One line: the serial alone, or the serial and its trace.
bool parseLine(const std::string& line, Entry& entry)
{
    std::vector<std::string> fields;
    std::string::size_type at = 0;
    while (true) {
        const std::string::size_type space = line.find(' ', at);
        fields.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    if (!validSerial(fields[0]) || (fields.size() != 1 && fields.size() != 4))
        return false;
    entry.serial = fields[0];
    entry.traced = fields.size() == 4;
    if (!entry.traced)
        return true;
    uint64_t at0 = 0, before = 0, lifecycle = 0;
    if (!parseNumber(fields[1], 0xFFFFFFFFu, at0) || !parseNumber(fields[2], 0xFFFFFFFFu, before))
        return false;
    if (fields[3] != "-" && !parseNumber(fields[3], 0xFF, lifecycle))
        return false;
    entry.trace.initializedAt = static_cast<uint32_t>(at0);
    entry.trace.heldBefore = static_cast<uint32_t>(before);
    entry.trace.lifecycleBefore = fields[3] == "-" ? -1 : static_cast<int>(lifecycle);
    return true;
}

std::string lineOf(const Entry& entry)
{
    std::string line = entry.serial;
    if (entry.traced) {
        line += ' ' + std::to_string(entry.trace.initializedAt) + ' ' + std::to_string(entry.trace.heldBefore) + ' ' +
                (entry.trace.lifecycleBefore < 0 ? std::string("-") : std::to_string(entry.trace.lifecycleBefore));
    }
    return line + '\n';
}

// The entries of TEXT in their order, the later of two for one serial; the
// lines that are none are counted in SKIPPED.
std::vector<Entry> parse(const std::string& text, std::size_t& skipped)
{
    std::vector<Entry> entries;
    skipped = 0;
    std::string::size_type at = 0;
    while (at < text.size()) {
        std::string::size_type eol = text.find('\n', at);
        if (eol == std::string::npos)
            eol = text.size();
        Entry entry;
        if (eol - at > kMaxLineBytes || !parseLine(text.substr(at, eol - at), entry) || entries.size() == kMaxEntries) {
            ++skipped;
        } else {
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const Entry& e) { return e.serial == entry.serial; }),
                          entries.end());
            entries.push_back(std::move(entry));
        }
        at = eol + 1;
    }
    return entries;
}

// The record is read at every poll of the drives: its warning is given once
// for as long as the reason stays. Called under the lock.
void warnOnce(const std::string& path, const std::string& what)
{
    static std::string last;
    const std::string now = path + what;
    if (now == last)
        return;
    last = now;
    if (!what.empty())
        APP_LOG(APP_LOG_WARNING, "The record of unfinished initializations %s %s", path.c_str(), what.c_str());
}

// The entries on the disk; a missing or refused file holds none. Called
// under the lock.
std::vector<Entry> load()
{
    SafeFile::Options options;
    options.maxBytes = kMaxBytes;
    options.refuseLinks = true;
    options.ownedByUser = true;
    const std::string path = filePath();
    const SafeFile::Result file = SafeFile::read(path, options);
    if (file.status != SafeFile::Status::Ok && file.status != SafeFile::Status::Missing) {
        warnOnce(path, std::string(SafeFile::describe(file.status)) + " and is not used");
        return {};
    }
    std::size_t skipped = 0;
    std::vector<Entry> entries = parse(file.text, skipped);
    warnOnce(path, skipped ? "holds " + std::to_string(skipped) + " line(s) that name no drive; they are skipped"
                           : std::string());
    const std::vector<std::string>& ended = endedHere();
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [&](const Entry& e) { return std::find(ended.begin(), ended.end(), e.serial) != ended.end(); }),
        entries.end());
    return entries;
}

bool makeFolder()
{
    const std::string folder = folderPath();
    if (QDir().mkpath(QString::fromStdString(folder)))
        return true;
    APP_LOG(APP_LOG_ERROR, "The folder of the record of unfinished initializations %s cannot be made", folder.c_str());
    return false;
}

// Called under both locks.
bool store(const std::vector<Entry>& entries)
{
    const std::string path = filePath();
    if (!makeFolder())
        return false;
    std::string text;
    for (const Entry& entry : entries)
        text += lineOf(entry);
    const int err = SafeFile::replace(path, text);
    if (err != 0) {
        APP_LOG(APP_LOG_ERROR, "The record of unfinished initializations %s cannot be written: %s", path.c_str(),
                std::strerror(err));
        return false;
    }
    // Written without them: the serials ended here are gone from the disk.
    endedHere().clear();
    return true;
}

std::vector<Entry>::iterator find(std::vector<Entry>& entries, const std::string& serial)
{
    return std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.serial == serial; });
}

// Whether the chip, holding an initialized drive with RECORDTIME and
// LIFECYCLE, still shows what ENTRY's initialization left on it.
bool chipShowsLeftover(const Entry& entry, uint32_t recordTime, int lifecycle)
{
    if (!entry.traced)
        return true;
    const Trace& t = entry.trace;
    if (recordTime == t.initializedAt)
        return !showsEnd(t, lifecycle);
    // Cut before its record was written: the old one is still there.
    return t.heldBefore != 0 && recordTime == t.heldBefore;
}

} // namespace

std::string filePath()
{
    return folderPath() + "/pending-initializations";
}

std::string folderPath()
{
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Stolvex"))
        .toStdString();
}

std::string lockPath()
{
    return filePath() + ".lock";
}

long lockHolder()
{
    const std::string path = lockPath();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    long holder = -1;
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK && ::fstat(fd, &st) == 0) {
        holder = 0;
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the holder's
        // id, then the file's device (hexadecimal) and inode.
        char file[64];
        std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        std::ifstream locks("/proc/locks");
        std::string line;
        while (holder == 0 && std::getline(locks, line)) {
            std::istringstream fields(line);
            std::string number, kind, mode, access, id, at;
            if (fields >> number >> kind >> mode >> access >> id >> at && kind == "FLOCK" && at == file)
                holder = std::max(0L, std::strtol(id.c_str(), nullptr, 10));
        }
    }
    ::close(fd);
    return holder;
}

bool showsEnd(const Trace& trace, int lifecycle)
{
    return lifecycle == kFinishedLifecycle && trace.lifecycleBefore >= 0 && trace.lifecycleBefore != kFinishedLifecycle;
}

bool unfinished(const std::string& serial, uint32_t recordTime, int lifecycle)
{
    std::lock_guard<std::mutex> guard(fileLock());
    {
        // Read at every poll: the lock only for a change.
        std::vector<Entry> entries = load();
        const auto found = find(entries, serial);
        if (found == entries.end())
            return false;
        if (chipShowsLeftover(*found, recordTime, lifecycle))
            return true;
    }
    APP_LOG(APP_LOG_INFO,
            "The drive %s holds another initialization than the one this computer left unfinished: its entry goes",
            serial.c_str());
    const RecordLock lock;
    std::vector<Entry> entries = load();
    const auto found = find(entries, serial);
    if (found != entries.end())
        entries.erase(found);
    if (!lock.held() || !store(entries))
        endedHere().push_back(serial);
    return false;
}

bool begin(const std::string& serial, const Trace& trace)
{
    if (!validSerial(serial)) {
        APP_LOG(APP_LOG_WARNING, "%s", "A serial number unfit for the record of unfinished initializations");
        return false;
    }
    std::lock_guard<std::mutex> guard(fileLock());
    if (!makeFolder())
        return false;
    const RecordLock lock;
    if (!lock.held())
        return false;
    // A refused file is replaced: it records nothing anyway.
    std::vector<Entry> entries = load();
    const auto found = find(entries, serial);
    if (found != entries.end())
        entries.erase(found);
    if (entries.size() == kMaxEntries)
        entries.erase(entries.begin());
    Entry entry;
    entry.serial = serial;
    entry.traced = true;
    entry.trace = trace;
    entries.push_back(entry);
    return store(entries);
}

bool end(const std::string& serial)
{
    std::lock_guard<std::mutex> guard(fileLock());
    {
        std::vector<Entry> entries = load();
        if (find(entries, serial) == entries.end())
            return true;
    }
    const RecordLock lock;
    std::vector<Entry> entries = load();
    const auto found = find(entries, serial);
    if (found != entries.end())
        entries.erase(found);
    if (lock.held() && store(entries))
        return true;
    endedHere().push_back(serial);
    return false;
}

} // namespace PendingInits
