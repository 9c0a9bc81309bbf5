/*
 * Tests how a mount point leads to a device path and from there to the drive's serial number. SCSI
 * looks up the path in a mount table when it is constructed; getSerialNum then sends TEST UNIT
 * READY and INQUIRY and takes the serial from the answer. FakeScsiIo replaces the open, ioctl and
 * close calls, records what it was sent and ends each call as its fields say. Log text is captured
 * from descriptor 1 and compared too, and the last test sends both commands to a real loop device.
 */
#include "FdCapture.h"
#include "testsupport/LogLines.h"
#include "stolvex/Logger.h"
#include "stolvex/SCSI.h"
#include "testsupport/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Stands in for a SCSI device file: each field says how the next call ends.
class FakeScsiIo : public ScsiDeviceIo {
public:
    int openErrno = 0; // non-zero: open fails with it
    int turErrno = 0;  // non-zero: TEST UNIT READY pass-through fails
    unsigned char turStatus = 0;
    int inqErrno = 0;
    unsigned char inqStatus = 0;
    unsigned short inqHost = 0, inqDriver = 0;
    std::vector<unsigned char> inqData; // what the device transfers
    std::vector<unsigned char> sense;
    int inqResid = -1; // -1: 255 minus the data's size

    std::vector<std::string> opened;
    std::vector<int> openFlags;
    std::vector<std::vector<unsigned char>> cdbs;
    std::vector<unsigned> timeouts;
    // openCount counts successful opens only, while opened also lists the failed ones. Comparing
    // openCount with closeCount therefore shows whether each handle was given back.
    int openCount = 0, closeCount = 0;

    int openDevice(const std::string& path, int flags) override
    {
        opened.push_back(path);
        // Keeps the access mode alone, so further open flags don't affect the comparison.
        openFlags.push_back(flags & O_ACCMODE);
        if (openErrno) {
            errno = openErrno;
            return -1;
        }
        ++openCount;
        return 100 + openCount;
    }
    int sgIo(int, sg_io_hdr* hdr) override
    {
        EXPECT_EQ(hdr->interface_id, 'S');
        // The command bytes are copied, because the header only points to memory of the caller
        // that may be gone when the test looks.
        cdbs.emplace_back(hdr->cmdp, hdr->cmdp + hdr->cmd_len);
        timeouts.push_back(hdr->timeout);
        // Operation code 0 is TEST UNIT READY; any other command is treated as the INQUIRY and
        // must fit its transfer sizes.
        if (hdr->cmdp[0] == 0x00) {
            EXPECT_EQ(hdr->dxfer_direction, SG_DXFER_NONE);
            if (turErrno) {
                errno = turErrno;
                return -1;
            }
            hdr->status = turStatus;
            return 0;
        }
        EXPECT_EQ(hdr->dxfer_direction, SG_DXFER_FROM_DEV);
        EXPECT_EQ(hdr->dxfer_len, 255u);
        EXPECT_EQ(hdr->mx_sb_len, 32);
        if (inqErrno) {
            errno = inqErrno;
            return -1;
        }
        // The caller's buffer is 255 bytes long, so a test must not set more data than that. The
        // check for empty avoids handing memcpy a null source.
        if (!inqData.empty())
            memcpy(hdr->dxferp, inqData.data(), inqData.size());
        // resid is the number of bytes not transferred: for 36 bytes it is 219, and the receiver
        // gets 36 back as 255 - 219. A test sets inqResid to report another length than the data
        // has.
        hdr->resid = inqResid >= 0 ? inqResid : static_cast<int>(255 - inqData.size());
        hdr->status = inqStatus;
        hdr->host_status = inqHost;
        hdr->driver_status = inqDriver;
        if (!sense.empty())
            memcpy(hdr->sbp, sense.data(), sense.size());
        hdr->sb_len_wr = static_cast<unsigned char>(sense.size());
        return 0;
    }
    void closeDevice(int) override { ++closeCount; }
};

// Standard INQUIRY data with the drive's serial in the vendor bytes.
std::vector<unsigned char> inquiryData(unsigned char additionalLength, const char* serial = "STX10001")
{
    // The value in byte 4 counts the bytes after itself, so the total is 5 more: 31 gives 36
    // bytes, 39 gives 44.
    std::vector<unsigned char> d(static_cast<size_t>(additionalLength) + 5, 0x20);
    d[0] = 0x00;
    d[4] = additionalLength;
    memcpy(&d[8], "STOLVEX ", 8);
    // The serial takes bytes 36 to 43, so it is there only from 44 bytes on. With a length of 31
    // the answer is valid but has no serial.
    if (d.size() >= 44)
        memcpy(&d[36], serial, 8);
    return d;
}

class ScsiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.valid());
        m_dir = m_temp.path();
        m_table = m_dir + "/mtab";
        // TWICE is listed with two devices to show that the first row wins, and SLASH is stored
        // with a trailing slash to show that the table's side is normalised as well.
        writeTable("/dev/vda / ext4 rw 0 0\n"
                   "/dev/sdb1 /media/user/DRIVE vfat rw 0 0\n"
                   "/dev/sdc1 /media/user/TWICE vfat rw 0 0\n"
                   "/dev/sdd1 /media/user/TWICE vfat rw 0 0\n"
                   "/dev/sde1 /media/user/SLASH/ vfat rw 0 0\n");
    }
    void writeTable(const std::string& text) { ASSERT_TRUE(testsupport::writeFile(m_table, text)); }
    testsupport::TempDir m_temp;
    std::string m_dir, m_table;
};

} // namespace

TEST_F(ScsiTest, MountTableLookup)
{
    FakeScsiIo io;
    // One trailing slash is ignored, two are not. DRIV must find nothing, so a mere prefix of a
    // mount point is no match, and the root path must survive the removal of the slash.
    struct Case {
        const char* mount;
        const char* device;
    } cases[] = {
        {"/media/user/DRIVE/", "/dev/sdb1"}, {"/media/user/DRIVE", "/dev/sdb1"}, {"/", "/dev/vda"},
        {"/media/user/TWICE", "/dev/sdc1"},  {"/media/user/SLASH", "/dev/sde1"}, {"/media/user/DRIV", ""},
        {"/media/user/DRIVE//", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // The capture starts before the constructor, because the lookup and its error message
        // happen there.
        FdCapture err(1);
        SCSI s(c.mount, SCSI::PATH2DEV, {m_table}, io);
        const std::string errText = testsupport::loggedProblems(err.take());
        EXPECT_EQ(s.devicePath(), c.device) << c.mount;
        if (!*c.device) {
            EXPECT_NE(errText.find("getActualDevicePath: Could not find device for mount point "), std::string::npos);
        }
    }
    // The first table that opens is used; none opening gives an empty path.
    SCSI second("/media/user/DRIVE", SCSI::PATH2DEV, {m_dir + "/missing", m_table}, io);
    EXPECT_EQ(second.devicePath(), "/dev/sdb1");
    FdCapture err(1);
    SCSI none("/media/user/DRIVE", SCSI::PATH2DEV, {m_dir + "/missing", m_dir + "/missing2"}, io);
    EXPECT_EQ(none.devicePath(), "");
    EXPECT_EQ(testsupport::loggedProblems(err.take()).rfind("getActualDevicePath: setmntent: ", 0), 0u);
    // Constructing the objects only reads mount tables; no device has been opened up to here.
    EXPECT_TRUE(io.opened.empty());
    EXPECT_EQ(none.getSerialNum(), "");
    EXPECT_TRUE(io.opened.empty()); // no device: nothing is opened
}

TEST_F(ScsiTest, SerialNumberFromInquiry)
{
    FakeScsiIo io;
    io.inqData = inquiryData(31 + 8);
    SCSI s("/media/user/DRIVE", SCSI::PATH2DEV, {m_table}, io);
    EXPECT_EQ(s.getSerialNum(), "STX10001");
    // Two commands mean that the first try succeeded. TEST UNIT READY goes first, and the INQUIRY
    // asks for 0xFF = 255 bytes, the size of its buffer.
    ASSERT_EQ(io.cdbs.size(), 2u);
    EXPECT_EQ(io.cdbs[0], std::vector<unsigned char>({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(io.cdbs[1], std::vector<unsigned char>({0x12, 0, 0, 0, 0xFF, 0}));
    // Milliseconds: 20 seconds for TEST UNIT READY and 5 for the INQUIRY.
    EXPECT_EQ(io.timeouts, std::vector<unsigned>({20000, 5000}));
    // The device is opened separately for each command, read-only for the first and read-write for
    // the second.
    EXPECT_EQ(io.openFlags, std::vector<int>({O_RDONLY, O_RDWR}));
    EXPECT_EQ(io.openCount, io.closeCount);
}

TEST_F(ScsiTest, InquiryLengthAndErrorStatus)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
        // The output size is the smaller of the transferred bytes and the answer's own length.
        // With resid 0 all 255 bytes count as transferred, yet byte 4 = 31 cuts the output to 36.
        // An answer of four bytes has no byte 4 and is kept as it is.
        int resid;
        unsigned char status;
        unsigned short host, driver;
        std::vector<unsigned char> sense;
        // -2 means that the command went through but reported an error status. The output is still
        // filled: a resid of 245 leaves 255 - 245 = 10 bytes.
        int rc;
        size_t outSize;
        const char* errText;
    } cases[] = {
        {"36 bytes of standard data", inquiryData(31), -1, 0, 0, 0, {}, 0, 36, ""},
        {"byte 4 = 60", inquiryData(60), -1, 0, 0, 0, {}, 0, 65, ""},
        {"own length shorter than the transfer", inquiryData(31), 0, 0, 0, 0, {}, 0, 36, ""},
        {"nothing transferred", {}, 255, 0, 0, 0, {}, 0, 0, ""},
        {"four bytes", {1, 2, 3, 4}, -1, 0, 0, 0, {}, 0, 4, ""},
        {"check condition with sense",
         inquiryData(31),
         255 - 10,
         2,
         0,
         0,
         {0x70, 0x00, 0x05, 0xAB},
         -2,
         10,
         "SCSI INQUIRY command completed with an error. SCSI Status: 0x2, Host Status: 0x0, Driver Status: 0x0, "
         "Sense Data (4 bytes): 70 00 05 ab\n"},
        {"host status",
         {},
         255,
         0,
         0x1f,
         0x8,
         {},
         -2,
         0,
         "SCSI INQUIRY command completed with an error. SCSI Status: 0x0, Host Status: 0x1f, Driver Status: 0x8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeScsiIo io;
        io.inqData = c.data;
        io.inqResid = c.resid;
        io.inqStatus = c.status;
        io.inqHost = c.host;
        io.inqDriver = c.driver;
        io.sense = c.sense;
        // Starts with two bytes of old content, so the size check shows that the vector is
        // replaced even when nothing is transferred.
        std::vector<unsigned char> out = {9, 9};
        FdCapture err(1);
        EXPECT_EQ(SCSI::execInquiryGetInformation("/dev/sdb", out, io), c.rc);
        EXPECT_EQ(testsupport::loggedProblems(err.take()), c.errText);
        EXPECT_EQ(out.size(), c.outSize);
        EXPECT_EQ(io.closeCount, 1);
    }
}

TEST_F(ScsiTest, FailureModes)
{
    {
        std::vector<unsigned char> out = {1};
        // An empty path gives -1 and clears the output. No fake is passed here, so the default
        // device access applies.
        EXPECT_EQ(SCSI::execInquiryGetInformation("", out), -1);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(SCSI::execTestUnitReady(""), -1);
    }
    {
        FakeScsiIo io;
        io.openErrno = EACCES;
        std::vector<unsigned char> out;
        FdCapture err(1);
        // A failed open gives 0 here but -1 for the INQUIRY below, so 0 from TEST UNIT READY means
        // not ready and not success.
        EXPECT_EQ(SCSI::execTestUnitReady("/dev/sdb", io), 0);
        EXPECT_EQ(SCSI::execInquiryGetInformation("/dev/sdb", out, io), -1);
        EXPECT_EQ(testsupport::loggedProblems(err.take()),
                  "Error: Can't open the device\nError: Can't open the device /dev/sdb. errno: 13 (" +
                      std::string(strerror(EACCES)) + ")\n");
    }
    {
        FakeScsiIo io;
        // ENOMEDIUM has a message of its own; EINVAL, set further down, takes the general one.
        // Both return 0.
        io.turErrno = ENOMEDIUM;
        io.inqErrno = EIO;
        std::vector<unsigned char> out;
        FdCapture err(1);
        EXPECT_EQ(SCSI::execTestUnitReady("/dev/sdb", io), 0);
        io.turErrno = EINVAL;
        EXPECT_EQ(SCSI::execTestUnitReady("/dev/sdb", io), 0);
        EXPECT_EQ(SCSI::execInquiryGetInformation("/dev/sdb", out, io), -1);
        EXPECT_EQ(testsupport::loggedProblems(err.take()),
                  "No medium found for device: /dev/sdb\nExeption of executing the SCSI-command\n"
                  "ioctl(SG_IO) for INQUIRY command failed. errno: 5 (" +
                      std::string(strerror(EIO)) + ")\n");
        EXPECT_EQ(io.openCount, io.closeCount);
    }
    {
        // CHECK CONDITION on TEST UNIT READY is only reported; INQUIRY still goes out.
        FakeScsiIo io;
        io.turStatus = 2;
        io.inqData = inquiryData(39, "ABCDEFGH");
        SCSI s("/media/user/DRIVE", SCSI::PATH2DEV, {m_table}, io);
        FdCapture err(1);
        EXPECT_EQ(s.getSerialNum(), "ABCDEFGH");
        EXPECT_EQ(testsupport::loggedProblems(err.take()), "SCSI command status: 2\nExited from unlocked_wait(1)\n");
    }
}

TEST_F(ScsiTest, ThreeTriesThenEmpty)
{
    std::vector<std::string> logged;
    // The sink is a plain function pointer, which a capturing lambda can't become. A static
    // pointer reaches the local vector without a capture.
    static std::vector<std::string>* sink;
    sink = &logged;
    auto old = sxlog::setSyslogSink([](int, const char* m) { sink->push_back(m); });
    struct Case {
        const char* what;
        int openErrno;
        std::vector<unsigned char> data;
        // With a failed open each of the three tries logs the warning and still goes on to the
        // INQUIRY. In the second case the device is ready and only the answer is too short, so
        // there is no warning.
        size_t turWarnings;
    } cases[] = {
        {"device cannot be opened", EACCES, {}, 3},
        {"answer too short for a serial", 0, inquiryData(31), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        FakeScsiIo io;
        io.openErrno = c.openErrno;
        io.inqData = c.data;
        SCSI s("/media/user/DRIVE", SCSI::PATH2DEV, {m_table}, io);
        FdCapture err(1);
        EXPECT_EQ(s.getSerialNum(), "");
        err.take();
        size_t tur = 0, unsuccessful = 0;
        for (const auto& l : logged) {
            // The comparison adds 1 or 0, so this counts the lines that match exactly.
            tur += l == "Test Unit Ready is in ERR state but trying Inquiry";
            unsuccessful += l == "The Inquiry 12h was unsuccessful";
        }
        EXPECT_EQ(tur, c.turWarnings);
        EXPECT_EQ(unsuccessful, 3u);
        // Three tries with two opens each; failed opens are in this list too.
        EXPECT_EQ(io.opened.size(), 6u);
    }
    // Must happen before logged goes out of scope, or the next log call would write through a
    // dangling pointer.
    sxlog::setSyslogSink(old);
}

// The real pass-through on a real block device: a loop device does not speak
// SCSI, so both commands take their failure paths.
TEST(ScsiRealDevice, LoopDeviceRefusesSgIo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to attach a loop device";
    char tmpl[] = "/var/tmp/sxloopXXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // The backing file gets a size of 1 MiB before it is attached; the loop device takes its size
    // from it.
    ASSERT_EQ(ftruncate(fd, 1 << 20), 0);
    close(fd);
    // losetup prints the name of the device it picked, which is read back through the pipe. Its
    // error text is discarded, and a failure shows as an empty name.
    const std::string cmd = std::string("losetup --find --show ") + tmpl + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    char dev[128] = "";
    if (p) {
        if (!fgets(dev, sizeof dev, p))
            dev[0] = 0;
        pclose(p);
    }
    std::string device(dev);
    // The printed name ends with a newline, which would otherwise become part of the path.
    while (!device.empty() && (device.back() == '\n' || device.back() == ' '))
        device.pop_back();
    if (device.empty()) {
        // GTEST_SKIP leaves the function, so the temporary file has to be removed first.
        unlink(tmpl);
        GTEST_SKIP() << "no loop device could be attached here";
    }
    std::vector<unsigned char> out = {1};
    FdCapture err(1);
    const int tur = SCSI::execTestUnitReady(device);
    const int inq = SCSI::execInquiryGetInformation(device, out);
    const std::string errText = testsupport::loggedProblems(err.take());
    EXPECT_EQ(tur, 0);
    EXPECT_EQ(inq, -1);
    EXPECT_TRUE(out.empty());
    // Only the start of the message is compared, since the error number comes from the kernel.
    EXPECT_NE(errText.find("ioctl(SG_IO) for INQUIRY command failed. errno: "), std::string::npos) << errText;
    const std::string detach = "losetup -d " + device;
    // The check does not stop the test, so the backing file is removed even if detaching fails.
    EXPECT_EQ(system(detach.c_str()), 0);
    unlink(tmpl);
}
