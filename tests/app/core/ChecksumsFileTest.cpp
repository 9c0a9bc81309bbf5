/*
 * Checks how a checksum file is read and judged: a header, entry lines of name:hex with $ standing
 * for the firmware, and a final :hex line over the text before it. withFinal builds such a text,
 * and the fixture writes it to a temporary folder and verifies it there, next to the files its
 * entries name. The answer has separate file, application and firmware results, so a test can
 * spoil one and see the others hold. Malformed or oversized files throw instead, and thrownBy
 * turns that into text to compare. The last tests apply the same check to generated files.
 */
#include "core/checksums_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chipemu/ChipConfig.h"
#include "core/integrity_control.h"
#include "testsupport/LogLines.h"

namespace fs = std::filesystem;

namespace {

// Gives 64 upper-case digits without separators, the form that entries and the final line must
// have to match.
std::string hexOf(const std::string& data)
{
    const auto d = get_hash_stribog256(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return to_hex(d.data(), d.size(), "");
}

// Lines joined with `eol`, followed by a correct final line.
std::string withFinal(const std::vector<std::string>& lines, const std::string& eol = "\n")
{
    // body keeps the line ends and hashed leaves them out, so the same lines give the same final
    // checksum with LF and CR LF. For {"Header", "$:01"} the hash is taken over "Header$:01".
    std::string body, hashed;
    for (const auto& l : lines) {
        body += l + eol;
        if (!l.empty())
            hashed += l;
    }
    return body + ":" + hexOf(hashed) + eol;
}

// Each test gets a folder of its own, which is removed with the fixture. Relative entries are
// looked up in it because verify() puts the checksum file there.
class ChecksumsFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string path(const std::string& name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }

    std::string write(const std::string& name, const std::string& content) const
    {
        // The unnamed stream is closed at the end of this statement, so the content is on disk
        // before the path is handed out. Binary mode keeps CR LF as written.
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }

    // Each call overwrites the same sxverify.txt. An empty device vector stands for having no
    // value from the device.
    CSVerifyAnswer verify(const std::string& content, const std::vector<uint8_t>& device = {}) const
    {
        return verify_checksums_file(write("sxverify.txt", content), device);
    }

    QTemporaryDir m_dir;
};

// Returns a marker text when nothing is thrown, so a missing error shows up as a mismatch.
// Exceptions other than std::runtime_error pass through and fail the test.
std::string thrownBy(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(ChecksumsFileHelpers, SplitKeepsEmptyPieces)
{
    using V = std::vector<std::string>;
    // A separator at either end gives an empty piece there, and an empty text gives one empty
    // piece, not none. Callers can thus tell "a" from "a:" by the number of pieces.
    const struct {
        std::string text;
        V pieces;
    } cases[] = {
        {"a:b", {"a", "b"}}, {":x", {"", "x"}},        {"abc", {"abc"}},
        {"", {""}},          {"a::b", {"a", "", "b"}}, {"a:", {"a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(c.text, ":"), c.pieces) << c.text;
    EXPECT_EQ(split("a<>b<>", "<>"), (V{"a", "b", ""}));
    // An empty separator would match everywhere without moving on. The error is a
    // std::logic_error, which thrownBy would not catch, hence the direct check.
    EXPECT_THROW(split("a", ""), std::invalid_argument);
}

// Three bytes take two separators, and zero bytes give an empty text with no stray separator.
TEST(ChecksumsFileHelpers, HexIsUpperCaseWithSeparatorBetweenBytesOnly)
{
    const uint8_t bytes[] = {0x01, 0xAB, 0xF0};
    EXPECT_EQ(to_hex(bytes, 3, ""), "01ABF0");
    EXPECT_EQ(to_hex(bytes, 3, " "), "01 AB F0");
    EXPECT_EQ(to_hex(bytes, 0, " "), "");
}

TEST(ChecksumsFileHelpers, ReadFileErrorNamesPathAndErrno)
{
    // errno 2 is ENOENT, so the error number must be picked up before another call can change it.
    EXPECT_EQ(thrownBy([] { read_file("/nonexistent/x"); }), "Cannot open file /nonexistent/x. errno 2");
}

// The support fixture was made for the emulator's firmware checksum.
TEST_F(ChecksumsFile, SupportFixtureVerifiesAgainstEmulatorFirmware)
{
    // The success message goes to standard output, so capturing has to start before the call.
    testing::internal::CaptureStdout();
    const auto a =
        verify_checksums_file(STOLVEX_TEST_SUPPORT_DIR "/sxverify.txt", chipemu::ChipConfig::defaultChecksum());
    EXPECT_EQ(testsupport::logMessages(testing::internal::GetCapturedStdout()),
              "Checksums in the file bytes file verified\n");
    EXPECT_TRUE(a.file.ok) << a.file.computed;
    EXPECT_EQ(a.file.expected, "83DBA298E5BC559B7E83FD938A38B75E537625A5B7FE08649BE303F984BDC479");
    EXPECT_TRUE(a.firmware.ok);
    EXPECT_EQ(a.firmware.computed, "3F9A1C27D84E6B05A2C8E17F4D3B9062C51E8A7D0F2B6C94E3A78D15B0C6F249");
    EXPECT_FALSE(a.application.ok) << "no entry line: nothing vouches for the program";
}

TEST_F(ChecksumsFile, MalformedFilesAreRefusedWithTheirMessage)
{
    // Has the right length but not the right value, so a row that uses it can throw only because
    // of the line before it.
    const std::string final64 = ":" + std::string(64, 'A');
    const std::string lengthError = "This file bytes file has invalid final checksum syntax or length.";
    const std::string syntax = "This file bytes file has invalid syntax on the line ";
    const struct {
        const char* what;
        std::string content;
        std::string message;
    } cases[] = {
        {"empty", "", "This file bytes file is empty or has no header."},
        {"header only", "Header\n", lengthError},
        {"header only, no line end", "Header", lengthError},
        {"no final line", "Header\n$:01AB\n", lengthError},
        {"no ':' on line 1", "Header\nabc\n" + final64 + "\n", syntax + "1"},
        {"empty line counts", "Header\n\nabc\n" + final64 + "\n", syntax + "2"},
        {"three parts", "Header\na:b:c\n" + final64 + "\n", syntax + "1"},
        {"bad line 3 after CR LF lines", "Header\r\n$:01\r\nx:00\r\nbad\r\n", syntax + "3"},
        {"63 digits", "Header\n:" + std::string(63, 'A') + "\n", lengthError},
        {"65 digits", "Header\n:" + std::string(65, 'A') + "\n", lengthError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownBy([&] { verify(c.content); }), c.message) << c.what;

    // This message has no full stop before "errno", unlike the one from read_file, so the two
    // texts are not interchangeable.
    EXPECT_EQ(thrownBy([&] { verify_checksums_file(path("absent.txt"), {}); }),
              "Cannot open file " + path("absent.txt") + " errno 2");
}

TEST_F(ChecksumsFile, FinalLineCoversHeaderAndEntriesOnly)
{
    // One empty line: the final checksum is over the empty text.
    EXPECT_TRUE(verify("\n:" + hexOf("") + "\n").file.ok);
    // The empty line is accepted and adds nothing to the hashed text, which is "Header$:01AB".
    EXPECT_TRUE(verify(withFinal({"Header", "", "$:01AB"})).file.ok);

    // Lower-case digits never match, yet the file is still read to the end.
    std::string lower = withFinal({"Header", "$:01AB"});
    // The last colon is the one that opens the final line, so only its digits are lowered and the
    // entry keeps its upper case.
    for (auto i = lower.rfind(':') + 1; i < lower.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    testing::internal::CaptureStdout();
    const auto a = verify(lower, {0x01, 0xAB});
    EXPECT_EQ(testsupport::logMessages(testing::internal::GetCapturedStdout()),
              "Checksums in the file bytes file verified\n");
    EXPECT_FALSE(a.file.ok);
    EXPECT_TRUE(a.firmware.ok);

    // A changed entry line breaks the final checksum.
    std::string edited = withFinal({"Header", "$:01AB"});
    // The edit keeps the length and the syntax, so the file is still read through and only the
    // final checksum can notice it.
    edited.replace(edited.find("01AB"), 4, "01AC");
    EXPECT_FALSE(verify(edited).file.ok);
}

// A CR left on a line would end up in the hashed text and in the reference values, so all three
// results would fail together.
TEST_F(ChecksumsFile, CrLfReadsLikeLf)
{
    write("prog", "program bytes");
    const std::vector<std::string> lines{"Header", "prog:" + hexOf("program bytes"), "$:01AB"};
    for (const char* eol : {"\n", "\r\n"}) {
        const auto a = verify(withFinal(lines, eol), {0x01, 0xAB});
        // For "\n" the second character is the terminating zero, which tells the two line ends
        // apart.
        EXPECT_TRUE(a.file.ok) << "line end " << (eol[1] ? "CR LF" : "LF");
        EXPECT_TRUE(a.application.ok);
        EXPECT_EQ(a.application.expected, hexOf("program bytes"));
        EXPECT_TRUE(a.firmware.ok);
    }
}

TEST_F(ChecksumsFile, LinesAfterFinalLineAreIgnored)
{
    write("prog", "x");
    // The added lines hold a syntax error, a wrong checksum for prog and another firmware value.
    // Reading on past the final line would throw or change one of the results below.
    const auto a = verify(withFinal({"Header", "prog:" + hexOf("x"), "$:01"}) +
                              "garbage\nprog:" + std::string(64, '0') + "\n$:FF\n",
                          {0x01});
    EXPECT_TRUE(a.file.ok);
    EXPECT_TRUE(a.application.ok);
    EXPECT_EQ(a.firmware.expected, "01");
    EXPECT_TRUE(a.firmware.ok);
}

// The device bytes are turned into upper-case hex and compared as text, so 01ab in the file does
// not match the bytes 01 AB.
TEST_F(ChecksumsFile, FirmwareLineAgainstDeviceValue)
{
    const std::string good = withFinal({"Header", "$:01AB"});
    const auto matched = verify(good, {0x01, 0xAB});
    EXPECT_EQ(matched.firmware.computed, "01AB");
    EXPECT_TRUE(matched.firmware.ok);

    const auto lower = verify(withFinal({"Header", "$:01ab"}), {0x01, 0xAB});
    EXPECT_EQ(lower.firmware.computed, "01AB");
    EXPECT_FALSE(lower.firmware.ok);

    // The reference is still reported when there is no device value, but an empty computed value
    // never counts as a match.
    const auto noDevice = verify(good);
    EXPECT_EQ(noDevice.firmware.expected, "01AB");
    EXPECT_EQ(noDevice.firmware.computed, "");
    EXPECT_FALSE(noDevice.firmware.ok);

    EXPECT_FALSE(verify(withFinal({"Header"}), {0x01, 0xAB}).firmware.ok) << "no $ line";
}

TEST_F(ChecksumsFile, ApplicationPassesOnlyWhenEveryEntryMatches)
{
    write("a.bin", "aaa");
    write("b.bin", "bbb");
    const std::string aOk = "a.bin:" + hexOf("aaa"), bOk = "b.bin:" + hexOf("bbb");
    const std::string aBad = "a.bin:" + hexOf("zzz"), bBad = "b.bin:" + hexOf("zzz");
    // The entry and computed columns follow one rule: the first failing entry is reported, or the
    // last one when all match. The missing file and the folder carry the hash of empty text, so
    // treating something unreadable as an empty file would wrongly pass.
    const struct {
        const char* what;
        std::vector<std::string> entries;
        bool ok;
        std::string entry;
        std::string computed;
    } cases[] = {
        {"all match", {aOk, bOk}, true, "b.bin", hexOf("bbb")},
        {"first wrong, last right", {aBad, bOk}, false, "a.bin", hexOf("aaa")},
        {"first right, last wrong", {aOk, bBad}, false, "b.bin", hexOf("bbb")},
        {"missing file", {"gone.bin:" + hexOf("")}, false, "gone.bin", ""},
        {"missing file before a good one", {"gone.bin:" + hexOf(""), aOk}, false, "gone.bin", ""},
        {"a folder", {".:" + hexOf("")}, false, ".", ""},
        {"lower-case reference",
         {"a.bin:" + QString::fromStdString(hexOf("aaa")).toLower().toStdString()},
         false,
         "a.bin",
         hexOf("aaa")},
        {"no entry", {}, false, "", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines{"Header"};
        lines.insert(lines.end(), c.entries.begin(), c.entries.end());
        const auto a = verify(withFinal(lines));
        // The final line is right in every row, so a failure can come only from the entries.
        EXPECT_TRUE(a.file.ok) << c.what;
        EXPECT_EQ(a.application.ok, c.ok) << c.what;
        EXPECT_EQ(a.application.entry, c.entry) << c.what;
        EXPECT_EQ(a.application.computed, c.computed) << c.what;
    }
}

// Local files that are not what an entry should name: each is a failed
// entry, found out without reading it (no wait on a FIFO, no endless read of
// a device, no huge file taken in).
TEST_F(ChecksumsFile, EntriesThatAreNotBoundedRegularFilesFail)
{
    // Nobody writes to this FIFO, so an ordinary open for reading would block the test.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // The link itself is harmless to look at; the type that counts is that of its target.
    fs::create_symlink("/dev/zero", path("zero-link"));
    {
        std::ofstream big(path("big"), std::ios::binary);
    }
    // One byte past the limit is the smallest size that must be refused.
    fs::resize_file(path("big"), kChecksumEntryMaxBytes + 1); // sparse: no disk, no time
    write("prog", "program bytes");
    const std::string good = "prog:" + hexOf("program bytes");
    for (const std::string& name : {std::string("/dev/zero"), path("fifo"), path("zero-link"), path("big")}) {
        // The good entry comes first, so a correct report has to name the second one. The hash of
        // empty text would match if the file were taken as empty.
        const auto a = verify(withFinal({"Header", good, name + ":" + hexOf("")}));
        EXPECT_TRUE(a.file.ok) << name;
        EXPECT_FALSE(a.application.ok) << name;
        EXPECT_EQ(a.application.entry, name);
        EXPECT_EQ(a.application.computed, "") << name;
    }
    // Called directly, the helpers throw with the reason, whereas verification turns the same
    // refusals into a failed entry.
    EXPECT_EQ(thrownBy([&] { hash_file_stribog256(path("fifo")); }), "Not a regular file: " + path("fifo"));
    EXPECT_EQ(thrownBy([&] { read_file(path("big")); }), "File too large: " + path("big"));
}

// The checksum file itself: refused when it is not a regular file or larger
// than the bound, whether it is read from disk or from a stream, and by
// integrity control at start-up.
TEST_F(ChecksumsFile, OversizedOrSpecialChecksumFilesAreRefused)
{
    ASSERT_EQ(::mkfifo(path("fifo.txt").c_str(), 0600), 0);
    EXPECT_EQ(thrownBy([&] { verify_checksums_file(path("fifo.txt"), {}); }),
              "Not a regular file: " + path("fifo.txt"));

    // A valid file padded past the bound by lines after the final line.
    const std::string valid = withFinal({"Header", "$:01"});
    // The padding alone is as long as the limit, so the whole is larger by the length of the valid
    // text. Lines after the final one are ignored, which leaves size as the only ground for
    // refusal.
    const std::string oversized = write("big.txt", valid + std::string(kChecksumsFileMaxBytes, '\n'));
    EXPECT_EQ(thrownBy([&] { verify_checksums_file(oversized, {0x01}); }), "File too large: " + oversized);
    // The same kind of padding within the limit passes, so the padding itself is not what is
    // refused.
    EXPECT_TRUE(verify_checksums_file(write("fits.txt", valid + std::string(1000, '\n')), {0x01}).file.ok);

    // One endless line: the stream is given up after the bound.
    struct Endless : std::streambuf {
        int_type underflow() override
        {
            // Offers the same 4096 bytes again on every refill and never reports the end, so only
            // a limit in the reader can stop it.
            setg(m_piece, m_piece, m_piece + sizeof m_piece);
            return 'A';
        }
        char m_piece[4096] = {};
    } endless;
    // The array starts as zeros and must be filled before the first read, because underflow has to
    // return the character that the get area starts with.
    std::fill(std::begin(endless.m_piece), std::end(endless.m_piece), 'A');
    std::istream stream(&endless);
    EXPECT_EQ(thrownBy([&] { verify_checksums_file_intl(stream, {}); }), "This file bytes file is too large.");

    // Start-up: a huge sxverify.txt is refused before it is read.
    const std::string huge = path("sxverify.txt");
    write("sxverify.txt", valid);
    // Grows the valid file to 512 MiB without writing the data.
    fs::resize_file(huge, std::uintmax_t(512) << 20);
    // integrity_control does its check in the constructor and logs the refusal instead of
    // throwing, so capturing starts before it is built.
    testing::internal::CaptureStdout();
    integrity_control control(huge);
    const std::string said = testsupport::loggedProblems(testing::internal::GetCapturedStdout());
    EXPECT_FALSE(control.fileChecksumIsOk());
    EXPECT_NE(said.find("too large"), std::string::npos) << said;
}

// A relative entry is taken from the checksum file's folder, not from the
// working directory; an absolute one as it stands.
TEST_F(ChecksumsFile, EntriesResolveAgainstTheFilesFolder)
{
    write("prog", "in the folder");
    const auto cwd = fs::current_path();
    // The working directory is moved away from the fixture's folder, so a lookup relative to it
    // would not find this prog.
    fs::current_path(fs::temp_directory_path());
    const auto relative = verify(withFinal({"Header", "prog:" + hexOf("in the folder")}));
    const auto absolute = verify(withFinal({"Header", path("prog") + ":" + hexOf("in the folder")}));
    // The directory belongs to the whole process and is restored before the checks, so later tests
    // start from where they expect.
    fs::current_path(cwd);
    EXPECT_TRUE(relative.application.ok);
    EXPECT_TRUE(absolute.application.ok);
}

// sxverify.txt written by the build beside a real program (see CMakeLists.txt).
TEST_F(ChecksumsFile, BuildWritesPassingFileBesideProgram)
{
    const fs::path probeDir = fs::path(SXVERIFY_PROBE_PATH).parent_path();
    const auto built =
        verify_checksums_file((probeDir / "sxverify.txt").string(), chipemu::ChipConfig::defaultChecksum());
    EXPECT_TRUE(built.file.ok);
    EXPECT_TRUE(built.application.ok);
    // The entry is the bare file name, which is what lets the folder be moved below.
    EXPECT_EQ(built.application.entry, fs::path(SXVERIFY_PROBE_PATH).filename().string());
    EXPECT_TRUE(built.firmware.ok);

    // The folder moves as a whole; a single changed byte of the program fails.
    const fs::path copy = path("moved");
    fs::copy(probeDir, copy);
    const fs::path program = copy / fs::path(SXVERIFY_PROBE_PATH).filename();
    // No device value is passed, so only the application result is looked at here.
    EXPECT_TRUE(verify_checksums_file((copy / "sxverify.txt").string(), {}).application.ok);
    {
        std::fstream f(program, std::ios::in | std::ios::out | std::ios::binary);
        // Reads the byte at offset 100, then seeks back before writing, as a file stream needs a
        // seek between the two. XOR with 1 always changes the byte and keeps the file size.
        f.seekg(100);
        const char c = static_cast<char>(f.get());
        f.seekp(100);
        f.put(static_cast<char>(c ^ 1));
    }
    const auto tampered = verify_checksums_file((copy / "sxverify.txt").string(), {});
    // The final line covers the text of the checksum file and not the program's bytes, so it still
    // holds.
    EXPECT_TRUE(tampered.file.ok);
    EXPECT_FALSE(tampered.application.ok);
}

TEST_F(ChecksumsFile, GeneratorRefusesBadFirmwareAndAcceptsLowerCase)
{
    write("prog", "p");
    const std::string tool = SXVERIFY_GEN_PATH;
    const std::string out = path("sxverify.txt");
    // Returns the status of the shell command, which is 0 when the tool succeeds. Its error output
    // is dropped because two of the runs are meant to fail.
    const auto run = [&](const std::string& fw) {
        return std::system(
            (tool + " --firmware " + fw + " --output " + out + " " + path("prog") + " 2>/dev/null").c_str());
    };
    // "ABC" has an odd number of digits, and "XY" has an even length but no hex digits.
    EXPECT_NE(run("ABC"), 0);
    EXPECT_NE(run("XY"), 0);
    // A refused run must not leave an output file behind that could be taken for a good one.
    EXPECT_FALSE(fs::exists(out));
    ASSERT_EQ(run("01ab"), 0);
    const auto a = verify_checksums_file(out, {0x01, 0xAB});
    EXPECT_TRUE(a.file.ok);
    EXPECT_TRUE(a.application.ok);
    EXPECT_EQ(a.application.entry, "prog");
    // Verification compares upper-case text, so this passes only if the tool wrote 01ab as 01AB.
    EXPECT_TRUE(a.firmware.ok);

    // A program outside the output's folder is named by its absolute path.
    fs::create_directory(path("out"));
    const std::string other = path("out") + "/sxverify.txt";
    ASSERT_EQ(std::system((tool + " --firmware 01 --output " + other + " " + path("prog")).c_str()), 0);
    const auto elsewhere = verify_checksums_file(other, {0x01});
    EXPECT_TRUE(elsewhere.application.ok);
    // The path is resolved before comparing, since the temporary folder may itself be reached
    // through a symbolic link.
    EXPECT_EQ(elsewhere.application.entry, fs::weakly_canonical(path("prog")).string());
}
