// The Device facade through the tunnel file: a temporary directory on a
// filesystem that accepts O_DIRECT stands in for the drive's volume, and the
// chip emulator program serves its tunnel file.

#include <gtest/gtest.h>

#include <chrono>

#include "stolvex/Device.h"
#include "stolvex/StolvexAppletException.h"
#include "stolvex/TunnelFileTransport.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/TempVolume.h"

namespace {

// Each test gets its own fixture object, and with it a fresh volume and emulator process, so a
// status word or a removed chip set up in one test can't leak into the next.
class TunnelDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp before the emulator is created, so m_emu stays null and
        // TearDown has to check it.
        if (!m_volume.valid())
            GTEST_SKIP() << "no filesystem here accepts O_DIRECT";
        testsupport::EmulatorOptions o;
        o.tunnelDir = m_volume.path();
        m_emu.reset(new testsupport::EmulatorProcess(o));
        ASSERT_TRUE(m_emu->start());
    }
    void TearDown() override
    {
        if (m_emu)
            m_emu->stop();
    }
    ApduTransportFactory quickTunnel()
    {
        // The short settings keep the silent-chip test fast: 2 attempts of 100 polls at 2 ms come
        // to 400 ms of polling, far below that test's limit of five seconds.
        TunnelFileTransport::Settings s;
        s.pollIntervalMs = 2;
        s.maxPolls = 100;
        s.attempts = 2;
        return TunnelFileTransport::factory(s);
    }
    // Declared before m_emu, so it is destroyed after it: the emulator object goes first, then the
    // volume whose path it was given.
    testsupport::TempVolume m_volume;
    std::unique_ptr<testsupport::EmulatorProcess> m_emu;
};

TEST_F(TunnelDeviceTest, QueriesThroughTheTunnelFile)
{
    Device dev(BaseApplet::MSCD2CCID, m_volume.path(), "", quickTunnel());
    EXPECT_EQ(dev.getSerialNumber(), "STX10001");
    EXPECT_EQ(dev.getAppletVersion().str(), "1.2.0.7");
    EXPECT_EQ(dev.getAccountIds(), std::vector<uint32_t>{0});
    EXPECT_EQ(dev.getMemoryCardInfo().partitions.size(), 2u);
    EXPECT_EQ(dev.getAdminTemplate()._DataExist, 0);
    // The key store needs an administrator session.
    try {
        dev.getMasterKeys();
        ADD_FAILURE();
    } catch (const StolvexAppletException& e) {
        EXPECT_EQ(e.code, 0x6708);
    }
}

TEST_F(TunnelDeviceTest, StatusWordsComeBackInsideTheAnswer)
{
    Device dev(BaseApplet::MSCD2CCID, m_volume.path(), "STX10001", quickTunnel());
    ASSERT_TRUE(m_emu->control("sw 6708"));
    // The SELECT of the preamble takes the status word.
    try {
        dev.getAccountIds();
        FAIL();
    } catch (const StolvexAppletException& e) {
        EXPECT_EQ(e.code, 0x6708);
    }
    // The same Device succeeds on the next call, so the status word set above was used up by one
    // command and left the object usable.
    EXPECT_EQ(dev.getAccountIds(), std::vector<uint32_t>{0});
}

TEST_F(TunnelDeviceTest, SilentChipEndsQuicklyWithTheTunnelError)
{
    Device dev(BaseApplet::MSCD2CCID, m_volume.path(), "STX10001", quickTunnel());
    ASSERT_TRUE(m_emu->control("remove"));
    // A steady clock is used so that a change of the system time can't distort the measured
    // duration.
    const auto started = std::chrono::steady_clock::now();
    try {
        dev.getAppletVersion();
        FAIL();
    } catch (const StolvexAppletException& e) {
        EXPECT_EQ(e.code, 0xFFFF);
        EXPECT_STREQ(e.what(), "ITERNAL_MSCD2CCID_ERROR");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(m_emu->control("insert"));
    // The same Device object answers once the chip is back; the earlier failure must not leave it
    // stuck.
    EXPECT_EQ(dev.getAppletVersion().str(), "1.2.0.7");
}

} // namespace
