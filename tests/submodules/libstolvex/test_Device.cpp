// The Device facade and the main applet's send path on the chip emulator:
// command bytes, answers, status words, the transport check, the PC/SC
// transaction span and the device's mutex.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "ChipDeviceFixture.h"
#include "FdCapture.h"
#include "stolvex/Logger.h"
#include "stolvex/StolvexApplet.h"
#include "stolvex/StolvexAppletException.h"
#include "testsupport/LogLines.h"

using namespace chiptest;

namespace {

// Runs a Device against an emulated chip and checks the traffic it causes as well as the values it
// returns. A test usually calls open(), which builds the device and empties the event log, then
// performs an operation and reads the log through events(), commands() or mainCommands(). answer()
// and script() replace the chip's replies to chosen commands. SessionLifetimeTest adds a signed-in
// session, to see what is sent when the device is destroyed, rebooted or retired. The log keeps
// growing, so a test that cares about one step clears it first.
class DeviceTest : public ChipDeviceTest {};

TEST_F(DeviceTest, EmptySerialIsAskedOfTheConfigurationApplet)
{
    open("");
    // The constructor's exchanges were cleared by open(); reopen and look.
    clearLog();
    device = std::make_unique<Device>(ApduTransport::CCID, "r", "", factory());
    const auto cmds = commands();
    // The three are the main applet's SELECT, the configuration applet's SELECT and the serial
    // request. The first is compared in two parts because its fifth byte, 14, is the length of the
    // AID that follows.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(Bytes(cmds[0].begin(), cmds[0].begin() + 5), (Bytes{0x00, 0xA4, 0x04, 0x00, 14}));
    EXPECT_EQ(Bytes(cmds[0].begin() + 5, cmds[0].end()), StolvexApplet::AID);
    EXPECT_EQ(cmds[1], (Bytes{0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01}));
    EXPECT_EQ(cmds[2], (Bytes{0x80, 0x0A, 0x20, 0x00, 0x01, 0x01}));
    EXPECT_EQ(device->getSerialNumber(), chip.config().serial);
}

TEST_F(DeviceTest, GivenSerialIsKeptWithoutAsking)
{
    open("GIVEN123");
    EXPECT_EQ(device->getSerialNumber(), "GIVEN123");
    EXPECT_TRUE(commands().empty());
}

TEST_F(DeviceTest, EveryOperationSelectsInsideOneTransaction)
{
    open();
    const AppletVersion v = device->getAppletVersion();
    EXPECT_EQ(v.str(), "1.2.0.7");
    const auto ev = events();
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].kind, Event::Begin);
    EXPECT_TRUE(isSelect(ev[1].apdu));
    // The fifth byte also counts four bytes that come before the payload in main applet commands,
    // so a command without payload has length 4 and one with a four-byte account number has length
    // 8.
    expectCommand(ev[2].apdu, {0x80, 0xA6, 0x00, 0x00, 0x04}, {});
    EXPECT_EQ(ev[3].kind, Event::End);
}

TEST_F(DeviceTest, LongOperationKeepsOneTransaction)
{
    open();
    device->generateRandomSequence(1000); // five commands
    const auto ev = events();
    // Five commands plus Begin, SELECT and End make the eight events. The loop below skips the
    // first and the last: an operation split over two transactions would leave an End and a Begin
    // in between.
    ASSERT_GE(ev.size(), 8u);
    EXPECT_EQ(ev.front().kind, Event::Begin);
    EXPECT_EQ(ev.back().kind, Event::End);
    for (std::size_t i = 1; i + 1 < ev.size(); ++i)
        EXPECT_EQ(ev[i].kind, Event::Command) << i;
}

TEST_F(DeviceTest, FailedEndOfTransactionIsReportedAndTheResultKept)
{
    open();
    // The failure strikes after the answer has arrived, so the ids must still be returned and the
    // error goes no further than the log. The flag is cleared before the checks so that later
    // transactions end normally.
    m_shared->failEndTransaction = true;
    FdCapture out(1);
    const auto ids = device->getAccountIds();
    const std::string text = testsupport::loggedProblems(out.take());
    m_shared->failEndTransaction = false;
    EXPECT_EQ(ids, std::vector<uint32_t>{0});
    EXPECT_NE(text.find("Error ending transaction: card removed\n"), std::string::npos) << text;
}

TEST_F(DeviceTest, CcidWithoutCardSendsNothing)
{
    m_shared->available = false;
    // The serial is given because with an empty one the constructor would itself ask the chip,
    // before the test reaches the call it is about.
    device = std::make_unique<Device>(ApduTransport::CCID, "r", "S1", factory());
    clearLog();
    try {
        device->getAppletVersion();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Card object is not available");
    }
    EXPECT_TRUE(events().empty());
}

TEST_F(DeviceTest, TunnelDeviceNeverChecksForACard)
{
    m_shared->available = false;
    open("S1", ApduTransport::MSCD2CCID);
    EXPECT_EQ(device->getAppletVersion().str(), "1.2.0.7");
    for (const auto& e : events())
        EXPECT_EQ(e.kind, Event::Command); // no PC/SC transaction on the tunnel
}

TEST_F(DeviceTest, AccountIdsParsing)
{
    open();
    // Ids are four bytes each, low byte first, so FF 00 00 00 is 255. A leftover shorter than four
    // bytes is ignored, as the lone 7 shows. A group that starts with 90 00 is not taken as an id
    // even when its other two bytes are not zero: 90 00 05 00 after id 2 leaves just {2}. An empty
    // answer gives an empty list.
    struct Case {
        Bytes answer;
        std::vector<uint32_t> ids;
    } cases[] = {
        {{0, 0, 0, 0, 1, 0, 0, 0, 0x90, 0x00, 0x00, 0x00}, {0, 1}},
        {{0, 0, 0, 0, 1, 0, 0, 0, 7}, {0, 1}},
        {{}, {}},
        {{0xFF, 0, 0, 0}, {255}},
        {{2, 0, 0, 0, 0x90, 0x00, 0x05, 0x00}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        answer(0x00, 0x02, withSw(c.answer));
        EXPECT_EQ(device->getAccountIds(), c.ids);
    }
}

TEST_F(DeviceTest, AccountInfoCommandAndRecord)
{
    open();
    const AccountParameters admin = device->getAccountInfoById(0);
    EXPECT_EQ(admin.id, 0u);
    clearLog();
    try {
        device->getAccountInfoById(3);
        FAIL() << "account 3 does not exist";
    } catch (const StolvexAppletException& e) {
        EXPECT_EQ(e.code, 0x6707);
        EXPECT_STREQ(e.what(), "ACCOUNT_NOT_FOUND");
    }
    const auto cmds = mainCommands();
    ASSERT_EQ(cmds.size(), 1u);
    expectCommand(cmds[0], {0x80, 0xA6, 0x00, 0x03, 0x08}, {3, 0, 0, 0});
}

TEST_F(DeviceTest, ShortRecordAnswersAreRefused)
{
    open();
    // Both answers carry a good status word, so the refusal comes from the length: an account
    // record takes 112 bytes and gets 100, and 239 bytes are too few for the card information.
    answer(0x00, 0x03, withSw(Bytes(100, 0)));
    EXPECT_THROW(device->getAccountInfoById(0), std::runtime_error);
    answer(0x00, 0x01, withSw(Bytes(239, 0)));
    EXPECT_THROW(device->getMemoryCardInfo(), std::runtime_error);
}

TEST_F(DeviceTest, MemoryCardInfoFromTheChip)
{
    open();
    const MemoryCardInfo info = device->getMemoryCardInfo();
    EXPECT_EQ(info.data(), chip.memoryCardInfo());
    expectCommand(mainCommands().at(0), {0x80, 0xA6, 0x00, 0x01, 0x04}, {});
}

TEST_F(DeviceTest, RebootMarksTheDeviceEvenWhenRefused)
{
    open();
    device->rebootDevice();
    EXPECT_TRUE(chip.takeRebootRequest());
    expectCommand(mainCommands().at(0), {0x80, 0xA6, 0x30, 0x00, 0x04}, {});
    EXPECT_FALSE(device->secureChannelIsOpened());
}

// The checksum and a serial the chip has not given yet are read through the
// same door as the main applet's operations: one transaction, and nothing
// sent for a retired device; only the main applet's SELECT is left out.
TEST_F(DeviceTest, ChecksumComesFromTheChecksumApplet)
{
    open();
    EXPECT_EQ(device->getMPO_Checksum(), chip.config().checksum);
    const auto ev = events();
    // One command is enough because the checksum comes back in the answer to this applet's SELECT;
    // no separate read follows.
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].kind, Event::Begin);
    EXPECT_EQ(ev[1].apdu, (Bytes{0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x43, 0x52, 0x43}));
    EXPECT_EQ(ev[2].kind, Event::End);
}

TEST_F(DeviceTest, UnknownSerialIsAskedInsideOneTransaction)
{
    const Bytes getSerial = {0x80, 0x0A, 0x20, 0x00, 0x01, 0x01};
    // Installed before open(), because with an empty serial the constructor already asks.
    // Returning nullopt leaves a command to the emulator, so the SELECTs succeed and just the
    // serial request is changed.
    script([&](const Bytes& c) -> std::optional<Bytes> {
        if (c == getSerial)
            return withSw({0x01, 0x00, 0x00}); // an empty value
        return std::nullopt;
    });
    open("");
    // An empty value leaves the serial unknown, so this call asks the chip again instead of
    // returning a kept one. For the same reason the call after retire() is refused.
    EXPECT_EQ(device->getSerialNumber(), "");
    const auto ev = events();
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].kind, Event::Begin);
    EXPECT_EQ(ev[1].apdu, (Bytes{0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01}));
    EXPECT_EQ(ev[2].apdu, getSerial);
    EXPECT_EQ(ev[3].kind, Event::End);

    clearLog();
    device->retire();
    EXPECT_THROW(device->getSerialNumber(), DeviceRetired);
    EXPECT_TRUE(events().empty());
}

// Every status word of the table reaches the caller with its name; one
// outside the table gets the fallback text.
TEST_F(DeviceTest, StatusWordsBecomeNamedExceptions)
{
    open();
    const std::pair<uint16_t, const char*> cases[] = {
        {0x6504, "FS_CRYPTO_LIBRARIES_MISSING"},
        {0x6581, "FS_FILE_SYSTEM_ERROR"},
        {0x6700, "INVALID_APDU_COMMAND_LENGTH"},
        {0x6703, "INVALID_PASSWORD"},
        {0x6704, "ACCOUNT_BLOCKED"},
        {0x6708, "PRE_AUTHENTICATION_REQUIRED"},
        {0x670B, "INVALID_COMMAND_DATA"},
        {0x670F, "INSUFFICIENT_PRIVILEGES"},
        {0x671E, "PASSWORD_POLICY_VIOLATION"},
        {0x6727, "EXHAUSTED_COUNTERS_FOR_SECURE_CHANNEL"},
        {0x6755, "MAC_COMPARISON_ERROR"},
        {0x6761, "PREVIOUS_DISK_DISCONNECT_REQUIRED"},
        {0xFFFF, "ITERNAL_MSCD2CCID_ERROR"},
        {0x6A82, "VQ_GOST_UNKNOWN_EXCEPTION (code 6A82)"},
    };
    EXPECT_EQ(StolvexAppletException::Errors.size(), 29u);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // Four bytes of data come ahead of the failing status word; their presence must not make
        // the operation count as a success.
        answer(0x00, 0x00, withSw({1, 2, 3, 4}, c.first));
        FdCapture out(1);
        try {
            device->getAppletVersion();
            ADD_FAILURE() << std::hex << c.first;
        } catch (const StolvexAppletException& e) {
            EXPECT_EQ(e.code, c.first);
            EXPECT_STREQ(e.what(), c.second);
        }
        char line[16];
        std::snprintf(line, sizeof line, "SW: %04x", c.first);
        EXPECT_NE(out.take().find(line), std::string::npos) << line;
    }
}

TEST_F(DeviceTest, SilentTunnelEndsAsIternalError)
{
    open("S1", ApduTransport::MSCD2CCID);
    answer(0x00, 0x06, Bytes{}); // no answer at all, three attempts
    try {
        device->diskIsConnected(1);
        FAIL();
    } catch (const StolvexAppletException& e) {
        EXPECT_EQ(e.code, 0xFFFF);
    }
    EXPECT_EQ(mainCommands().size(), 3u);
}

TEST_F(DeviceTest, AnswerWithoutStatusWordIsAnError)
{
    open("S1", ApduTransport::MSCD2CCID);
    // A single 0x90 is half a status word. It is not the empty answer of the test above, and it
    // must not be read as 90 00.
    answer(0x00, 0x00, Bytes{0x90});
    EXPECT_THROW(device->getAppletVersion(), std::runtime_error);
}

// The factory administrator password as the host sends it.
Bytes adminPassword()
{
    Bytes p = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0};
    return p;
}

// Starts a test signed in as account 0 on a chip that is not permissive, with the sign-in already
// cleared from the log. What the log holds afterwards was sent by the operation or the destructor
// under test.
class SessionLifetimeTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        chip.setPermissive(false);
        open();
        Bytes pw = adminPassword();
        ASSERT_TRUE(device->signIn(0, pw));
        clearLog();
    }
};

TEST_F(SessionLifetimeTest, DestructionSignsOut)
{
    device.reset();
    std::vector<std::string> names;
    // The lowest bit of P1 is cleared before the lookup, so a command sent with P1 0x21 is found
    // under the name for 0x20.
    for (const auto& c : commands())
        names.push_back(StolvexApplet::apduName(c[0], c[1], static_cast<uint8_t>(c[2] & ~1), c[3]));
    ASSERT_GE(names.size(), 2u);
    EXPECT_NE(std::find(names.begin(), names.end(), " | ENTER GUEST MODE"), names.end());
    EXPECT_FALSE(chip.sessionAccount().has_value());
}

TEST_F(SessionLifetimeTest, RebootedDeviceIsNotSignedOut)
{
    device->rebootDevice();
    EXPECT_FALSE(device->secureChannelIsOpened());
    // The host still counts the session as authenticated after the reboot, so the destructor
    // cannot go by that alone: it has to take the reboot into account and leave out the sign-out.
    EXPECT_TRUE(device->currentSessionIsAuthenticated());
    clearLog();
    device.reset();
    EXPECT_TRUE(commands().empty());
}

TEST_F(SessionLifetimeTest, GoneDriveLeavesTheDestructorQuietly)
{
    script([](const Bytes&) -> std::optional<Bytes> { return Bytes{}; }); // nothing answers
    // The destructor's sign-out gets empty answers. An exception leaving a destructor would by
    // default end the whole process, so the failure has to stay inside.
    EXPECT_NO_THROW(device.reset());
}

// The door of a retired device (its drive left the controller): every kind
// of operation is refused with the one error, before any transaction or
// command, so whatever answers at its name now hears nothing.
TEST_F(SessionLifetimeTest, RetiredDeviceSendsNothingAndIsNotSignedOutAtRelease)
{
    device->retire();
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"query", [this] { device->getAccountIds(); }},
        {"state query", [this] { device->diskIsConnected(1); }},
        {"disconnection", [this] { device->disconnectPrivateDisk(1); }},
        {"sign-in",
         [this] {
             Bytes pw = adminPassword();
             device->signIn(0, pw);
         }},
        {"sign-out", [this] { device->signOut(); }},
        {"restart", [this] { device->rebootDevice(); }},
        {"checksum", [this] { device->getMPO_Checksum(); }},
        {"door alone", [this] { device->requireAttached(); }},
    };
    for (const auto& op : operations) {
        SCOPED_TRACE(op.first);
        try {
            op.second();
            ADD_FAILURE() << "not refused";
        } catch (const DeviceRetired& e) {
            EXPECT_EQ(e.serial(), "STX10001");
        }
    }
    device.reset();
    // The log was last cleared in SetUp(), so this covers the eight operations and the destructor
    // together. The chip still has its session below because nothing told it to end.
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(chip.sessionAccount().has_value());
}

// The session's end after a failed sign-out or restart is refused at a
// retired device's door like any operation, and the host forgets the session
// all the same: the drive that left took it, and nothing that asks may find
// it signed in. Only the quit's refusal keeps the session, for the quit's
// lock to end.
TEST_F(SessionLifetimeTest, RetiredDeviceForgetsTheSessionItsDoorRefusesToEnd)
{
    device->retire();
    EXPECT_THROW(device->resetCurrentDeviceSession(), DeviceRetired);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(device->currentSessionIsAuthenticated());
    EXPECT_FALSE(device->secureChannelIsOpened());
    Bytes same = adminPassword();
    // This is the password the session was opened with. Its refusal shows that the host forgot the
    // password too, not just the flags.
    EXPECT_FALSE(device->checkCurrentSessionPassword(0, same));
}

// An operation that waited for another is refused once the device was
// retired meanwhile: the door is passed with the device's lock held.
TEST_F(DeviceTest, OperationWaitingWhileTheDriveLeftIsRefused)
{
    open();
    std::promise<void> inside;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    script([&](const Bytes& c) -> std::optional<Bytes> {
        // The command is tested first, so SELECT does not use up the flag; exchange() then lets
        // one command stop here and no more. A second set_value() on the same promise would throw.
        if (isMain(c, 0x00, 0x02) && first.exchange(false)) {
            inside.set_value();
            released.wait();
        }
        return std::nullopt;
    });
    std::thread running([this] { device->getAccountIds(); });
    inside.get_future().wait();
    std::atomic<bool> refused{false};
    std::thread waiting([&] {
        try {
            device->getAccountIds();
        } catch (const DeviceRetired&) {
            refused = true;
        }
    });
    // The second operation is held at the lock until the first one ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // retire() must not wait for the device's lock: the first operation holds it until release is
    // set below, and waiting here would hang the test. Should the second thread be slower than the
    // pause, it meets a retired device anyway, so timing does not make the test fail.
    device->retire();
    // The blocked command is in the log already and the first operation sends no other after it,
    // so an unchanged count means the second one sent nothing, not even SELECT.
    const std::size_t sentBefore = commands().size();
    release.set_value();
    running.join();
    waiting.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(commands().size(), sentBefore);
}

TEST(StolvexAppletNames, LogNames)
{
    EXPECT_EQ(StolvexApplet::apduName(0x00, 0xA4, 0x04, 0x00), " | SELECT");
    EXPECT_EQ(StolvexApplet::apduName(0x80, 0xA6, 0x00, 0x03), " | GET INFO PARAMS BY ID");
    EXPECT_EQ(StolvexApplet::apduName(0x80, 0xA6, 0x10, 0x00), " | CREATE ACCOUNT");
    EXPECT_EQ(StolvexApplet::apduName(0x80, 0xA6, 0x40, 0x05), " | SET ADMIN KEY");
    EXPECT_EQ(StolvexApplet::apduName(0x80, 0xA6, 0x10, 0x0D), " | UPDATE POLICY SD CARD CLEAR");
    EXPECT_EQ(StolvexApplet::apduName(0x80, 0xA6, 0x00, 0x0C), "");
    EXPECT_EQ(StolvexApplet::apduName(0x80, 0x0A, 0x20, 0x00), "");
    EXPECT_EQ(StolvexApplet::apduName(0x00, 0xA4, 0x04, 0x0C), "");
}

TEST_F(DeviceTest, CommandsAreLoggedWithTheirNames)
{
    open();
    FdCapture out(1);
    device->getAccountInfoById(0);
    const std::string text = out.take();
    EXPECT_NE(text.find("capdu: 00 A4 04 00 | SELECT "), std::string::npos) << text;
    EXPECT_NE(text.find("capdu: 80 A6 00 03 | GET INFO PARAMS BY ID "), std::string::npos) << text;
}

// Two threads on one device: every operation's commands stay together
// between its transaction marks.
TEST_F(DeviceTest, OperationsOfTwoThreadsNeverInterleave)
{
    open();
    std::atomic<bool> failed{false};
    auto worker = [&] {
        try {
            for (int i = 0; i < 15; ++i)
                device->generateRandomSequence(1200);
        } catch (...) {
            failed = true;
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    ASSERT_FALSE(failed);
    int depth = 0;
    int commandsInBlock = 0;
    for (const auto& e : events()) {
        if (e.kind == Event::Begin) {
            EXPECT_EQ(depth, 0);
            ++depth;
            commandsInBlock = 0;
        } else if (e.kind == Event::End) {
            // A command of the other thread slipping in would raise one block's count above six
            // and leave another short. A second Begin before the End would show as a depth of 1 in
            // the branch above.
            EXPECT_EQ(commandsInBlock, 6); // SELECT and five GET RANDOM
            --depth;
        } else {
            EXPECT_EQ(depth, 1);
            ++commandsInBlock;
        }
    }
}

} // namespace
