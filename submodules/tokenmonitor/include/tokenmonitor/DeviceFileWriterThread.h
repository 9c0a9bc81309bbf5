#pragma once
#include <QObject>

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tokenmonitor/DeviceFileMonitorThread.h"
#include "tokenmonitor/DeviceFileTypes.h"
#include "tokenmonitor/LogicalDrive.h"

namespace DeviceFile {

// Result of the file work when the file system refuses it.
constexpr int kWriteFailed = 255;

// Creates the missing directories of `path` level by level, mode 0755. A
// level that is a link is refused, as is one that is no directory.
bool create_directories_recursive(const std::string& path);

// Writes `size` bytes to `fullPath`; 0, or kWriteFailed with an error line.
// A link anywhere on the way, or as the file, is refused. Rewrite replaces the
// file only once the new data are on the disk (temporary file, fsync, rename),
// so a failure keeps the old file.
int write_data_to_file_impl(const std::string& fullPath, int makeMode, int writeMode, const unsigned char* data,
                            size_t size);

// The table of mounted volumes of the connected drives, and the writer of
// files onto them. A plain QObject of the GUI thread; only its monitor runs
// on a thread of its own.
class WriterThread : public QObject {
    Q_OBJECT
public:
    enum FileMakeMode { OpenTruncate = 0, CreateIfMissing = 1 };
    enum WriteMode { Rewrite = 0, Append = 1 };

    // The one instance; it has no parent (the argument is not taken as one).
    static WriterThread* instance(QObject* parent = nullptr);

    explicit WriterThread(QObject* parent = nullptr);
    ~WriterThread() override;

    void startMonitor();
    void stopMonitor();

    std::vector<DeviceSerialNumber> getSerialNumbers() const;
    LogicalDriveStack getLogicalDrivesFor(const DeviceSerialNumber& serial) const;
    bool isValid(const LogicalDrivePtr& drive) const;

    // 0 on success; -1 for a drive no longer in the table; kWriteFailed when
    // the path is refused or the file system fails (at close included). The
    // path is walked from the mount point without following links.
    int writeDataToFileTo(const LogicalDrivePtr& drive, const FilePath& path, FileMakeMode makeMode,
                          WriteMode writeMode, const std::vector<unsigned char>& data);
    int writeDataToFileTo(const LogicalDrivePtr& drive, const FilePath& path, FileMakeMode makeMode,
                          WriteMode writeMode, const std::string& data);

public Q_SLOTS:
    void onProcessingDeivceEvent(DeviceFile::MonitorThread::Event event, const MountPoint::DeviceDetails& details);

Q_SIGNALS:
    // A volume entered or left the table (on the GUI thread).
    void sig_tableChanged();

private:
    void applyEvent(DeviceFile::MonitorThread::Event event, const MountPoint::DeviceDetails& details);
    int writeBytes(const LogicalDrivePtr& drive, const FilePath& path, FileMakeMode makeMode, WriteMode writeMode,
                   const unsigned char* data, size_t size);

    const std::string m_name{"DFW"};
    MonitorThread* m_monitor;
    std::unordered_map<DeviceSerialNumber, LogicalDriveStack> m_table;
    mutable std::mutex m_tableMutex;
};

} // namespace DeviceFile
