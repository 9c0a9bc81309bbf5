/*
 * Keeps a table of mounted drives by serial number and writes files onto them. Monitor events
 * reach onProcessingDeivceEvent, which updates the table under m_tableMutex and then announces the
 * change. A write goes through writeBytes, which checks the drive against the table and the path's
 * text, then through writeFileBelow, which opens the directories level by level and either
 * replaces or appends to the file. Working from directory descriptors instead of full paths keeps
 * a link below the mount point from redirecting the write. startMonitor must be called before the
 * table can fill.
 */
#include "tokenmonitor/DeviceFileWriterThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "stolvex/EventChannel.h"
#include "stolvex/Logger.h"

namespace DeviceFile {

namespace {

// A name that came from a device must not leave the drive's mount point.
bool componentIsSafe(const std::string& component)
{
    // The test is for two dots anywhere, so "a..b" is refused as well as "..". An embedded zero is
    // refused because the system calls would cut the name off there.
    return component.find("..") == std::string::npos && component.find('/') == std::string::npos &&
           component.find('\0') == std::string::npos;
}

// Checks the text only; links on the drive are caught later, when openDirectoryChain and
// writeFileBelow open each level.
bool pathStaysBelowMountPoint(const FilePath& path)
{
    if (path.fileName.empty() || !componentIsSafe(path.fileName))
        return false;
    if (!path.directory.empty() && path.directory[0] == '/')
        return false;
    size_t start = 0;
    // The <= lets an empty directory or a trailing slash yield one empty component, which passes.
    // For "a/b" the rounds see "a" (0 to 1) and "b" (2 to 3), then start is 4 and the loop ends.
    while (start <= path.directory.size()) {
        size_t end = path.directory.find('/', start);
        if (end == std::string::npos)
            end = path.directory.size();
        if (!componentIsSafe(path.directory.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

namespace {

// Closes a descriptor when the scope ends.
class ScopedFd {
public:
    explicit ScopedFd(int fd = -1) : m_fd(fd) {}
    ~ScopedFd() { reset(); }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return m_fd; }
    // Closes the descriptor held so far before taking the new one; -1 means none is held.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Hands ownership to the caller, so the destructor no longer closes the descriptor.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Splits at slashes and drops empty pieces: "/a//b/" gives "a" and "b". The leading slash is lost,
// so a caller that needs to know whether the path was absolute must look at it beforehand.
std::vector<std::string> componentsOf(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Serves only to choose the error message after an open has already failed.
bool isLinkAt(int dirFd, const std::string& name)
{
    struct stat st {};
    return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens the directory trusted + "/" + below level by level, creating missing
// levels with mode 0755. Links are followed only inside `trusted` (the mount
// point, from the system's mount table): one below it could lead anywhere.
// Returns the directory's descriptor, or -1 after the error line.
int openDirectoryChain(const std::string& trusted, const std::string& below)
{
    // A non-empty trusted part alone decides where the walk starts; below counts only when trusted
    // is empty.
    const bool absolute = !trusted.empty() ? trusted[0] == '/' : (!below.empty() && below[0] == '/');
    ScopedFd dir(::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string prefix = absolute ? "/" : "";
    const std::vector<std::string> trustedParts = componentsOf(trusted);
    std::vector<std::string> parts = trustedParts;
    for (const std::string& part : componentsOf(below))
        parts.push_back(part);
    for (size_t i = 0; i < parts.size() && dir.get() >= 0; ++i) {
        const std::string& part = parts[i];
        if (!prefix.empty() && prefix.back() != '/')
            prefix += '/';
        prefix += part;
        // The first trustedParts.size() levels may be links, later ones not. With trusted
        // "/media/usb" and below "a/b", indexes 0 and 1 follow links, while 2 and 3 get
        // O_NOFOLLOW. An empty trusted means no level may be a link.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (i < trustedParts.size() ? 0 : O_NOFOLLOW);
        int next = openat(dir.get(), part.c_str(), flags);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is no failure: another process may have made the directory since the open.
            // The second open below still checks that it is a directory and, past the trusted
            // part, no link.
            if (mkdirat(dir.get(), part.c_str(), 0755) != 0 && errno != EEXIST) {
                const int err = errno;
                SX_LOG(SX_LOG_ERROR, "DFW::create_directories_recursive: Failed to create directory: %s, error: %s",
                       prefix.c_str(), strerror(err));
                return -1;
            }
            next = openat(dir.get(), part.c_str(), flags);
        }
        if (next < 0) {
            if ((flags & O_NOFOLLOW) && isLinkAt(dir.get(), part))
                SX_LOG(SX_LOG_ERROR, "DFW::create_directories_recursive: Refused a link in the path: %s",
                       prefix.c_str());
            else
                SX_LOG(SX_LOG_ERROR, "DFW::create_directories_recursive: Path exists but is not a directory: %s",
                       prefix.c_str());
            return -1;
        }
        // The parent is closed only now, after the child was opened relative to it.
        dir.reset(next);
    }
    return dir.release();
}

// write may take fewer bytes than asked: if 4 of 10 are taken, data moves on by 4 and the next
// round offers 6. A signal before any byte is written only repeats the call. With size 0 data is
// not touched.
bool writeAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Rewrite: the data go to a temporary file beside the old one, which is
// replaced only once they are on the disk; a full volume keeps the old file.
bool replaceFile(int dirFd, const std::string& name, mode_t keepMode, bool hadFile, const unsigned char* data,
                 size_t size)
{
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    ScopedFd fd;
    for (int tries = 0; tries < 100 && fd.get() < 0; ++tries) {
        // The process id and the counter keep concurrent writers apart: "key.bin" in process 321
        // with counter 5 becomes ".key.bin.321.5.tmp". O_EXCL refuses a name that is already
        // taken, and the next round tries another.
        temporary = "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        fd.reset(openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.get() < 0 && errno != EEXIST)
            break;
    }
    if (fd.get() < 0)
        return false;
    // The order matters: the data must be on the disk before the rename makes them visible under
    // the real name. The rename brings in a new file with its own permissions, so those of the old
    // one are copied first.
    bool ok = writeAll(fd.get(), data, size) && (!hadFile || fchmod(fd.get(), keepMode) == 0) && fsync(fd.get()) == 0;
    // close stands first in the condition so that it runs even when an earlier step failed;
    // release() keeps the destructor from closing the same number again.
    ok = ::close(fd.release()) == 0 && ok;
    if (ok)
        ok = renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0;
    if (!ok) {
        // unlinkat may change errno, and the caller reports the error of the step that failed.
        const int err = errno;
        unlinkat(dirFd, temporary.c_str(), 0);
        errno = err;
        return false;
    }
    // Makes the rename itself durable. Its result is not checked, as the new file is already in
    // place.
    fsync(dirFd);
    return true;
}

// The file work below a trusted directory (see openDirectoryChain).
int writeFileBelow(const std::string& trusted, const std::string& directory, const std::string& fileName,
                   const std::string& fullPath, int makeMode, int writeMode, const unsigned char* data, size_t size)
{
    // Held until the function returns; every later call names the file relative to this
    // descriptor, so swapping a directory for a link meanwhile does not move the write.
    ScopedFd dir(openDirectoryChain(trusted, directory));
    if (dir.get() < 0) {
        const std::string whole = trusted.empty() ? directory : trusted + "/" + directory;
        SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to create directories for path: %s", whole.c_str());
        return kWriteFailed;
    }

    struct stat st {};
    // The link itself is examined, not its target, so a link fails the plain-file test below.
    bool exists = fstatat(dir.get(), fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A link could lead to any of the user's files; a device or a pipe is no file to write.
        SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Refused what is not a plain file: %s", fullPath.c_str());
        return kWriteFailed;
    }
    if (makeMode == WriterThread::OpenTruncate && writeMode == WriterThread::Append) {
        // The stream library refuses truncation together with appending.
        SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to open file: %s, error: %s", fullPath.c_str(),
               strerror(EINVAL));
        return kWriteFailed;
    }
    // Any mode but OpenTruncate makes sure the file exists first. A missing file with OpenTruncate
    // and Rewrite needs no such step, because the rename in replaceFile creates it.
    if (makeMode != WriterThread::OpenTruncate && !exists) {
        const int created = openat(dir.get(), fileName.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (created < 0) {
            const int err = errno;
            SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to create file: %s, error: %s", fullPath.c_str(),
                   strerror(err));
            return kWriteFailed;
        }
        ::close(created);
        exists = true;
        // Zero marks a file made just now. It makes keepMode false below, so a rewrite leaves the
        // new file the default permissions instead of setting them to 0.
        st.st_mode = 0;
        SX_LOG(SX_LOG_WARNING, "DFW::writeDataToFileTo: File did not exist, created new empty file: %s",
               fullPath.c_str());
    }

    if (writeMode == WriterThread::Rewrite) {
        const bool keepMode = exists && st.st_mode != 0;
        // The mask 07777 keeps the permission bits, with set-id and sticky, and drops the file
        // type.
        if (!replaceFile(dir.get(), fileName, st.st_mode & 07777, keepMode, data, size)) {
            const int err = errno;
            SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to write data to file: %s, error: %s",
                   fullPath.c_str(), strerror(err));
            return kWriteFailed;
        }
        return 0;
    }

    // Every writeMode other than Rewrite appends. O_CREAT is not needed: the file existed or was
    // created above, and O_NOFOLLOW still refuses a link put there since the check.
    ScopedFd file(openat(dir.get(), fileName.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) {
        const int err = errno;
        SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to open file: %s, error: %s", fullPath.c_str(),
               strerror(err));
        return kWriteFailed;
    }
    const bool written = writeAll(file.get(), data, size);
    // A failed close counts as a failed write, since some file systems report write errors only
    // then. If writeAll failed, the descriptor stays with file, whose destructor closes it.
    if (!written || ::close(file.release()) != 0) {
        SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to write data to file: %s", fullPath.c_str());
        return kWriteFailed;
    }
    return 0;
}

} // namespace

bool create_directories_recursive(const std::string& path)
{
    // With an empty trusted part no link is followed at any level, not even near the root.
    const int fd = openDirectoryChain(std::string(), path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int write_data_to_file_impl(const std::string& fullPath, int makeMode, int writeMode, const unsigned char* data,
                            size_t size)
{
    // Splits at the last slash: "out/logs/a.txt" has it at 8, giving "out/logs" and "a.txt". A
    // name without a slash goes to the current directory.
    const size_t lastSlash = fullPath.rfind('/');
    const std::string directory = lastSlash == std::string::npos ? std::string() : fullPath.substr(0, lastSlash);
    const std::string fileName = lastSlash == std::string::npos ? fullPath : fullPath.substr(lastSlash + 1);
    return writeFileBelow(std::string(), directory, fileName, fullPath, makeMode, writeMode, data, size);
}

// The thread that makes the first call becomes the object's thread, where queued monitor events
// are delivered; it needs a running event loop for the table to change.
WriterThread* WriterThread::instance(QObject* /*parent*/)
{
    // A static: a parent's destruction must never delete it.
    static WriterThread writer(nullptr);
    return &writer;
}

WriterThread::WriterThread(QObject* parent) : QObject(parent), m_monitor(new MonitorThread(m_name, this))
{
    // The signal is emitted on the monitor's thread, so AutoConnection queues it and the slot runs
    // on this object's thread.
    connect(m_monitor, &MonitorThread::sendEvent_sig, this, &WriterThread::onProcessingDeivceEvent, Qt::AutoConnection);
    connect(m_monitor, &MonitorThread::send_error_sig, this, [](QString err) {
        const QByteArray text = err.toUtf8();
        SX_LOG(SX_LOG_ERROR, "DFW::MonitorThread error: %s", text.constData());
    });
}

WriterThread::~WriterThread()
{
    // The thread must have ended before the members it works with are destroyed.
    stopMonitor();
    std::lock_guard<std::mutex> lock(m_tableMutex);
    m_table.clear();
}

void WriterThread::startMonitor()
{
    if (m_monitor->isRunning())
        return;
    {
        std::lock_guard<std::mutex> lock(m_monitor->m_stopMutex);
        // Without this reset the request left by an earlier stopMonitor() would make run() return
        // without starting the monitor.
        m_monitor->m_stopRequested = false;
    }
    SX_LOG(SX_LOG_INFO, "DFW::Starting monitor thread");
    m_monitor->start(QThread::InheritPriority);
}

void WriterThread::stopMonitor()
{
    if (!m_monitor->isRunning())
        return;
    SX_LOG(SX_LOG_INFO, "DFW::Stopping monitor thread");
    m_monitor->shutdown();
    // Blocks the caller until run() has returned. The table keeps its entries.
    m_monitor->wait();
}

std::vector<DeviceSerialNumber> WriterThread::getSerialNumbers() const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    std::vector<DeviceSerialNumber> result;
    result.reserve(m_table.size());
    for (const auto& entry : m_table)
        result.push_back(entry.first);
    return result;
}

// Returns a copy taken under the lock, so the caller can walk it while events change the table; an
// unknown serial gives an empty stack.
LogicalDriveStack WriterThread::getLogicalDrivesFor(const DeviceSerialNumber& serial) const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    auto entry = m_table.find(serial);
    return entry == m_table.end() ? LogicalDriveStack() : entry->second;
}

// Compares pointers, not contents: a drive that is unplugged and plugged in again gets a new
// object, and a pointer kept from before stays invalid. The answer holds only for the moment of
// the call, as the lock is released on return.
bool WriterThread::isValid(const LogicalDrivePtr& drive) const
{
    if (!drive)
        return false;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    auto entry = m_table.find(drive->serialNumber);
    if (entry == m_table.end())
        return false;
    for (const LogicalDrivePtr& held : entry->second)
        if (held == drive)
            return true;
    return false;
}

int WriterThread::writeDataToFileTo(const LogicalDrivePtr& drive, const FilePath& path, FileMakeMode makeMode,
                                    WriteMode writeMode, const std::vector<unsigned char>& data)
{
    return writeBytes(drive, path, makeMode, writeMode, data.data(), data.size());
}

int WriterThread::writeDataToFileTo(const LogicalDrivePtr& drive, const FilePath& path, FileMakeMode makeMode,
                                    WriteMode writeMode, const std::string& data)
{
    return writeBytes(drive, path, makeMode, writeMode, reinterpret_cast<const unsigned char*>(data.data()),
                      data.size());
}

// Both writeDataToFileTo overloads end here. A drive that is null or no longer in the table gives
// -1, a refused path or failed file work kWriteFailed, and success 0.
int WriterThread::writeBytes(const LogicalDrivePtr& drive, const FilePath& path, FileMakeMode makeMode,
                             WriteMode writeMode, const unsigned char* data, size_t size)
{
    if (!isValid(drive)) {
        const std::string info = drive ? drive->getInformation() : std::string();
        SX_LOG(SX_LOG_WARNING, "DFW::writeDataToFileTo: Attempted to write to an invalid or disconnected drive: %s",
               info.c_str());
        return -1;
    }
    if (!pathStaysBelowMountPoint(path)) {
        SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Refused a path that leaves the drive: %s/%s",
               path.directory.c_str(), path.fileName.c_str());
        return kWriteFailed;
    }
    // Used for messages only; the mount point and the directory are passed on separately so that
    // links are allowed in the first and refused in the second.
    const std::string fullPath = drive->mountPoint.getMountPoint() + "/" + path.directory + "/" + path.fileName;
    SX_LOG(SX_LOG_INFO, "DFW::writeDataToFileTo: Writing to %s", fullPath.c_str());
    return writeFileBelow(drive->mountPoint.getMountPoint(), path.directory, path.fileName, fullPath, makeMode,
                          writeMode, data, size);
}

void WriterThread::onProcessingDeivceEvent(MonitorThread::Event event, const MountPoint::DeviceDetails& details)
{
    applyEvent(event, details);
    // Outside the table's lock: listeners read the table.
    Q_EMIT sig_tableChanged();
}

// Kept apart from the slot so that the lock ends with this function; m_tableMutex would deadlock
// if a directly connected listener read the table while it was held.
void WriterThread::applyEvent(MonitorThread::Event event, const MountPoint::DeviceDetails& details)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    const DeviceSerialNumber serial{details.serial};
    if (event == MonitorThread::ADDED) {
        DeviceLogicalDriveSize size;
        size.sectorSize = details.sector_size;
        size.sectorCount = details.sector_count;
        size.totalSize = details.size_bytes;
        auto drive = std::make_shared<LogicalDrive>(serial, DeivceSystemPath(details.syspath),
                                                    DeivceMountPoint(details.mount_point), size);
        // One serial can hold several drives, one for each mount point reported; operator[]
        // creates the stack for the first.
        m_table[serial].push(drive);
        const std::string info = drive->getInformation();
        SX_LOG(SX_LOG_INFO, "DFW::The logical drive added to table:\n [\n%s]", info.c_str());
        sxlog::event("drive-table-added");
        return;
    }
    auto entry = m_table.find(serial);
    if (entry == m_table.end())
        return;
    LogicalDriveStack& stack = entry->second;
    // Walks from the end and removes every match. erase returns the position after the removed
    // drive, and the decrement at the top of the next round then reaches the one before it. With
    // two drives, erasing the second gives end(), and the next round looks at the first.
    for (auto it = stack.end(); it != stack.begin();) {
        --it;
        if ((*it)->mountPoint.getMountPoint() == details.mount_point && (*it)->serialNumber == serial) {
            const std::string info = (*it)->getInformation();
            SX_LOG(SX_LOG_INFO, "DFW::The logical drive \n [\n%s] will be removed from table!", info.c_str());
            it = stack.erase(it);
        }
    }
    // An empty stack is dropped so that getSerialNumbers() lists only serials that have a drive.
    // The reference stack is dead after this.
    if (stack.empty())
        m_table.erase(entry);
}

} // namespace DeviceFile
