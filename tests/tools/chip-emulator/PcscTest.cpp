// The vpcd front end through the real PC/SC stack: a private pcscd with
// vsmartcard readers (tests/support/with-pcscd) and the emulator program.
#include "ChipHost.h"
#include "FrontEndTable.h"

#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"

#include <PCSC/winscard.h>
#include <PCSC/wintypes.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace chipemu;

namespace {

// Holds one PC/SC context and at most one card handle for a named reader, and frees both on
// destruction. A test waits for the card with waitPresence, then calls connect, and only then
// transmit or atr, which use the handle connect stored. Those two return empty bytes when the
// PC/SC call fails, so a failure shows up as a mismatch in the caller's comparison.
class PcscCard {
public:
    explicit PcscCard(const std::string& reader) : m_reader(reader)
    {
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_ctx);
    }
    ~PcscCard()
    {
        disconnect();
        SCardReleaseContext(m_ctx);
    }
    // Overwrites m_card without releasing an earlier handle, so call disconnect first when
    // connecting again. Only T=1 is offered, which matches the SCARD_PCI_T1 header used in
    // transmit.
    LONG connect()
    {
        DWORD proto = 0;
        return SCardConnect(m_ctx, m_reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &m_card, &proto);
    }
    void disconnect()
    {
        // The zero check makes a second call harmless: the reboot test disconnects by hand and the
        // destructor does so again.
        if (m_card) {
            SCardDisconnect(m_card, SCARD_LEAVE_CARD);
            m_card = 0;
        }
    }
    Bytes transmit(const Bytes& c)
    {
        Bytes out(258 + 2);
        // len goes in as the buffer's capacity, 260 bytes, and comes back as the length of the
        // answer, to which out is then cut.
        DWORD len = static_cast<DWORD>(out.size());
        if (SCardTransmit(m_card, SCARD_PCI_T1, c.data(), static_cast<DWORD>(c.size()), nullptr, out.data(), &len) !=
            SCARD_S_SUCCESS)
            return {};
        out.resize(len);
        return out;
    }
    // Waits until the reader's state has (present) or lacks a card.
    bool waitPresence(bool present, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        SCARD_READERSTATE rs{};
        rs.szReader = m_reader.c_str();
        // With SCARD_STATE_UNAWARE the first call returns the current state at once, so a card
        // that is already there, or already gone, is noticed without waiting for a change.
        rs.dwCurrentState = SCARD_STATE_UNAWARE;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // Waits in slices of 200 ms so that the deadline is looked at between them; the total
            // can overrun the timeout by about one slice. A slice that times out is a normal
            // round, while other errors end the wait.
            LONG rv = SCardGetStatusChange(m_ctx, 200, &rs, 1);
            if (rv == SCARD_S_SUCCESS || rv == SCARD_E_TIMEOUT) {
                bool has = rs.dwEventState & SCARD_STATE_PRESENT;
                if (has == present && !(rs.dwEventState & SCARD_STATE_UNAWARE))
                    return true;
                // Hands the state just seen back as the known one, without the changed bit, so the
                // next call blocks until something differs instead of spinning.
                rs.dwCurrentState = rs.dwEventState & ~SCARD_STATE_CHANGED;
            } else {
                return false;
            }
        }
        return false;
    }
    Bytes atr()
    {
        char name[256];
        DWORD nameLen = sizeof name, state = 0, proto = 0, atrLen = 64;
        Bytes a(64);
        if (SCardStatus(m_card, name, &nameLen, &state, &proto, a.data(), &atrLen) != SCARD_S_SUCCESS)
            return {};
        a.resize(atrLen);
        return a;
    }

private:
    std::string m_reader;
    SCARDCONTEXT m_ctx = 0;
    SCARDHANDLE m_card = 0;
};

struct PcscFixture : ::testing::Test {
    void SetUp() override
    {
        // A failed assertion in SetUp makes gtest skip the test body, so the tests can index ports
        // 0 to 2 without checking.
        ASSERT_TRUE(testsupport::insidePcscd()) << "run under tests/support/with-pcscd";
        ASSERT_GE(testsupport::vpcdPorts().size(), 4u);
    }
};

} // namespace

TEST_F(PcscFixture, AnswersTheTableLikeTheInProcessChip)
{
    testsupport::EmulatorOptions o;
    // The same index picks the port the emulator connects to and the reader name the host opens;
    // the two must stay in step.
    o.vpcdPort = testsupport::vpcdPort(0);
    testsupport::EmulatorProcess emu(o);
    ASSERT_TRUE(emu.start()) << emu.lastReply();
    PcscCard card(testsupport::readerName(0));
    ASSERT_TRUE(card.waitPresence(true));
    ASSERT_EQ(card.connect(), SCARD_S_SUCCESS);
    EXPECT_EQ(card.atr(), Chip::atr());
    // The lambda holds card by reference, so card has to outlive viaPcsc.
    ChipHost viaPcsc([&card](const Bytes& c) { return card.transmit(c); });
    auto answers = runTable(viaPcsc);

    Chip chip;
    std::string err;
    // The in-process chip starts from the emulator's own state file; with a state of its own,
    // answers that depend on stored data could differ.
    ASSERT_TRUE(chip.load(emu.stateFile(), &err)) << err;
    ChipHost direct(chip);
    auto expected = runTable(direct);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(answers[i], expected[i]) << "command " << i;

    // The serial of the configuration applet is the one in the reader name.
    Bytes serial = answers[15];
    // Five bytes is the least for which begin + 2 does not pass end - 3; at exactly five the
    // serial would be empty.
    ASSERT_GE(serial.size(), 5u);
    EXPECT_EQ(std::string(serial.begin() + 2, serial.end() - 3), std::getenv("STOLVEX_READER_SERIAL_0"));

    // The secure channel through pcscd, and many APDUs quickly (TCP_NODELAY/QUICKACK).
    ASSERT_EQ(viaPcsc.signIn(0, ChipConfig::defaultAdminPassword()), sw::OK);
    std::vector<double> ms;
    // An odd count gives a true middle: with 51 samples, index 25 has 25 on either side.
    for (int i = 0; i < 51; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(viaPcsc.send(0x00, 0x06), sw::OK);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // A delayed ACK holds an exchange for the kernel's delayed-ACK timer, at
    // least 40 ms, and it holds every one of them; a loaded machine holds up
    // some exchanges only. So the median exchange must stay well under it.
    constexpr double kDelayedAckMs = 40;
    // nth_element puts at index 25 the value a full sort would put there. Up to 25 slow exchanges
    // therefore leave the median alone, while a delay on all of them lifts it to 40 ms or more,
    // over the 20 ms limit.
    std::nth_element(ms.begin(), ms.begin() + 25, ms.end());
    EXPECT_LT(ms[25], kDelayedAckMs / 2) << "delayed ACKs are back: the median exchange took " << ms[25] << " ms";
}

TEST_F(PcscFixture, RemoveAndInsertAreSeenByPcscd)
{
    testsupport::EmulatorOptions o;
    o.vpcdPort = testsupport::vpcdPort(2);
    o.serial = "STX10002";
    testsupport::EmulatorProcess emu(o);
    ASSERT_TRUE(emu.start());
    PcscCard card(testsupport::readerName(2));
    ASSERT_TRUE(card.waitPresence(true));
    ASSERT_TRUE(emu.control("remove"));
    // The absence has to be seen before the insert is sent, or the later wait for presence could
    // succeed on the old card.
    EXPECT_TRUE(card.waitPresence(false));
    ASSERT_TRUE(emu.control("insert"));
    EXPECT_TRUE(card.waitPresence(true));
    ASSERT_EQ(card.connect(), SCARD_S_SUCCESS);
    Bytes a = card.transmit(ChipHost::command(0x00, 0x00, {}));
    ASSERT_GE(a.size(), 2u);
    // Looks at the first status byte only, the last but one of the answer.
    EXPECT_EQ(a[a.size() - 2], 0x90);
}

TEST_F(PcscFixture, TwoDrivesAndARebootCommand)
{
    testsupport::EmulatorOptions o1, o2;
    o1.vpcdPort = testsupport::vpcdPort(0);
    o2.vpcdPort = testsupport::vpcdPort(1);
    o2.serial = "STX10003";
    testsupport::EmulatorProcess e1(o1), e2(o2);
    ASSERT_TRUE(e1.start());
    ASSERT_TRUE(e2.start());
    PcscCard c1(testsupport::readerName(0)), c2(testsupport::readerName(1));
    ASSERT_TRUE(c1.waitPresence(true));
    ASSERT_TRUE(c2.waitPresence(true));
    ASSERT_EQ(c1.connect(), SCARD_S_SUCCESS);
    ASSERT_EQ(c2.connect(), SCARD_S_SUCCESS);
    ChipHost h1([&c1](const Bytes& c) { return c1.transmit(c); });
    ChipHost h2([&c2](const Bytes& c) { return c2.transmit(c); });
    Bytes info1, info2;
    ASSERT_EQ(h1.clear(0x00, 0x01, {}, info1), sw::OK);
    ASSERT_EQ(h2.clear(0x00, 0x01, {}, info2), sw::OK);
    // The serial is eight characters at offset 4 of the data. o1 sets none, so the first drive
    // answers with the emulator's default.
    EXPECT_EQ(std::string(info1.begin() + 4, info1.begin() + 12), "STX10001");
    EXPECT_EQ(std::string(info2.begin() + 4, info2.begin() + 12), "STX10003");

    // REBOOT DEVICE drops the connection; the card comes back by itself.
    ASSERT_EQ(h1.signIn(0, ChipConfig::defaultAdminPassword()), sw::OK);
    EXPECT_EQ(h1.send(0x30, 0x00), sw::OK);
    EXPECT_TRUE(c1.waitPresence(false));
    c1.disconnect();
    Bytes out;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            // An attempt can connect and still fail on the command, so each round drops the
            // previous handle before connect overwrites it.
            c1.disconnect();
            return c1.connect() == SCARD_S_SUCCESS && h1.clear(0x00, 0x00, {}, out) == sw::OK;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(20)));
    h1.sm.close();
    // The sign-in made before the reboot must not carry over: the chip now refuses this command
    // for want of authentication.
    EXPECT_EQ(h1.clear(0x10, 0x06, {1}, out), sw::PRE_AUTHENTICATION_REQUIRED);
}
