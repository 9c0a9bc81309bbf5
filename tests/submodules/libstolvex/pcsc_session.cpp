// Sign-in, sessions and passwords through the real stacks: the private pcscd
// with the vsmartcard reader, and the tunnel file on a real directory, with
// the chip emulator program as the drive.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/ApduTransport.h"
#include "stolvex/CardException.h"
#include "stolvex/Device.h"
#include "stolvex/PcscTransport.h"
#include "stolvex/StolvexAppletException.h"
#include "stolvex/TunnelFileTransport.h"

#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"
#include "testsupport/TempVolume.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The trailing zero byte is part of the password, eleven bytes in all. It is spelled out as a list
// because text() on a plain literal would drop the terminator.
const Bytes kFactoryAdmin = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0};
const Bytes kFactoryReset = text("FactoryReset");
const Bytes kAdmin = text("Adm1n-Pa55word!");
const Bytes kUser = text("UserPass2024");

// Records the commands a Device sends and keeps the transport of the last
// class-80 command, so that a test can send it a second time.
struct Recorder {
    // Guards both fields below. Each wrapped transport writes them, and the replay test reads them
    // under the same lock.
    std::mutex mutex;
    std::vector<Bytes> commands;
    // Not owned. It points at the inner transport, so a command sent through it is not recorded
    // again, and it is cleared when that transport goes away.
    ApduTransport* lastMainTransport = nullptr;
};

class RecordingTransport : public ApduTransport {
public:
    RecordingTransport(std::unique_ptr<ApduTransport> inner, std::shared_ptr<Recorder> rec)
        : m_inner(std::move(inner)), m_rec(std::move(rec))
    {
    }
    // The body runs before m_inner is destroyed, so the recorder is not left pointing at a dead
    // transport. The comparison matters: if another transport has sent a class-80 command since,
    // its pointer must stay.
    ~RecordingTransport() override
    {
        std::lock_guard<std::mutex> lock(m_rec->mutex);
        if (m_rec->lastMainTransport == m_inner.get())
            m_rec->lastMainTransport = nullptr;
    }
    TransmitBy transmitBy() const override { return m_inner->transmitBy(); }
    bool exchange(const Bytes& command, Bytes& answer) override
    {
        {
            // The command is recorded before it is sent, so it is listed even if the exchange
            // fails or throws. The lock ends with this block and is not held during the exchange
            // itself, which can take long.
            std::lock_guard<std::mutex> lock(m_rec->mutex);
            m_rec->commands.push_back(command);
            // The empty check must come first, before the class byte is read. A SELECT has class
            // 00, so it is listed among the commands but leaves lastMainTransport as it was.
            if (!command.empty() && command[0] == 0x80)
                m_rec->lastMainTransport = m_inner.get();
        }
        return m_inner->exchange(command, answer);
    }
    unsigned attempts() const override { return m_inner->attempts(); }
    bool isAvailable() const override { return m_inner->isAvailable(); }
    void beginTransaction() override { m_inner->beginTransaction(); }
    void endTransaction() override { m_inner->endTransaction(); }
    Card* card() noexcept override { return m_inner->card(); }

private:
    std::unique_ptr<ApduTransport> m_inner;
    std::shared_ptr<Recorder> m_rec;
};

enum class Route { Pcsc, Tunnel };

// GoogleTest appends this to the test name, so each route needs its own non-empty string of
// letters and digits.
std::string routeName(const testing::TestParamInfo<Route>& info)
{
    return info.param == Route::Pcsc ? "pcsc" : "tunnel";
}

// The user passwords of these tests fit this template: "UserPass2024" has 12 characters against a
// minimum of 8, with capitals and digits among them. A new test password must fit it as well.
AdminTemplate userTemplate()
{
    AdminTemplate t;
    t.upper_case = 1;
    t.digits = 1;
    t.min_pwd_len = 8;
    t.number_of_uspwd_attempts_in_one_session = 5;
    t.number_of_uspwd_attempts = 10;
    t.mscd_radio_btn = 1;
    t.encription_radio_btn = 1;
    return t;
}

AdditionalInitInformation userInfo()
{
    AdditionalInitInformation info;
    AdditionalInitInformation::setText(info._full_name, "Ivan Ivanov");
    // The same number that the tests later use as the id when they sign in, change the password or
    // read the account of this user.
    info._number_of_user = 1;
    return info;
}

// Turns an applet exception into its status word, so a test can compare it with EXPECT_EQ. A call
// that returns normally gives -1, which no status word equals, and name is then left untouched.
// Exceptions of other types pass through to the test.
template <typename F> int64_t statusOf(F&& f, std::string* name = nullptr)
{
    try {
        f();
    } catch (const StolvexAppletException& e) {
        if (name)
            *name = e.what();
        return e.code;
    }
    return -1;
}

// Runs each test body once per route. SetUp picks the emulator options, the device name and the
// inner transport factory, and from there on the tests use only device() and the helpers, without
// knowing the route.
class SessionOverStack : public ::testing::TestWithParam<Route> {
protected:
    void SetUp() override
    {
        testsupport::EmulatorOptions o;
        m_rec = std::make_shared<Recorder>();
        if (GetParam() == Route::Pcsc) {
            if (!testsupport::insidePcscd())
                GTEST_SKIP() << "not run under with-pcscd";
            o.vpcdPort = testsupport::vpcdPort(0);
            m_emu.reset(new testsupport::EmulatorProcess(o));
            ASSERT_TRUE(m_emu->start());
            m_name = testsupport::readerName(0);
            // pcscd powers the new card up on its own time: wait until a
            // SELECT goes through, not only until a connection is accepted.
            const Bytes select = {0x00, 0xA4, 0x04, 0x00, 0x0E, 0xA0, 0x00, 0x00, 0x07, 0x31,
                                  0x00, 0x0B, 0xD0, 0xA1, 0x53, 0x74, 0x6F, 0x6C, 0x76};
            // Each try opens a new PcscTransport, since one that failed early says nothing about
            // the card later. An exception means "not yet". Two bytes are enough for a status
            // word, whose value is not looked at here.
            ASSERT_TRUE(testsupport::waitFor(
                [&] {
                    try {
                        PcscTransport t(m_name);
                        Bytes answer;
                        return t.exchange(select, answer) && answer.size() >= 2;
                    } catch (const std::exception&) {
                        return false;
                    }
                },
                std::chrono::seconds(10), std::chrono::milliseconds(20)));
            m_by = BaseApplet::CCID;
            m_inner = makeDefaultTransport;
        } else {
            m_volume.reset(new testsupport::TempVolume);
            // Checked before the emulator is started, since the tunnel file needs a directory that
            // accepts unbuffered access.
            if (!m_volume->valid())
                GTEST_SKIP() << "no filesystem here accepts O_DIRECT";
            o.tunnelDir = m_volume->path();
            m_emu.reset(new testsupport::EmulatorProcess(o));
            ASSERT_TRUE(m_emu->start());
            m_name = m_volume->path();
            m_by = BaseApplet::MSCD2CCID;
            TunnelFileTransport::Settings s;
            s.pollIntervalMs = 1;
            // With a 1 ms pause this allows about five seconds of polling per attempt, so a slow
            // machine does not turn into a failed command, while a quick answer is still picked up
            // quickly.
            s.maxPolls = 5000;
            s.attempts = 3;
            m_inner = TunnelFileTransport::factory(s);
        }
    }
    void TearDown() override
    {
        // The Device is destroyed while the emulator still runs. The emulator pointer is null when
        // SetUp skipped the test before creating it.
        m_device.reset();
        if (m_emu)
            m_emu->stop();
    }

    // Created on first use and then kept for the whole test, so that repeated sign-ins, failures
    // and resets all act on one and the same object.
    Device& device()
    {
        if (!m_device) {
            auto rec = m_rec;
            auto inner = m_inner;
            // The lambda holds its own copies of the recorder and the inner factory, so it does
            // not depend on the fixture. Whatever transport the Device asks for comes back wrapped
            // and reports to the one shared Recorder.
            ApduTransportFactory f = [rec, inner](const std::string& name, ApduTransport::TransmitBy by) {
                return std::unique_ptr<ApduTransport>(new RecordingTransport(inner(name, by), rec));
            };
            m_device.reset(new Device(m_by, m_name, "STX10001", f));
        }
        return *m_device;
    }

    bool signIn(uint32_t id, const Bytes& password)
    {
        // A local copy is handed over, so the password constants stay intact whatever the call
        // does to its argument.
        Bytes pw = password;
        return device().signIn(id, pw);
    }
    int64_t signInStatus(uint32_t id, const Bytes& password, std::string* name = nullptr)
    {
        // The bool result of signIn is dropped, so a sign-in that returns false also gives -1.
        // Expecting 0x6755 therefore demands an exception with that very code.
        return statusOf([&] { signIn(id, password); }, name);
    }

    // Factory admin changes its password and creates user 1.
    void provision()
    {
        // The steps depend on this order: the session opened with the factory password carries the
        // password change and the creation of the user. Afterwards nobody is signed in, and kAdmin
        // and kUser are the valid passwords.
        ASSERT_TRUE(signIn(0, kFactoryAdmin));
        Bytes admin = kAdmin;
        ASSERT_TRUE(device().changePassword(0, admin));
        ASSERT_TRUE(device().initDevice(userTemplate(), userInfo(), kUser));
        ASSERT_TRUE(device().signOut());
    }

    // Declared before the emulator, so it is destroyed after it: the directory outlives the
    // process that serves it.
    std::unique_ptr<testsupport::TempVolume> m_volume;
    std::unique_ptr<testsupport::EmulatorProcess> m_emu;
    std::shared_ptr<Recorder> m_rec;
    ApduTransportFactory m_inner;
    std::unique_ptr<Device> m_device;
    std::string m_name;
    BaseApplet::TransmitBy m_by = BaseApplet::CCID;
};

TEST_P(SessionOverStack, SignInsWrongPasswordsSignOutAndAgain)
{
    provision();
    Device& dev = device();

    // The administrator's new password is what the next sign-in needs.
    EXPECT_EQ(0x6755, signInStatus(0, kFactoryAdmin));
    ASSERT_TRUE(signIn(0, kAdmin));
    Bytes admin = kAdmin;
    EXPECT_TRUE(dev.checkCurrentSessionPassword(0, admin));
    ASSERT_TRUE(dev.signOut());

    // A wrong user password: the MAC-comparison status word with its name,
    // and both attempt counters go down.
    const AccountParameters before = dev.getAccountInfoById(1);
    std::string name;
    EXPECT_EQ(0x6755, signInStatus(1, text("WrongPass99"), &name));
    EXPECT_NE(std::string::npos, name.find("MAC_COMPARISON_ERROR")) << name;
    EXPECT_FALSE(dev.secureChannelIsOpened());
    const AccountParameters after = dev.getAccountInfoById(1);
    EXPECT_EQ(before.attempts[AccountParameters::SessionLeft] - 1, after.attempts[AccountParameters::SessionLeft]);
    EXPECT_EQ(before.attempts[AccountParameters::TotalLeft] - 1, after.attempts[AccountParameters::TotalLeft]);

    ASSERT_TRUE(signIn(1, kUser));
    EXPECT_TRUE(dev.currentSessionIsAuthenticated());
    ASSERT_TRUE(dev.signOut());
    EXPECT_FALSE(dev.currentSessionIsAuthenticated());
    // The same Device must open a new session after a failure, a good sign-in and a sign-out, with
    // nothing left over from any of them.
    ASSERT_TRUE(signIn(1, kUser)) << "sign-in again on the same Device";
    ASSERT_TRUE(dev.signOut());
}

TEST_P(SessionOverStack, EachPasswordOperationChangesTheNextSignIn)
{
    provision();
    Device& dev = device();

    // The administrator changes the user's password; the session stays his.
    ASSERT_TRUE(signIn(0, kAdmin));
    const Bytes user2 = text("UserPass2025");
    // A working copy for the call; user2 itself is still needed for the sign-in below. The same
    // pattern is used for the other passwords.
    Bytes change = user2;
    ASSERT_TRUE(dev.changePassword(1, change));
    Bytes admin = kAdmin;
    // Changing another account's password must not touch the session: the administrator's own
    // password still checks out in it.
    EXPECT_TRUE(dev.checkCurrentSessionPassword(0, admin));
    ASSERT_TRUE(dev.signOut());
    EXPECT_EQ(0x6755, signInStatus(1, kUser));
    ASSERT_TRUE(signIn(1, user2));

    // The user changes his own password.
    const Bytes user3 = text("UserPass2026");
    change = user3;
    ASSERT_TRUE(dev.changePassword(1, change));
    ASSERT_TRUE(dev.signOut());
    EXPECT_EQ(0x6755, signInStatus(1, user2));
    ASSERT_TRUE(signIn(1, user3));
    ASSERT_TRUE(dev.signOut());

    // An administrator key replaces the administrator's password.
    ASSERT_TRUE(signIn(0, kAdmin));
    // Distinct bytes, not text: index 0 gives A0, 1 gives AB, 2 gives B6. From index 24 the
    // product exceeds one byte (264) and the cast keeps the low eight bits, here A8.
    Bytes keyValue(32);
    for (size_t i = 0; i < keyValue.size(); ++i)
        keyValue[i] = static_cast<uint8_t>(0xA0 ^ (i * 11));
    Bytes key = keyValue;
    ASSERT_TRUE(dev.setAdministratorKey(key));
    ASSERT_TRUE(dev.signOut());
    EXPECT_EQ(0x6755, signInStatus(0, kAdmin));
    // The raw key bytes now take the place of the password for id 0.
    ASSERT_TRUE(signIn(0, keyValue));
    ASSERT_TRUE(dev.signOut());

    // The factory-reset password: the old one no longer resets, the new one
    // does, and the factory administrator password is back.
    const Bytes reset2 = text("NewReset1234");
    Bytes oldReset = kFactoryReset, newReset = reset2;
    // Nobody is signed in at this point; the change is authorised by the old reset password alone.
    dev.changeFactoryResetPassword(oldReset, newReset);
    Bytes stale = kFactoryReset;
    EXPECT_EQ(0x6703, statusOf([&] { dev.resetToFactorySettings(stale); }));
    Bytes good = reset2;
    dev.resetToFactorySettings(good);
    // Account 1 is gone with the reset and only the administrator, id 0, is listed.
    EXPECT_EQ(std::vector<uint32_t>{0}, dev.getAccountIds());
    ASSERT_TRUE(signIn(0, kFactoryAdmin));
}

TEST_P(SessionOverStack, MoreThan1100ProtectedCommandsInOneSession)
{
    ASSERT_TRUE(signIn(0, kFactoryAdmin));
    // No user was created, so every answer must list exactly one account. The size is checked each
    // time round, so a channel that breaks midway is reported with the number of the command.
    for (int i = 0; i < 1100; ++i)
        ASSERT_EQ(1u, device().getAccountIds().size()) << "command " << i;
    ASSERT_TRUE(device().signOut());
    ASSERT_TRUE(signIn(0, kFactoryAdmin));
}

TEST_P(SessionOverStack, CorruptedMacBareAnswersAndReplay)
{
    ASSERT_TRUE(signIn(0, kFactoryAdmin));

    ASSERT_TRUE(m_emu->control("corrupt-mac"));
    // FAIL() returns from the test body and does not throw, so the handlers cannot swallow it. The
    // applet exception is caught first to tell a misread status word from the expected
    // runtime_error.
    try {
        device().getAccountIds();
        FAIL() << "a corrupted answer was taken";
    } catch (const StolvexAppletException& e) {
        FAIL() << "a corrupted answer was read as status word " << e.what();
    } catch (const std::runtime_error&) {
    }
    // Both sides took the answer's step: the channel goes on.
    EXPECT_EQ(1u, device().getAccountIds().size());

    // A command sent a second time is refused by the chip.
    Bytes wrapped;
    ApduTransport* transport = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_rec->mutex);
        // Searches from the newest command backwards and stops at the first of class 80 that is
        // longer than a bare four-byte header.
        for (auto it = m_rec->commands.rbegin(); it != m_rec->commands.rend() && wrapped.empty(); ++it)
            if (it->size() > 4 && (*it)[0] == 0x80)
                wrapped = *it;
        // Taken under the same lock as the command, so the two belong together.
        transport = m_rec->lastMainTransport;
    }
    ASSERT_FALSE(wrapped.empty());
    ASSERT_EQ(0x01, wrapped[2] & 0x01);
    ASSERT_NE(nullptr, transport);
    Bytes answer;
    // Sent below the Device, which knows nothing of it, so the host's side of the channel does not
    // move. The chip answers 67 21, and the next ordinary command shows that its side has not
    // moved either.
    ASSERT_TRUE(transport->exchange(wrapped, answer));
    EXPECT_EQ((Bytes{0x67, 0x21}), answer);
    EXPECT_EQ(1u, device().getAccountIds().size());

    // Bare status-word answers to protected commands are accepted.
    ASSERT_TRUE(m_emu->control("bare on"));
    EXPECT_TRUE(device().signOut());
    EXPECT_TRUE(signIn(0, kFactoryAdmin));
    // Switched off before the account list is asked for: a bare status word could not carry the
    // ids.
    ASSERT_TRUE(m_emu->control("bare off"));
    EXPECT_EQ(1u, device().getAccountIds().size());
}

// Another client resets the card: the operation under way reports it, the
// session and channel are gone on the host as on the chip, and the Device
// works again (reconnected) for the next sign-in.
TEST_P(SessionOverStack, CardResetByAnotherClientEndsOnlyTheSession)
{
    if (GetParam() != Route::Pcsc)
        GTEST_SKIP() << "a PC/SC card reset";
    ASSERT_TRUE(signIn(0, kFactoryAdmin));
    {
        SCARDCONTEXT context = 0;
        ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), SCARD_S_SUCCESS);
        SCARDHANDLE other = 0;
        DWORD protocol = 0;
        // Opened in shared mode, because the Device already holds a connection to this reader.
        ASSERT_EQ(SCardConnect(context, m_name.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &other, &protocol),
                  SCARD_S_SUCCESS);
        // The disposition makes this disconnect reset the card. The Device's connection learns of
        // it at its next call, which is why the exception is expected from getAccountIds below.
        EXPECT_EQ(SCardDisconnect(other, SCARD_RESET_CARD), SCARD_S_SUCCESS);
        SCardReleaseContext(context);
    }
    try {
        device().getAccountIds();
        FAIL() << "the reset went unnoticed";
    } catch (const CardException& e) {
        EXPECT_TRUE(CardException::isCardReset(e.code)) << e.what();
    }
    EXPECT_FALSE(device().currentSessionIsAuthenticated());
    EXPECT_FALSE(device().secureChannelIsOpened());
    // This is still the same Device object; device() does not build a new one after the error.
    ASSERT_TRUE(signIn(0, kFactoryAdmin));
    EXPECT_EQ(device().getAccountIds(), std::vector<uint32_t>{0});
    EXPECT_TRUE(device().signOut());
}

// Yields every test above twice. Under the tunnel route the card reset test skips itself.
INSTANTIATE_TEST_SUITE_P(Routes, SessionOverStack, ::testing::Values(Route::Pcsc, Route::Tunnel), routeName);

} // namespace
