#pragma once
// Volume events for drives that exist only as emulators (scripts/run-app):
// their volumes are folders mounted in a private mount namespace, and this
// source tells the volume monitors about them as udev would tell about a
// real drive's block devices. It is switched on only by an environment
// variable naming the control file (see installFromEnvironment); the program
// then logs a warning at start that its volume events come from that file.
//
// Control file: one present volume a line, blank lines and lines starting
// with '#' ignored:
//
//   <serial> <node> <syspath>
//
// serial   the drive's USB serial number (ID_SERIAL_SHORT)
// node     the block-device node as it appears as the first field of the
//          volume's line in /proc/mounts (the emulated volume's mount source)
// syspath  a directory standing in for the block device's sysfs folder; its
//          file "size" holds the size in 512-byte units
//
// A line that appears is an "add" of that block device, a line that goes is
// its "remove"; whoever writes the file mounts a volume before adding its
// line and removes the line before or after unmounting it. The file is
// replaced as a whole (written aside and renamed), and read at most every
// 100 ms; a missing file lists no volume.
//
// The program writes files onto the volumes it is told of, so the file is
// trusted only so far: it is read only when it is a regular file of the
// effective user, not a symbolic link, of at most kMaxFileBytes, and opening
// it never waits; otherwise it lists no volume. A line is taken only when it
// is at most kMaxLineBytes long, the serial number and the node's name are
// letters, digits, '-' and '_', the node lies under kNodePrefix and the mount
// table shows it mounted, and the syspath is a folder (no symbolic link)
// whose "size" is a regular file. Each refusal is logged once.

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tokenmonitor/MountPointObserver.h"
#include "tokenmonitor/UdevEventSource.h"

class EmulatedVolumeSource : public MountPoint::UdevEventSource {
public:
    // The variable that names the control file.
    static constexpr const char* kEnvironmentVariable = "STOLVEX_EMULATED_VOLUMES";
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr std::size_t kMaxLineBytes = 4 * 1024;
    static constexpr const char* kNodePrefix = "/dev/emulated/";

    // mountTable: where mounted nodes are looked up (the first field of each line).
    explicit EmulatedVolumeSource(std::string controlFile,
                                  std::string mountTable = MountPoint::MountPointObserver::kDefaultMountTable);

    bool open() override;
    std::vector<MountPoint::UdevDevicePtr> enumerate(const char* subsystem) override;
    bool startMonitor(const std::vector<std::string>& subsystems) override;
    Wait waitEvent(int timeoutMs, MountPoint::UdevDevicePtr& device) override;
    void close() override;

    struct Volume {
        std::string serial;
        std::string node;
        std::string syspath;
        bool operator==(const Volume& other) const
        {
            return serial == other.serial && node == other.node && syspath == other.syspath;
        }
    };
    // The volumes a control file lists, by node. Lines that are malformed or
    // break the rules above that need no file system are skipped, each with a
    // reason in skipped ("line 3: ...") when given.
    static std::map<std::string, Volume> parse(const std::string& text, std::vector<std::string>* skipped = nullptr);

    // The volumes the control file lists now that may be used (see above).
    std::map<std::string, Volume> read();

    // When the variable is set, every volume monitor created from now on
    // takes its events from that file instead of udev. Returns the file's
    // path, or an empty string when the variable is not set.
    static std::string installFromEnvironment();

private:
    void refresh();

    std::string m_controlFile;
    std::string m_mountTable;
    std::map<std::string, Volume> m_known;
    std::vector<MountPoint::UdevDevicePtr> m_pending;
    std::chrono::steady_clock::time_point m_lastRead;
    bool m_monitoring = false;
};
