/*
 * Checks how the applets build commands, take answers apart and turn status words into exceptions,
 * with lambdas in place of a card. Constructing an applet already sends its SELECT, so the first
 * scripted answer belongs to the constructor and errors there come out of it. Most cases run under
 * both transport kinds, because the two treat failures differently: CCID lets an exchange's
 * exception through, while MSCD2CCID retries missing answers and ends with status word FFFF. Log
 * text is read by capturing standard output around the call.
 */
#include "stolvex/CallbackTransport.h"
#include "stolvex/ChecksumApplet.h"
#include "stolvex/ChecksumAppletException.h"
#include "stolvex/ConfigurationApplet.h"
#include "stolvex/ConfigurationAppletException.h"
#include "FdCapture.h"
#include "stolvex/Logger.h"
#include "testsupport/LogLines.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace {

using Bytes = std::vector<uint8_t>;

// A chip that records each command and gives the next scripted answer.
struct ScriptedChip {
    std::vector<Bytes> commands;
    std::deque<Bytes> answers;
    // The function keeps a pointer to this object, so the chip must outlive the applet; the tests
    // declare it first for that reason.
    CallbackTransport::Exchange exchange()
    {
        return [this](const Bytes& cmd) {
            commands.push_back(cmd);
            // An unscripted command gets 6F 00, so one command too many shows up as an error
            // status and front() is never called on an empty queue.
            if (answers.empty())
                return Bytes{0x6F, 0x00};
            Bytes a = answers.front();
            answers.pop_front();
            return a;
        };
    }
    ApduTransportFactory factory(ApduTransport::TransmitBy by) { return CallbackTransport::factory(exchange(), by); }
};

// A SELECT by name: the fifth byte, 08, is the length of the identifier that follows. The next
// constant differs only in the last three bytes.
const Bytes kSelectConfig = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01};
const Bytes kSelectChecksum = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x43, 0x52, 0x43};

const ApduTransport::TransmitBy kBoth[] = {ApduTransport::CCID, ApduTransport::MSCD2CCID};

} // namespace

TEST(ConfigurationApplet, SerialNumberQuery)
{
    for (auto by : kBoth) {
        SCOPED_TRACE(by);
        ScriptedChip chip;
        // The first answer serves the SELECT. Of the second, the status word, the two leading
        // bytes and the one trailing byte are taken off: 13 bytes leave the 8 of the serial
        // number.
        chip.answers = {{0x90, 0x00}, {0x01, 0x08, 'S', 'T', 'X', '1', '0', '0', '0', '1', 0x00, 0x90, 0x00}};
        ConfigurationApplet cfg("reader", by, chip.factory(by));
        EXPECT_EQ(cfg.getData(SERIAL_NUMBER), Bytes({'S', 'T', 'X', '1', '0', '0', '0', '1'}));
        ASSERT_EQ(chip.commands.size(), 2u);
        EXPECT_EQ(chip.commands[0], kSelectConfig);
        EXPECT_EQ(chip.commands[1], Bytes({0x80, 0x0A, 0x20, 0x00, 0x01, 0x01}));
    }
}

TEST(ConfigurationApplet, ShortAnswers)
{
    // At least three bytes must remain once the status word is off, namely two in front and one
    // behind the value. The last row shows that the second byte does not set the length: 01 02 41
    // 03 gives the single byte 41.
    struct Case {
        Bytes answer;
        bool lengthError;
        Bytes value;
    } cases[] = {
        {{0x90, 0x00}, true, {}},                    // left as 90 00: two bytes, too short
        {{0x01, 0x90, 0x00}, true, {}},              // one byte of data
        {{0x01, 0x02, 0x03, 0x90, 0x00}, false, {}}, // exactly three: empty value
        {{0x01, 0x02, 0x41, 0x03, 0x90, 0x00}, false, {0x41}},
    };
    for (const auto& c : cases) {
        // c is a reference into the array, so the pointer difference is the index of the row.
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        ScriptedChip chip;
        chip.answers = {{0x90, 0x00}, c.answer};
        ConfigurationApplet cfg("r", ApduTransport::CCID, chip.factory(ApduTransport::CCID));
        if (c.lengthError)
            EXPECT_THROW(cfg.getData(SERIAL_NUMBER), std::length_error);
        else
            EXPECT_EQ(cfg.getData(SERIAL_NUMBER), c.value);
    }
}

TEST(ConfigurationApplet, StatusWordsPerTransport)
{
    // PC/SC: thrown at once from the exchange, without the message.
    // Tunnel: the status word comes back in the answer and send reports it.
    struct Case {
        ApduTransport::TransmitBy by;
        const char* stdoutText;
    } cases[] = {
        {ApduTransport::CCID, ""},
        {ApduTransport::MSCD2CCID, "ConfigurationApplet::send() SW: 27266\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        ScriptedChip chip;
        chip.answers = {{0x6A, 0x82}};
        // Capturing starts before the applet is built, because the refused SELECT is logged from
        // within the constructor.
        FdCapture out(1);
        try {
            ConfigurationApplet cfg("r", c.by, chip.factory(c.by));
            ADD_FAILURE() << "no exception";
        } catch (const ConfigurationAppletException& e) {
            EXPECT_EQ(e.code, 0x6A82);
            EXPECT_STREQ(e.what(), "SW_FILE_APP_NOT_EXIST");
        }
        EXPECT_EQ(testsupport::loggedProblems(out.take()).find(c.stdoutText) != std::string::npos, true);
        // An empty text is found in any output, so the check above cannot show silence for this
        // row. A second run with a new chip looks for the message itself and expects none.
        if (c.by == ApduTransport::CCID) {
            FdCapture out2(1);
            ScriptedChip chip2;
            chip2.answers = {{0x6A, 0x82}};
            EXPECT_THROW(ConfigurationApplet("r", c.by, chip2.factory(c.by)), ConfigurationAppletException);
            EXPECT_EQ(out2.take().find("ConfigurationApplet::send()"), std::string::npos);
        }
    }
}

TEST(ChecksumApplet, SelectKeepsTheAnswer)
{
    Bytes sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(static_cast<uint8_t>(0xC0 + i));
    struct Case {
        Bytes answer;
        Bytes checksum;
    } cases[] = {
        {[&] {
             // Sixteen data bytes C0 to CF plus the status word, 18 in all; the checksum is
             // expected to be the first 16.
             Bytes a = sixteen;
             a.push_back(0x90);
             a.push_back(0x00);
             return a;
         }(),
         sixteen},
        {{0x90, 0x00}, {0x90, 0x00}}, // a bare status word is kept as it is
    };
    for (auto by : kBoth) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
            ScriptedChip chip;
            chip.answers = {c.answer};
            ChecksumApplet cs("r", by, chip.factory(by));
            EXPECT_EQ(cs.getChecksum(), c.checksum);
            // One command in total: getChecksum hands back what the SELECT brought and sends
            // nothing itself.
            ASSERT_EQ(chip.commands.size(), 1u);
            EXPECT_EQ(chip.commands[0], kSelectChecksum);
        }
    }
}

TEST(ChecksumApplet, ErrorStatusWordOnEitherTransport)
{
    // The status word is the last two bytes of the answer, so the third row, with a data byte in
    // front, gives the same code as the second. A code without a name of its own, such as 6A82, is
    // reported in hex within the general name.
    struct Case {
        Bytes answer;
        int64_t code;
        const char* name;
        const char* message;
    } cases[] = {
        {{0x6A, 0x82}, 0x6A82, "VQ_GOST_UNKNOWN_EXCEPTION (code 6A82)", "ChecksumApplet::send() SW: 27266"},
        {{0x6F, 0x00}, 0x6F00, "CS_MISSING", "ChecksumApplet::send() SW: 28416"},
        {{0x01, 0x6F, 0x00}, 0x6F00, "CS_MISSING", "ChecksumApplet::send() SW: 28416"},
    };
    for (auto by : kBoth) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
            ScriptedChip chip;
            chip.answers = {c.answer};
            FdCapture out(1);
            try {
                ChecksumApplet cs("r", by, chip.factory(by));
                ADD_FAILURE() << "no exception";
            } catch (const ChecksumAppletException& e) {
                EXPECT_EQ(e.code, c.code);
                EXPECT_STREQ(e.what(), c.name);
            }
            // Unlike the configuration applet, this one logs the status word under both transport
            // kinds.
            EXPECT_NE(testsupport::loggedProblems(out.take()).find(std::string(c.message) + "\n"), std::string::npos);
        }
    }
}

TEST(BaseAppletDispatch, TunnelDisciplineRetriesThenFFFF)
{
    // The in-process chip gives no answer twice, then one.
    int calls = 0;
    auto exchange = [&](const Bytes&) {
        ++calls;
        // Calls 1 and 2 return nothing and call 3 answers, which is the last of the three attempts
        // allowed below.
        return calls < 3 ? Bytes{} : Bytes{0x42, 0x90, 0x00};
    };
    {
        ChecksumApplet cs(std::unique_ptr<ApduTransport>(new CallbackTransport(exchange, ApduTransport::MSCD2CCID, 3)));
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(cs.getChecksum(), Bytes({0x42}));
    }
    // Never an answer: FF FF after the configured attempts.
    calls = -100;
    try {
        ChecksumApplet cs(std::unique_ptr<ApduTransport>(new CallbackTransport(exchange, ApduTransport::MSCD2CCID, 5)));
        ADD_FAILURE();
    } catch (const ChecksumAppletException& e) {
        EXPECT_EQ(e.code, 0xFFFF);
    }
    EXPECT_EQ(calls, -95);
    // An exception in an attempt ends the attempts at once.
    int thrown = 0;
    auto throwing = [&](const Bytes&) -> Bytes {
        ++thrown;
        throw std::runtime_error("device gone");
    };
    // Here the exception is not passed on as it is: the applet reports its own exception type, and
    // the count of one shows that the two remaining attempts were not used.
    EXPECT_THROW(
        ChecksumApplet(std::unique_ptr<ApduTransport>(new CallbackTransport(throwing, ApduTransport::MSCD2CCID, 3))),
        ChecksumAppletException);
    EXPECT_EQ(thrown, 1);
}

TEST(BaseAppletDispatch, CardDisciplinePassesExceptionsThrough)
{
    // The same failure as in the test above, but under CCID the original exception reaches the
    // caller.
    auto throwing = [](const Bytes&) -> Bytes { throw std::runtime_error("device gone"); };
    EXPECT_THROW(ChecksumApplet(std::unique_ptr<ApduTransport>(new CallbackTransport(throwing, ApduTransport::CCID))),
                 std::runtime_error);
    // A one-byte answer has no status word.
    auto oneByte = [](const Bytes&) { return Bytes{0x90}; };
    EXPECT_THROW(ChecksumApplet(std::unique_ptr<ApduTransport>(new CallbackTransport(oneByte, ApduTransport::CCID))),
                 std::runtime_error);
    // A transport factory that gives nothing (an unknown transport value).
    auto none = [](const std::string&, ApduTransport::TransmitBy) { return std::unique_ptr<ApduTransport>(); };
    FdCapture err(1);
    // Two outcomes are accepted: an applet with an empty checksum, or an exception with code FFFF.
    // The log line about the missing card object is required in both.
    try {
        ChecksumApplet cs("r", ApduTransport::CCID, none);
        EXPECT_TRUE(cs.getChecksum().empty());
    } catch (const std::exception& e) {
        // The unchanged (empty) answer has no status word.
        EXPECT_STREQ(e.what(), "VQ_GOST_UNKNOWN_EXCEPTION (code FFFF)");
    }
    EXPECT_NE(err.take().find("Card obj wasn't init"), std::string::npos);
}
