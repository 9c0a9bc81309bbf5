// The main applet's command building on its own, over a transport that
// records what it is given and answers 90 00.

#include <gtest/gtest.h>

#include "stolvex/CallbackTransport.h"
#include "FdCapture.h"
#include "stolvex/SecureChannel.h"
#include "stolvex/StolvexApplet.h"

using Bytes = std::vector<uint8_t>;

namespace {

class AppletTest : public ::testing::Test {
protected:
    AppletTest()
        : applet(std::unique_ptr<ApduTransport>(new CallbackTransport([this](const Bytes& c) {
                     sent.push_back(c);
                     return reply;
                 })),
                 channel)
    {
        sent.clear();
    }
    Bytes reply = {0x90, 0x00};
    std::vector<Bytes> sent;
    SecureChannel channel;
    StolvexApplet applet;
};

TEST_F(AppletTest, ConstructionSelectsTheMainApplet)
{
    std::vector<Bytes> log;
    SecureChannel ch;
    StolvexApplet a(std::unique_ptr<ApduTransport>(new CallbackTransport([&log](const Bytes& c) {
                        log.push_back(c);
                        return Bytes{0x90, 0x00};
                    })),
                    ch);
    ASSERT_EQ(log.size(), 1u);
    Bytes expected = {0x00, 0xA4, 0x04, 0x00, 0x0E, 0xA0, 0x00, 0x00, 0x07, 0x31,
                      0x00, 0x0B, 0xD0, 0xA1, 'S',  't',  'o',  'l',  'v'};
    EXPECT_EQ(log[0], expected);
}

TEST_F(AppletTest, StorageReadLengthIsCappedAt251)
{
    applet.getInternalDevice(0x0135, 255);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 5), (Bytes{0x80, 0xA6, 0x00, 0x0A, 0x07}));
    EXPECT_EQ(Bytes(sent[0].begin() + 9, sent[0].end()), (Bytes{0x35, 0x01, 251}));
}

TEST_F(AppletTest, StorageWriteCountsItsOffsetBytes)
{
    applet.writeInternalDevice(621, Bytes(10, 0xAB));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][4], 6 + 10);
    EXPECT_EQ(sent[0][9], 0x6D);
    EXPECT_EQ(sent[0][10], 0x02);
    EXPECT_EQ(sent[0].size(), 5u + 4 + 2 + 10);
}

TEST_F(AppletTest, FixedLengthCommandsRefuseOtherData)
{
    EXPECT_THROW(applet.updateEventLog(Bytes(15, 0)), std::invalid_argument);
    EXPECT_THROW(applet.updateInternalDSPState(Bytes(40, 0)), std::invalid_argument);
    EXPECT_THROW(applet.getAccountInfoById(Bytes(5, 0)), std::invalid_argument);
    EXPECT_THROW(applet.createAccount(Bytes(252, 0)), std::length_error);
    EXPECT_TRUE(sent.empty());
}

TEST_F(AppletTest, ShortAnswersOfNumberCommands)
{
    reply = {1, 2, 0x90, 0x00};
    EXPECT_THROW(applet.getDeviceStatus(), std::runtime_error);
    EXPECT_THROW(applet.getDiskSectorCount(1), std::runtime_error);
    reply = {0x0C, 0, 0, 0, 0x90, 0x00};
    EXPECT_EQ(applet.getDeviceStatus(), 0xCu);
}

TEST_F(AppletTest, ShortCommandIsRefusedBeforeSending)
{
    Bytes answer;
    EXPECT_THROW(applet.send(Bytes{0x80, 0xA6, 0x00}, answer), std::out_of_range);
    EXPECT_TRUE(sent.empty());
}

TEST_F(AppletTest, UnnamedCodeLogsNoName)
{
    FdCapture out(1);
    Bytes answer;
    applet.send(Bytes{0x80, 0xA6, 0x00, 0x0C, 0x04, 0, 0, 0, 0}, answer);
    EXPECT_NE(out.take().find("capdu: 80 A6 00 0C \x1b[39m"), std::string::npos);
}

TEST_F(AppletTest, SecretCommandsAreLoggedWithoutTheirData)
{
    const Bytes password = {'Q', 'w', 'e', 'r', 't', 'y', '!', '7'};
    Bytes data = {2, 0, 0, 0};
    data.insert(data.end(), password.begin(), password.end());
    FdCapture out(1);
    applet.checkPassword(data);
    applet.changePassword(data);
    applet.setAdministratorKey(data);
    applet.resetToFactorySettings(password);
    applet.generateNewEncryptionDisksKey(password);
    Bytes fr = {8};
    fr.insert(fr.end(), password.begin(), password.end());
    fr.push_back(8);
    fr.insert(fr.end(), password.begin(), password.end());
    applet.changeFactoryResetPassword(fr);
    const std::string text = out.take();
    EXPECT_EQ(text.find("Qwerty!7"), std::string::npos);
    EXPECT_EQ(text.find("51 77 65 72 74 79"), std::string::npos);
    EXPECT_NE(text.find("secret, not shown"), std::string::npos);
    ASSERT_EQ(sent.size(), 6u);
    // The command as sent carried the data.
    EXPECT_EQ(Bytes(sent[0].begin() + 9, sent[0].end()), data);
}

// Every command of the table is logged by its name; the data of every secret
// command and the answer of every secret-answer command never reach the log.
TEST_F(AppletTest, EveryTableEntryIsNamedAndItsSecretsMasked)
{
    const Bytes marker = {0xC3, 0x5E, 0xC7, 0xE7, 0x1D};
    const std::string markerHex = "C3 5E C7 E7 1D";
    reply = marker;
    reply.push_back(0x90);
    reply.push_back(0x00);
    for (const StolvexApplet::Command& c : StolvexApplet::kCommands) {
        SCOPED_TRACE(c.name);
        Bytes data = marker;
        if (c.lc != StolvexApplet::kVariableLc)
            data.resize(static_cast<std::size_t>(c.lc) - 4, 0xEE);
        Bytes command;
        command.reserve(9 + data.size());
        for (uint8_t b : {uint8_t{0x80}, uint8_t{0xA6}, static_cast<uint8_t>(c.code & 0xF0),
                          static_cast<uint8_t>(c.code & 0x0F), static_cast<uint8_t>(4 + data.size())})
            command.push_back(b);
        command.resize(9, 0); // the time
        command.insert(command.end(), data.begin(), data.end());
        FdCapture out(1);
        Bytes answer;
        applet.send(command, answer);
        const std::string text = out.take();
        EXPECT_NE(text.find(std::string(" | ") + c.name), std::string::npos) << text;
        const std::size_t capdu = text.find("capdu data:");
        const std::size_t rapdu = text.find("rapdu data:");
        ASSERT_NE(capdu, std::string::npos);
        ASSERT_NE(rapdu, std::string::npos);
        const std::string commandLine = text.substr(capdu, text.find('\n', capdu) - capdu);
        const std::string answerLine = text.substr(rapdu, text.find('\n', rapdu) - rapdu);
        if (data.size() >= marker.size()) {
            EXPECT_EQ(commandLine.find(markerHex) == std::string::npos, c.secretCommand) << commandLine;
        }
        EXPECT_EQ(answerLine.find(markerHex) == std::string::npos, c.secretAnswer) << answerLine;
        EXPECT_EQ(answer, marker);
    }
}

TEST_F(AppletTest, TableCodesAreUniqueAndSecretCommandsHaveSecretAnswers)
{
    for (const StolvexApplet::Command& c : StolvexApplet::kCommands) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StolvexApplet::findCommand(c.code), &c);
        if (c.secretCommand) {
            EXPECT_TRUE(c.secretAnswer);
        }
    }
}

} // namespace
