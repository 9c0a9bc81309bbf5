// The Device facade over the real PC/SC stack: the private pcscd of
// with-pcscd, the vsmartcard virtual reader and the chip emulator as the card.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "stolvex/CardException.h"
#include "stolvex/Device.h"
#include "PcscTestUtil.h"
#include "stolvex/PcscTransport.h"
#include "stolvex/StolvexAppletException.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PcscDeviceTest : public ::testing::Test {
protected:
    void start(bool permissive)
    {
        if (!testsupport::insidePcscd())
            GTEST_SKIP() << "not run under with-pcscd";
        testsupport::EmulatorOptions o;
        o.vpcdPort = testsupport::vpcdPort(0);
        o.permissive = permissive;
        m_emu.reset(new testsupport::EmulatorProcess(o));
        ASSERT_TRUE(m_emu->start());
        m_reader = testsupport::readerName(0);
        ASSERT_TRUE(testsupport::waitFor([&] { return cardPresent(); }, std::chrono::seconds(10),
                                         std::chrono::milliseconds(50)));
    }
    void TearDown() override
    {
        if (m_emu)
            m_emu->stop();
    }
    bool cardPresent()
    {
        return cardAnswersSelect(m_reader, Bytes(StolvexApplet::AID.begin(), StolvexApplet::AID.end()));
    }
    std::unique_ptr<testsupport::EmulatorProcess> m_emu;
    std::string m_reader;
};

// Starts the emulator on reader 0 and leaves the test when that failed.
#define START_CHIP(permissive)                                                                                         \
    do {                                                                                                               \
        start(permissive);                                                                                             \
        if (HasFatalFailure() || IsSkipped())                                                                          \
            return;                                                                                                    \
    } while (0)

TEST_F(PcscDeviceTest, QueriesOverTheReader)
{
    START_CHIP(false);
    Device dev(BaseApplet::CCID, m_reader, "");
    EXPECT_EQ(dev.getSerialNumber(), "STX10001");
    EXPECT_EQ(dev.getAppletVersion().str(), "1.2.0.7");
    EXPECT_EQ(dev.getAccountIds(), std::vector<uint32_t>{0});
    const MemoryCardInfo info = dev.getMemoryCardInfo();
    EXPECT_EQ(info.partitions.size(), 2u);
    EXPECT_EQ(dev.getMPO_Checksum().size(), 32u);
    EXPECT_EQ(dev.getAdminTemplate()._DataExist, 0);
    EXPECT_EQ(dev.generateRandomSequence(500).size(), 500u);
    // Without a session the chip refuses administration.
    EXPECT_THROW(dev.getAccountInfoById(7), StolvexAppletException);
}

TEST_F(PcscDeviceTest, InitializationOverTheReader)
{
    START_CHIP(true);
    Device dev(BaseApplet::CCID, m_reader, "STX10001");
    AdminTemplate t;
    t.number_of_uspwd_attempts_in_one_session = 3;
    t.number_of_uspwd_attempts = 9;
    t.mscd_radio_btn = 1;
    AdditionalInitInformation info;
    AdditionalInitInformation::setText(info._full_name, "Petr Petrov");
    info._number_of_user = 1;
    const Bytes password = {'S', 'e', 'c', 'r', 'e', 't', '1', '2'};
    EXPECT_TRUE(dev.initDevice(t, info, password));
    EXPECT_EQ(dev.getAccountIds(), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(AdditionalInitInformation::text(dev.getAdditionalInitInformation()._full_name), "Petr Petrov");
    EXPECT_EQ(dev.getMemoryCardInfo().lifecycle, 1);
}

// Another client keeps selecting the checksum applet on the same card. The
// main applet's operations hold one transaction from their SELECT to their
// last command, so that client's SELECT never lands in between.
TEST_F(PcscDeviceTest, OtherClientCannotSlipIntoAnOperation)
{
    START_CHIP(false);
    Device a(BaseApplet::CCID, m_reader, "STX10001");
    Device b(BaseApplet::CCID, m_reader, "STX10001");
    std::atomic<bool> stop{false};
    std::thread intruder([&] {
        while (!stop) {
            try {
                b.getMPO_Checksum();
            } catch (const std::exception&) {
                // refused while the other client holds the card
            }
        }
    });
    int failures = 0;
    for (int i = 0; i < 40; ++i) {
        try {
            a.getAppletVersion();
            a.generateRandomSequence(480);
        } catch (const std::exception& e) {
            ++failures;
            ADD_FAILURE() << e.what();
        }
    }
    stop = true;
    intruder.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(PcscDeviceTest, CardRemovedMidOperationFailsClearly)
{
    START_CHIP(false);
    Device dev(BaseApplet::CCID, m_reader, "STX10001");
    ASSERT_TRUE(m_emu->control("delay 1500"));
    std::thread remover([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_emu->control("remove");
    });
    const auto started = std::chrono::steady_clock::now();
    bool threw = false;
    try {
        dev.getAppletVersion();
    } catch (const CardException& e) {
        threw = true;
        EXPECT_NE(std::string(e.what()).find("SCARD_"), std::string::npos) << e.what();
    } catch (const std::exception& e) {
        threw = true;
        ADD_FAILURE() << "unexpected exception type: " << e.what();
    }
    remover.join();
    EXPECT_TRUE(threw);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // Later operations keep failing with a PC/SC error instead of hanging.
    EXPECT_THROW(dev.getAccountIds(), CardException);
}

TEST_F(PcscDeviceTest, UnknownReaderNamesThePcscError)
{
    START_CHIP(false);
    try {
        Device dev(BaseApplet::CCID, "No Such Reader 00 00", "S");
        FAIL();
    } catch (const CardException& e) {
        EXPECT_STREQ(e.what(), "SCARD_E_UNKNOWN_READER");
    }
}

} // namespace
