// The chip's command set in process: access rules, records, journal,
// accounts, secure messaging, state file.
#include "ChipHost.h"

#include "chipemu/Chip.h"
#include "chipemu/Crypto.h"
#include "chipemu/StatusWords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

using namespace chipemu;

namespace {

Bytes adminPw()
{
    return ChipConfig::defaultAdminPassword();
}

// Account ids travel as four bytes, low byte first: id 1 becomes 01 00 00 00. The raw literals
// further down, such as {1, 0, 0, 0}, rely on the same order.
Bytes idBytes(std::uint32_t id)
{
    Bytes b;
    putU32(b, id);
    return b;
}

// Builds the wire form of an ordinary account. The label is copied without a length check, so it
// must fit the account's label field. The salt is left unset because the chip picks its own when
// the account is created.
Bytes userRecord(std::uint32_t id, const std::string& label)
{
    Account a;
    a.id = id;
    std::copy(label.begin(), label.end(), a.label.begin());
    // The minimum password length sits in the second byte of the policy word, hence 8 << 8.
    // Together with the digits flag, "alice123" passes while "abcdefgh", also eight bytes, does
    // not.
    a.policy = policy::kMayChange | (8u << 8) | policy::kDigits;
    // Each LUN has two privilege bits, so LUN n starts at bit 2 * n. Mode 3 on LUN 1 gives 3 << 2
    // = 0x0C and leaves LUN 0 at 0.
    a.partitionPrivileges = 3u << (2 * 1);
    a.attemptsPerSession = 3;
    a.attemptsTotal = 5;
    return a.record();
}

// The same as an account the chip keeps, with the R/W mode on LUN 1.
Account userAccount(std::uint32_t id, const std::string& label)
{
    Account a;
    Account::fromRecord(userRecord(id, label), a);
    return a;
}

// The process id and the test name keep parallel runs and different tests from sharing a file. It
// must be called from inside a running test, since googletest has no current test info elsewhere.
std::string tempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name()))
        .string();
}

// Starts each test with the administrator signed in over an open channel. The chip must stay
// declared before the host, whose transport holds a reference to it. A failed sign-in is fatal in
// SetUp, so the test body is then skipped.
struct SignedIn : ::testing::Test {
    Chip chip;
    ChipHost host{chip};
    void SetUp() override { ASSERT_EQ(host.signIn(0, adminPw()), sw::OK); }
};

} // namespace

TEST(Chip, AppletSelectionAndSmallApplets)
{
    Chip chip;
    ChipHost host(chip);
    Bytes out;
    EXPECT_EQ(host.select(Chip::kMainAid), sw::OK);
    EXPECT_EQ(host.select(Chip::kChecksumAid, &out), sw::OK);
    EXPECT_EQ(out, ChipConfig::defaultChecksum());
    EXPECT_EQ(host.select(Bytes{0xA0, 0, 0, 7, 0x31, 0x99}), sw::FILE_APP_NOT_EXIST);
    EXPECT_EQ(host.select(Chip::kConfigurationAid), sw::OK);
    EXPECT_EQ(ChipHost::split(host.raw({0x80, 0x0A, 0x20, 0x00, 0x01, 0x01}), out), sw::OK);
    // [01][len][serial][00]: the host strips two bytes in front and one behind.
    ASSERT_EQ(out.size(), 3u + 8u);
    // The answer is 11 bytes: two in front, eight of serial and one behind, so begin + 2 to end -
    // 1 leaves exactly the serial.
    EXPECT_EQ(std::string(out.begin() + 2, out.end() - 1), "STX10001");
    EXPECT_EQ(ChipHost::split(host.raw({0x80, 0x0A, 0x20, 0x00, 0x01, 0x07}), out), sw::INVALID_PARAM);
    // The length byte agrees with the two data bytes here, so the refusal comes from the
    // instruction accepting one byte only, not from a badly framed command.
    EXPECT_EQ(ChipHost::split(host.raw({0x80, 0x0A, 0x20, 0x00, 0x02, 0x01, 0x00}), out),
              sw::INVALID_APDU_COMMAND_LENGTH);
    EXPECT_EQ(ChipHost::split(host.raw({0x80, 0x0B, 0x20, 0x00, 0x01, 0x01}), out), sw::INS_NOT_SUPPORTED);

    // An empty checksum in the configuration makes the SELECT itself fail, rather than succeed
    // with no data.
    ChipConfig noSum;
    noSum.checksum.clear();
    Chip bare(noSum);
    ChipHost h2(bare);
    EXPECT_EQ(h2.select(Chip::kChecksumAid), sw::CS_MISSING);
}

// Commands that work in clear without a session, and what they return.
TEST(Chip, ClearCommandsWithoutSession)
{
    Chip chip;
    ChipHost host(chip);
    Bytes out;
    EXPECT_EQ(host.clear(0x00, 0x00, {}, out), sw::OK);
    EXPECT_GE(out.size(), 4u);
    EXPECT_EQ(host.clear(0x00, 0x01, {}, out), sw::OK);
    ASSERT_EQ(out.size(), 240u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), Bytes(4, 0x5A));
    EXPECT_EQ(std::string(out.begin() + 4, out.begin() + 12), "STX10001");
    // Numbers in the card info are read low byte first, like the account ids.
    EXPECT_EQ(getU32(out.data() + 20), 2u);
    EXPECT_EQ(out[209], 0);           // life cycle
    // The entries for the LUNs start at byte 24 and take 23 bytes each. Byte 21 of an entry holds
    // the tunnelling flag in bit 3 and the cipher in the low three bits, so this looks at byte 45,
    // for LUN 0.
    EXPECT_TRUE(out[24 + 21] & 0x08); // tunnelling on
    EXPECT_EQ(host.clear(0x00, 0x02, {}, out), sw::OK);
    EXPECT_EQ(out, idBytes(0));
    EXPECT_EQ(host.clear(0x00, 0x03, idBytes(0), out), sw::OK);
    ASSERT_EQ(out.size(), 112u);
    // The policy word follows the 16-byte salt, which fills bytes 68 to 83 of the 112-byte record.
    // A fresh chip's administrator still has the must-change bit set.
    EXPECT_TRUE(getU32(out.data() + 84) & policy::kMustChange);
    EXPECT_EQ(host.clear(0x00, 0x03, idBytes(5), out), sw::ACCOUNT_NOT_FOUND);
    EXPECT_EQ(host.clear(0x00, 0x05, {240}, out), sw::OK);
    EXPECT_EQ(out.size(), 240u);
    // The count must lie in 1 to 240. The two values just outside are refused, and 240 itself is
    // accepted above.
    EXPECT_EQ(host.clear(0x00, 0x05, {0}, out), sw::INVALID_COMMAND_DATA);
    EXPECT_EQ(host.clear(0x00, 0x05, {241}, out), sw::INVALID_COMMAND_DATA);
    EXPECT_EQ(host.clear(0x00, 0x06, {}, out), sw::OK);
    // Two bits for each LUN, LUN 0 lowest: 0x07 is binary 01 11, so LUN 0 reads 3 and LUN 1 reads
    // 1.
    EXPECT_EQ(out, (Bytes{0x07, 0, 0, 0})); // LUN 0: 3, LUN 1: 1
    // Storage outside the master keys reads FF in clear; the keys do not.
    EXPECT_EQ(host.clear(0x00, 0x0A, {33, 0, 20}, out), sw::OK);
    // The request is a two-byte offset, low byte first, then a count: {33, 0, 20} reads bytes 33
    // to 52. In the refused request below, 0x6D 0x02 is offset 621.
    EXPECT_EQ(out, Bytes(20, 0xFF));
    EXPECT_EQ(host.clear(0x00, 0x0A, {0x6D, 0x02, 10}, out), sw::PRE_AUTHENTICATION_REQUIRED);
}

// Wire rules: lengths, time bytes, unknown classes and sub-commands.
TEST(Chip, WireRules)
{
    Chip chip;
    ChipHost host(chip);
    // The fifth byte of a command counts the four time bytes plus the data. A count of 8 with four
    // bytes behind it, or 4 with five behind it, is refused for its length. The two-byte account
    // id is framed correctly but fails as well, because that command wants a four-byte id.
    struct Case {
        Bytes apdu;
        std::uint16_t sw;
    } cases[] = {
        {{0x80}, sw::INVALID_APDU_COMMAND_LENGTH},
        {{0x80, 0xA6, 0x00, 0x00}, sw::MISSING_UNIXTIME_IN_APDU},
        {{0x80, 0xA6, 0x00, 0x00, 0x02, 0x01, 0x02}, sw::MISSING_UNIXTIME_IN_APDU},
        {{0x80, 0xA6, 0x00, 0x00, 0x08, 1, 2, 3, 4}, sw::INVALID_APDU_COMMAND_LENGTH},
        {{0x80, 0xA6, 0x00, 0x00, 0x04, 1, 2, 3, 4, 5}, sw::INVALID_APDU_COMMAND_LENGTH},
        {ChipHost::command(0x00, 0x03, {0, 0}), sw::INVALID_APDU_COMMAND_LENGTH},
        {ChipHost::command(0x00, 0x04, {}), sw::WRONG_P1P2_FUNCTION},
        {ChipHost::command(0x10, 0x0D, {}), sw::WRONG_P1P2_FUNCTION},
        {ChipHost::command(0x50, 0x00, {}), sw::INS_NOT_SUPPORTED},
        {{0x80, 0xB0, 0x00, 0x00, 0x04, 1, 2, 3, 4}, sw::INS_NOT_SUPPORTED},
        {{0x90, 0xA6, 0x00, 0x00, 0x04, 1, 2, 3, 4}, sw::CLA_NOT_SUPPORTED},
        {{0x00, 0xA4, 0x04, 0x00, 0x09, 1}, sw::INVALID_APDU_COMMAND_LENGTH},
        // A protected command without a channel.
        {{0x80, 0xA6, 0x01, 0x00, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}, sw::INVALID_SECURE_CHANNEL_COMMAND},
        // State-changing commands need the channel and the session.
        {ChipHost::command(0x10, 0x02, idBytes(1)), sw::PRE_AUTHENTICATION_REQUIRED},
        {ChipHost::command(0x40, 0x00, idBytes(0)), sw::PRE_AUTHENTICATION_REQUIRED},
        {ChipHost::command(0x00, 0x07, {0, 0, 0, 0, 16}), sw::PRE_AUTHENTICATION_REQUIRED},
    };
    // The cases share one chip and run in order, so a new case must not leave a channel or session
    // behind that changes the answers after it. Iterating by reference is what lets &c - cases
    // give the index.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Bytes out;
        EXPECT_EQ(ChipHost::split(host.raw(c.apdu), out), c.sw) << toHex(c.apdu);
    }
}

TEST(Chip, GarbageNeverCrashes)
{
    Chip chip;
    ChipHost host(chip);
    // A fixed seed makes a failing sequence repeat exactly. The chip is kept across all rounds, so
    // a failure may depend on the commands before it and not only on the last one.
    std::mt19937 rng(42);
    for (int i = 0; i < 3000; ++i) {
        Bytes c(rng() % 300);
        for (auto& b : c)
            b = static_cast<std::uint8_t>(rng());
        // Purely random bytes would rarely get past the class and instruction checks, so odd
        // rounds get the main applet's header. Rounds divisible by three get a matching length
        // byte; rounds such as 3 and 9 get both and reach the command handlers.
        if (c.size() > 1 && i % 2)
            c[0] = 0x80, c[1] = 0xA6;
        if (c.size() > 4 && i % 3 == 0)
            c[4] = static_cast<std::uint8_t>(c.size() - 5);
        // The cast keeps the low byte only, so the length is right for commands of up to 260
        // bytes. At 299 bytes, 294 becomes 38 and the command is a length mismatch again.
        Bytes a = host.raw(c);
        ASSERT_GE(a.size(), 2u);
        // An answer has at least its status word and at most 256 data bytes in front of it, which
        // gives 2 to 258.
        ASSERT_LE(a.size(), 258u);
    }
}

TEST(Chip, PermissiveModeNeedsNoChannel)
{
    ChipConfig cfg;
    cfg.permissive = true;
    Chip chip(cfg);
    ChipHost host(chip);
    Bytes out;
    EXPECT_EQ(host.clear(0x10, 0x00, userRecord(1, "alice"), out), sw::OK);
    EXPECT_EQ(host.clear(0x10, 0x0A, {0x21, 0x00, 1, 2, 3}, out), sw::OK);
    EXPECT_EQ(host.clear(0x00, 0x0A, {0x21, 0x00, 3}, out), sw::OK);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
    EXPECT_EQ(host.clear(0x00, 0x02, {}, out), sw::OK);
    // Two ids of four bytes each: the administrator and the account just created.
    EXPECT_EQ(out.size(), 8u);
}

TEST_F(SignedIn, ProtectedAnswersAreMacdAndCounted)
{
    EXPECT_TRUE(chip.channelOpen());
    ASSERT_EQ(chip.sessionAccount(), 0u);
    std::uint32_t before = chip.channelCounter();
    Bytes out;
    EXPECT_EQ(host.send(0x00, 0x08, {1}, out), sw::OK);
    EXPECT_EQ(getU32(out.data()), 0x20000u);
    // One exchange moves the counter by two, one step for the command and one for the answer. Both
    // sides must count alike, or the next MAC no longer matches.
    EXPECT_EQ(chip.channelCounter(), before + 2);
    EXPECT_EQ(host.sm.counter(), chip.channelCounter());

    // A command with any byte of its MAC corrupted: bare 6721 and no counter
    // step on the chip.
    const SecureMessaging hostBefore = host.sm;
    for (std::size_t at = 5; at < 9; ++at) {
        Bytes wrapped = host.sm.wrapCommand(ChipHost::command(0x00, 0x08, {1}));
        wrapped[at] ^= 1;
        EXPECT_EQ(host.raw(wrapped), (Bytes{0x67, 0x21})) << "MAC byte " << at - 5;
        EXPECT_EQ(chip.channelCounter(), before + 2) << "MAC byte " << at - 5;
        host.sm = hostBefore; // the host did not count the refused command either
    }
    // Errors come back as bare status words.
    EXPECT_EQ(host.send(0x00, 0x08, {9}), sw::INVALID_COMMAND_DATA);
    // A replay of an accepted command (a tunnel retry) fails the MAC.
    Bytes accepted = host.sm.wrapCommand(ChipHost::command(0x00, 0x08, {0}));
    Bytes first = host.raw(accepted);
    // Six bytes are left once the MAC is checked and removed: four of data and the status word.
    // The chip has now stepped its counter, so the same bytes no longer carry a valid MAC.
    EXPECT_EQ(host.sm.unwrapAnswer(first).size(), 6u);
    EXPECT_EQ(host.raw(accepted), (Bytes{0x67, 0x21}));

    // The corrupt-MAC switch makes the host refuse the next answer.
    chip.corruptNextMac();
    // The chip accepts and runs this command. The 0 is not a status word from the chip:
    // unwrapAnswer returned nothing and send turned that into 0.
    EXPECT_EQ(host.send(0x00, 0x08, {0}), 0);
}

TEST_F(SignedIn, KeysAreRenewedEvery1024Steps)
{
    // Both sides cross counters 1024 and 2048 with the same keys.
    for (int i = 0; i < 1100; ++i) {
        Bytes out;
        ASSERT_EQ(host.send(0x00, 0x06, {}, out), sw::OK) << "step " << i;
        ASSERT_EQ(out.size(), 4u);
    }
    EXPECT_GT(chip.channelCounter(), 2048u);
    EXPECT_EQ(chip.channelCounter(), host.sm.counter());
}

TEST_F(SignedIn, BareAnswerSwitch)
{
    chip.setBareAnswers(true);
    Bytes wrapped = host.sm.wrapCommand(ChipHost::command(0x00, 0x06, {}));
    // The raw transport is used because send would run the answer through unwrapAnswer. Both the
    // data and the MAC are gone, although the channel is open.
    EXPECT_EQ(host.raw(wrapped), (Bytes{0x90, 0x00}));
}

TEST_F(SignedIn, AccountLifecycle)
{
    Bytes out;
    ASSERT_EQ(host.send(0x10, 0x00, userRecord(1, "alice"), out), sw::OK);
    ASSERT_EQ(out.size(), 112u);
    EXPECT_NE(Bytes(out.begin() + 68, out.begin() + 84), Bytes(16, 0)); // chip's salt
    Bytes salt(out.begin() + 68, out.begin() + 84);
    // Id and label must each be unique. The first attempt repeats only the id and the second only
    // the label, so each status word has a single cause.
    EXPECT_EQ(host.send(0x10, 0x00, userRecord(1, "bob")), sw::ACCOUNT_ID_ALREADY_EXISTS);
    EXPECT_EQ(host.send(0x10, 0x00, userRecord(2, "alice")), sw::ACCOUNT_LABEL_ALREADY_EXISTS);

    // MODIFY ACCOUNT with a stale zero salt keeps the chip's salt.
    ASSERT_EQ(host.send(0x10, 0x01, userRecord(1, "alice2"), out), sw::OK);
    // openChannel reads the salt from these bytes and feeds it to SESPAKE with the password. Had
    // the zeros of the sent record replaced it, an account with a password set could no longer be
    // opened with that password.
    EXPECT_EQ(Bytes(out.begin() + 68, out.begin() + 84), salt);

    // Admin sets alice's password; policy (8 bytes, digits) is enforced.
    Bytes data = idBytes(1);
    Bytes weak = data;
    for (char c : std::string("abcdefgh"))
        weak.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(host.send(0x40, 0x01, weak), sw::PASSWORD_POLICY_VIOLATION);
    Bytes pw{'a', 'l', 'i', 'c', 'e', '1', '2', '3'};
    data.insert(data.end(), pw.begin(), pw.end());
    EXPECT_EQ(host.send(0x40, 0x01, data, out), sw::OK);
    EXPECT_TRUE(out.empty());

    // The host then takes alice as its session account and sends her new
    // password for the disk key; the admin's own password works as well.
    EXPECT_EQ(host.send(0x10, 0x09, pw), sw::OK);
    EXPECT_EQ(host.send(0x10, 0x09, adminPw()), sw::OK);
    EXPECT_EQ(host.send(0x10, 0x09, Bytes{'w', 'r', 'o', 'n', 'g', '!'}), sw::INVALID_PASSWORD);

    EXPECT_EQ(host.send(0x00, 0x02, {}, out), sw::OK);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));

    // alice signs in on a new channel and connects LUN 1.
    ChipHost alice(chip);
    ASSERT_EQ(alice.signIn(1, pw), sw::OK);
    EXPECT_EQ(alice.send(0x30, 0x01, {1, 3}), sw::OK);
    EXPECT_EQ(chip.lunState(1), 3);
    // Deleting is refused even though the id is alice's own.
    EXPECT_EQ(alice.send(0x10, 0x02, idBytes(1)), sw::INSUFFICIENT_PRIVILEGES);
    EXPECT_EQ(alice.send(0x30, 0x00), sw::OK); // reboot
    // The reboot is still answered under the channel. Afterwards LUN 1 is back at 1, and the
    // channel and the session are both gone.
    EXPECT_EQ(chip.lunState(1), 1);
    EXPECT_FALSE(chip.channelOpen());
    EXPECT_FALSE(chip.sessionAccount());

    ChipHost admin(chip);
    ASSERT_EQ(admin.signIn(0, adminPw()), sw::OK);
    // The administrator's account cannot be deleted, not even by its owner.
    EXPECT_EQ(admin.send(0x10, 0x02, idBytes(0)), sw::INSUFFICIENT_PRIVILEGES);
    EXPECT_EQ(admin.send(0x10, 0x02, idBytes(4)), sw::ACCOUNT_NOT_FOUND);
    EXPECT_EQ(admin.send(0x10, 0x02, idBytes(1)), sw::OK);
    EXPECT_EQ(admin.send(0x00, 0x03, idBytes(1)), sw::ACCOUNT_NOT_FOUND);
}

// Who may switch and clear the secured partition (LUN 1), for each access
// mode its owner holds on it: the owner within its mode, the administrator
// within the owner's mode (it clears always), another user never.
TEST(Chip, SecuredPartitionRightsFollowTheOwnersMode)
{
    const Bytes alicePw{'a', 'l', 'i', 'c', 'e', '1', '2', '3'};
    const Bytes bobPw{'b', 'o', 'b', 'b', 'y', '1', '2', '3'};
    const std::uint16_t ok = sw::OK, no = sw::INSUFFICIENT_PRIVILEGES;
    struct Row {
        unsigned mode; // of account 1 on LUN 1
        std::uint32_t actor;
        std::uint16_t readWrite, readOnly, disconnect, clear;
    };
    // A switch passes when the mode asked for is not above the owner's mode. With mode 2 the owner
    // gets 2 and 1 but not 3; with mode 0 even the disconnect to 1 is refused. Clearing needs mode
    // 3 from the owner and no particular mode from the administrator.
    const Row rows[] = {
        {3, 1, ok, ok, ok, ok}, {2, 1, no, ok, ok, no}, {1, 1, no, no, ok, no},
        {0, 1, no, no, no, no}, {3, 0, ok, ok, ok, ok}, {2, 0, no, ok, ok, ok},
        {1, 0, no, no, ok, ok}, {0, 0, no, no, no, ok}, {3, 2, no, no, no, no},
    };
    for (const Row& row : rows) {
        // A new chip for each row, so neither the LUN state nor a session carries over from the
        // row before.
        Chip chip;
        Account alice, bob;
        Account::fromRecord(userRecord(1, "alice"), alice);
        Account::fromRecord(userRecord(2, "bob"), bob);
        alice.partitionPrivileges = row.mode << 2;
        bob.partitionPrivileges = 0;
        ASSERT_TRUE(chip.provisionAccount(alice, alicePw));
        ASSERT_TRUE(chip.provisionAccount(bob, bobPw));
        ChipHost host(chip);
        // The conditional mixes a temporary with named objects, so its result is a new temporary.
        // Binding it to a const reference keeps it alive until the end of the loop body.
        const Bytes& pw = row.actor == 0 ? adminPw() : row.actor == 1 ? alicePw : bobPw;
        ASSERT_EQ(host.signIn(row.actor, pw), sw::OK);
        const std::string where = "mode " + std::to_string(row.mode) + ", account " + std::to_string(row.actor);
        EXPECT_EQ(host.send(0x30, 0x01, {1, 3}), row.readWrite) << where;
        EXPECT_EQ(host.send(0x30, 0x01, {1, 2}), row.readOnly) << where;
        // The read-only request came last, so its mode wins if it was accepted: mode 3 goes 1, 3,
        // 2. If both requests were refused, the LUN is still at its starting state 1.
        EXPECT_EQ(chip.lunState(1), row.readOnly == ok ? 2 : row.readWrite == ok ? 3 : 1) << where;
        EXPECT_EQ(host.send(0x30, 0x01, {1, 1}), row.disconnect) << where;
        EXPECT_EQ(host.send(0x10, 0x06, {1}), row.clear) << where;
    }
}

TEST_F(SignedIn, BlockedAccount)
{
    ASSERT_EQ(host.send(0x10, 0x00, userRecord(2, "carol")), sw::OK); // 3 per session
    Bytes set = idBytes(2);
    for (char c : std::string("carol123"))
        set.push_back(static_cast<std::uint8_t>(c));
    ASSERT_EQ(host.send(0x40, 0x01, set), sw::OK);
    Bytes wrong = idBytes(2);
    for (char c : std::string("wrong999"))
        wrong.push_back(static_cast<std::uint8_t>(c));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(host.send(0x40, 0x00, wrong), sw::INVALID_PASSWORD);
    // The right password is refused too, because the three attempts of the session are used up.
    // The wrong passwords went over the administrator's channel, which does not have to belong to
    // the account being tried.
    EXPECT_EQ(host.send(0x40, 0x00, set), sw::ACCOUNT_BLOCKED);
    Bytes rec;
    EXPECT_EQ(host.send(0x00, 0x03, idBytes(2), rec), sw::OK);
    // Byte 96 holds the attempts left in the session, 3 - 3 = 0, and byte 98 those left in total,
    // 5 - 3 = 2.
    EXPECT_EQ(rec[96], 0);
    EXPECT_EQ(rec[98], 2);
}

TEST_F(SignedIn, AdminKeyAndMustChangeBit)
{
    // The key is binary, with bytes 1, 4, 7 and so on up to 31 and zeros between them. Code that
    // treated it as a zero-terminated string would cut it after the first byte.
    Bytes key(32, 0x00);
    for (int i = 0; i < 32; i += 3)
        key[i] = static_cast<std::uint8_t>(i + 1);
    Bytes data{0, 0, 0, 0};
    data.insert(data.end(), key.begin(), key.end());
    Bytes out;
    ASSERT_EQ(host.send(0x40, 0x05, data, out), sw::OK);
    EXPECT_EQ(out, Bytes{1});
    Bytes rec;
    ASSERT_EQ(host.send(0x00, 0x03, idBytes(0), rec), sw::OK);
    EXPECT_FALSE(getU32(rec.data() + 84) & policy::kMustChange);

    ChipHost again(chip);
    // The status word comes from the chip while the channel is being opened. signIn returns it
    // before any password is sent, and the client's own failures would show as 1 to 4 instead.
    EXPECT_EQ(again.signIn(0, adminPw()), sw::MAC_COMPARISON_ERROR);
    ChipHost withKey(chip);
    EXPECT_EQ(withKey.signIn(0, key), sw::OK);
    // The disk-key generation checks the session password.
    EXPECT_EQ(withKey.send(0x10, 0x09, key), sw::OK);
    EXPECT_EQ(withKey.send(0x10, 0x09, adminPw()), sw::INVALID_PASSWORD);
}

TEST_F(SignedIn, SeedMacIsChecked)
{
    Bytes seed(36);
    for (std::size_t i = 0; i < seed.size(); ++i)
        seed[i] = static_cast<std::uint8_t>(i * 7);
    // The MAC covers the whole 36-byte seed and is appended to it. The correct pair is sent first,
    // so flipping one bit in the last MAC byte is the only reason for the refusal that follows.
    Bytes mac = crypto::magmaOmac1(ChipConfig::defaultSeedKey(), seed.data(), seed.size());
    Bytes data = seed;
    data.insert(data.end(), mac.begin(), mac.end());
    EXPECT_EQ(host.send(0x10, 0x04, data), sw::OK);
    data.back() ^= 1;
    EXPECT_EQ(host.send(0x10, 0x04, data), sw::INVALID_COMMAND_DATA);
}

TEST_F(SignedIn, JournalFillsAndClears)
{
    Bytes header;
    // The data is a four-byte offset, low byte first, and a count. Offset 0 gives the 16-byte
    // header: capacity at byte 1, used length at byte 5, and the full flag in bit 0 of byte 9.
    // Records of 16 bytes follow.
    ASSERT_EQ(host.send(0x00, 0x07, {0, 0, 0, 0, 16}, header), sw::OK);
    std::uint32_t length = getU32(header.data() + 5);
    EXPECT_EQ(getU32(header.data() + 1), 16u + 16u * 255u);
    EXPECT_EQ((length - 16) % 16, 0u);
    ASSERT_GE(length, 32u);
    Bytes rec;
    ASSERT_EQ(host.send(0x00, 0x07, {16, 0, 0, 0, 16}, rec), sw::OK);
    EXPECT_EQ(getU16(rec.data()), 3u); // "auth ok" of the sign-in
    // 0x0FF8 is 4088, and 4088 + 16 = 4104 runs past the capacity of 16 + 16 * 255 = 4096.
    EXPECT_EQ(host.send(0x00, 0x07, {0xF8, 0x0F, 0, 0, 16}), sw::INVALID_COMMAND_DATA);

    chip.fillJournal();
    ASSERT_EQ(host.send(0x00, 0x07, {0, 0, 0, 0, 16}, header), sw::OK);
    EXPECT_TRUE(header[9] & 1);
    EXPECT_EQ(getU32(header.data() + 5), 16u + 16u * 255u);
    EXPECT_EQ(host.send(0x10, 0x06, {1}), sw::EVENT_LOG_UPDATE_REQUIRED);

    Bytes fresh;
    // The clear command takes the header just read as its data and answers with the new one. Its
    // length of 32 is the header plus one record, since clearing is itself logged.
    ASSERT_EQ(host.send(0x10, 0x05, header, fresh), sw::OK);
    ASSERT_EQ(fresh.size(), 16u);
    EXPECT_FALSE(fresh[9] & 1);
    EXPECT_EQ(getU32(fresh.data() + 5), 32u);
    ASSERT_EQ(host.send(0x00, 0x07, {16, 0, 0, 0, 16}, rec), sw::OK);
    EXPECT_EQ(getU16(rec.data()), 7u); // "journal cleared"
    EXPECT_EQ(host.send(0x10, 0x06, {1}), sw::OK);
}

// With the journal full only the administrator gets in: to read the journal
// and clear it. Users, and whatever would log, still get 6760.
TEST(Chip, AFullJournalLetsOnlyTheAdministratorInToClearIt)
{
    const Bytes alicePw{'a', 'l', 'i', 'c', 'e', '1', '2', '3'};
    Chip chip;
    ASSERT_TRUE(chip.provisionAccount(userAccount(1, "alice"), alicePw));
    chip.fillJournal();

    ChipHost user(chip);
    EXPECT_EQ(user.signIn(1, alicePw), sw::EVENT_LOG_UPDATE_REQUIRED);
    EXPECT_FALSE(chip.sessionAccount().has_value());

    ChipHost admin(chip);
    // A wrong password is still refused and counted, with nothing logged.
    const std::uint8_t before = chip.state().accounts.at(0).attemptsLeftTotal;
    // The channel can be opened with a full journal. Opening it separately lets the test send a
    // wrong password under it, and the later signIn finds the channel open and sends only the
    // password.
    ASSERT_EQ(admin.openChannel(0, adminPw()), sw::OK);
    Bytes wrong{0, 0, 0, 0, 'w', 'r', 'o', 'n', 'g', '!', '!', 0};
    EXPECT_EQ(admin.send(0x40, 0x00, wrong), sw::INVALID_PASSWORD);
    EXPECT_EQ(chip.state().accounts.at(0).attemptsLeftTotal, before - 1);
    ASSERT_EQ(admin.signIn(0, adminPw()), sw::OK);
    EXPECT_EQ(chip.sessionAccount(), std::optional<std::uint32_t>(0));
    // The successful sign-in added no record and dropped no old one to make room.
    EXPECT_EQ(chip.state().journal.size(), ChipState::kJournalMaxRecords);

    // Commands that log are refused, reading is not.
    EXPECT_EQ(admin.send(0x30, 0x01, {1, 3}), sw::EVENT_LOG_UPDATE_REQUIRED);
    EXPECT_EQ(admin.send(0x10, 0x06, {1}), sw::EVENT_LOG_UPDATE_REQUIRED);
    EXPECT_EQ(admin.send(0x10, 0x02, {1, 0, 0, 0}), sw::EVENT_LOG_UPDATE_REQUIRED);
    Bytes header, last;
    ASSERT_EQ(admin.send(0x00, 0x07, {0, 0, 0, 0, 16}, header), sw::OK);
    EXPECT_TRUE(header[9] & 1);
    // Offset 0x0FF0 is 4080, the last record: 4080 + 16 reaches the capacity of 4096 exactly.
    ASSERT_EQ(admin.send(0x00, 0x07, {0xF0, 0x0F, 0, 0, 16}, last), sw::OK);

    // Cleared: the user signs in and connects again.
    ASSERT_EQ(admin.send(0x10, 0x05, header), sw::OK);
    EXPECT_EQ(admin.send(0x30, 0x01, {1, 1}), sw::OK);
    // The administrator's INIT replaced whatever channel this host had. Without the close, signIn
    // could take an old channel for open, skip openChannel and send under keys the chip no longer
    // holds.
    user.sm.close();
    ASSERT_EQ(user.signIn(1, alicePw), sw::OK);
    EXPECT_EQ(user.send(0x30, 0x01, {1, 3}), sw::OK);
}

// A journal left a few records short of full fills with what the host does
// next: here the user's sign-in and connection.
TEST(Chip, AJournalFilledShortOfCapacityFillsWithTheNextEvents)
{
    const Bytes alicePw{'a', 'l', 'i', 'c', 'e', '1', '2', '3'};
    Chip chip;
    ASSERT_TRUE(chip.provisionAccount(userAccount(1, "alice"), alicePw));
    // Room is left for two records. The sign-in takes one and the connection the other, so both
    // still succeed and only the next logging command is refused.
    chip.fillJournal(2);
    EXPECT_EQ(chip.state().journal.size(), ChipState::kJournalMaxRecords - 2);
    EXPECT_FALSE(chip.state().journalState & 1);
    ChipHost user(chip);
    ASSERT_EQ(user.signIn(1, alicePw), sw::OK);
    ASSERT_EQ(user.send(0x30, 0x01, {1, 3}), sw::OK);
    EXPECT_TRUE(chip.state().journalState & 1);
    EXPECT_EQ(user.send(0x30, 0x01, {1, 1}), sw::EVENT_LOG_UPDATE_REQUIRED);
    // More room asked for than there is: the journal is left as it was.
    chip.fillJournal(1000);
    EXPECT_EQ(chip.state().journal.size(), ChipState::kJournalMaxRecords);
}

// One named command fails, the others pass; under the channel the refused
// command still steps the counters, so the session goes on.
TEST_F(SignedIn, TheNamedCommandFailsAndTheChannelStaysInStep)
{
    using Target = Chip::Target;
    // An operation target is P1 and P2 in one number: 0x4005 is P1 0x40 with P2 0x05.
    struct Case {
        const char* what;
        Target target;
        unsigned nth;
        std::uint8_t p1, p2; // the command that should fail (after nth - 1 of its kind pass)
    };
    const Case cases[] = {
        {"SET ADMIN KEY", {Target::Operation, 0x4005}, 1, 0x40, 0x05},
        {"second SET DEVICE INFO DATA", {Target::Operation, 0x100A}, 2, 0x10, 0x0A},
        {"GET RANDOM", {Target::Operation, 0x0005}, 1, 0x00, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chip.setStatusWordFor(c.target, 0x6A82, c.nth);
        // Commands of other kinds pass.
        EXPECT_EQ(host.send(0x00, 0x06), sw::OK);
        EXPECT_EQ(host.send(0x00, 0x02), sw::OK);
        // The data must be valid for each command, so that the armed status word is the only
        // reason to fail. The first case does change the administrator's key once it passes, which
        // is harmless here because nothing signs in again.
        const Bytes data = c.p1 == 0x40   ? Bytes{0, 0, 0, 0, 'k', 'e', 'y', 'k', 'e', 'y', '1', '2'}
                           : c.p1 == 0x10 ? Bytes{0, 0, 1, 2}
                                          : Bytes{8};
        for (unsigned i = 1; i < c.nth; ++i)
            EXPECT_EQ(host.send(c.p1, c.p2, data), sw::OK) << "pass " << i;
        // The counter is read after the passing commands, so the comparison below covers the
        // refused command alone.
        const std::uint32_t counter = chip.channelCounter();
        EXPECT_EQ(host.send(c.p1, c.p2, data), 0x6A82);
        EXPECT_GT(chip.channelCounter(), counter);
        // Once only, and the channel still works.
        EXPECT_EQ(host.send(c.p1, c.p2, data), sw::OK);
        EXPECT_EQ(host.send(0x00, 0x06), sw::OK);
    }
    // By instruction: the next SELECT, in clear as always.
    chip.setStatusWordFor({Target::Instruction, 0xA4}, 0x6A82);
    EXPECT_EQ(host.send(0x00, 0x06), sw::OK);
    // select sends through the raw transport, so it stays in clear even with the channel open. The
    // command before it has another instruction byte and does not use up the armed failure.
    EXPECT_EQ(host.select(Chip::kMainAid), 0x6A82);
    EXPECT_EQ(host.select(Chip::kMainAid), sw::OK);
    // Disarmed before it came.
    chip.setStatusWordFor({Target::Operation, 0x0006}, 0x6A82);
    chip.clearStatusWords();
    EXPECT_EQ(host.send(0x00, 0x06), sw::OK);
}

TEST_F(SignedIn, LifecycleCipherAndTunnelling)
{
    Bytes info;
    ASSERT_EQ(host.send(0x10, 0x07, {1}, info), sw::OK);
    EXPECT_EQ(info[209], 1);
    Bytes st;
    ASSERT_EQ(host.send(0x00, 0x06, {}, st), sw::OK);
    // Moving the life cycle to 1 takes LUN 0 from 3 to 2.
    EXPECT_EQ(st[0] & 3, 2);
    ASSERT_EQ(host.send(0x10, 0x08, {1, 4}, info), sw::OK);
    // Byte 24 + 23 + 21 = 68 lies in the second entry, so this is the cipher of LUN 1. The mask
    // leaves out the tunnelling flag in bit 3 of the same byte.
    EXPECT_EQ(info[24 + 23 + 21] & 7, 4);
    EXPECT_EQ(host.send(0x10, 0x08, {1, 6}), sw::INVALID_COMMAND_DATA);
    EXPECT_EQ(host.send(0x10, 0x0C, {0, 0}), sw::OK);
    EXPECT_FALSE(chip.tunnellingEnabled(0));
    EXPECT_EQ(host.send(0x10, 0x0A, {0x6D, 0x02, 9, 9}), sw::OK);
    Bytes keys;
    EXPECT_EQ(host.send(0x00, 0x0A, {0x6D, 0x02, 2}, keys), sw::OK);
    EXPECT_EQ(keys, (Bytes{9, 9}));
    // Offset 0x03FF is 1023, so two bytes would end at 1025 and the write is refused as a whole.
    EXPECT_EQ(host.send(0x10, 0x0A, {0xFF, 0x03, 9, 9}), sw::INVALID_COMMAND_DATA);
}

TEST_F(SignedIn, ChannelRulesAcrossSelectAndGuestMode)
{
    // SELECT keeps the channel and the session.
    EXPECT_EQ(host.select(Chip::kConfigurationAid), sw::OK);
    EXPECT_EQ(host.select(Chip::kMainAid), sw::OK);
    EXPECT_TRUE(chip.channelOpen());
    EXPECT_EQ(host.send(0x00, 0x06), sw::OK);
    // Guest mode drops the session, keeps the channel.
    EXPECT_EQ(host.send(0x40, 0x02), sw::OK);
    EXPECT_FALSE(chip.sessionAccount());
    EXPECT_TRUE(chip.channelOpen());
    EXPECT_EQ(host.send(0x10, 0x06, {1}), sw::PRE_AUTHENTICATION_REQUIRED);
    // State 0 is answered under the channel, then the channel closes.
    EXPECT_EQ(host.send(0x20, 0x02, {0}), sw::OK);
    EXPECT_FALSE(chip.channelOpen());
    // A new INIT while a channel is open starts a new one.
    host.sm = {};
    ASSERT_EQ(host.signIn(0, adminPw()), sw::OK);
    ChipHost other(chip);
    EXPECT_EQ(other.openChannel(0, adminPw()), sw::OK);
    // The first host still wraps with the keys of the replaced channel. The chip keeps one channel
    // only, the one opened last.
    EXPECT_EQ(host.send(0x00, 0x06), sw::INVALID_SECURE_CHANNEL_COMMAND);
    // Strict mode refuses clear state-changing commands while the channel is open.
    chip.setStrict(true);
    Bytes out;
    EXPECT_EQ(other.clear(0x40, 0x00, idBytes(0), out), sw::EXPECTED_SECURE_CHANNEL_COMMAND);
    // Reading the LUN state changes nothing, so strict mode still answers it in clear.
    EXPECT_EQ(other.clear(0x00, 0x06, {}, out), sw::OK);
}

TEST(Chip, FactoryResetPasswords)
{
    ChipConfig cfg;
    cfg.permissive = true;
    Chip chip(cfg);
    ChipHost host(chip);
    Bytes out;
    ASSERT_EQ(host.clear(0x10, 0x00, userRecord(1, "alice"), out), sw::OK);
    Bytes wrong{'n', 'o', 'p', 'e', '!', '!'};
    EXPECT_EQ(host.clear(0x40, 0x03, wrong, out), sw::INVALID_PASSWORD);
    Bytes old = ChipConfig::defaultFactoryResetPassword();
    // The data is the old password and then the new one, each with its length byte in front. The
    // lone {200, 1} below announces 200 bytes and brings one, and must be refused rather than read
    // past its end.
    Bytes change{static_cast<std::uint8_t>(old.size())};
    change.insert(change.end(), old.begin(), old.end());
    Bytes nw{'N', 'e', 'w', 'R', 'e', 's', 'e', 't'};
    change.push_back(static_cast<std::uint8_t>(nw.size()));
    change.insert(change.end(), nw.begin(), nw.end());
    EXPECT_EQ(host.clear(0x40, 0x04, Bytes{200, 1}, out), sw::INVALID_COMMAND_DATA);
    EXPECT_EQ(host.clear(0x40, 0x04, change, out), sw::OK);
    EXPECT_EQ(host.clear(0x40, 0x03, old, out), sw::INVALID_PASSWORD);
    EXPECT_EQ(host.clear(0x40, 0x03, nw, out), sw::OK);
    EXPECT_EQ(host.clear(0x00, 0x02, {}, out), sw::OK);
    // Alice is gone and the administrator remains.
    EXPECT_EQ(out, idBytes(0));
    auto st = chip.state();
    // The reset empties the journal before logging itself, so its own record is the only one. The
    // event code is stored low byte first, which is why byte 0 is enough.
    ASSERT_EQ(st.journal.size(), 1u);
    EXPECT_EQ(st.journal[0][0], 9); // "factory reset"
}

TEST(Chip, StateSurvivesSaveAndReload)
{
    std::string path = tempPath("chip-state");
    Bytes pw{'a', 'l', 'i', 'c', 'e', '1', '2', '3'};
    {
        Chip chip;
        chip.setStateFile(path);
        ChipHost host(chip);
        ASSERT_EQ(host.signIn(0, ChipConfig::defaultAdminPassword()), sw::OK);
        ASSERT_EQ(host.send(0x10, 0x00, userRecord(1, "alice")), sw::OK);
        Bytes set = idBytes(1);
        set.insert(set.end(), pw.begin(), pw.end());
        ASSERT_EQ(host.send(0x40, 0x01, set), sw::OK);
        ASSERT_EQ(host.send(0x10, 0x0A, {0x21, 0x00, 0xAB}), sw::OK);
        ASSERT_EQ(host.send(0x10, 0x07, {1}), sw::OK);
    }
    // No password in clear in the file.
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string text;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
        // The password is searched for both as text and as hex, since either form would give it
        // away.
        EXPECT_EQ(text.find("alice123"), std::string::npos);
        EXPECT_EQ(text.find(toHex(pw)), std::string::npos);
        EXPECT_EQ(text.find("1234567890"), std::string::npos);
        EXPECT_EQ(text.find(toHex(ChipConfig::defaultAdminPassword())), std::string::npos);
    }
    Chip reloaded;
    std::string err;
    ASSERT_TRUE(reloaded.load(path, &err)) << err;
    ChipHost host(reloaded);
    // Signing in as alice needs her salt and password data to have come through the file. The
    // administrator alone would not show that for an account created later.
    EXPECT_EQ(host.signIn(1, pw), sw::OK);
    Bytes out;
    EXPECT_EQ(host.send(0x00, 0x0A, {0x21, 0x00, 2}, out), sw::OK);
    // One byte was written at offset 33, so the second one read still has the blank value FF.
    EXPECT_EQ(out, (Bytes{0xAB, 0xFF}));
    EXPECT_EQ(reloaded.memoryCardInfo()[209], 1);
    EXPECT_FALSE(reloaded.state().journal.empty());
    std::remove(path.c_str());

    Chip broken;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("stolvex-chip-state 1\naccount zz\n", f);
    std::fclose(f);
    // load reports a malformed account line by returning false. An exception would fail the test
    // as well.
    EXPECT_FALSE(broken.load(path, &err));
    std::remove(path.c_str());
}
