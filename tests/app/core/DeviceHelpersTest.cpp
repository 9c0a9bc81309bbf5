// Device helper functions on the in-process chip emulator.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <stdexcept>
#include <string>

#include "apptestsupport/EmulatedDrive.h"
#include "apptestsupport/TestSettings.h"
#include "core/app_settings.h"
#include "core/global_libstolvex_helper.h"
#include "stolvex/DeviceUtils.h"
#include "stolvex/StolvexAppletException.h"

using apptest::Bytes;
using apptest::EmulatedDrive;

namespace {

using namespace apptest::opcodes;

// The clock the records are stamped by: std::time may trail it by a tick.
uint32_t now()
{
    uint32_t t = 0;
    // Ages and stamps in these tests are judged against this same clock: with one that trails it,
    // a record stamped a moment ago could seem to come from the future and fail an upper bound.
    DeviceUtils::sx_getUnixTimeBytesUTC(t);
    return t;
}

Bytes key(uint8_t fill)
{
    // Filling all 32 bytes with one number makes keys that differ in each byte, so a test can name
    // a key by its number.
    return Bytes(32, fill);
}

Bytes bytesOf(const SecureBuffer& b)
{
    return b.toVector();
}

Bytes hmacOf(const Bytes& k, const std::string& serial)
{
    // Uses the same helper as the code under test, so a comparison with this value shows which key
    // and which serial went in. That the helper computes the right HMAC is shown apart, by
    // PasswordFromMasterKeyIsHmacSha256.
    return bytesOf(getPasswordFromMasterKey(SecureBuffer(k), Bytes(serial.begin(), serial.end())));
}

TEST(DeviceHelpers, AccountQueries)
{
    EmulatedDrive drive;
    // Account 0 is the administrator, so 0 here means that no user has been added yet.
    EXPECT_EQ(getLastAccountIDFor(drive.device), 0u);
    // The factory administrator must change the password.
    EXPECT_TRUE(isPasswordMustBeChange(drive.device, 0));
    EXPECT_FALSE(templateIsExistFor(drive.device));

    drive.initializeWithUser();
    EXPECT_EQ(getLastAccountIDFor(drive.device), 1u);
    EXPECT_FALSE(isPasswordMustBeChange(drive.device, 1));

    ASSERT_TRUE(drive.signInAdmin());
    AdminTemplate t;
    t.min_pwd_len = 8;
    drive.device->writeAdminTemplate(t);
    EXPECT_TRUE(templateIsExistFor(drive.device));

    // A device that reports no account at all.
    drive.script([](const Bytes& c) -> std::optional<Bytes> {
        // A returned value replaces the drive's answer and nullopt lets the command through to the
        // emulated chip. The bare success word carries no data, which reads as an empty list of
        // accounts.
        if (apptest::mainCode(c) == kGetIds)
            return apptest::statusWord(0x9000);
        return std::nullopt;
    });
    // 0 cannot stand for an empty list, being the administrator's own ID; 255 marks it instead.
    EXPECT_EQ(getLastAccountIDFor(drive.device), 255u);
    // Errors reach the caller.
    drive.script([](const Bytes&) -> std::optional<Bytes> { return apptest::statusWord(0x6707); });
    EXPECT_THROW(isPasswordMustBeChange(drive.device, 5), StolvexAppletException);
}

TEST(DeviceHelpers, AdditionalInformationCutsTextsAtCharacterBoundaries)
{
    AdminTemplate t;
    t.limit_exp_pwd_date = 90;
    t.no_dev_act = 1;
    t.no_activity_mins = 15;
    t.log_notify_percent_full = 80;
    // Taken ahead of the call, so that the stamp can be held between two readings of the clock
    // instead of being compared with one exact second.
    const uint32_t before = now();
    const AdditionalInitInformation info = getAdditionalInitInformationBy(
        t, 1, QString(70, QLatin1Char('d')), QString::fromUtf8("Инженер"), QString(100, QChar(0x0416)),
        QString(300, QChar(0x65E5)), QStringLiteral("SKZI-1"));

    // The field has 64 bytes and the last is kept for the terminating zero, so 63 of the 70
    // letters stay.
    EXPECT_EQ(AdditionalInitInformation::text(info._department), std::string(63, 'd'));
    EXPECT_EQ(info._department[63], '\0');
    EXPECT_EQ(AdditionalInitInformation::text(info._position), "Инженер");
    // 127 bytes hold 63 two-byte letters; the half letter is not stored.
    EXPECT_EQ(AdditionalInitInformation::text(info._full_name), QString(63, QChar(0x0416)).toStdString());
    // 255 bytes hold 85 three-byte characters.
    EXPECT_EQ(AdditionalInitInformation::text(info._additional_info), QString(85, QChar(0x65E5)).toStdString());
    EXPECT_EQ(AdditionalInitInformation::text(info._account_number_skzi), "SKZI-1");
    EXPECT_EQ(info._DataExist, 0);
    EXPECT_EQ(info._number_of_user, 1);
    EXPECT_GE(info._unix_time_of_device_initialized, before);
    EXPECT_LE(info._unix_time_of_device_initialized, now());
    EXPECT_EQ(info._pwd_lifetime_days, 90);
    EXPECT_EQ(info._allow_change_user_pwd_by_admin, 1);
    EXPECT_EQ(info._no_device_activity_mins, 15);
    EXPECT_EQ(info._percent4notify_log_overrflow, 80);

    // no_activity_mins is still 15 here: the switch decides, and the minutes count for nothing
    // while it is off.
    t.no_dev_act = 0;
    EXPECT_EQ(getAdditionalInitInformationBy(t, 1, {}, {}, {}, {}, {})._no_device_activity_mins, 0);
}

TEST(DeviceHelpers, UserAccountRecordFromTemplate)
{
    // The first row passes through unchanged, the second sits on the limits of the length and
    // history fields, and the third goes over them. Wrapping would weaken the policy unnoticed: 40
    // cut to five bits reads 8, and 20 cut to four bits reads 4.
    struct Case {
        uint8_t minLength, history;
        uint16_t lifetime;
        unsigned wantMin, wantHistory, wantLifetime;
    } cases[] = {
        {8, 3, 90, 8, 3, 90}, {31, 15, 400, 31, 15, 400}, {40, 20, 511, 31, 15, 511}, // saturate, never wrap
    };
    for (const Case& c : cases) {
        AdminTemplate t;
        t.upper_case = 1;
        t.digits = 1;
        t.must_change_pwd = 1;
        t.min_pwd_len = c.minLength;
        t.num4prew_pwd_nmatch = c.history;
        t.limit_exp_pwd_date = c.lifetime;
        t.number_of_uspwd_attempts_in_one_session = 5;
        t.number_of_uspwd_attempts = 9;
        const AccountParameters p = getAccountParametersForUserBy(t, 1, QStringLiteral("Ivan"));
        EXPECT_EQ(p.policy.minLength(), c.wantMin);
        EXPECT_EQ(p.policy.historyCount(), c.wantHistory);
        EXPECT_EQ(p.policy.lifetimeDays(), c.wantLifetime);
        // The whole low byte is compared, so a flag raised for a switch that the template leaves
        // off fails here too.
        EXPECT_EQ(p.policy.word & 0xFFu, 0x80u | 0x40u | 0x04u | 0x01u);
        // The largest values, 31, 15 and 511, take 5 + 4 + 9 = 18 bits; with the 8 flag bits below
        // them that fills bits 0 to 25, and nothing may spill above.
        EXPECT_EQ(p.policy.word >> 26, 0u);
        EXPECT_EQ(p.id, 1u);
        EXPECT_EQ(p.label, "Ivan");
        EXPECT_EQ(p.salt, Bytes(16, 0));
        EXPECT_EQ(p.userPrivileges, 0x80u);
        EXPECT_EQ(p.partitionPrivileges, 0xCu);
        // The limit for one session goes to the second byte and the overall limit to the fourth;
        // the differing values 5 and 9 would show a swap.
        EXPECT_EQ(p.attempts, (std::array<uint8_t, 4>{0, 5, 0, 9}));
        EXPECT_EQ(p.opaqueWord1, 0u);
        EXPECT_EQ(p.opaqueWord2, 240u);
        EXPECT_EQ(p.passwordTime, 0u);
    }
    // A 64-byte label keeps whole characters only.
    const AccountParameters p = getAccountParametersForUserBy(AdminTemplate(), 2, QString(40, QChar(0x0416)));
    // Unlike the text fields of the initialization record, the label gives no byte to a
    // terminator: 32 two-byte letters fill all 64.
    EXPECT_EQ(p.label, QString(32, QChar(0x0416)).toStdString());
    // The one-byte letter in front shifts the others off the even boundary: 1 + 31 * 2 = 63 bytes,
    // and the next letter would need bytes 64 and 65, so it is dropped whole.
    const AccountParameters q =
        getAccountParametersForUserBy(AdminTemplate(), 2, QStringLiteral("a") + QString(40, QChar(0x0416)));
    EXPECT_EQ(q.label, ("a" + QString(31, QChar(0x0416))).toStdString());
}

TEST(DeviceHelpers, PasswordFromMasterKeyIsHmacSha256)
{
    // RFC 4231, test case 2.
    const std::string jefe = "Jefe";
    const std::string data = "what do ya want for nothing?";
    const SecureBuffer out =
        getPasswordFromMasterKey(SecureBuffer(jefe.begin(), jefe.end()), Bytes(data.begin(), data.end()));
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size())).toHex();
    EXPECT_EQ(hex, QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

TEST(DeviceHelpers, MasterKeyExpiresAfter365Days)
{
    const uint32_t day = 86400;
    struct Case {
        const char* what;
        // Keys with their creation times, in the order they are stored. The last two cases hold
        // the same pair of ages in opposite orders: the key stored last decides, even when an
        // earlier one is fresher.
        std::vector<std::pair<Bytes, uint32_t>> keys;
        bool expired;
    } cases[] = {
        {"no key", {}, true},
        {"364 days old", {{key(1), now() - 364 * day}}, false},
        {"365 days old", {{key(1), now() - 365 * day - 1}}, true},
        {"old key, then a fresh one", {{key(1), now() - 400 * day}, {key(2), now() - day}}, false},
        {"fresh key, then an old one", {{key(1), now() - day}, {key(2), now() - 400 * day}}, true},
    };
    for (const Case& c : cases) {
        EmulatedDrive drive;
        drive.storeMasterKeys(c.keys);
        ASSERT_TRUE(drive.signInAdmin()); // the keys are read in an administrator session
        EXPECT_EQ(masterKeyIsExpired(drive.device), c.expired) << c.what;
    }
    // A creation time near the top of the 32-bit range does not wrap.
    EmulatedDrive drive;
    // Adding 365 days (31536000 seconds) to this time in 32 bits would give 31535744, about a year
    // after the epoch, and the key would look long expired.
    drive.storeMasterKeys({{key(1), 0xFFFFFF00u}});
    ASSERT_TRUE(drive.signInAdmin());
    EXPECT_FALSE(masterKeyIsExpired(drive.device));
}

TEST(DeviceHelpers, SlavePasswordComesFromTheNewestKey)
{
    EmulatedDrive master("STX10001");
    EmulatedDrive slave("STX10002", "Stolvex Virtual Drive 00 01");
    ASSERT_TRUE(master.signInAdmin());
    // A drive without master keys is an error for the caller, even in an administrator session,
    // and not an empty key that a password could be derived from.
    EXPECT_THROW(getMasterKeyBy(master.device), std::runtime_error);
    EXPECT_THROW(genAdminPasswordForSlaveDev(master.device, slave.device), std::runtime_error);

    master.storeMasterKeys({{key(1), now() - 10}, {key(2), now()}});
    EXPECT_EQ(bytesOf(getMasterKeyBy(master.device)), key(2));
    // The message is the slave's serial, not the master's, so one master key gives each slave a
    // password of its own.
    EXPECT_EQ(bytesOf(genAdminPasswordForSlaveDev(master.device, slave.device)), hmacOf(key(2), "STX10002"));
}

// The master holds three keys, oldest first, and each test picks the one that the slave's
// administrator password derives from. The search starts at the newest key and opens one secure
// channel per try, so the count of channels tells how far it went: key 3 takes one try, key 2
// takes two.
class SlaveLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        master.storeMasterKeys({{key(1), now() - 30}, {key(2), now() - 20}, {key(3), now() - 10}});
        ASSERT_TRUE(master.signInAdmin());
    }
    // Gives the slave's administrator the key derived from K.
    void installSlaveKey(const Bytes& k)
    {
        ASSERT_TRUE(slave.signInAdmin());
        Bytes password = hmacOf(k, "STX10002");
        ASSERT_TRUE(slave.device->setAdministratorKey(password));
        // Signing out lets the search start without a session. The recorded codes are cleared
        // last, so that the channel opened for this setup is not counted as a try.
        slave.device->signOut();
        slave.clearCodes();
    }
    // Every sign-in try opens a new secure channel.
    int signInTries()
    {
        int n = 0;
        for (int c : slave.codes())
            n += c == kInitSecureChannel;
        return n;
    }

    EmulatedDrive master{"STX10001"};
    EmulatedDrive slave{"STX10002", "Stolvex Virtual Drive 00 01"};
};

TEST_F(SlaveLoginTest, SecondNewestKeyFits)
{
    installSlaveKey(key(2));
    EXPECT_TRUE(loginAsAdminOnSlave(master.device, slave.device));
    EXPECT_TRUE(slave.device->currentSessionIsAuthenticated());
    // Asks the chip itself, besides the host's view of the session: account 0 is the
    // administrator.
    EXPECT_EQ(slave.chip().sessionAccount(), std::optional<uint32_t>(0));
    EXPECT_EQ(signInTries(), 2);
}

TEST_F(SlaveLoginTest, NoFittingKeyGivesFalse)
{
    installSlaveKey(key(9));
    EXPECT_FALSE(loginAsAdminOnSlave(master.device, slave.device));
    EXPECT_FALSE(slave.device->currentSessionIsAuthenticated());
    EXPECT_EQ(signInTries(), 3);

    // getMasterKeyBy throws for a master without keys, but the login turns that case into a plain
    // false.
    EmulatedDrive keyless("STX10003");
    ASSERT_TRUE(keyless.signInAdmin());
    EXPECT_FALSE(loginAsAdminOnSlave(keyless.device, slave.device));
}

TEST_F(SlaveLoginTest, BlockedAdministratorStopsTheSearch)
{
    // The oldest key is the one that fits, so a search that went on past the blocked answer would
    // show as more than one try.
    installSlaveKey(key(1));
    slave.script([](const Bytes& c) -> std::optional<Bytes> {
        if (apptest::mainCode(c) == kInitSecureChannel)
            return apptest::statusWord(0x6704);
        return std::nullopt;
    });
    EXPECT_FALSE(loginAsAdminOnSlave(master.device, slave.device));
    EXPECT_EQ(signInTries(), 1);
}

TEST_F(SlaveLoginTest, OpenSessionIsClosedBeforeEachTry)
{
    installSlaveKey(key(3));
    EXPECT_TRUE(loginAsAdminOnSlave(master.device, slave.device));
    // A second login over the open session signs out first and succeeds again.
    EXPECT_TRUE(loginAsAdminOnSlave(master.device, slave.device));
    EXPECT_TRUE(slave.device->currentSessionIsAuthenticated());
}

TEST(DeviceHelpers, SeedIsAcceptedByTheDevice)
{
    EmulatedDrive master("STX10001");
    EmulatedDrive slave("STX10002");
    InitDSChObj seed;
    // The master makes the seed without signing in; the slave takes it in an administrator
    // session.
    ASSERT_TRUE(genNewDeviceDSChBy(master.device, seed));
    EXPECT_EQ(seed.seed.size(), 36u);
    ASSERT_TRUE(slave.signInAdmin());
    EXPECT_NO_THROW(slave.device->updateInternalDSPState(seed.seed, seed.mac));

    // A seed authenticated under another key is refused by the device.
    apptest::setSetting(AppSettings::kSeedAuthenticationKey, QString(64, QLatin1Char('1')));
    InitDSChObj forged;
    const bool made = genNewDeviceDSChBy(master.device, forged);
    // Settings outlive this test, so they are cleared before the assertion: a failure there
    // returns at once and would leave the foreign key to the tests that follow.
    apptest::clearSettings();
    ASSERT_TRUE(made);
    EXPECT_THROW(slave.device->updateInternalDSPState(forged.seed, forged.mac), StolvexAppletException);
}

TEST(DeviceHelpers, VolumeWritableLeavesNoFileBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A user's file of the old probe name is neither truncated nor removed.
    QFile user(dir.filePath(QStringLiteral(".small_write_test")));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("user data");
    // Closing writes out the buffered text, so the content is on disk before the probe runs.
    user.close();

    EXPECT_TRUE(isVolumeWritable(dir.path().toStdString()));
    // Names that begin with a dot are listed only with the Hidden filter; without it a probe file
    // left behind could go unnoticed.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral(".small_write_test")});
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), QByteArray("user data"));

    // Nothing can be created in /proc, nor in a folder that does not exist.
    EXPECT_FALSE(isVolumeWritable("/proc"));
    EXPECT_FALSE(isVolumeWritable(dir.filePath(QStringLiteral("missing")).toStdString()));
}

} // namespace
