#include "stolvex/SCSI.h"

#include "stolvex/Logger.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mntent.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class SystemScsiDeviceIo : public ScsiDeviceIo {
public:
    int openDevice(const std::string& path, int flags) override { return open(path.c_str(), flags | O_CLOEXEC); }
    int sgIo(int fd, sg_io_hdr* hdr) override { return ioctl(fd, SG_IO, hdr); }
    void closeDevice(int fd) override { close(fd); }
};

std::string withoutTrailingSlash(std::string path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

constexpr unsigned kInquiryLength = 255;
constexpr unsigned kSenseLength = 32;
constexpr size_t kSerialOffset = 36;
constexpr size_t kSerialLength = 8;

} // namespace

ScsiDeviceIo& ScsiDeviceIo::system()
{
    static SystemScsiDeviceIo io;
    return io;
}

const std::vector<std::string>& SCSI::defaultMountTables()
{
    static const std::vector<std::string> tables = {"/etc/mtab", "/proc/self/mounts"};
    return tables;
}

SCSI::SCSI(const std::string& mountPath, NixType type) : SCSI(mountPath, type, defaultMountTables()) {}

SCSI::SCSI(const std::string& mountPath, NixType type, std::vector<std::string> mountTables, ScsiDeviceIo& io)
    : m_mountPath(mountPath), m_type(type), m_mountTables(std::move(mountTables)), m_io(&io)
{
    assert(type == PATH2DEV && "On Unix systems, this constructor currently only supports Type::PATH2DEV.");
    m_devicePath = getActualDevicePath();
}

std::string SCSI::getActualDevicePath() const
{
    if (m_type != PATH2DEV)
        return std::string();
    FILE* table = nullptr;
    for (const std::string& path : m_mountTables) {
        table = setmntent(path.c_str(), "r");
        if (table)
            break;
    }
    if (!table) {
        SX_LOG(SX_LOG_ERROR, "getActualDevicePath: setmntent: %s", strerror(errno));
        return std::string();
    }
    const std::string wanted = withoutTrailingSlash(m_mountPath);
    std::string result;
    struct mntent entry;
    char buf[4096];
    while (getmntent_r(table, &entry, buf, sizeof buf)) {
        if (entry.mnt_dir && withoutTrailingSlash(entry.mnt_dir) == wanted) {
            result = entry.mnt_fsname ? entry.mnt_fsname : "";
            break;
        }
    }
    endmntent(table);
    if (result.empty())
        SX_LOG(SX_LOG_ERROR, "getActualDevicePath: Could not find device for mount point %s", wanted.c_str());
    return result;
}

int SCSI::execTestUnitReady(const std::string& pathToDev, ScsiDeviceIo& io)
{
    if (pathToDev.empty()) {
        SX_LOG(SX_LOG_ERROR, "execTestUnitReady: pathToDev is null or empty");
        return -1;
    }
    SX_LOG(SX_LOG_INFO, "Executing Test Unit Ready on: %s", pathToDev.c_str());
    const int fd = io.openDevice(pathToDev, O_RDONLY);
    if (fd < 0) {
        SX_LOG(SX_LOG_ERROR, "Error: Can't open the device");
        return 0;
    }
    unsigned char cdb[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    sg_io_hdr_t hdr;
    memset(&hdr, 0, sizeof hdr);
    hdr.interface_id = 'S';
    hdr.cmd_len = sizeof cdb;
    hdr.cmdp = cdb;
    hdr.dxfer_direction = SG_DXFER_NONE;
    hdr.timeout = 20000;
    if (io.sgIo(fd, &hdr) < 0) {
        if (errno == ENOMEDIUM)
            SX_LOG(SX_LOG_ERROR, "No medium found for device: %s", pathToDev.c_str());
        else
            SX_LOG(SX_LOG_ERROR, "Exeption of executing the SCSI-command");
        io.closeDevice(fd);
        return 0;
    }
    if (hdr.status != 0)
        SX_LOG(SX_LOG_ERROR, "SCSI command status: %d", static_cast<int>(hdr.status));
    io.closeDevice(fd);
    return 1;
}

int SCSI::execInquiryGetInformation(const std::string& pathToDev, std::vector<unsigned char>& out, ScsiDeviceIo& io)
{
    out.clear();
    if (pathToDev.empty()) {
        SX_LOG(SX_LOG_ERROR, "execInquiryGetInformation: pathToDev is null or empty");
        return -1;
    }
    SX_LOG(SX_LOG_INFO, "Executing INQUIRY command on: %s", pathToDev.c_str());
    const int fd = io.openDevice(pathToDev, O_RDWR);
    if (fd < 0) {
        const int err = errno;
        SX_LOG(SX_LOG_ERROR, "Error: Can't open the device %s. errno: %d (%s)", pathToDev.c_str(), err, strerror(err));
        return -1;
    }
    unsigned char cdb[6] = {0x12, 0x00, 0x00, 0x00, static_cast<unsigned char>(kInquiryLength), 0x00};
    unsigned char data[kInquiryLength] = {};
    unsigned char sense[kSenseLength] = {};
    sg_io_hdr_t hdr;
    memset(&hdr, 0, sizeof hdr);
    hdr.interface_id = 'S';
    hdr.cmd_len = sizeof cdb;
    hdr.cmdp = cdb;
    hdr.dxfer_direction = SG_DXFER_FROM_DEV;
    hdr.dxfer_len = kInquiryLength;
    hdr.dxferp = data;
    hdr.mx_sb_len = kSenseLength;
    hdr.sbp = sense;
    hdr.timeout = 5000;
    if (io.sgIo(fd, &hdr) < 0) {
        const int err = errno;
        SX_LOG(SX_LOG_ERROR, "ioctl(SG_IO) for INQUIRY command failed. errno: %d (%s)", err, strerror(err));
        io.closeDevice(fd);
        return -1;
    }
    // What the device says it transferred, never more than the buffer.
    const int resid = hdr.resid < 0 ? 0 : hdr.resid;
    const size_t transferred =
        resid >= static_cast<int>(kInquiryLength) ? 0 : kInquiryLength - static_cast<size_t>(resid);
    if (hdr.status != 0 || hdr.host_status != 0 || hdr.driver_status != 0) {
        // One line, so that another thread's lines do not come between its parts.
        const size_t senseLength = hdr.sb_len_wr < kSenseLength ? hdr.sb_len_wr : kSenseLength;
        char senseText[32 + 3 * kSenseLength] = "";
        if (senseLength > 0) {
            size_t used =
                static_cast<size_t>(snprintf(senseText, sizeof senseText, ", Sense Data (%zu bytes):", senseLength));
            for (size_t i = 0; i < senseLength && used < sizeof senseText; ++i)
                used += static_cast<size_t>(
                    snprintf(senseText + used, sizeof senseText - used, " %02x", static_cast<unsigned>(sense[i])));
        }
        SX_LOG(SX_LOG_ERROR,
               "SCSI INQUIRY command completed with an error. SCSI Status: 0x%x, Host Status: 0x%x, Driver Status: "
               "0x%x%s",
               static_cast<unsigned>(hdr.status), static_cast<unsigned>(hdr.host_status),
               static_cast<unsigned>(hdr.driver_status), senseText);
        io.closeDevice(fd);
        if (transferred)
            out.assign(data, data + transferred);
        return -2;
    }
    size_t n = transferred;
    if (n > 4) {
        const size_t own = static_cast<size_t>(data[4]) + 5;
        if (own < n)
            n = own;
    }
    out.assign(data, data + n);
    io.closeDevice(fd);
    return 0;
}

std::string SCSI::getSerialNum() const
{
    if (m_devicePath.empty() || m_devicePath == " ")
        return std::string();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (execTestUnitReady(m_devicePath, *m_io) != 1)
            SX_LOG(SX_LOG_WARNING, "Test Unit Ready is in ERR state but trying Inquiry");
        SX_LOG(SX_LOG_WARNING, "Exited from unlocked_wait(1)");
        std::vector<unsigned char> out;
        // Data too short to hold the serial number counts as an unsuccessful try.
        if (execInquiryGetInformation(m_devicePath, out, *m_io) == 0 && out.size() >= kSerialOffset + kSerialLength) {
            SX_LOG(SX_LOG_INFO, "The Inquiry 12h was successful");
            return std::string(out.begin() + kSerialOffset, out.begin() + kSerialOffset + kSerialLength);
        }
        SX_LOG(SX_LOG_WARNING, "The Inquiry 12h was unsuccessful");
        SX_LOG(SX_LOG_WARNING, "Exited from unlocked_wait(2)");
    }
    return std::string();
}
