#include "core/master_partition.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/global_libstolvex_helper.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceFileWriterThread.h"

namespace MasterPartition {

namespace {

constexpr uint64_t kLunSectorSize = 512;

QString tr(const char* text)
{
    return QCoreApplication::translate("MasterPartition", text);
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool isSafeFileNameComponent(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

DeviceFile::LogicalDrivePtr find(const std::shared_ptr<Device>& master, QString* why)
{
    auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return DeviceFile::LogicalDrivePtr();
    };
    if (!master)
        return refuse(tr("The administrator's device is not connected"));
    if (!master->diskIsConnected(kSecuredLun))
        return refuse(tr("The secured partition of the administrator's device is not connected"));
    const uint64_t lunBytes = uint64_t(master->getDiskSectorCount(kSecuredLun)) * kLunSectorSize;

    DeviceFile::WriterThread* table = DeviceFile::WriterThread::instance();
    const DeviceFile::LogicalDriveStack drives = table->getLogicalDrivesFor({master->getSerialNumber()});
    // The volume is told apart by its size, never by when it was mounted:
    // the open volume may well have been mounted after the secured one.
    DeviceFile::LogicalDrivePtr found;
    for (const DeviceFile::LogicalDrivePtr& drive : drives) {
        if (drive->size.totalSize != lunBytes || drive->mountPoint.getMountPoint().empty())
            continue;
        if (found)
            return refuse(tr("The secured partition of the administrator's device cannot be told apart from its "
                             "other volumes"));
        found = drive;
    }
    if (!found)
        return refuse(tr("The secured partition of the administrator's device is not mounted"));
    if (!isVolumeWritable(found->mountPoint.getMountPoint()))
        return refuse(tr("The secured partition of the administrator's device is not writable"));
    return found;
}

bool appendDurably(const DeviceFile::LogicalDrivePtr& drive, const std::string& directory, const std::string& fileName,
                   const QByteArray& content, QString* why)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const std::string data(content.constData(), static_cast<std::size_t>(content.size()));
    DeviceFile::WriterThread* table = DeviceFile::WriterThread::instance();
    const int result = table->writeDataToFileTo(drive, {directory, fileName}, DeviceFile::WriterThread::CreateIfMissing,
                                                DeviceFile::WriterThread::Append, data);
    if (result != 0)
        return fail(QStringLiteral("the drive table's writer returned %1").arg(result));

    // The writer walked the path without following links, so the same path
    // names the file it wrote.
    const std::string path = drive->mountPoint.getMountPoint() + "/" + directory + "/" + fileName;
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(QStringLiteral("cannot open the written file: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(data.size()))
        return fail(QStringLiteral("the written file is shorter than the data"));
    std::vector<char> tail(data.size());
    const off_t from = st.st_size - static_cast<off_t>(data.size());
    std::size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd.get(), tail.data() + got, tail.size() - got, from + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(QStringLiteral("cannot read the written file back"));
        got += static_cast<std::size_t>(n);
    }
    if (std::memcmp(tail.data(), data.data(), data.size()) != 0)
        return fail(QStringLiteral("the written file does not hold the data"));
    if (::fsync(fd.get()) != 0)
        return fail(
            QStringLiteral("the written file did not reach the disk: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    return true;
}

} // namespace MasterPartition
