// Sign-in, sessions and passwords of Device against the in-process chip
// emulator (its secure-channel server side is libgcrypt's, not our engine).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stolvex/CallbackTransport.h"
#include "stolvex/Device.h"
#include "stolvex/Logger.h"
#include "stolvex/StolvexAppletException.h"

#include "chipemu/Chip.h"

using Bytes = std::vector<uint8_t>;

namespace {

// The bytes carry no terminating zero, so the length is that of the string: text("12345") is 5
// bytes.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The bytes as hex in the usual dump forms: upper or lower case, with or
// without a blank after each byte.
std::string hexOf(const Bytes& b, bool upper, bool spaced)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (uint8_t v : b) {
        // The high nibble goes first: 0x2D becomes "2D" or "2d".
        out += digits[v >> 4];
        out += digits[v & 15];
        // The last byte gets its blank too, so a spaced search string matches only where the dump
        // also prints a blank after that byte.
        if (spaced)
            out += ' ';
    }
    return out;
}

// The in-process chip behind a transport that records every command and can
// rewrite answers.
class InprocDrive {
public:
    using AnswerHook = std::function<Bytes(const Bytes& command, const Bytes& answer)>;

    explicit InprocDrive(chipemu::ChipConfig config = {}) : chip(std::move(config)) {}

    // Each call makes a new Device on the same chip, so accounts and passwords changed through one
    // Device are seen by the next. The transport keeps a pointer to this drive, so the drive must
    // outlive the Device; tests declare it first for that reason.
    std::unique_ptr<Device> open(BaseApplet::TransmitBy route = BaseApplet::CCID)
    {
        ApduTransportFactory factory = [this](const std::string&, ApduTransport::TransmitBy by) {
            return std::make_unique<CallbackTransport>(
                [this](const Bytes& command) {
                    // Bit 0 of P1 marks a protected command: 80 xx 01 02 is the protected form of
                    // P1 P2 00 02. The size check comes first because byte 2 is read here.
                    const bool protectedCommand = command.size() > 2 && command[0] == 0x80 && (command[2] & 1);
                    // This test stands before chip.transmit, so the chip's side of the channel
                    // does not advance. The loseAnswers test stands after it, so there the chip
                    // has moved on and only the host has not.
                    if (silent && protectedCommand)
                        return Bytes{}; // the chip never sees it
                    Bytes answer = chip.transmit(command);
                    // A command dropped by either fault never gets into sent, so countOf and
                    // lastCommand see only exchanges whose answer came back.
                    if (loseAnswers && protectedCommand)
                        return Bytes{}; // the chip ran it, the answer is lost
                    // The lock covers the record and the hook. A hook must not call countOf or
                    // lastCommand, which take the same non-recursive mutex.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    sent.push_back(command);
                    // The hook gets the whole answer with its status word, after the chip has
                    // acted on the command. It changes what the Device reads, not what the chip
                    // did.
                    if (hook)
                        answer = hook(command, answer);
                    return answer;
                },
                by);
        };
        return std::make_unique<Device>(route, "inproc", chip.config().serial, factory);
    }

    // How many class-80 commands with the given P1 P2 (P1 without the
    // protection bit) were sent.
    std::size_t countOf(uint8_t p1, uint8_t p2) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [&](const Bytes& c) {
            // The mask drops the protection bit, so commands sent with P1 00 and 01 both count for
            // p1 = 00. An odd p1 argument can never match.
            return c.size() >= 4 && c[0] == 0x80 && (c[2] & 0xFE) == p1 && c[3] == p2;
        }));
    }

    // The last class-80 command with the given P1 P2 (P1 without the
    // protection bit).
    Bytes lastCommand(uint8_t p1, uint8_t p2) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The search runs from the newest command back. The result is a copy, and an empty one
        // means that no such command was recorded, which tests use to check that something was not
        // sent.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->size() >= 4 && (*it)[0] == 0x80 && ((*it)[2] & 0xFE) == p1 && (*it)[3] == p2)
                return *it;
        return {};
    }

    // A failed ASSERT here ends only this helper, not the test that called it; the test goes on
    // with the failure recorded.
    void addUser(uint32_t id, const Bytes& password, uint32_t partitionPrivileges = 0)
    {
        chipemu::Account a;
        a.id = id;
        a.partitionPrivileges = partitionPrivileges;
        const std::string label = "User " + std::to_string(id);
        std::copy(label.begin(), label.end(), a.label.begin());
        // Gives each account a repeatable salt of its own: account 1 starts at 0x37, account 2 at
        // 0x3E, and the values wrap at 256.
        for (size_t i = 0; i < a.salt.size(); ++i)
            a.salt[i] = static_cast<uint8_t>(0x30 + 7 * id + i);
        a.policy = chipemu::policy::kMayChange;
        ASSERT_TRUE(chip.provisionAccount(a, password));
    }

    // Public so that tests can compare the chip's own channel and session state with what the
    // Device reports.
    chipemu::Chip chip;
    AnswerHook hook;
    std::vector<Bytes> sent;
    // Protected commands only: the drive stays silent, or loses the answer.
    std::atomic<bool> silent{false};
    std::atomic<bool> loseAnswers{false};

private:
    // Mutable because the const readers countOf and lastCommand must lock it as well.
    mutable std::mutex m_mutex;
};

// Tests pass copies of these constants, since Device overwrites the password buffers it is given.
const Bytes kAdmin = chipemu::ChipConfig::defaultAdminPassword();
const Bytes kUser = text("user-secret-1");

// Status word of a StolvexAppletException thrown by f, or -1.
template <typename F> int64_t statusOf(F&& f, std::string* name = nullptr)
{
    // Only StolvexAppletException is turned into a value; any other exception passes through and
    // fails the test. A status word is never negative, so -1 cannot be mistaken for one.
    try {
        f();
    } catch (const StolvexAppletException& e) {
        // The name is written only on a throw; otherwise the caller's string keeps its former
        // content.
        if (name)
            *name = e.what();
        return e.code;
    }
    return -1;
}

} // namespace

TEST(DeviceSession, AdminSignsInOutAndInAgain)
{
    InprocDrive drive;
    auto dev = drive.open();
    EXPECT_FALSE(dev->currentSessionIsAuthenticated());
    EXPECT_FALSE(dev->secureChannelIsOpened());

    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw));
    // The buffer is overwritten in place rather than cleared: its size stays and its content
    // changes.
    EXPECT_EQ(kAdmin.size(), pw.size());
    EXPECT_NE(kAdmin, pw) << "the caller's password is overwritten";
    EXPECT_TRUE(dev->currentSessionIsAuthenticated());
    EXPECT_TRUE(dev->secureChannelIsOpened());
    EXPECT_TRUE(drive.chip.channelOpen());
    // 255 stands for "no session" here, so a missing session fails the comparison instead of
    // passing as account 0.
    EXPECT_EQ(0u, drive.chip.sessionAccount().value_or(255));

    Bytes other = kAdmin;
    // The password is right but the account is not: a match needs both.
    EXPECT_FALSE(dev->checkCurrentSessionPassword(1, other));
    EXPECT_EQ(kAdmin, other) << "a failed check leaves the buffer";
    Bytes same = kAdmin;
    EXPECT_TRUE(dev->checkCurrentSessionPassword(0, same));
    EXPECT_NE(kAdmin, same);

    // Sign-out has to end channel and session on both sides, so the Device's flags and the chip's
    // state are each checked.
    EXPECT_TRUE(dev->signOut());
    EXPECT_FALSE(dev->currentSessionIsAuthenticated());
    EXPECT_FALSE(dev->secureChannelIsOpened());
    EXPECT_FALSE(drive.chip.channelOpen());
    EXPECT_FALSE(drive.chip.sessionAccount().has_value());
    Bytes again = kAdmin;
    // The correct password no longer matches, because the host holds no session to compare it
    // with.
    EXPECT_FALSE(dev->checkCurrentSessionPassword(0, again));

    pw = kAdmin;
    EXPECT_TRUE(dev->signIn(0, pw));
    EXPECT_TRUE(drive.chip.channelOpen());
}

TEST(DeviceSession, UserSignsIn)
{
    InprocDrive drive;
    drive.addUser(1, kUser);
    auto dev = drive.open();
    Bytes pw = kUser;
    ASSERT_TRUE(dev->signIn(1, pw));
    EXPECT_EQ(1u, drive.chip.sessionAccount().value_or(255));
    Bytes check = kUser;
    EXPECT_TRUE(dev->checkCurrentSessionPassword(1, check));
}

TEST(DeviceSession, WrongPasswordIsMacComparisonErrorAndCostsAnAttempt)
{
    InprocDrive drive;
    drive.addUser(1, kUser);
    auto dev = drive.open();
    // The counters are compared with this first reading, so the test does not depend on the
    // configured limits.
    const AccountParameters before = dev->getAccountInfoById(1);

    Bytes wrong = text("not-the-password");
    std::string name;
    // With no channel open, the password first goes into the key exchange, so a wrong one shows up
    // as a failed MAC comparison, 6755, and never reaches CHECK PASSWORD.
    EXPECT_EQ(0x6755, statusOf([&] { dev->signIn(1, wrong); }, &name));
    EXPECT_NE(std::string::npos, name.find("MAC_COMPARISON_ERROR")) << name;
    EXPECT_FALSE(dev->secureChannelIsOpened());
    EXPECT_FALSE(dev->currentSessionIsAuthenticated());

    const AccountParameters after = dev->getAccountInfoById(1);
    EXPECT_EQ(before.attempts[AccountParameters::SessionLeft] - 1, after.attempts[AccountParameters::SessionLeft]);
    EXPECT_EQ(before.attempts[AccountParameters::TotalLeft] - 1, after.attempts[AccountParameters::TotalLeft]);

    // A second failure takes another attempt; the right password still works.
    wrong = text("still-not-it");
    EXPECT_EQ(0x6755, statusOf([&] { dev->signIn(1, wrong); }));
    EXPECT_EQ(before.attempts[AccountParameters::TotalLeft] - 2,
              dev->getAccountInfoById(1).attempts[AccountParameters::TotalLeft]);
    Bytes pw = kUser;
    EXPECT_TRUE(dev->signIn(1, pw));

    // With the channel already open, a wrong password reaches CHECK PASSWORD
    // (INVALID_PASSWORD) and the session is kept.
    wrong = text("wrong-again!");
    EXPECT_EQ(0x6703, statusOf([&] { dev->signIn(1, wrong); }, &name));
    EXPECT_NE(std::string::npos, name.find("INVALID_PASSWORD")) << name;
    EXPECT_TRUE(dev->secureChannelIsOpened());
    Bytes check = kUser;
    // The refused sign-in has not replaced the session's stored password: the earlier one still
    // matches.
    EXPECT_TRUE(dev->checkCurrentSessionPassword(1, check));
}

TEST(DeviceSession, ShortPasswordFailsAtThePasswordPointBeforeTheChipSeesAnExchange)
{
    InprocDrive drive;
    auto dev = drive.open();
    // Forgets whatever was sent while the Device was made, so the checks below see only the
    // commands of this sign-in.
    drive.sent.clear();
    Bytes pw = text("12345");
    try {
        dev->signIn(0, pw);
        FAIL() << "a 5-byte password cannot open the channel";
    } catch (const SespakeError& e) {
        EXPECT_STREQ("[SESPAKE] Fail calculate Qpw, ZKR_WRONG_LENGTH", e.what());
    }
    EXPECT_TRUE(drive.lastCommand(0x20, 0x00).empty()) << "no INIT SECURE CHANNEL";
    EXPECT_TRUE(drive.lastCommand(0x00, 0x05).empty()) << "no GET RANDOM";
    // The record is read before the password point is calculated, so this command is present while
    // the two of the exchange are not.
    EXPECT_FALSE(drive.lastCommand(0x00, 0x03).empty()) << "the account record was read";
    EXPECT_FALSE(dev->secureChannelIsOpened());
}

TEST(DeviceSession, MoreThan1100ProtectedCommandsCrossKeyRenewalOnBothSides)
{
    InprocDrive drive;
    auto dev = drive.open();
    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw));
    // Each protected exchange is two steps (command and answer).
    for (int i = 0; i < 1100; ++i)
        ASSERT_NO_THROW(dev->getAppletVersion()) << "command " << i;
    // 1100 exchanges of two steps make 2200, past 2048 even without the steps of the sign-in.
    EXPECT_GT(drive.chip.channelCounter(), 2048u);
    // One more exchange with real data shows that both sides still work with the same keys after
    // the renewal.
    const std::vector<uint32_t> ids = dev->getAccountIds();
    EXPECT_FALSE(ids.empty());
}

TEST(DeviceSession, AdminChangesOwnPasswordAndTheNextSignInNeedsIt)
{
    InprocDrive drive;
    auto dev = drive.open();
    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw));

    const Bytes fresh = text("Adm1n-Pa55word!");
    Bytes change = fresh;
    ASSERT_TRUE(dev->changePassword(0, change));
    EXPECT_NE(fresh, change) << "the new password buffer is overwritten";
    Bytes check = fresh;
    EXPECT_TRUE(dev->checkCurrentSessionPassword(0, check)) << "the session now holds the new password";

    ASSERT_TRUE(dev->signOut());
    Bytes old = kAdmin;
    // The sign-out closed the channel, so the old password fails in the key exchange with 6755. On
    // a channel still open it would be refused by CHECK PASSWORD with 6703.
    EXPECT_EQ(0x6755, statusOf([&] { dev->signIn(0, old); }));
    Bytes now = fresh;
    EXPECT_TRUE(dev->signIn(0, now));
}

TEST(DeviceSession, AdminChangingAUsersPasswordKeepsTheAdminSession)
{
    InprocDrive drive;
    drive.addUser(1, kUser);
    auto dev = drive.open();
    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw));

    const Bytes fresh = text("user-secret-2");
    Bytes change = fresh;
    // The host must replace its stored session password only when the changed account is the
    // session's own; here that is account 0, so the new password of account 1 must not be taken
    // over.
    ASSERT_TRUE(dev->changePassword(1, change));
    Bytes admin = kAdmin;
    EXPECT_TRUE(dev->checkCurrentSessionPassword(0, admin)) << "still the administrator's session";
    Bytes user = fresh;
    EXPECT_FALSE(dev->checkCurrentSessionPassword(1, user));
    ASSERT_TRUE(dev->signOut());

    // A second Device on the same chip starts without a channel, so both passwords of the user go
    // through a full key exchange.
    auto userDev = drive.open();
    Bytes old = kUser;
    EXPECT_EQ(0x6755, statusOf([&] { userDev->signIn(1, old); }));
    Bytes now = fresh;
    EXPECT_TRUE(userDev->signIn(1, now));
}

TEST(DeviceSession, AdministratorKeyReplacesTheAdminPassword)
{
    InprocDrive drive;
    auto dev = drive.open();
    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw));

    Bytes keyValue(32);
    for (size_t i = 0; i < keyValue.size(); ++i)
        keyValue[i] = static_cast<uint8_t>(i * 37 + 1); // holds a zero byte too
    // Byte 5 would be 5 * 37 + 1 = 186. The zero in its place shows that the key is handled by its
    // length and not cut off like zero-ended text.
    keyValue[5] = 0;
    Bytes key = keyValue;
    ASSERT_TRUE(dev->setAdministratorKey(key));
    EXPECT_NE(keyValue, key);
    Bytes check = keyValue;
    EXPECT_TRUE(dev->checkCurrentSessionPassword(0, check));
    ASSERT_TRUE(dev->signOut());

    Bytes old = kAdmin;
    EXPECT_EQ(0x6755, statusOf([&] { dev->signIn(0, old); }));
    Bytes now = keyValue;
    EXPECT_TRUE(dev->signIn(0, now));
}

TEST(DeviceSession, FactoryResetPasswordChangeAndFactoryReset)
{
    InprocDrive drive;
    drive.addUser(1, kUser);
    auto dev = drive.open();

    const Bytes factory = chipemu::ChipConfig::defaultFactoryResetPassword();
    const Bytes fresh = text("NewFactoryReset");
    Bytes oldPw = factory, newPw = fresh;
    // No sign-in comes first: this change and the reset below work without a session. Both report
    // failure by throwing, so a plain return is the success.
    dev->changeFactoryResetPassword(oldPw, newPw);
    EXPECT_NE(factory, oldPw);
    EXPECT_NE(fresh, newPw);

    Bytes stale = factory;
    // The former reset password is refused with 6703, and its buffer is overwritten all the same.
    EXPECT_EQ(0x6703, statusOf([&] { dev->resetToFactorySettings(stale); }));
    EXPECT_NE(factory, stale);
    EXPECT_EQ(2u, dev->getAccountIds().size()) << "a refused reset changes nothing";

    Bytes good = fresh;
    dev->resetToFactorySettings(good);
    // The reset removes user 1 and leaves account 0.
    EXPECT_EQ(std::vector<uint32_t>{0}, dev->getAccountIds());
    Bytes admin = kAdmin;
    EXPECT_TRUE(dev->signIn(0, admin));
}

TEST(DeviceSession, FactoryResetPasswordLongerThanItsLengthByteIsRefused)
{
    InprocDrive drive;
    auto dev = drive.open();
    // 256 is one more than a length byte can hold; cut to a byte it would become 0.
    Bytes oldPw(256, 'a'), newPw = text("whatever");
    drive.sent.clear();
    // The refusal comes from the host, before anything is sent, hence a standard exception and not
    // a status word.
    EXPECT_THROW(dev->changeFactoryResetPassword(oldPw, newPw), std::invalid_argument);
    EXPECT_TRUE(drive.lastCommand(0x40, 0x04).empty());
    EXPECT_NE(Bytes(256, 'a'), oldPw) << "wiped on the refusal path too";
}

TEST(DeviceSession, CorruptedAnswerMacRaisesAndIsNeverData)
{
    InprocDrive drive;
    auto dev = drive.open();
    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw));
    // Set after the sign-in, because it hits the next answer and would otherwise spoil the opening
    // of the channel.
    drive.chip.corruptNextMac();
    // The applet exception is caught first, so that the wider runtime_error handler cannot take it
    // for the expected failure.
    try {
        dev->getAccountIds();
        FAIL() << "a corrupted answer was taken";
    } catch (const StolvexAppletException&) {
        FAIL() << "a corrupted answer must not be read as a status word";
    } catch (const std::runtime_error&) {
    }
}

TEST(DeviceSession, BareStatusWordAnswersAreAccepted)
{
    InprocDrive drive;
    // Set before the sign-in so that its own protected commands are already answered this way.
    drive.chip.setBareAnswers(true);
    auto dev = drive.open();
    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw)) << "SET SECURE CHANNEL STATE and CHECK PASSWORD answered bare";
    EXPECT_TRUE(dev->currentSessionIsAuthenticated());
    EXPECT_TRUE(dev->signOut());
}

TEST(DeviceSession, ReplayedProtectedCommandIsRefusedByTheChip)
{
    InprocDrive drive;
    auto dev = drive.open();
    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw));
    dev->getAccountIds();
    const Bytes wrapped = drive.lastCommand(0x00, 0x02);
    ASSERT_FALSE(wrapped.empty());
    ASSERT_EQ(0x01, wrapped[2] & 0x01) << "it went out protected";

    // Sent straight to the chip, past the transport, so the Device's counter does not move and the
    // command is not recorded again.
    const Bytes replay = drive.chip.transmit(wrapped);
    // The refusal is a bare status word of two bytes, 6721, without protected data.
    ASSERT_EQ(2u, replay.size());
    EXPECT_EQ(0x67, replay[0]);
    EXPECT_EQ(0x21, replay[1]);
    // The channel goes on: the replay did not move the chip's counter.
    EXPECT_FALSE(dev->getAccountIds().empty());
}

TEST(DeviceSession, HostScalarDoesNotComeFromTheChipsRandomAnswer)
{
    InprocDrive drive;
    // Every GET RANDOM answer is all zeros: a scalar taken from it would be 0
    // and the opening would fail; the same answer twice would give the same U1.
    drive.hook = [](const Bytes& command, const Bytes& answer) {
        if (command.size() >= 4 && command[0] == 0x80 && command[2] == 0x00 && command[3] == 0x05 &&
            answer.size() > 2) {
            // Only the data is zeroed; the length stays and 9000 is put back, so the host sees a
            // well-formed answer.
            Bytes zeros(answer.size() - 2, 0);
            zeros.push_back(0x90);
            zeros.push_back(0x00);
            return zeros;
        }
        return answer;
    };
    auto dev = drive.open();
    std::vector<Bytes> u1s;
    for (int i = 0; i < 2; ++i) {
        Bytes pw = kAdmin;
        ASSERT_TRUE(dev->signIn(0, pw));
        ASSERT_FALSE(drive.lastCommand(0x00, 0x05).empty()) << "GET RANDOM is still part of the exchange";
        const Bytes init = drive.lastCommand(0x20, 0x00);
        // 5 + 4 + 4 = 13 bytes stand before the 64 bytes of U1, which is why the copy below starts
        // at offset 13.
        ASSERT_EQ(5u + 4 + 4 + 64, init.size());
        u1s.emplace_back(init.begin() + 13, init.end());
        // Without this the channel would stay open, the second round would send no new INIT, and
        // the same U1 would be compared with itself.
        ASSERT_TRUE(dev->signOut());
    }
    // Password and GET RANDOM answer are the same in both rounds, so the difference has to come
    // from the host's own scalar.
    EXPECT_NE(u1s[0], u1s[1]);
}

TEST(DeviceSession, SignOutWithoutSessionStillClosesAndLeavesOneZeroByte)
{
    InprocDrive drive;
    auto dev = drive.open();
    drive.sent.clear();
    EXPECT_TRUE(dev->signOut());
    EXPECT_FALSE(drive.lastCommand(0x40, 0x02).empty()) << "ENTER GUEST MODE";
    // Both commands go out although there is nothing to end, so a chip left in another state is
    // brought back as well.
    const Bytes close = drive.lastCommand(0x20, 0x02);
    ASSERT_FALSE(close.empty());
    EXPECT_EQ(0x00, close.back());
    Bytes zero{0};
    EXPECT_FALSE(dev->checkCurrentSessionPassword(255, zero));
}

TEST(DeviceSession, NoSecretInAnyLogLineAtDebugLevel)
{
    InprocDrive drive;
    drive.addUser(1, kUser);
    // Log level and sink are global to the test process, so both are saved here and put back
    // before the checks.
    const int savedLevel = current_log_level;
    current_log_level = 7;
    // Static so that the lambda can reach it without a capture; cleared because the test may run
    // more than once in a process.
    static std::vector<std::string> syslogLines;
    syslogLines.clear();
    const auto savedSink = sxlog::setSyslogSink([](int, const char* m) { syslogLines.emplace_back(m); });

    const Bytes newAdmin = text("Adm1n-Pa55word!");
    const Bytes newUser = text("user-secret-9");
    const Bytes newReset = text("ResetSecret77");
    // Capture starts before the Device is made, and the block below destroys it before the output
    // is read, so log lines from both ends of its life are searched.
    testing::internal::CaptureStdout();
    {
        auto dev = drive.open();
        Bytes a = kAdmin, b = newAdmin, c = newUser, d = chipemu::ChipConfig::defaultFactoryResetPassword(),
              e = newReset;
        dev->signIn(0, a);
        dev->changePassword(0, b);
        dev->changePassword(1, c);
        dev->changeFactoryResetPassword(d, e);
        Bytes wrong = text("wrong-pass-1");
        // The status does not matter here; the call is made for the log lines of a failed sign-in.
        statusOf([&] { dev->signIn(0, wrong); });
        dev->signOut();
    }
    std::string out = testing::internal::GetCapturedStdout();
    current_log_level = savedLevel;
    sxlog::setSyslogSink(savedSink);
    for (const std::string& l : syslogLines)
        out += l + "\n";

    // Guards the searches below: with no log captured, none of them could find anything and all
    // would pass.
    ASSERT_NE(std::string::npos, out.find("Open secure channel for account 0 [SUCCESS]"));
    const std::vector<Bytes> secrets = {kAdmin,
                                        newAdmin,
                                        newUser,
                                        newReset,
                                        kUser,
                                        text("wrong-pass-1"),
                                        chipemu::ChipConfig::defaultFactoryResetPassword()};
    for (const Bytes& s : secrets) {
        // Six bytes are enough to find a dump that is cut short or wrapped later on. Each secret
        // must have at least that many.
        const Bytes core(s.begin(), s.begin() + 6);
        for (bool upper : {true, false})
            for (bool spaced : {true, false}) {
                const std::string h = hexOf(core, upper, spaced);
                EXPECT_EQ(std::string::npos, out.find(h)) << h;
            }
        const std::string plain(s.begin(), s.end());
        EXPECT_EQ(std::string::npos, out.find(plain)) << plain;
    }
}

// A protected command that gets no answer (never delivered, or run by the chip
// and its answer lost), or a chip that rebooted under the session, leaves the
// two sides' counters apart. The command fails; the host forgets channel and
// session at once, and the next sign-in with the right password works.
TEST(DeviceSession, ChannelOutOfStepIsReleasedAndTheNextSignInWorks)
{
    enum Fault { Silent, LostAnswer, ChipReboot };
    const struct {
        const char* what;
        BaseApplet::TransmitBy route;
        Fault fault;
    } cases[] = {
        {"tunnel, silent drive", BaseApplet::MSCD2CCID, Silent},
        {"tunnel, answer lost", BaseApplet::MSCD2CCID, LostAnswer},
        {"tunnel, chip rebooted", BaseApplet::MSCD2CCID, ChipReboot},
        {"pc/sc, silent drive", BaseApplet::CCID, Silent},
        {"pc/sc, answer lost", BaseApplet::CCID, LostAnswer},
        {"pc/sc, chip rebooted", BaseApplet::CCID, ChipReboot},
    };
    // Each case gets its own chip and Device, so the state left by one fault cannot affect the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InprocDrive drive;
        auto dev = drive.open(c.route);
        Bytes pw = kAdmin;
        ASSERT_TRUE(dev->signIn(0, pw));

        // The fault is set after the sign-in, so it hits an open channel. A silent drive leaves
        // the chip's counter behind, a lost answer leaves it ahead, and a reset takes the chip's
        // session away.
        if (c.fault == Silent)
            drive.silent = true;
        else if (c.fault == LostAnswer)
            drive.loseAnswers = true;
        else
            drive.chip.reset();
        // The kind of exception is left open, since the faults and routes may differ in it; what
        // counts is the state afterwards.
        EXPECT_ANY_THROW(dev->getAccountIds());
        drive.silent = false;
        drive.loseAnswers = false;

        EXPECT_FALSE(dev->secureChannelIsOpened());
        EXPECT_FALSE(dev->currentSessionIsAuthenticated());
        pw = kAdmin;
        ASSERT_TRUE(dev->signIn(0, pw));
        EXPECT_EQ(dev->getAccountIds(), std::vector<uint32_t>{0});
        EXPECT_TRUE(dev->signOut());
        EXPECT_FALSE(drive.chip.sessionAccount().has_value());
    }
}

// A chip may end its session on its own (here: CHECK PASSWORD answered 9000
// with no session opened). Its 6708 to the next command makes the host forget
// the session as a card reset does, so the caller's next sign-in sends CHECK
// PASSWORD instead of trusting a session the chip no longer holds.
TEST(DeviceSession, ASessionTheChipEndedIsForgottenAndSignedInAgain)
{
    const struct {
        const char* what;
        BaseApplet::TransmitBy route;
    } cases[] = {{"pc/sc", BaseApplet::CCID}, {"tunnel", BaseApplet::MSCD2CCID}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InprocDrive drive;
        // Two bits per LUN: 3 << 2 = 0x0C sets both bits of LUN 1.
        drive.addUser(1, kUser, 3u << 2); // read/write on LUN 1
        auto dev = drive.open(c.route);
        // The forced answer must be used up by the first sign-in, since the second one expects the
        // chip to open a real session.
        drive.chip.setStatusWordFor({chipemu::Chip::Target::Operation, 0x4000}, 0x9000);
        Bytes pw = kUser;
        ASSERT_TRUE(dev->signIn(1, pw));
        // Here the two sides disagree: the host has a session and the chip has none.
        ASSERT_FALSE(drive.chip.sessionAccount().has_value());

        EXPECT_EQ(statusOf([&] { dev->connectPrivateDisk(1, false); }), 0x6708);
        EXPECT_FALSE(dev->currentSessionIsAuthenticated());
        Bytes same = kUser;
        EXPECT_FALSE(dev->checkCurrentSessionPassword(1, same)) << "no session left to match";

        // Counted after the first sign-in, so the comparison below shows exactly one new CHECK
        // PASSWORD. Had the host kept the session, the number could stay the same.
        const std::size_t checks = drive.countOf(0x40, 0x00);
        pw = kUser;
        ASSERT_TRUE(dev->signIn(1, pw));
        EXPECT_EQ(drive.countOf(0x40, 0x00), checks + 1);
        EXPECT_EQ(1u, drive.chip.sessionAccount().value_or(255));
        EXPECT_NO_THROW(dev->connectPrivateDisk(1, false));
        EXPECT_EQ(drive.chip.lunState(1), 3);
    }
}

// An applet refusal keeps the channel: only the refused command fails.
TEST(DeviceSession, RefusalKeepsTheChannel)
{
    InprocDrive drive;
    drive.addUser(1, kUser);
    auto dev = drive.open();
    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw));
    Bytes wrong = text("not-the-password");
    // The administrator's channel is open, so the user's wrong password is refused with 6703
    // inside it.
    EXPECT_EQ(statusOf([&] { dev->signIn(1, wrong); }), 0x6703);
    EXPECT_TRUE(dev->secureChannelIsOpened());
    // This command would fail if the refusal had left the two counters apart.
    EXPECT_NO_THROW(dev->getAccountIds());
}

// Sign-out forgets the host's session even when the drive no longer answers.
TEST(DeviceSession, SignOutOnASilentDriveStillForgetsTheSession)
{
    InprocDrive drive;
    auto dev = drive.open();
    Bytes pw = kAdmin;
    ASSERT_TRUE(dev->signIn(0, pw));
    drive.silent = true;
    // The exception leaves the call, yet the host's state must be gone by then: forgetting the
    // session may not depend on the chip's answer.
    EXPECT_ANY_THROW(dev->resetCurrentDeviceSession());
    EXPECT_FALSE(dev->currentSessionIsAuthenticated());
    EXPECT_FALSE(dev->secureChannelIsOpened());
    Bytes same = kAdmin;
    EXPECT_FALSE(dev->checkCurrentSessionPassword(0, same));
}
