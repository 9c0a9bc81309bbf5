// Device initialization and account administration on the chip emulator.

#include <gtest/gtest.h>

#include <cstring>

#include "ChipDeviceFixture.h"
#include "FdCapture.h"
#include "stolvex/Logger.h"
#include "stolvex/StolvexAppletException.h"

using namespace chiptest;

namespace {

// Checks how initDevice() turns an admin template, user information and a password into a series
// of commands, and what remains when a step fails. The sample helpers supply input that tests
// vary; names() and dataOfFirst() turn the logged traffic into command names and payloads. Order
// matters: old accounts go first, the new account and its data follow, and cipher type and
// lifecycle wait until the data was read back correctly. The slave variant skips that read-back
// and ends with an administrator key. Unlocking, the lifecycle command and the secrecy of the
// password in the log have their own tests.
AdminTemplate sampleTemplate()
{
    AdminTemplate t;
    t.upper_case = 1;
    t.digits = 1;
    t.must_change_pwd = 1;
    t.min_pwd_len = 8;
    t.limit_exp_pwd_date = 90;
    t.num4prew_pwd_nmatch = 3;
    t.number_of_uspwd_attempts_in_one_session = 5;
    t.number_of_uspwd_attempts = 10;
    t.mscd_radio_btn = 1;
    t.encription_radio_btn = 1;
    return t;
}

AdditionalInitInformation sampleInfo()
{
    AdditionalInitInformation info;
    AdditionalInitInformation::setText(info._full_name, "Ivan Ivanov");
    AdditionalInitInformation::setText(info._department, "Security");
    info._number_of_user = 1;
    info._unix_time_of_device_initialized = 1709543101;
    info._pwd_lifetime_days = 90;
    return info;
}

const Bytes kUserPassword = {'U', 's', 'e', 'r', 'P', 'a', 's', 's', '2', '0', '2', '4'};

std::string codeName(const Bytes& c)
{
    if (isSelect(c))
        return "SELECT";
    // Cuts the three characters of the separator in front of the name. A command without a name
    // gives an empty text, and substr(3) then throws std::out_of_range, so commands listed here
    // need an entry in apduName().
    return StolvexApplet::apduName(c[0], c[1], c[2], c[3]).substr(3);
}

class InitTest : public ChipDeviceTest {
protected:
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const auto& c : commands())
            out.push_back(codeName(c));
        return out;
    }
    Bytes dataOfFirst(uint8_t p1, uint8_t p2)
    {
        for (const auto& c : mainCommands())
            if (isMain(c, p1, p2))
                return dataOf(c);
        return {};
    }
    void createAccountOnChip(uint32_t id, const char* label)
    {
        AdditionalInitInformation info;
        AdditionalInitInformation::setText(info._full_name, label);
        Bytes apdu = {0x80, 0xA6, 0x10, 0x00, 4 + 112, 0, 0, 0, 0};
        const Bytes rec = Device::makeAccountParamsFrom(id, sampleTemplate(), info).data();
        apdu.insert(apdu.end(), rec.begin(), rec.end());
        const Bytes a = chip.transmit(apdu);
        ASSERT_EQ(a[a.size() - 2], 0x90);
    }
};

TEST(MakeAccountParamsTest, PolicyPrivilegesAndAttempts)
{
    const AccountParameters p = Device::makeAccountParamsFrom(1, sampleTemplate(), sampleInfo());
    const Bytes rec = p.data();
    // The policy is one 32-bit number stored low byte first: C5 48 CB 00 is 0x00CB48C5, the value
    // found on the chip after initialization.
    EXPECT_EQ(Bytes(rec.begin() + 84, rec.begin() + 88), (Bytes{0xC5, 0x48, 0xCB, 0x00}));
    EXPECT_EQ(p.partitionPrivileges, 0xCu);
    EXPECT_EQ(p.userPrivileges, 0x80u);
    // The limit per session, 5, and the overall limit, 10, are each written twice: a current count
    // followed by its full value. Unlocking later copies byte 97 over byte 96.
    EXPECT_EQ(Bytes(rec.begin() + 96, rec.begin() + 100), (Bytes{5, 5, 10, 10}));
    EXPECT_EQ(p.opaqueWord1, 100000u);
    EXPECT_EQ(p.opaqueWord2, 100000u);
    EXPECT_EQ(p.passwordTime, 0u);
    EXPECT_EQ(p.label, "Ivan Ivanov");
    EXPECT_EQ(p.salt, Bytes(16, 0));

    AdminTemplate wide = sampleTemplate();
    wide.limit_exp_pwd_date = 600;
    wide.min_pwd_len = 40;
    const PasswordPolicy q = Device::makeAccountParamsFrom(2, wide, sampleInfo()).policy;
    // The lifetime does not saturate like the length below: 600 - 512 = 88, so just the low nine
    // bits survive.
    EXPECT_EQ(q.lifetimeDays(), 88u);
    EXPECT_EQ(q.minLength(), 31u); // saturates: 40 does not fit the 5-bit field
}

TEST_F(InitTest, InitDeviceRunsTheWholeSequence)
{
    open();
    // Gives the sequence exactly one account to delete; without it the DELETE ACCOUNT step would
    // be absent from the list.
    createAccountOnChip(2, "Other user");
    clearLog();
    FdCapture out(1);
    EXPECT_TRUE(device->initDevice(sampleTemplate(), sampleInfo(), kUserPassword));
    const std::string text = out.take();
    EXPECT_NE(text.find("All test passed!"), std::string::npos);

    const std::vector<std::string> expected = {"SELECT",
                                               "GET INFO IDs",
                                               "DELETE ACCOUNT",
                                               "ON/OFF TUNNELLING",
                                               "CREATE ACCOUNT",
                                               "MODIFY PASSWORD",
                                               "MODIFY ACCOUNT",
                                               "SET DEVICE INFO DATA",
                                               "SET DEVICE INFO DATA",
                                               "SET DEVICE INFO DATA",
                                               "SET DEVICE INFO DATA",
                                               "SET DEVICE INFO DATA",
                                               "SET DEVICE INFO DATA",
                                               "GET ADDITIONAL DEVICE INFO DATA",
                                               "GET ADDITIONAL DEVICE INFO DATA",
                                               "GET ADDITIONAL DEVICE INFO DATA",
                                               "SET DISK CIPHER TYPE",
                                               "UPDATE LIFECYCLE"};
    // The three reads fetch the 568 bytes of information in pieces of at most 240. Cipher type and
    // lifecycle come after them because a mismatch must end the sequence before either is changed.
    EXPECT_EQ(names(), expected);
    // One transaction around all of it.
    const auto ev = events();
    EXPECT_EQ(ev.front().kind, Event::Begin);
    EXPECT_EQ(ev.back().kind, Event::End);

    EXPECT_EQ(dataOfFirst(0x10, 0x02), (Bytes{2, 0, 0, 0}));
    EXPECT_EQ(dataOfFirst(0x10, 0x0C), (Bytes{0, 1}));
    EXPECT_EQ(dataOfFirst(0x10, 0x08), (Bytes{1, 3}));
    EXPECT_EQ(dataOfFirst(0x10, 0x07), (Bytes{1}));
    const Bytes created = dataOfFirst(0x10, 0x00);
    ASSERT_EQ(created.size(), 112u);
    const uint32_t stamped = created[108] | created[109] << 8 | created[110] << 16 | created[111] << 24;
    // The last four bytes of the record, low byte first, hold a time that initDevice() puts in
    // before sending. Ten seconds are allowed between that moment and this check.
    EXPECT_GE(stamped + 10, nowUtc());
    Bytes pwdData = {1, 0, 0, 0};
    pwdData.insert(pwdData.end(), kUserPassword.begin(), kUserPassword.end());
    EXPECT_EQ(dataOfFirst(0x40, 0x01), pwdData);

    const auto st = chip.state();
    ASSERT_EQ(st.accounts.size(), 2u);
    EXPECT_EQ(st.lifecycle, 1);
    EXPECT_TRUE(chip.tunnellingEnabled(0));
    EXPECT_EQ(st.accounts[1].policy, 0x00CB48C5u);
    EXPECT_EQ(device->getAdditionalInitInformation()._DataExist, 1);
}

TEST_F(InitTest, AdministratorAccountIsNeverDeleted)
{
    open();
    createAccountOnChip(1, "One");
    createAccountOnChip(2, "Two");
    clearLog();
    device->initDevice(sampleTemplate(), sampleInfo(), kUserPassword);
    std::vector<Bytes> deleted;
    for (const auto& c : mainCommands())
        if (isMain(c, 0x10, 0x02))
            deleted.push_back(dataOf(c));
    EXPECT_EQ(deleted, (std::vector<Bytes>{{1, 0, 0, 0}, {2, 0, 0, 0}}));
}

TEST_F(InitTest, TemplateChoicesBecomeTunnellingAndCipherType)
{
    // Tunnelling is switched on when mscd is set and ccid is not, so 1,1 gives 0 and 1,0 gives 1.
    // For the cipher type, encryption wins over masking: both set give 3, masking alone 5, neither
    // 0.
    struct Case {
        uint8_t mscd, ccid, encrypt, mask;
        uint8_t tunnel, cipher;
    } cases[] = {
        {1, 1, 1, 1, 0, 3},
        {1, 0, 0, 1, 1, 5},
        {0, 0, 0, 0, 0, 0},
        {0, 1, 1, 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // Puts the chip back so that a case does not start with the accounts of the one before.
        // open() then empties the log, which dataOfFirst() needs: it returns the first match and
        // would otherwise find an older command.
        chip.factoryState();
        chip.setPermissive(true);
        open();
        AdminTemplate t = sampleTemplate();
        t.mscd_radio_btn = c.mscd;
        t.ccid_radio_btn = c.ccid;
        t.encription_radio_btn = c.encrypt;
        t.masking_radio_btn = c.mask;
        ASSERT_TRUE(device->initDevice(t, sampleInfo(), kUserPassword));
        EXPECT_EQ(dataOfFirst(0x10, 0x0C), (Bytes{0, c.tunnel}));
        EXPECT_EQ(dataOfFirst(0x10, 0x08), (Bytes{1, c.cipher}));
    }
}

TEST_F(InitTest, ReadBackMismatchRevertsAccountAndInterface)
{
    open();
    // The information area reads back as something else.
    script([](const Bytes& c) -> std::optional<Bytes> {
        // The answer has the length asked for, taken from the third data byte, so length checks
        // pass and the contents alone differ.
        if (isMain(c, 0x00, 0x0A))
            return withSw(Bytes(dataOf(c)[2], 0x00));
        return std::nullopt;
    });
    FdCapture out(1);
    EXPECT_FALSE(device->initDevice(sampleTemplate(), sampleInfo(), kUserPassword));
    const std::string text = out.take();
    const char* lines[] = {"Tests isn't passed!", "Starting revert init dev operation!", "Delete created account!",
                           "Turn on MSCD2CCID", "Revert of init dev operation is executed successfull!"};
    std::size_t at = 0;
    for (const char* l : lines) {
        const auto p = text.find(l, at);
        ASSERT_NE(p, std::string::npos) << l;
        at = p;
    }
    const auto n = names();
    ASSERT_GE(n.size(), 2u);
    EXPECT_EQ(n[n.size() - 2], "DELETE ACCOUNT");
    EXPECT_EQ(n.back(), "ON/OFF TUNNELLING");
    EXPECT_EQ(dataOf(mainCommands().back()), (Bytes{0, 1}));
    for (const auto& name : n) {
        EXPECT_NE(name, "SET DISK CIPHER TYPE");
        EXPECT_NE(name, "UPDATE LIFECYCLE");
    }
    EXPECT_EQ(chip.state().accounts.size(), 1u);
}

TEST_F(InitTest, RefusedPasswordChangeStopsInitialization)
{
    open();
    // The status word is 90 00 and the refusal sits in the data byte, 2, so a good status alone
    // does not count as a changed password. Nothing is sent afterwards, not even a revert.
    answer(0x40, 0x01, withSw({2}));
    EXPECT_THROW(device->initDevice(sampleTemplate(), sampleInfo(), kUserPassword), std::runtime_error);
    EXPECT_EQ(names().back(), "MODIFY PASSWORD");
}

TEST_F(InitTest, SlaveInitializationEndsWithTheAdministratorKey)
{
    open();
    const Bytes key(32, 0x5C);
    EXPECT_TRUE(device->initDeivceAsSlave(sampleTemplate(), sampleInfo(), key, kUserPassword));
    const auto n = names();
    // The lifecycle is changed before the key is sent, so when the key is refused, as in the next
    // test, that change has already been made.
    EXPECT_EQ(n.back(), "SET ADMIN KEY");
    for (const auto& name : n)
        EXPECT_NE(name, "GET ADDITIONAL DEVICE INFO DATA");
    Bytes expected(4, 0);
    expected.insert(expected.end(), key.begin(), key.end());
    EXPECT_EQ(dataOf(mainCommands().back()), expected);
    EXPECT_EQ(chip.state().lifecycle, 1);
}

TEST_F(InitTest, RefusedAdministratorKeyIsReported)
{
    open();
    answer(0x40, 0x05, withSw({0}));
    EXPECT_THROW(device->initDeivceAsSlave(sampleTemplate(), sampleInfo(), Bytes(32, 1), kUserPassword),
                 std::runtime_error);
}

TEST_F(InitTest, UnlockRestoresTheSessionAttempts)
{
    open();
    Bytes rec = Device::makeAccountParamsFrom(1, sampleTemplate(), sampleInfo()).data();
    // Session attempts stand at 0 of 5 and overall attempts at 3 of 10. Unlocking puts 5 into byte
    // 96 and leaves the overall count at 3.
    rec[96] = 0;
    rec[97] = 5;
    rec[98] = 3;
    rec[99] = 10;
    script([rec](const Bytes& c) -> std::optional<Bytes> {
        if (isMain(c, 0x00, 0x03))
            return withSw(rec);
        // Echoes the record it was sent, so the returned parameters show what the device wrote,
        // not what it read.
        if (isMain(c, 0x10, 0x01))
            return withSw(dataOf(c));
        return std::nullopt;
    });
    const AccountParameters unlocked = device->unlockAccountById(1);
    EXPECT_EQ(unlocked.attempts, (std::array<uint8_t, 4>{5, 5, 3, 10}));
    const auto cmds = mainCommands();
    ASSERT_EQ(cmds.size(), 2u);
    expectCommand(cmds[0], {0x80, 0xA6, 0x00, 0x03, 0x08}, {1, 0, 0, 0});
    Bytes sent = rec;
    sent[96] = 5;
    expectCommand(cmds[1], {0x80, 0xA6, 0x10, 0x01, 4 + 112}, sent);
}

TEST_F(InitTest, UnlockStopsWhenTheAccountIsMissing)
{
    open();
    EXPECT_THROW(device->unlockAccountById(6), StolvexAppletException);
    EXPECT_EQ(mainCommands().size(), 1u);
}

TEST_F(InitTest, LifecycleStateCommand)
{
    open();
    const MemoryCardInfo info = device->updateLifecycleState(StolvexApplet::LIFECYCLE_OPEN_PARTITION_RO);
    EXPECT_EQ(info.lifecycle, 1);
    expectCommand(mainCommands().at(0), {0x80, 0xA6, 0x10, 0x07, 0x05}, {1});
}

// Secret command data never reaches a log line, at any level.
std::string g_syslog;
// The sink is a plain function with no context argument, so the text is gathered in a global. The
// level is ignored, which lets debug messages in as well.
void captureSyslog(int, const char* message)
{
    g_syslog += message;
    g_syslog += '\n';
}

TEST_F(InitTest, PasswordNeverReachesTheLog)
{
    open();
    const int savedLevel = current_log_level;
    current_log_level = 7;
    g_syslog.clear();
    auto savedSink = sxlog::setSyslogSink(captureSyslog);
    FdCapture out(1);
    FdCapture err(2);
    device->initDevice(sampleTemplate(), sampleInfo(), kUserPassword);
    const std::string text = out.take() + err.take() + g_syslog;
    sxlog::setSyslogSink(savedSink);
    current_log_level = savedLevel;

    // This and the next check show that the password command and debug output were captured; on an
    // empty text the searches below would pass without proving anything.
    EXPECT_NE(text.find("MODIFY PASSWORD"), std::string::npos);
    EXPECT_NE(text.find("capdu data:"), std::string::npos); // debug lines were written
    const std::string ascii(kUserPassword.begin(), kUserPassword.end());
    EXPECT_EQ(text.find(ascii), std::string::npos);
    // These eight bytes have no letters among their hex digits, so the search works for upper and
    // lower case output alike.
    EXPECT_EQ(text.find("55 73 65 72 50 61 73 73"), std::string::npos); // "UserPass" in hex
}

} // namespace
