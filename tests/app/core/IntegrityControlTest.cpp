// Integrity control over checksum files on the real filesystem.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chipemu/ChipConfig.h"
#include "core/checksums_file.h"
#include "core/integrity_control.h"
#include "testsupport/LogLines.h"

namespace {

std::string streebogHex(const std::string& data)
{
    const auto d = get_hash_stribog256(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return to_hex(d.data(), d.size(), "");
}

const std::string kFirmwareHex = "3F9A1C27D84E6B05A2C8E17F4D3B9062C51E8A7D0F2B6C94E3A78D15B0C6F249";

class IntegrityControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write("program.bin", "program bytes");
        write("library.bin", "library bytes");
    }
    std::string path(const std::string& name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string write(const std::string& name, const std::string& content) const
    {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }
    // The lines, each ended by EOL, and a final line over them.
    static std::string signedFile(const std::vector<std::string>& lines, const std::string& eol = "\n")
    {
        std::string body, hashed;
        for (const std::string& l : lines) {
            body += l + eol;
            hashed += l;
        }
        return body + ":" + streebogHex(hashed) + eol;
    }
    std::string entry(const std::string& name, const std::string& content) const
    {
        return path(name) + ":" + streebogHex(content);
    }
    // Builds integrity control over CONTENT; ERRORS gets the errors it logged.
    integrity_control build(const std::string& content, std::string* errors = nullptr)
    {
        const std::string file = write("sxverify.txt", content);
        testing::internal::CaptureStdout();
        integrity_control control(file);
        const std::string err = testsupport::loggedProblems(testing::internal::GetCapturedStdout());
        if (errors)
            *errors = err;
        return control;
    }
    static void expectNothingApproved(const integrity_control& c)
    {
        EXPECT_FALSE(c.fileChecksumIsOk());
        EXPECT_FALSE(c.applicationIsOk());
        EXPECT_FALSE(c.InternalSoftIsOk());
        EXPECT_FALSE(c.isOk());
    }

    QTemporaryDir m_dir;
};

TEST_F(IntegrityControlTest, MalformedFilesApproveNothingAndNameTheirFault)
{
    const std::string good = entry("program.bin", "program bytes");
    struct Case {
        const char* what;
        std::string content;
        std::string error; // expected on standard error, empty: none
    } cases[] = {
        {"empty", "", "Checksums file is empty: " + path("sxverify.txt")},
        {"header only", "Header\n", ""},
        {"three parts on line 3", "Header\n$:AB\na:b:c\n:" + std::string(64, 'A') + "\n",
         "This file bytes file has invalid syntax on the line 3"},
        {"no colon", "Header\n\nabc\n", "This file bytes file has invalid syntax on the line 3"},
        {"63 hex digits", "Header\nx:" + std::string(63, 'A') + "\n",
         "Hex string without separator must have an even length: " + std::string(63, 'A')},
        {"65 hex digits in the final line", "Header\n" + good + "\n:" + std::string(65, 'A') + "\n",
         "Hex string without separator must have an even length: "},
        {"not a hex digit", "Header\nx:" + std::string(62, 'A') + "G0\n", "Invalid hex character: G"},
        {"final line of 62 digits", "Header\n" + good + "\n:" + std::string(62, 'A') + "\n", ""},
    };
    for (const Case& c : cases) {
        std::string errors;
        const integrity_control control = build(c.content, &errors);
        expectNothingApproved(control);
        if (c.error.empty())
            EXPECT_EQ(errors, "") << c.what;
        else
            EXPECT_NE(errors.find(c.error), std::string::npos) << c.what << ": " << errors;
    }
}

TEST_F(IntegrityControlTest, GeneratedFileForRealFiles)
{
    const std::vector<std::string> lines = {"Header", entry("program.bin", "program bytes"), "$:" + kFirmwareHex};
    for (const std::string& eol : {std::string("\n"), std::string("\r\n")}) {
        integrity_control control = build(signedFile(lines, eol));
        EXPECT_TRUE(control.fileChecksumIsOk());
        EXPECT_TRUE(control.applicationIsOk());
        EXPECT_EQ(control.getApplicationCS(), streebogHex("program bytes"));
        // No device yet: the firmware is not approved and integrity has not passed.
        EXPECT_FALSE(control.InternalSoftIsOk());
        EXPECT_FALSE(control.isOk());

        control.reCheckWithNewFirmwareCS(chipemu::ChipConfig::defaultChecksum());
        EXPECT_TRUE(control.isOk());
        EXPECT_EQ(control.getInternalSoftCS(), kFirmwareHex);

        control.reCheckWithNewFirmwareCS({0x01, 0xAB});
        EXPECT_FALSE(control.InternalSoftIsOk());
        control.reCheckWithNewFirmwareCS(chipemu::ChipConfig::defaultChecksum());
        // The device goes: not approved, the reference text stays.
        control.reCheckWithNewFirmwareCS({});
        EXPECT_FALSE(control.isOk());
        EXPECT_EQ(control.getInternalSoftCS(), kFirmwareHex);
    }
}

// A drive becoming primary reuses the start-up verdict only while the files
// on disk keep their identity: a checksum file replaced since start-up is
// read again, so its new firmware reference is the one compared.
TEST_F(IntegrityControlTest, FirmwareRecheckFollowsAReplacedChecksumFile)
{
    const std::string program = entry("program.bin", "program bytes");
    const std::vector<uint8_t> other = {0x01, 0xAB};
    integrity_control control = build(signedFile({"Header", program, "$:" + kFirmwareHex}));
    control.reCheckWithNewFirmwareCS(chipemu::ChipConfig::defaultChecksum());
    ASSERT_TRUE(control.isOk());
    control.reCheckWithNewFirmwareCS(other);
    EXPECT_FALSE(control.InternalSoftIsOk());

    // Replaced the way an update does it: a new file renamed over the old.
    const std::string next = write("sxverify.next", signedFile({"Header", program, "$:01AB"}));
    ASSERT_EQ(std::rename(next.c_str(), path("sxverify.txt").c_str()), 0);
    control.reCheckWithNewFirmwareCS(other);
    EXPECT_TRUE(control.InternalSoftIsOk());
    EXPECT_EQ(control.getInternalSoftCS(), "01AB");
    control.reCheckWithNewFirmwareCS(chipemu::ChipConfig::defaultChecksum());
    EXPECT_FALSE(control.InternalSoftIsOk());
    // The start-up results of the file and the program are not touched.
    EXPECT_TRUE(control.fileChecksumIsOk());
    EXPECT_TRUE(control.applicationIsOk());

    // And a program file changed since start-up: the firmware is still
    // judged against the file, whose reference now is 01AB.
    write("program.bin", "program bytes, patched");
    control.reCheckWithNewFirmwareCS(other);
    EXPECT_TRUE(control.InternalSoftIsOk());
}

// The owner can put a file's modification time back after changing it: the
// change time still tells, so the start-up verdict is not reused.
TEST_F(IntegrityControlTest, FirmwareRecheckFollowsAFileChangedInPlaceWithItsTimeReset)
{
    const std::string program = entry("program.bin", "program bytes");
    const std::vector<uint8_t> other = {0x01, 0xAB};
    integrity_control control = build(signedFile({"Header", program, "$:01AB"}));
    control.reCheckWithNewFirmwareCS(other);
    ASSERT_TRUE(control.InternalSoftIsOk());

    // Same inode and size, the old modification time; the change time moves
    // on once the clock has ticked past the one it had.
    const std::string file = path("sxverify.txt");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    struct stat after {};
    for (int tries = 0; tries < 200; ++tries) {
        {
            std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            out << signedFile({"Header", program, "$:02AB"});
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    control.reCheckWithNewFirmwareCS(other);
    EXPECT_FALSE(control.InternalSoftIsOk());
    EXPECT_EQ(control.getInternalSoftCS(), "02AB");
}

TEST_F(IntegrityControlTest, ApplicationPassesOnlyWhenEveryEntryMatches)
{
    const std::string program = entry("program.bin", "program bytes");
    const std::string library = entry("library.bin", "library bytes");
    const std::string wrong = path("library.bin") + ":" + streebogHex("something else");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool ok;
    } cases[] = {
        {"two right entries", {"H", program, library}, true},
        {"first wrong, last right", {"H", wrong, program}, false},
        {"first right, last wrong", {"H", program, wrong}, false},
        {"missing file", {"H", path("missing.bin") + ":" + streebogHex("")}, false},
        {"no entry", {"H", "$:" + kFirmwareHex}, false},
        {"relative to the file's folder", {"H", "program.bin:" + streebogHex("program bytes")}, true},
    };
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QDir::rootPath()); // relative entries must not depend on it
    for (const Case& c : cases) {
        const integrity_control control = build(signedFile(c.lines));
        EXPECT_TRUE(control.fileChecksumIsOk()) << c.what;
        EXPECT_EQ(control.applicationIsOk(), c.ok) << c.what;
    }
    QDir::setCurrent(cwd);
}

TEST_F(IntegrityControlTest, LinesAfterTheFinalLineAreNeverRead)
{
    const std::string file = signedFile({"H", entry("program.bin", "program bytes")}) + "a:b:c\nzz:GG\n";
    std::string errors;
    const integrity_control control = build(file, &errors);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(control.fileChecksumIsOk());
    EXPECT_TRUE(control.applicationIsOk());
}

TEST_F(IntegrityControlTest, ChecksumFileIsLookedForBesideTheProgram)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(CSFilePath::locate(path("stolvex")), "");
    write("sxverify.txt", "H\n");
    EXPECT_EQ(CSFilePath::locate(path("stolvex")), path("sxverify.txt"));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    EXPECT_EQ(CSFilePath::locate("stolvex"), "./sxverify.txt");
    QDir::setCurrent(cwd);
    const std::string out = testsupport::logMessages(testing::internal::GetCapturedStdout());
    EXPECT_NE(out.find("CS File doesn't exist: " + path("sxverify.txt") + "\n"), std::string::npos);
    EXPECT_NE(out.find("CS File is exist: " + path("sxverify.txt") + "\n"), std::string::npos);

    // Without a file nothing is approved and a re-check changes nothing.
    integrity_control none{std::string()};
    none.reCheckWithNewFirmwareCS(chipemu::ChipConfig::defaultChecksum());
    expectNothingApproved(none);
}

// Something other than a regular file in the checksum file's place is a
// failed file at once, never a wait.
TEST_F(IntegrityControlTest, AChecksumFileThatIsNoRegularFileFailsWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(path("sxverify.txt").c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CSFilePath::locate(path("stolvex")), path("sxverify.txt"));
    testing::internal::GetCapturedStdout();
    for (const std::string& file : {path("sxverify.txt"), std::string("/dev/zero")}) {
        testing::internal::CaptureStdout();
        integrity_control control(file);
        const std::string errors = testsupport::loggedProblems(testing::internal::GetCapturedStdout());
        expectNothingApproved(control);
        EXPECT_NE(errors, "") << file;
    }
}

TEST(IntegrityControlSingleton, BuildsChecksumFilePassesForThisProgram)
{
    // The build writes sxverify.txt beside this executable.
    integrity_control& control = integrity_control::instance();
    EXPECT_EQ(&control, &integrity_control::instance());
    EXPECT_NE(CSFilePath::instance().path(), "");
    EXPECT_TRUE(control.fileChecksumIsOk());
    EXPECT_TRUE(control.applicationIsOk());
}

TEST(HexText, FromHex)
{
    EXPECT_EQ(from_hex(""), std::vector<uint8_t>());
    EXPECT_EQ(from_hex("01aBFf"), (std::vector<uint8_t>{0x01, 0xAB, 0xFF}));
    EXPECT_THROW(from_hex("ABC"), std::runtime_error);
    EXPECT_THROW(from_hex("0x"), std::runtime_error);
}

} // namespace
