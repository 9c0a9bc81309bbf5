// The applets against the chip emulator: in process, and through the tunnel
// file with the emulator program serving a temporary volume.
#include "stolvex/CallbackTransport.h"
#include "stolvex/ChecksumApplet.h"
#include "stolvex/ChecksumAppletException.h"
#include "stolvex/ConfigurationApplet.h"
#include "stolvex/ConfigurationAppletException.h"
#include "stolvex/TunnelFileTransport.h"

#include <gtest/gtest.h>

#include <chrono>

#include "chipemu/Chip.h"

namespace {
// The in-process test compares all 32 bytes with this, while the tunnel test checks only the
// length.
const std::vector<uint8_t> kFirmwareChecksum = {0x3F, 0x9A, 0x1C, 0x27, 0xD8, 0x4E, 0x6B, 0x05, 0xA2, 0xC8, 0xE1,
                                                0x7F, 0x4D, 0x3B, 0x90, 0x62, 0xC5, 0x1E, 0x8A, 0x7D, 0x0F, 0x2B,
                                                0x6C, 0x94, 0xE3, 0xA7, 0x8D, 0x15, 0xB0, 0xC6, 0xF2, 0x49};
}

TEST(AppletsInProcess, SerialAndChecksum)
{
    chipemu::Chip chip;
    // The lambda refers to the local chip, which therefore has to be declared before the applets.
    // Both applets talk to this one chip, each selecting itself when constructed.
    auto factory = CallbackTransport::factory([&](const std::vector<uint8_t>& c) { return chip.transmit(c); });
    ConfigurationApplet cfg("in-process", BaseApplet::CCID, factory);
    const auto serial = cfg.getData(SERIAL_NUMBER);
    EXPECT_EQ(std::string(serial.begin(), serial.end()), "STX10001");
    ChecksumApplet cs("in-process", BaseApplet::CCID, factory);
    EXPECT_EQ(cs.getChecksum(), kFirmwareChecksum);
}

#include "testsupport/EmulatorProcess.h"
#include "testsupport/TempVolume.h"

namespace {

// Gives each test its own volume and emulator process, so commands such as "drop" or "remove"
// cannot affect another test.
class TunnelEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_volume.valid());
        testsupport::EmulatorOptions o;
        o.tunnelDir = m_volume.path();
        m_emu.reset(new testsupport::EmulatorProcess(o));
        ASSERT_TRUE(m_emu->start());
    }
    static ApduTransportFactory fast()
    {
        TunnelFileTransport::Settings s;
        s.pollIntervalMs = 2;
        s.maxPolls = 250; // half a second per attempt
        return TunnelFileTransport::factory(s);
    }
    // Must stay above m_emu: members are destroyed in reverse order, so the emulator goes before
    // its directory does.
    testsupport::TempVolume m_volume;
    std::unique_ptr<testsupport::EmulatorProcess> m_emu;
};

} // namespace

TEST_F(TunnelEmulatorTest, SerialAndChecksumThroughTheTunnel)
{
    ConfigurationApplet cfg(m_volume.path(), BaseApplet::MSCD2CCID, fast());
    const auto serial = cfg.getData(SERIAL_NUMBER);
    EXPECT_EQ(std::string(serial.begin(), serial.end()), "STX10001");
    ChecksumApplet cs(m_volume.path(), BaseApplet::MSCD2CCID, fast());
    EXPECT_EQ(cs.getChecksum().size(), 32u);
}

TEST_F(TunnelEmulatorTest, BusyFramesAndStatusWords)
{
    // Built before any control command, so that its SELECT meets an undisturbed chip and the
    // effect falls on getData.
    ConfigurationApplet cfg(m_volume.path(), BaseApplet::MSCD2CCID, fast());
    ASSERT_TRUE(m_emu->control("pending 5"));
    EXPECT_EQ(cfg.getData(SERIAL_NUMBER).size(), 8u);
    // The forced status word travels back through the tunnel as an ordinary answer, and the applet
    // turns it into its named exception.
    ASSERT_TRUE(m_emu->control("sw 6703"));
    try {
        cfg.getData(SERIAL_NUMBER);
        ADD_FAILURE();
    } catch (const ConfigurationAppletException& e) {
        EXPECT_EQ(e.code, 0x6703);
        EXPECT_STREQ(e.what(), "SW_INVALID_ID");
    }
}

TEST_F(TunnelEmulatorTest, DroppedAnswerIsRetried)
{
    ConfigurationApplet cfg(m_volume.path(), BaseApplet::MSCD2CCID, fast());
    // The first attempt has to run out of polls, about half a second, before the command is sent
    // again; the caller sees only the good answer.
    ASSERT_TRUE(m_emu->control("drop"));
    EXPECT_EQ(cfg.getData(SERIAL_NUMBER).size(), 8u);
}

// A silent chip ends the command once the transport's own polls are spent,
// judged against the time those polls take: a pause between polls long
// beside a loaded machine's lateness, and a bound far below what polls
// that ignore the settings (ten thousand per attempt) would take.
TEST_F(TunnelEmulatorTest, SilentChipEndsQuickly)
{
    TunnelFileTransport::Settings s;
    s.pollIntervalMs = 20;
    s.maxPolls = 25;
    // For each attempt this is 20 ms times 26, or 520 ms. The bound below is four times the total,
    // about 2 s per attempt, whereas ten thousand polls at this pause would take 200 s.
    const auto polls = std::chrono::milliseconds(s.pollIntervalMs * (s.maxPolls + 1) * s.attempts);
    ConfigurationApplet cfg(m_volume.path(), BaseApplet::MSCD2CCID, TunnelFileTransport::factory(s));
    ASSERT_TRUE(m_emu->control("remove"));
    const auto start = std::chrono::steady_clock::now();
    try {
        cfg.getData(SERIAL_NUMBER);
        ADD_FAILURE();
    } catch (const ConfigurationAppletException& e) {
        // The same code that a chip without any answer gives in process: no status word arrived,
        // so FFFF stands in for it.
        EXPECT_EQ(e.code, 0xFFFF);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 4 * polls.count()) << "ms, beside " << polls.count() << " ms of polls";
    ASSERT_TRUE(m_emu->control("insert"));
    // The applet that failed is used again as it is, which shows that running out of attempts does
    // not spoil it.
    EXPECT_EQ(cfg.getData(SERIAL_NUMBER).size(), 8u);
}
