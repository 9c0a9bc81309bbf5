#include "tokenmonitor/DeviceFileWriterThread.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "stolvex/Logger.h"

namespace DeviceFile {

namespace {

// A name that came from a device must not leave the drive's mount point.
bool componentIsSafe(const std::string& component)
{
    return component.find("..") == std::string::npos && component.find('/') == std::string::npos &&
           component.find('\0') == std::string::npos;
}

bool pathStaysBelowMountPoint(const FilePath& path)
{
    if (path.fileName.empty() || !componentIsSafe(path.fileName))
        return false;
    if (!path.directory.empty() && path.directory[0] == '/')
        return false;
    size_t start = 0;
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

bool create_directories_recursive(const std::string& path)
{
    std::string prefix;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        prefix = "/";
        pos = 1;
    }
    while (true) {
        size_t slash = path.find('/', pos);
        const size_t cut = slash == std::string::npos ? path.size() : slash;
        prefix += path.substr(prefix.size(), cut - prefix.size());
        if (!prefix.empty()) {
            struct stat st {};
            if (stat(prefix.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) {
                    SX_LOG(SX_LOG_ERROR, "DFW::create_directories_recursive: Path exists but is not a directory: %s",
                           prefix.c_str());
                    return false;
                }
            } else if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
                const int err = errno;
                SX_LOG(SX_LOG_ERROR, "DFW::create_directories_recursive: Failed to create directory: %s, error: %s",
                       prefix.c_str(), strerror(err));
                return false;
            }
        }
        if (slash == std::string::npos)
            return true;
        pos = slash + 1;
    }
}

int write_data_to_file_impl(const std::string& fullPath, int makeMode, int writeMode, const unsigned char* data,
                            size_t size)
{
    const size_t lastSlash = fullPath.rfind('/');
    const std::string directory = lastSlash == std::string::npos ? std::string() : fullPath.substr(0, lastSlash);
    if (!directory.empty() && !create_directories_recursive(directory)) {
        SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to create directories for path: %s", directory.c_str());
        return kWriteFailed;
    }

    std::ios::openmode mode = std::ios::out | std::ios::binary;
    if (makeMode == WriterThread::OpenTruncate) {
        mode |= std::ios::trunc;
    } else {
        struct stat st {};
        if (stat(fullPath.c_str(), &st) != 0) {
            std::ofstream create(fullPath, std::ios::out | std::ios::binary);
            if (!create.is_open()) {
                const int err = errno;
                SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to create file: %s, error: %s", fullPath.c_str(),
                       strerror(err));
                return kWriteFailed;
            }
            create.close();
            SX_LOG(SX_LOG_WARNING, "DFW::writeDataToFileTo: File did not exist, created new empty file: %s",
                   fullPath.c_str());
        }
    }
    if (writeMode == WriterThread::Append)
        mode |= std::ios::app;

    std::ofstream file;
    errno = 0;
    file.open(fullPath, mode);
    if (!file.is_open()) {
        const int err = errno;
        SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to open file: %s, error: %s", fullPath.c_str(),
               strerror(err));
        return kWriteFailed;
    }
    if (size > 0)
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The data may reach the file system only when the buffer is flushed at
    // close: a failure there is a lost write as much as one of write() itself.
    if (!file.fail())
        file.flush();
    const bool writeFailed = file.fail();
    file.close();
    if (writeFailed || file.fail()) {
        SX_LOG(SX_LOG_ERROR, "DFW::writeDataToFileTo: Failed to write data to file: %s", fullPath.c_str());
        return kWriteFailed;
    }
    return 0;
}

WriterThread* WriterThread::instance(QObject* parent)
{
    static WriterThread writer(parent);
    return &writer;
}

WriterThread::WriterThread(QObject* parent) : QObject(parent), m_monitor(new MonitorThread(m_name, this))
{
    connect(m_monitor, &MonitorThread::sendEvent_sig, this, &WriterThread::onProcessingDeivceEvent,
            Qt::AutoConnection);
    connect(m_monitor, &MonitorThread::send_error_sig, this, [](QString err) {
        const QByteArray text = err.toUtf8();
        SX_LOG(SX_LOG_ERROR, "DFW::MonitorThread error: %s", text.constData());
    });
}

WriterThread::~WriterThread()
{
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

LogicalDriveStack WriterThread::getLogicalDrivesFor(const DeviceSerialNumber& serial) const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    auto entry = m_table.find(serial);
    return entry == m_table.end() ? LogicalDriveStack() : entry->second;
}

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
    const std::string fullPath = drive->mountPoint.getMountPoint() + "/" + path.directory + "/" + path.fileName;
    SX_LOG(SX_LOG_INFO, "DFW::writeDataToFileTo: Writing to %s", fullPath.c_str());
    return write_data_to_file_impl(fullPath, makeMode, writeMode, data, size);
}

void WriterThread::onProcessingDeivceEvent(MonitorThread::Event event, const MountPoint::DeviceDetails& details)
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
        m_table[serial].push(drive);
        const std::string info = drive->getInformation();
        SX_LOG(SX_LOG_INFO, "DFW::The logical drive added to table:\n [\n%s]", info.c_str());
        return;
    }
    auto entry = m_table.find(serial);
    if (entry == m_table.end())
        return;
    LogicalDriveStack& stack = entry->second;
    for (auto it = stack.end(); it != stack.begin();) {
        --it;
        if ((*it)->mountPoint.getMountPoint() == details.mount_point && (*it)->serialNumber == serial) {
            const std::string info = (*it)->getInformation();
            SX_LOG(SX_LOG_INFO, "DFW::The logical drive \n [\n%s] will be removed from table!", info.c_str());
            it = stack.erase(it);
        }
    }
    if (stack.empty())
        m_table.erase(entry);
}

} // namespace DeviceFile
