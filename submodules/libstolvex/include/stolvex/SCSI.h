#pragma once
// Serial number of a drive from the vendor bytes of its standard INQUIRY
// data, found through the mount table and sent with SG_IO.

#include <memory>
#include <string>
#include <vector>

struct sg_io_hdr;

// The device-file operations SCSI needs, so that the pass-through can be
// replaced where no SCSI device exists.
class ScsiDeviceIo {
public:
    virtual ~ScsiDeviceIo() = default;
    // As open(2): a descriptor, or -1 with errno set.
    virtual int openDevice(const std::string& path, int flags) = 0;
    // As ioctl(fd, SG_IO, hdr): 0, or -1 with errno set.
    virtual int sgIo(int fd, sg_io_hdr* hdr) = 0;
    virtual void closeDevice(int fd) = 0;

    // The real system calls.
    static ScsiDeviceIo& system();
};

class SCSI {
public:
    enum NixType { PATH2DEV = 1 };

    // The mount tables tried in order.
    static const std::vector<std::string>& defaultMountTables(); // /etc/mtab, /proc/self/mounts

    // Looks up the block device of the mount point at once.
    SCSI(const std::string& mountPath, NixType type);
    SCSI(const std::string& mountPath, NixType type, std::vector<std::string> mountTables,
         ScsiDeviceIo& io = ScsiDeviceIo::system());

    std::string getActualDevicePath() const;
    std::string getSerialNum() const;
    const std::string& devicePath() const { return m_devicePath; }

    // 1 the command went through; 0 open or pass-through failed; -1 no path.
    static int execTestUnitReady(const std::string& pathToDev, ScsiDeviceIo& io = ScsiDeviceIo::system());
    // 0 success; -1 no path, open or pass-through failure; -2 error status.
    static int execInquiryGetInformation(const std::string& pathToDev, std::vector<unsigned char>& out,
                                         ScsiDeviceIo& io = ScsiDeviceIo::system());

private:
    std::string m_devicePath;
    std::string m_mountPath;
    NixType m_type;
    std::vector<std::string> m_mountTables;
    ScsiDeviceIo* m_io;
};
