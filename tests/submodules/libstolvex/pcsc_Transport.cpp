// PC/SC transport against the real stack: the private pcscd of with-pcscd,
// the vsmartcard virtual reader, and the chip emulator as the card.
#include "stolvex/BaseApplet.h"
#include "stolvex/Card.h"
#include "stolvex/CardException.h"
#include "stolvex/ChecksumApplet.h"
#include "stolvex/ConfigurationApplet.h"
#include "stolvex/ConfigurationAppletException.h"
#include "PcscTestUtil.h"
#include "stolvex/PcscTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"

namespace {

using Bytes = std::vector<uint8_t>;

class PcscTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::insidePcscd())
            GTEST_SKIP() << "not run under with-pcscd";
        testsupport::EmulatorOptions o;
        o.vpcdPort = testsupport::vpcdPort(0);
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
    // Answering the configuration applet's SELECT.
    bool cardPresent() { return cardAnswersSelect(m_reader, {0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01}); }
    std::unique_ptr<testsupport::EmulatorProcess> m_emu;
    std::string m_reader;
};

// An applet that hands every status word back.
class RawApplet : public BaseApplet {
public:
    using BaseApplet::BaseApplet;
    void select() override {}

protected:
    void throwAppletException(int) override {}
};

} // namespace

TEST_F(PcscTransportTest, ConnectAndTransmit)
{
    ConfigurationApplet cfg(m_reader, BaseApplet::CCID);
    ASSERT_NE(cfg.getCard(), nullptr);
    EXPECT_TRUE(cfg.getCard()->isConnected());
    const Bytes serial = cfg.getData(SERIAL_NUMBER);
    EXPECT_EQ(std::string(serial.begin(), serial.end()), "STX10001");

    ChecksumApplet cs(m_reader, BaseApplet::CCID);
    EXPECT_EQ(cs.getChecksum().size(), 32u);

    // Status words other than 9000 on this transport: thrown by the applet at once.
    EXPECT_THROW(cfg.getData(static_cast<ConfigTag>(0x7E)), ConfigurationAppletException);
    ASSERT_TRUE(m_emu->control("sw 6A82"));
    try {
        cfg.getData(SERIAL_NUMBER);
        ADD_FAILURE();
    } catch (const ConfigurationAppletException& e) {
        EXPECT_EQ(e.code, 0x6A82);
    }
}

TEST_F(PcscTransportTest, UnknownReaderLeavesNoCard)
{
    try {
        ConfigurationApplet cfg("No Such Reader 00 00", BaseApplet::CCID);
        ADD_FAILURE();
    } catch (const CardException& e) {
        EXPECT_EQ(e.code, 0x80100009);
        EXPECT_STREQ(e.what(), "SCARD_E_UNKNOWN_READER");
    }
}

TEST_F(PcscTransportTest, OversizedCommandIsRefusedBeforeSending)
{
    RawApplet a(m_reader, BaseApplet::CCID);
    Bytes big(262, 0);
    big[0] = 0x80;
    Bytes answer;
    EXPECT_THROW(a.send(big, answer), std::length_error);
    // The connection is still good afterwards.
    a.send({0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01}, answer);
    EXPECT_EQ(answer, Bytes({0x90, 0x00}));
}

// While one client holds the transaction no other client's transaction
// begins, so an operation's commands cannot be interleaved.
TEST_F(PcscTransportTest, TransactionExcludesOtherClients)
{
    RawApplet first(m_reader, BaseApplet::CCID);
    RawApplet second(m_reader, BaseApplet::CCID);
    first.beginTransaction();
    EXPECT_TRUE(first.getCard()->isInTransaction());
    std::atomic<bool> secondIn{false};
    std::string secondError;
    std::thread other([&] {
        try {
            second.beginTransaction();
            secondIn = true;
            second.endTransaction();
        } catch (const std::exception& e) {
            secondError = e.what();
        }
    });
    try {
        Bytes answer;
        for (int i = 0; i < 5; ++i) {
            first.send({0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x43, 0x52, 0x43}, answer);
            EXPECT_FALSE(secondIn);
        }
        first.endTransaction();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_FALSE(first.getCard()->isInTransaction());
    EXPECT_TRUE(
        testsupport::waitFor([&] { return secondIn.load() || !secondError.empty(); }, std::chrono::seconds(10)));
    other.join();
    EXPECT_TRUE(secondIn);
    EXPECT_EQ(secondError, "");
}

TEST_F(PcscTransportTest, CardRemovedMidOperation)
{
    RawApplet a(m_reader, BaseApplet::CCID);
    a.beginTransaction();
    Bytes answer;
    a.send({0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01}, answer);
    ASSERT_TRUE(m_emu->control("remove"));
    const auto start = std::chrono::steady_clock::now();
    bool threw = false;
    try {
        // pcscd may need a moment to see the card gone; every exchange either
        // answers or throws, and within a few tries it throws.
        for (int i = 0; i < 200 && !threw; ++i) {
            a.send({0x80, 0x0A, 0x20, 0x00, 0x01, 0x01}, answer);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (const CardException& e) {
        threw = true;
        EXPECT_EQ(std::string(e.what()).rfind("SCARD_", 0), 0u) << e.what();
    }
    EXPECT_TRUE(threw);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Ending the transaction on a removed card fails cleanly too.
    try {
        a.endTransaction();
    } catch (const CardException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("SCARD_", 0), 0u);
    }
    // Reinserted: a new connection works again once pcscd has the card back.
    ASSERT_TRUE(m_emu->control("insert"));
    std::string lastError;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            try {
                ConfigurationApplet cfg(m_reader, BaseApplet::CCID);
                return cfg.getData(SERIAL_NUMBER).size() == 8u;
            } catch (const std::exception& e) {
                lastError = e.what();
                return false;
            }
        },
        std::chrono::seconds(10), std::chrono::milliseconds(50)))
        << lastError;
}

TEST_F(PcscTransportTest, EmptyReaderGivesNoSmartcard)
{
    // Slot 2 has no emulator connected.
    try {
        Card card(testsupport::readerName(2));
        card.connect();
        ADD_FAILURE();
    } catch (const CardException& e) {
        EXPECT_TRUE(e.code == 0x8010000C || e.code == 0x80100069 || e.code == 0x80100066) << e.what();
    }
}
