/*
 * Finds the mounted volume that belongs to the master's secured partition, appends files to it
 * with a read-back check, and disconnects an account's LUNs. find() yields the drive that
 * appendDurably() writes to; requireConnected() lets a caller confirm the partition again between
 * those steps. Volumes come from the shared drive table, while the connection state and partition
 * size come from the device itself, and find() matches the two by size.
 */
#include "core/master_partition.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/journal_transfer.h"
#include "stolvex/AccountParameters.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceFileWriterThread.h"
#include "ui/messages/device_error_text.h"

namespace MasterPartition {

namespace {

constexpr uint64_t kLunSectorSize = 512;
constexpr unsigned kLunCount = 8;

QString tr(const char* text)
{
    return QCoreApplication::translate("MasterPartition", text);
}

// Owns one descriptor and closes it on every return path. A negative value from a failed open is
// held but not closed; copying is disabled because two owners would close the same number twice.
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

// 0 when a small file can be made, written and removed in the directory;
// otherwise the system's reason.
int writeProbe(const std::string& directory)
{
    std::string path = directory + "/.small_write_test.XXXXXX";
    // mkstemp replaces the X's inside path itself, so the unlink below names the file really made.
    const Fd fd(::mkstemp(&path[0]));
    if (fd.get() < 0)
        return errno != 0 ? errno : EIO;
    static const char kProbe[] = "test";
    int err = 0;
    if (::write(fd.get(), kProbe, 4) != 4)
        err = errno != 0 ? errno : ENOSPC; // a short write: no room
    else if (::fsync(fd.get()) != 0)
        err = errno;
    // Reached after a failed write too, so the probe file is not left behind; an unlink error
    // counts only when no earlier one is held.
    if (::unlink(path.c_str()) != 0 && err == 0)
        err = errno;
    return err;
}

// Whether the volume at the mount point has fewer free bytes than NEEDED.
bool lacksRoom(const std::string& mountPoint, uint64_t needed)
{
    struct statvfs fs {};
    // An unreadable volume status does not count as lack of room: the write then goes ahead and
    // its own result decides.
    if (::statvfs(mountPoint.c_str(), &fs) != 0)
        return false;
    // Widened before multiplying. With 10 blocks of 4096 bytes available, 40960 bytes still fit
    // and 40961 do not.
    return uint64_t(fs.f_bavail) * fs.f_frsize < needed;
}

} // namespace

bool isSafeFileNameComponent(const std::string& name)
{
    if (name.empty())
        return false;
    // Without '/' and '.', a name can neither add a directory level nor be "..". Bytes outside
    // ASCII fail every range and are refused too.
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
    // The cast keeps the product in 64 bits: 8388608 sectors give 4294967296 bytes, which would
    // wrap to 0 in 32 bits.
    const uint64_t lunBytes = uint64_t(master->getDiskSectorCount(kSecuredLun)) * kLunSectorSize;

    DeviceFile::WriterThread* table = DeviceFile::WriterThread::instance();
    const DeviceFile::LogicalDriveStack drives = table->getLogicalDrivesFor({master->getSerialNumber()});
    // The volume is told apart by its size, never by when it was mounted:
    // the open volume may well have been mounted after the secured one.
    DeviceFile::LogicalDrivePtr found;
    for (const DeviceFile::LogicalDrivePtr& drive : drives) {
        if (drive->size.totalSize != lunBytes || drive->mountPoint.getMountPoint().empty())
            continue;
        // A second volume of the same size ends the search instead of letting the table's order
        // choose.
        if (found)
            return refuse(tr("The secured partition of the administrator's device cannot be told apart from its "
                             "other volumes"));
        found = drive;
    }
    if (!found)
        return refuse(tr("The secured partition of the administrator's device is not mounted"));
    // Probed last, so a test file is made only on the one volume that matched.
    if (const int err = writeProbe(found->mountPoint.getMountPoint()))
        return refuse(tr("Nothing can be written to the secured partition of the administrator's device:\n%1")
                          .arg(JournalTransfer::systemReason(err)));
    return found;
}

void requireConnected(const std::shared_ptr<Device>& master)
{
    if (!master || !master->diskIsConnected(kSecuredLun))
        throw UserFacingError(tr("The secured partition of the administrator's device is not connected"));
}

bool isInDriveTable(const std::string& serial)
{
    const std::vector<DeviceFile::DeviceSerialNumber> known = DeviceFile::WriterThread::instance()->getSerialNumbers();
    return std::find(known.begin(), known.end(), DeviceFile::DeviceSerialNumber{serial}) != known.end();
}

Disconnection disconnectLuns(const std::shared_ptr<Device>& master, uint32_t accountId)
{
    const AccountParameters params = master->getAccountInfoById(accountId);
    std::vector<uint8_t> luns;
    // Each LUN has two bits, LUN 0 in the lowest. For 0x0E, LUN 0 holds 2 and LUN 1 holds 3, so
    // the list becomes 1, 0. LUNs holding 0 or 1 are left out.
    for (unsigned mode : {3u, 2u}) // read/write, then read-only
        for (unsigned lun = 0; lun < kLunCount; ++lun)
            if (((params.partitionPrivileges >> (2 * lun)) & 3u) == mode)
                luns.push_back(static_cast<uint8_t>(lun));
    Disconnection out;
    out.nothing = luns.empty();
    try {
        // The first refusal ends the loop, so later LUNs are not tried; the error is handed back
        // in the result instead of thrown.
        for (const uint8_t lun : luns)
            master->disconnectPrivateDisk(lun);
    } catch (...) {
        out.failure = std::current_exception();
    }
    return out;
}

bool appendDurably(const DeviceFile::LogicalDrivePtr& drive, const std::string& directory, const std::string& fileName,
                   const QByteArray& content, QString* why, int* errorNumber)
{
    if (errorNumber)
        *errorNumber = 0;
    // A reason of 0 means no system error is known: the text then stands alone and *errorNumber
    // stays 0.
    auto fail = [why, errorNumber](const QString& text, int reason = 0) {
        if (why)
            *why = reason != 0 ? text + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(reason)) : text;
        if (errorNumber)
            *errorNumber = reason;
        return false;
    };
    const std::string data(content.constData(), static_cast<std::size_t>(content.size()));
    const std::string mountPoint = drive ? drive->mountPoint.getMountPoint() : std::string();
    // A file cut short by a full volume would hold half a row: a volume
    // without room for the content is not written at all.
    if (!mountPoint.empty() && lacksRoom(mountPoint, data.size()))
        return fail(QStringLiteral("no room for %1 bytes").arg(data.size()), ENOSPC);
    DeviceFile::WriterThread* table = DeviceFile::WriterThread::instance();
    const int result = table->writeDataToFileTo(drive, {directory, fileName}, DeviceFile::WriterThread::CreateIfMissing,
                                                DeviceFile::WriterThread::Append, data);
    // One byte more is asked for than before the write, so exactly enough room also counts as
    // full: for 100 bytes, 100 free reports ENOSPC and 101 does not.
    if (result != 0) {
        // The writer tells no errno; a volume left without room is why.
        const bool full = !mountPoint.empty() && lacksRoom(mountPoint, data.size() + 1);
        return fail(QStringLiteral("the drive table's writer returned %1").arg(result), full ? ENOSPC : 0);
    }

    // The writer walked the path without following links, so the same path
    // names the file it wrote.
    const std::string path = drive->mountPoint.getMountPoint() + "/" + directory + "/" + fileName;
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        // Saved first, since building the message could change errno.
        const int err = errno;
        return fail(QStringLiteral("cannot open the written file"), err);
    }
    struct stat st {};
    // The size test also keeps the offset below from going negative.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(data.size()))
        return fail(QStringLiteral("the written file is shorter than the data"));
    std::vector<char> tail(data.size());
    // Only the end is compared, as earlier rows may precede it: a 250-byte file after a 100-byte
    // append is read from offset 150.
    const off_t from = st.st_size - static_cast<off_t>(data.size());
    std::size_t got = 0;
    while (got < tail.size()) {
        // pread may return less than asked, so each round continues after the bytes already held.
        // An interrupted call is repeated; 0 means the file ended early and fails.
        const ssize_t n = ::pread(fd.get(), tail.data() + got, tail.size() - got, from + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(QStringLiteral("cannot read the written file back"));
        got += static_cast<std::size_t>(n);
    }
    if (std::memcmp(tail.data(), data.data(), data.size()) != 0)
        return fail(QStringLiteral("the written file does not hold the data"));
    // The bytes read back may have come from the system's cache, so a match alone does not show
    // that they are on the disk.
    if (::fsync(fd.get()) != 0) {
        const int err = errno;
        return fail(QStringLiteral("the written file did not reach the disk"), err);
    }
    return true;
}

} // namespace MasterPartition
