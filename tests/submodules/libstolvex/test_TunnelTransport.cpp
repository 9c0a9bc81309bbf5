#include "stolvex/BaseApplet.h"
#include "stolvex/ConfigurationApplet.h"
#include "stolvex/ConfigurationAppletException.h"
#include "FdCapture.h"
#include "stolvex/Logger.h"
#include "stolvex/ProcessQuit.h"
#include "TunnelDeviceFixture.h"
#include "stolvex/TunnelFileTransport.h"
#include "testsupport/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace tunneltest;

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_logLines;
void recordLog(int, const char* message)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logLines.push_back(message);
}
size_t logCount(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    size_t n = 0;
    for (const auto& l : g_logLines)
        n += l.find(text) != std::string::npos;
    return n;
}

// An applet with no status-word handling of its own, to see what the
// transport discipline hands back.
class RawApplet : public BaseApplet {
public:
    using BaseApplet::BaseApplet;
    void select() override {}
    std::vector<int> thrown;

protected:
    void throwAppletException(int sw) override { thrown.push_back(sw); }
};

class TunnelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(g_logMutex);
            g_logLines.clear();
        }
        m_oldSink = sxlog::setSyslogSink(recordLog);
        ASSERT_TRUE(m_temp.valid());
        m_dir = m_temp.path();
        m_file = m_dir + "/readme.pdf";
        ASSERT_TRUE(testsupport::writeFile(m_file, std::string(64 * 1024, '\0')));
    }
    void TearDown() override { sxlog::setSyslogSink(m_oldSink); }
    // Fast timings so that a silent chip costs milliseconds.
    static TunnelFileTransport::Settings fast(unsigned polls = 200)
    {
        TunnelFileTransport::Settings s;
        s.pollIntervalMs = 1;
        s.maxPolls = polls;
        s.attempts = 3;
        return s;
    }
    std::unique_ptr<RawApplet> applet(unsigned polls = 200)
    {
        return std::unique_ptr<RawApplet>(
            new RawApplet(std::unique_ptr<ApduTransport>(new TunnelFileTransport(m_dir, fast(polls)))));
    }

    sxlog::SyslogSink m_oldSink = nullptr;
    testsupport::TempDir m_temp;
    std::string m_dir;
    std::string m_file;
};

const std::vector<uint8_t> kCommand = {0x80, 0x0A, 0x20, 0x00, 0x01, 0x01};

} // namespace

TEST_F(TunnelTest, DefaultTimingsAreTheDrivesOwn)
{
    const TunnelFileTransport::Settings s;
    EXPECT_EQ(s.pollIntervalMs, 10);
    EXPECT_EQ(s.maxPolls, 10000u);
    EXPECT_EQ(s.attempts, 3u);
    TunnelFileTransport t(m_dir);
    EXPECT_EQ(t.attempts(), 3u);
    EXPECT_EQ(t.filePath(), m_dir + "/readme.pdf");
}

TEST_F(TunnelTest, AnswerComesBackWithItsStatusWord)
{
    TunnelDevice dev(m_file, [](const std::vector<uint8_t>&) {
        return std::vector<Step>{{sectorOf({{0x01, 0x02, 0x03, 0x90, 0x00}}), {}, 0}};
    });
    auto a = applet();
    std::vector<uint8_t> answer;
    a->send(kCommand, answer);
    EXPECT_EQ(answer, std::vector<uint8_t>({0x01, 0x02, 0x03, 0x90, 0x00}));
    ASSERT_EQ(dev.commands().size(), 1u);
    EXPECT_EQ(dev.commands()[0], kCommand);
    // Status words travel inside the answer on this transport.
    EXPECT_TRUE(a->thrown.empty());
    EXPECT_EQ(logCount("Send by MSCD2CCID"), 1u);
}

// Every frame before the final one must be passed over: busy frames silently,
// broken ones with the signature message. Each carries 6F 00, so taking any of
// them as the answer shows.
TEST_F(TunnelTest, BusyAndBrokenFramesArePassedOver)
{
    struct Case {
        const char* what;
        AnswerFrame bad;
        bool logsSignature;
    } cases[] = {
        {"pending frame first", {{0x6F, 0x00}, 1, "MSCD2CCID", false, false, 0}, false},
        {"other pending value", {{0x6F, 0x00}, 0xFFFFFFFF, "MSCD2CCID", false, false, 0}, false},
        {"host magic with pending 0", {{0x6F, 0x00}, 0, "CCID2MSCD", false, false, 0}, false},
        {"wrong magic", {{0x6F, 0x00}, 0, "MSCD2CCIX", false, false, 0}, true},
        {"bad data CRC", {{0x6F, 0x00}, 0, "MSCD2CCID", true, false, 0}, true},
        {"bad header CRC", {{0x6F, 0x00}, 0, "MSCD2CCID", false, true, 0}, true},
        {"over-long length", {{0x6F, 0x00}, 0, "MSCD2CCID", false, false, 262}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = logCount("Invalid response signature");
        TunnelDevice dev(m_file, [&](const std::vector<uint8_t>&) {
            Step bad{sectorOf(c.bad), {}, 0};
            if (c.logsSignature)
                bad.until = [&] { return logCount("Invalid response signature") > before; };
            else
                bad.holdMs = 30; // about thirty host polls
            return std::vector<Step>{bad, {sectorOf({{0xAB, 0x90, 0x00}}), {}, 0}};
        });
        auto a = applet(2000);
        std::vector<uint8_t> answer;
        a->send(kCommand, answer);
        EXPECT_EQ(answer, std::vector<uint8_t>({0xAB, 0x90, 0x00}));
        if (c.logsSignature)
            EXPECT_GE(logCount("Invalid response signature " + m_file), 1u);
        else
            EXPECT_EQ(logCount("Invalid response signature"), before);
    }
}

// The drive copies the request's CLA INS P1 P2 into its answer: an answer
// naming another command is a late one to an earlier request, never this
// request's. A drive that copies nothing (zeros) is still understood.
TEST_F(TunnelTest, LateAnswerToAnotherRequestIsPassedOver)
{
    const std::vector<uint8_t> header(kCommand.begin(), kCommand.begin() + 4);
    const struct {
        const char* what;
        std::vector<uint8_t> echoed;
    } drives[] = {{"drive that copies the request", header}, {"drive that copies nothing", {}}};
    for (const auto& d : drives) {
        SCOPED_TRACE(d.what);
        TunnelDevice dev(m_file, [&](const std::vector<uint8_t>&) {
            const std::vector<uint8_t> otherRequest = {0x80, 0xA6, 0x00, 0x05};
            return std::vector<Step>{{sectorOf({{0x11, 0x22, 0x90, 0x00}}, otherRequest), {}, 30},
                                     {sectorOf({{0xAB, 0x90, 0x00}}, d.echoed), {}, 0}};
        });
        auto a = applet(2000);
        std::vector<uint8_t> answer;
        a->send(kCommand, answer);
        EXPECT_EQ(answer, std::vector<uint8_t>({0xAB, 0x90, 0x00}));
    }
}

TEST_F(TunnelTest, SilentChipGivesFFFFAfterEveryAttempt)
{
    const auto start = std::chrono::steady_clock::now();
    auto a = applet(50);
    std::vector<uint8_t> answer = {0x12};
    a->send(kCommand, answer);
    EXPECT_EQ(answer, std::vector<uint8_t>({0xFF, 0xFF}));
    EXPECT_EQ(logCount("Unsuccessful use MSCD2CCID attempt: "), 3u);
    EXPECT_EQ(logCount("Unsuccessful use MSCD2CCID attempt: 3"), 1u);
    EXPECT_EQ(logCount("Time taken by MSCD2CCID is "), 3u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // The same through an applet that checks its status word.
    EXPECT_THROW(
        {
            try {
                ConfigurationApplet cfg(m_dir, BaseApplet::MSCD2CCID, TunnelFileTransport::factory(fast(20)));
            } catch (const ConfigurationAppletException& e) {
                EXPECT_EQ(e.code, 0xFFFF);
                throw;
            }
        },
        ConfigurationAppletException);
}

TEST_F(TunnelTest, CommandTooLargeForSector)
{
    std::vector<uint8_t> big(449, 0x00);
    big[0] = 0x80;
    auto a = applet();
    std::vector<uint8_t> answer;
    a->send(big, answer);
    EXPECT_EQ(answer, std::vector<uint8_t>({0xFF, 0xFF}));
    EXPECT_EQ(logCount("Command too large for sector"), 3u);

    // 448 bytes still fit in the sector.
    std::vector<uint8_t> fits(448, 0x00);
    fits[0] = 0x80;
    TunnelDevice dev(m_file, [](const std::vector<uint8_t>&) {
        return std::vector<Step>{{sectorOf({{0x90, 0x00}}), {}, 0}};
    });
    a->send(fits, answer);
    EXPECT_EQ(answer, std::vector<uint8_t>({0x90, 0x00}));
    ASSERT_EQ(dev.commands().size(), 1u);
    EXPECT_EQ(dev.commands()[0], fits);
    EXPECT_EQ(logCount("Command too large for sector"), 3u);
}

TEST_F(TunnelTest, RequestIsOneSectorOnDisk)
{
    const std::vector<uint8_t> select = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01};
    // Garbage around and in the sector shows what the write covers.
    {
        FILE* f = fopen(m_file.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> junk(1536, 0xEE);
        fseek(f, 0x9400 - 512, SEEK_SET);
        fwrite(junk.data(), 1, junk.size(), f);
        fclose(f);
    }
    auto a = applet(1);
    std::vector<uint8_t> answer;
    a->send(select, answer);
    EXPECT_EQ(answer, std::vector<uint8_t>({0xFF, 0xFF}));

    FILE* f = fopen(m_file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> disk(1536);
    fseek(f, 0x9400 - 512, SEEK_SET);
    ASSERT_EQ(fread(disk.data(), 1, disk.size(), f), disk.size());
    fclose(f);
    std::vector<uint8_t> expected(512, 0);
    const auto frame = fs_tunel_obj(select, fs_tunel_obj::send).data();
    ASSERT_EQ(frame.size(), 77u);
    std::copy(frame.begin(), frame.end(), expected.begin());
    EXPECT_EQ(std::vector<uint8_t>(disk.begin() + 512, disk.begin() + 1024), expected);
    // The neighbouring sectors are untouched.
    EXPECT_TRUE(std::all_of(disk.begin(), disk.begin() + 512, [](uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(std::all_of(disk.begin() + 1024, disk.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(TunnelTest, MissingTunnelFile)
{
    unlink(m_file.c_str());
    auto a = applet(5);
    EXPECT_EQ(logCount("Can't create applet object"), 1u);
    std::vector<uint8_t> answer;
    a->send(kCommand, answer);
    EXPECT_EQ(answer, std::vector<uint8_t>({0xFF, 0xFF}));
}

TEST_F(TunnelTest, FileLookupOrder)
{
    struct Case {
        std::vector<std::string> present;
        std::string expected;
    } cases[] = {
        {{"stolvex.exe", "Windows/stolvex.exe"}, "stolvex.exe"},
        {{"Windows_x86/stolvex.exe", "Windows_x64/stolvex.exe"}, "Windows_x64/stolvex.exe"},
        {{"Windows_x86/stolvex.exe"}, "Windows_x86/stolvex.exe"},
        {{"readme.pdf", "stolvex.exe"}, "readme.pdf"},
        {{"other.txt"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const testsupport::TempDir lookup;
        const std::string dir = lookup.path();
        for (const auto& p : c.present)
            ASSERT_TRUE(testsupport::writeFile(dir + "/" + p, ""));
        EXPECT_EQ(BaseApplet::getAPDUFilePath(dir), c.expected.empty() ? "" : dir + "/" + c.expected);
        // A trailing slash is kept as it is; the doubled one still names the file.
        if (!c.expected.empty()) {
            EXPECT_EQ(BaseApplet::getAPDUFilePath(dir + "/"), dir + "//" + c.expected);
        }
    }
}

// The tunnel file is opened only as the regular file on the drive's volume:
// a link to a user's file, or a linked folder leading to another file system,
// never receives the request sector (it carries passwords in the clear).
TEST_F(TunnelTest, LinksAndFilesOffTheVolumeAreRefused)
{
    const testsupport::TempDir user;
    const testsupport::TempDir foreign("/dev/shm"); // another file system
    ASSERT_TRUE(user.valid() && foreign.valid());
    const std::string userFile = user.sub("notes.txt");
    const std::string foreignDir = foreign.path();
    const std::string foreignFile = foreign.sub("stolvex.exe");
    const std::string userText = "my own notes\n";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string victim;
        std::string before;
    } cases[] = {
        {"tunnel file linked to a user's file",
         [&] {
             unlink(m_file.c_str());
             ASSERT_EQ(symlink(userFile.c_str(), m_file.c_str()), 0);
         },
         userFile, userText},
        {"tunnel folder linked to another file system",
         [&] {
             unlink(m_file.c_str());
             ASSERT_EQ(symlink(foreignDir.c_str(), (m_dir + "/Windows").c_str()), 0);
         },
         foreignFile, std::string(64 * 1024, '\0')},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeFile(c.victim, c.before));
        c.arrange();
        auto a = applet(5);
        std::vector<uint8_t> answer;
        a->send(kCommand, answer);
        EXPECT_EQ(answer, std::vector<uint8_t>({0xFF, 0xFF}));
        EXPECT_EQ(testsupport::readFile(c.victim), c.before);
        unlink(c.victim.c_str());
        unlink((m_dir + "/Windows").c_str());
        unlink(m_file.c_str());
    }
}

// The quit is process-wide and never undone, so it runs in a child process.
// A chip that never answers, at the drive's own timings (100 s an attempt):
// the wait ends at the quit, no attempt follows, and a command after the
// quit never reaches the tunnel file.
using TunnelQuitDeathTest = TunnelTest;
TEST_F(TunnelQuitDeathTest, TheWaitEndsAtTheQuitAndNothingIsSentAfter)
{
    const auto sectorBytes = [this] {
        std::vector<uint8_t> bytes(512);
        FILE* f = fopen(m_file.c_str(), "rb");
        if (f) {
            fseek(f, 0x9400, SEEK_SET);
            bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
            fclose(f);
        }
        return bytes;
    };
    EXPECT_EXIT(
        {
            RawApplet a(std::unique_ptr<ApduTransport>(new TunnelFileTransport(m_dir)));
            std::thread quit([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                stolvex::beginProcessQuit();
            });
            const auto start = std::chrono::steady_clock::now();
            int failed = 0;
            try {
                std::vector<uint8_t> answer;
                a.send(kCommand, answer);
                failed = 1; // the wait was not given up
            } catch (const stolvex::ProcessQuitting&) {
            }
            quit.join();
            if (!failed && std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
                failed = 2;
            if (!failed && logCount("Unsuccessful use MSCD2CCID attempt") != 0)
                failed = 3;
            testsupport::writeFile(m_file, std::string(64 * 1024, '\0'));
            // Through the applet, and straight to the transport as the
            // arrival probe does.
            try {
                a.send(kCommand);
                failed = failed ? failed : 4;
            } catch (const stolvex::ProcessQuitting&) {
            }
            try {
                std::vector<uint8_t> answer;
                TunnelFileTransport(m_dir).exchange(kCommand, answer);
                failed = failed ? failed : 4;
            } catch (const stolvex::ProcessQuitting&) {
            }
            if (!failed && sectorBytes() != std::vector<uint8_t>(512, 0))
                failed = 5; // written after the quit
            std::_Exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}
