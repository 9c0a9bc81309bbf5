// The stolvex-chip-emulator program through its tunnel front end and its
// control lines, as other tests drive it.
#include "ChipHost.h"
#include "FrontEndTable.h"
#include "TunnelHost.h"

#include "chipemu/Crypto.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"
#include "testsupport/TempVolume.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fstream>

using namespace chipemu;

namespace {
// Runs the emulator program on a temporary volume and talks to it through the tunnel file there. A
// test calls startEmulator, takes a host and steers the program with control lines. emu is
// declared after volume and so is destroyed first, while the volume still exists.
struct ProgramFixture : ::testing::Test {
    testsupport::TempVolume volume;
    std::unique_ptr<testsupport::EmulatorProcess> emu;

    void SetUp() override { ASSERT_TRUE(volume.valid()); }
    // Replaces any tunnelDir given by the caller. The new process object is built before the old
    // one in emu is destroyed, so a test that starts twice stops the first emulator beforehand. A
    // failed assertion here leaves only this helper, not the calling test.
    void startEmulator(testsupport::EmulatorOptions o = {})
    {
        o.tunnelDir = volume.path();
        emu = std::make_unique<testsupport::EmulatorProcess>(o);
        ASSERT_TRUE(emu->start()) << emu->lastReply();
    }
    ChipHost host()
    {
        // The path is captured by value and the file is opened afresh for each command, so a host
        // outlives this call and keeps no connection to the program. A request without an answer
        // comes back as empty bytes.
        std::string file = volume.path() + "/readme.pdf";
        return ChipHost([file](const Bytes& c) { return tunnelTransmit(file, c).answer; });
    }
};
} // namespace

TEST_F(ProgramFixture, AnswersTheTableLikeTheInProcessChip)
{
    startEmulator();
    ChipHost tunnel = host();
    auto viaProgram = runTable(tunnel);
    Chip chip;
    std::string err;
    ASSERT_TRUE(chip.load(emu->stateFile(), &err)) << err; // same salt as the program's chip
    ChipHost direct(chip);
    auto inProcess = runTable(direct);
    // runTable gives one answer per command of the same table, so both lists have equal length.
    for (std::size_t i = 0; i < inProcess.size(); ++i)
        EXPECT_EQ(viaProgram[i], inProcess[i]) << "command " << i;
}

TEST_F(ProgramFixture, ControlLines)
{
    startEmulator();
    ChipHost h = host();
    Bytes out;
    // A plain sw line replaces one answer: the next command gets 6A81 and the one after it is
    // normal again.
    ASSERT_TRUE(emu->control("sw 6A81"));
    EXPECT_EQ(h.clear(0x00, 0x00, {}, out), 0x6A81);
    EXPECT_EQ(h.clear(0x00, 0x00, {}, out), sw::OK);
    EXPECT_FALSE(emu->control("sw 12"));
    // One named command: the second GET DEVICE STATE after the line.
    ASSERT_TRUE(emu->control("sw 6A82 on 0006 2"));
    // Another command in between does not count. The first 0006 passes, the second gets 6A82, and
    // the third passes because the line is used up.
    EXPECT_EQ(h.clear(0x00, 0x00, {}, out), sw::OK);
    EXPECT_EQ(h.clear(0x00, 0x06, {}, out), sw::OK);
    EXPECT_EQ(h.clear(0x00, 0x06, {}, out), 0x6A82);
    EXPECT_EQ(h.clear(0x00, 0x06, {}, out), sw::OK);
    // Two hex digits name an instruction byte, here A4 for SELECT, where four name the P1 P2 pair.
    ASSERT_TRUE(emu->control("sw 6A82 on A4"));
    EXPECT_EQ(h.select(Chip::kMainAid), 0x6A82);
    ASSERT_TRUE(emu->control("sw 6985 on 0006"));
    // Clears the 6985 line before it has fired, so the next 0006 is answered normally.
    ASSERT_TRUE(emu->control("sw off"));
    EXPECT_EQ(h.clear(0x00, 0x06, {}, out), sw::OK);
    // In turn: a wrong keyword, three digits instead of four, a count of zero, as counting starts
    // at one, and a count that is no number.
    for (const char* bad : {"sw 6A82 at 0006", "sw 6A82 on 006", "sw 6A82 on 0006 0", "sw 6A82 on 0006 x"})
        EXPECT_FALSE(emu->control(bad)) << bad;
    EXPECT_FALSE(emu->control("fill-journal some"));
    EXPECT_FALSE(emu->control("random"));
    EXPECT_FALSE(emu->control("random sometimes"));
    EXPECT_FALSE(emu->control("no-such-line"));
    EXPECT_EQ(emu->lastReply(), "error unknown control line");

    // A fixed generator: every GET RANDOM the same zero bytes, across a
    // reboot, until switched back.
    ASSERT_TRUE(emu->control("random fixed"));
    Bytes first, second;
    EXPECT_EQ(h.clear(0x00, 0x05, {240}, first), sw::OK);
    ASSERT_TRUE(emu->control("reboot"));
    EXPECT_EQ(h.clear(0x00, 0x05, {17}, second), sw::OK);
    EXPECT_EQ(first, Bytes(240, 0));
    EXPECT_EQ(second, Bytes(17, 0));
    ASSERT_TRUE(emu->control("random normal"));
    EXPECT_EQ(h.clear(0x00, 0x05, {240}, first), sw::OK);
    EXPECT_EQ(h.clear(0x00, 0x05, {240}, second), sw::OK);
    // Two random answers of 240 bytes match by chance with a probability of 2^-1920, so equality
    // means the generator is still fixed.
    EXPECT_NE(first, second);
    EXPECT_NE(first, Bytes(240, 0));

    ASSERT_TRUE(emu->control("pending 3"));
    auto r = tunnelTransmit(volume.path() + "/readme.pdf", ChipHost::command(0x00, 0x06, {}));
    EXPECT_TRUE(r.answered);
    // One busy frame is enough to ask for: the host polls and may miss some, and tunnelTransmit
    // does not count a run of them one by one.
    EXPECT_GE(r.busyFrames, 1u);

    ASSERT_TRUE(emu->control("remove"));
    r = tunnelTransmit(volume.path() + "/readme.pdf", ChipHost::command(0x00, 0x06, {}),
                       std::chrono::milliseconds(100));
    EXPECT_FALSE(r.answered);
    ASSERT_TRUE(emu->control("insert"));

    // A signed-in channel is gone after a reboot line.
    ASSERT_EQ(h.signIn(0, ChipConfig::defaultAdminPassword()), sw::OK);
    ASSERT_TRUE(emu->control("fill-journal"));
    Bytes header;
    ASSERT_EQ(h.send(0x00, 0x07, {0, 0, 0, 0, 16}, header), sw::OK);
    // Bit 0 of byte 9 in the answer is what the test takes as the sign that fill-journal had its
    // effect.
    EXPECT_TRUE(header[9] & 1);
    ASSERT_TRUE(emu->control("corrupt-mac"));
    EXPECT_EQ(h.send(0x00, 0x06), 0); // the host refuses the answer
    ASSERT_TRUE(emu->control("reboot"));
    h.sm.close();
    EXPECT_EQ(h.clear(0x10, 0x06, {1}, out), sw::PRE_AUTHENTICATION_REQUIRED);
    // The process has to be stopped before it has an exit code to read.
    emu->stop();
    EXPECT_EQ(emu->exitCode(), 0);
}

// A drive cut off right after one command: the command itself is answered,
// nothing after it is answered (nor done) until the drive comes back.
TEST_F(ProgramFixture, CutLinesLeaveOrFallSilentAfterTheNthCommand)
{
    const std::string file = volume.path() + "/readme.pdf";
    // One attempt with a 300 ms limit, since a silent drive would otherwise cost 5 seconds per
    // call.
    const auto answered = [&](std::uint8_t p1, std::uint8_t p2) {
        return tunnelTransmit(file, ChipHost::command(p1, p2, {}), std::chrono::milliseconds(300)).answered;
    };
    // Both words must behave alike to the host, so each gets the same steps on a freshly started
    // emulator.
    for (const char* how : {"leave", "silent"}) {
        SCOPED_TRACE(how);
        startEmulator();
        ChipHost h = host();
        Bytes out;
        // Counted as follows: 0006 is the first, 0000 is not counted, 0006 is the second and still
        // gets its answer. After that even 0000 goes unanswered until insert.
        ASSERT_TRUE(emu->control(std::string(how) + " after 0006 2"));
        EXPECT_EQ(h.clear(0x00, 0x06, {}, out), sw::OK);
        EXPECT_EQ(h.clear(0x00, 0x00, {}, out), sw::OK);
        EXPECT_EQ(h.clear(0x00, 0x06, {}, out), sw::OK) << "the cut's own command is answered";
        EXPECT_FALSE(answered(0x00, 0x00));
        EXPECT_FALSE(answered(0x00, 0x06));
        ASSERT_TRUE(emu->control("insert"));
        EXPECT_EQ(h.clear(0x00, 0x06, {}, out), sw::OK);
        EXPECT_TRUE(answered(0x00, 0x06)) << "once only";
        for (const char* bad : {"leave 0006", "silent after 006", "leave after 0006 0", "silent after 0006 x"})
            EXPECT_FALSE(emu->control(bad)) << bad;
        emu->stop();
    }
}

// A drive slow at one step: the answer after the Nth command of an
// operation goes out late, the others at once.
TEST_F(ProgramFixture, ADelayAfterTheNthCommandHoldsBackTheNextAnswerOnly)
{
    // Must stay well under the 5 seconds tunnelTransmit waits by default, or the late answer would
    // be taken for none; and well over a normal exchange, or the upper bounds below would fail.
    constexpr int kLateMs = 2000;
    startEmulator();
    ChipHost h = host();
    Bytes out;
    // Times the whole round trip, polling included, and also checks that the command succeeded.
    const auto answerMs = [&](std::uint8_t p1, std::uint8_t p2) {
        const auto since = std::chrono::steady_clock::now();
        EXPECT_EQ(h.clear(p1, p2, {}, out), sw::OK);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    };
    ASSERT_TRUE(emu->control("delay " + std::to_string(kLateMs) + " after 0006 2"));
    EXPECT_LT(answerMs(0x00, 0x06), kLateMs);
    EXPECT_LT(answerMs(0x00, 0x00), kLateMs);
    EXPECT_LT(answerMs(0x00, 0x06), kLateMs) << "the Nth command itself is answered at once";
    // The delay falls on whichever command follows the second 0006, here 0000, although the
    // control line does not name it.
    EXPECT_GE(answerMs(0x00, 0x00), kLateMs);
    EXPECT_LT(answerMs(0x00, 0x06), kLateMs) << "once only";
    for (const char* bad : {"delay 100 after 006", "delay 100 after 0006 0", "delay x after 0006", "delay 100 later"})
        EXPECT_FALSE(emu->control(bad)) << bad;
    emu->stop();
}

TEST_F(ProgramFixture, StateSurvivesARestart)
{
    testsupport::EmulatorOptions o;
    // Lets the account be added below in clear, without signing in first.
    o.permissive = true;
    startEmulator(o);
    std::string state = emu->stateFile();
    ChipHost h = host();
    Account a;
    a.id = 3;
    std::string label = "dave";
    std::copy(label.begin(), label.end(), a.label.begin());
    Bytes out;
    ASSERT_EQ(h.clear(0x10, 0x00, a.record(), out), sw::OK);
    emu->stop();
    auto first = std::move(emu); // owns the directory of the state file

    testsupport::EmulatorOptions again;
    // The second emulator reads the file the first one wrote, so the first must have been stopped
    // by now.
    again.stateFile = state;
    startEmulator(again);
    ChipHost h2 = host();
    EXPECT_EQ(h2.clear(0x00, 0x02, {}, out), sw::OK);
    // The list holds the account ids as four bytes each, lowest first: 0, then the 3 added before
    // the restart.
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 3, 0, 0, 0}));
    // Not permissive now: changes need a session.
    EXPECT_EQ(h2.clear(0x10, 0x02, {3, 0, 0, 0}, out), sw::PRE_AUTHENTICATION_REQUIRED);
}

TEST(Program, RefusesBadArguments)
{
    testsupport::EmulatorOptions o; // neither a vpcd port nor a tunnel directory
    testsupport::EmulatorProcess emu(o);
    EXPECT_FALSE(emu.start(std::chrono::seconds(3)));
}

// The shared sxverify.txt names the checksum the emulator reports.
TEST(Program, SharedChecksumFileMatches)
{
    std::ifstream in(testsupport::supportDir() + "/sxverify.txt");
    ASSERT_TRUE(in);
    std::string header, line, all;
    // getline drops the newlines, so the digest covers the lines joined without any separator, the
    // header included. Empty lines add nothing.
    std::getline(in, header);
    all = header;
    std::string firmware, final;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        // The line with a leading colon carries the digest itself, so reading stops before it is
        // added to the hashed text.
        if (line[0] == ':') {
            final = line.substr(1);
            break;
        }
        all += line;
        // True only when the line starts with "$:". Such a line supplies the firmware checksum and
        // is hashed like the others.
        if (line.rfind("$:", 0) == 0)
            firmware = line.substr(2);
    }
    EXPECT_EQ(firmware, toHex(ChipConfig::defaultChecksum()));
    Bytes digest = crypto::streebog256(Bytes(all.begin(), all.end()));
    EXPECT_EQ(final, toHex(digest));
}
