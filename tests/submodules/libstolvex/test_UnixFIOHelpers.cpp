#include "FdCapture.h"
#include "UnixFIOHelpers.h"
#include "testsupport/LogLines.h"
#include "testsupport/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A scratch directory on the disk (O_DIRECT needs a real file system).
class FioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.valid());
        m_dir = m_temp.path();
        m_file = m_dir + "/readme.pdf";
        ASSERT_TRUE(testsupport::writeFile(m_file, std::string(64 * 1024, '\0')));
    }
    static std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    testsupport::TempDir m_temp; // a disk file system: O_DIRECT needs one
    std::string m_dir;
    std::string m_file;
};

} // namespace

TEST_F(FioTest, WriteIsOneZeroPaddedSectorAndReadsBack)
{
    int fd = -1;
    ASSERT_TRUE(UnixFIOHelpers::CreateFileHandle(fd, wide(m_file)));
    ASSERT_NE(fd, -1);
    // The descriptor really is direct and synchronous.
    const int flags = fcntl(fd, F_GETFL);
    EXPECT_TRUE(flags & O_DIRECT);
    EXPECT_EQ(flags & O_SYNC, O_SYNC);

    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    // Leave garbage in the sector first so the zero padding is visible.
    std::vector<uint8_t> ones(512, 0xAA);
    ASSERT_TRUE(UnixFIOHelpers::WriteToFile(fd, ones.data(), ones.size(), 0x9400, 512));
    ASSERT_TRUE(UnixFIOHelpers::WriteToFile(fd, data.data(), data.size(), 0x9400, 512));

    std::vector<uint8_t> out;
    ASSERT_TRUE(UnixFIOHelpers::ReadFromFile(fd, out, 0x9400, 512));
    ASSERT_EQ(out.size(), 512u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 100, out.end(), [](uint8_t b) { return b == 0; }));
    UnixFIOHelpers::CloseFileHandler(fd);
    EXPECT_EQ(fd, -1);

    // What reached the file, read through the ordinary path.
    FILE* f = fopen(m_file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fseek(f, 0x9400, SEEK_SET);
    std::vector<uint8_t> disk(512);
    ASSERT_EQ(fread(disk.data(), 1, disk.size(), f), disk.size());
    fclose(f);
    EXPECT_EQ(disk, out);
}

TEST_F(FioTest, BadArgumentsAreRefusedWithTheirMessage)
{
    int fd = -1;
    ASSERT_TRUE(UnixFIOHelpers::CreateFileHandle(fd, wide(m_file)));
    struct Case {
        int fd;
        long offset;
        long sector;
        const char* readMessage;
        const char* writeMessage;
    } cases[] = {
        {-1, 0, 512, "UnixFIOHelpers::ReadFromFile: Invalid file descriptor.\n",
         "UnixFIOHelpers::WriteToFile: Invalid file descriptor.\n"},
        {fd, 0, 0, "UnixFIOHelpers::ReadFromFile: Invalid sector_size 0. Must be a positive power of two.\n",
         "UnixFIOHelpers::WriteToFile: Invalid sector_size 0. Must be a positive power of two.\n"},
        {fd, 0, 3, "UnixFIOHelpers::ReadFromFile: Invalid sector_size 3. Must be a positive power of two.\n",
         "UnixFIOHelpers::WriteToFile: Invalid sector_size 3. Must be a positive power of two.\n"},
        {fd, 0, -512, "UnixFIOHelpers::ReadFromFile: Invalid sector_size -512. Must be a positive power of two.\n",
         "UnixFIOHelpers::WriteToFile: Invalid sector_size -512. Must be a positive power of two.\n"},
        {fd, 100, 512,
         "UnixFIOHelpers::ReadFromFile: read_offset 100 must be non-negative and aligned to sector_size 512.\n",
         "UnixFIOHelpers::WriteToFile: write_offset 100 must be non-negative and aligned to sector_size 512.\n"},
        {fd, -512, 512,
         "UnixFIOHelpers::ReadFromFile: read_offset -512 must be non-negative and aligned to sector_size 512.\n",
         "UnixFIOHelpers::WriteToFile: write_offset -512 must be non-negative and aligned to sector_size 512.\n"},
    };
    std::vector<uint8_t> data(16, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readMessage);
        std::vector<uint8_t> out(7, 7);
        FdCapture err(1);
        EXPECT_FALSE(UnixFIOHelpers::ReadFromFile(c.fd, out, c.offset, c.sector));
        EXPECT_EQ(testsupport::loggedProblems(err.take()), c.readMessage);
        EXPECT_TRUE(out.empty());
        FdCapture err2(1);
        EXPECT_FALSE(UnixFIOHelpers::WriteToFile(c.fd, data.data(), data.size(), c.offset, c.sector));
        EXPECT_EQ(testsupport::loggedProblems(err2.take()), c.writeMessage);
    }
    {
        std::vector<uint8_t> big(513, 1);
        FdCapture err(1);
        EXPECT_FALSE(UnixFIOHelpers::WriteToFile(fd, big.data(), big.size(), 0, 512));
        EXPECT_EQ(testsupport::loggedProblems(err.take()),
                  "UnixFIOHelpers::WriteToFile: data_size 513 exceeds sector_size 512. This function "
                  "is designed to write a single sector.\n");
    }
    {
        // Past the end of the file: a short read.
        std::vector<uint8_t> out;
        FdCapture err(1);
        EXPECT_FALSE(UnixFIOHelpers::ReadFromFile(fd, out, 64 * 1024, 512));
        EXPECT_EQ(testsupport::loggedProblems(err.take()),
                  "UnixFIOHelpers::ReadFromFile: ReadFile read 0 bytes instead of expected 512 bytes. "
                  "(Possibly EOF or error)\n");
        EXPECT_TRUE(out.empty());
    }
    UnixFIOHelpers::CloseFileHandler(fd);
}

TEST_F(FioTest, OpenAndCloseEdgeCases)
{
    struct Case {
        std::string path;
    } cases[] = {{""}, {m_dir}, {m_dir + "/missing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        int fd = 42;
        FdCapture err(1);
        EXPECT_FALSE(UnixFIOHelpers::CreateFileHandle(fd, wide(c.path))) << c.path;
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(testsupport::loggedProblems(err.take()), "");
    }
    // An existing file that cannot be opened for writing.
    const std::string ro = m_dir + "/ro";
    FILE* f = fopen(ro.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    if (geteuid() != 0) {
        chmod(ro.c_str(), 0444);
        int fd = -1;
        FdCapture err(1);
        EXPECT_FALSE(UnixFIOHelpers::CreateFileHandle(fd, wide(ro)));
        EXPECT_EQ(testsupport::loggedProblems(err.take())
                      .rfind("UnixFIOHelpers::CreateFileHandle: Error opening file '" + ro + "': ", 0),
                  0u);
    }
    unlink(ro.c_str());

    int fd = -1;
    FdCapture err(1);
    UnixFIOHelpers::CloseFileHandler(fd);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(testsupport::loggedProblems(err.take()), "");
}

TEST(WideToUtf8, Conversion)
{
    EXPECT_EQ(UnixFIOHelpers::wstring_to_utf8_string(L""), "");
    EXPECT_EQ(UnixFIOHelpers::wstring_to_utf8_string(L"/media/a"), "/media/a");
    EXPECT_EQ(UnixFIOHelpers::wstring_to_utf8_string(std::wstring(1, wchar_t(0x444))), "\xD1\x84");
    EXPECT_EQ(UnixFIOHelpers::wstring_to_utf8_string(std::wstring(1, wchar_t(0x20AC))), "\xE2\x82\xAC");
    EXPECT_EQ(UnixFIOHelpers::wstring_to_utf8_string(std::wstring(1, wchar_t(0x1F600))), "\xF0\x9F\x98\x80");

    std::wstring bad = L"a";
    bad.push_back(static_cast<wchar_t>(0x110000));
    bad.push_back(wchar_t(0x444));
    bad.push_back(L'z');
    FdCapture err(1);
    EXPECT_EQ(UnixFIOHelpers::wstring_to_utf8_string(bad), "a??z");
    EXPECT_EQ(testsupport::loggedProblems(err.take())
                  .rfind("UnixFIOHelpers Warning: wstring_to_utf8_string conversion failed. Error: ", 0),
              0u);
}
