/*
 * Builds the records of an initialization, derives the passwords and seed MACs of the master-key
 * scheme and answers short questions about a device or a directory. A slave's password starts from
 * a key read from the master, used as the HMAC key over the slave's serial number; a seed comes
 * from the device's own generator and gets its MAC here. Keys, accounts and serial numbers are
 * read from the device again on each call, so nothing goes stale between calls, but each call
 * costs device commands.
 */
#include "core/global_libstolvex_helper.h"

#include <stdexcept>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/app_settings.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "stolvex/Device.h"
#include "stolvex/DeviceUtils.h"
#include "ui/framework/app_log.h"
#include "stolvex/StolvexAppletException.h"
#include "stolvex/Wipe.h"
#include "zkr_core.h"
#include "zkr_hmac.h"
#include "zkr_magma.h"
#include "zkr_random.h"

namespace {

constexpr int32_t kHashSha256 = 5;
constexpr std::size_t kPasswordSize = 32;
constexpr std::size_t kSeedSize = 36;
// The one applet code that ends the search in loginAsAdminOnSlave.
constexpr int64_t kAccountBlocked = 0x6704;

template <std::size_t N> void setFieldText(char (&field)[N], const QString& text)
{
    // N is the array's own size, so a 64-byte field takes at most 63 bytes of text.
    AdditionalInitInformation::setText(field, utf8Prefix(text, N - 1));
}

uint32_t bit(uint8_t flag, unsigned position)
{
    // Any non-zero flag counts as one; a flag of 2 would otherwise land in the neighbouring bit.
    return (flag ? 1u : 0u) << position;
}

uint32_t saturate(unsigned value, unsigned maximum)
{
    return value > maximum ? maximum : value;
}

std::vector<uint8_t> serialBytes(const std::shared_ptr<Device>& device)
{
    // The password HMAC runs over exactly these characters, without a terminating zero. Another
    // form of the serial number would change every derived password.
    const std::string serial = device->getSerialNumber();
    return std::vector<uint8_t>(serial.begin(), serial.end());
}

} // namespace

std::string utf8Prefix(const QString& text, std::size_t maxBytes)
{
    QByteArray utf8 = text.toUtf8();
    std::size_t n = static_cast<std::size_t>(utf8.size());
    // The byte at index n is the first one cut off. For two Cyrillic letters, D1 8F D1 8F, and a
    // limit of 3 it is a continuation byte, so n drops to 2 and one whole letter stays; with a
    // limit of 2 it is a lead byte and n stays.
    if (n > maxBytes) {
        n = maxBytes;
        // Back off over continuation bytes to the start of the cut character.
        while (n > 0 && (static_cast<uint8_t>(utf8[static_cast<int>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::string out(utf8.constData(), n);
    zkr_rng_clear_wrapper(utf8);
    return out;
}

bool isPasswordMustBeChange(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    return device->getAccountInfoById(accountId).policy.mustChange();
}

uint32_t getLastAccountIDFor(const std::shared_ptr<Device>& device)
{
    const std::vector<uint32_t> ids = device->getAccountIds();
    // No maximum is searched; the order of the device's list decides.
    return ids.empty() ? 255u : ids.back();
}

bool templateIsExistFor(const std::shared_ptr<Device>& device)
{
    return device->getAdminTemplate()._DataExist != 0;
}

AdditionalInitInformation getAdditionalInitInformationBy(const AdminTemplate& tmpl, uint32_t userNumber,
                                                         const QString& department, const QString& position,
                                                         const QString& fullName, const QString& additionalInfo,
                                                         const QString& accountNumberSkzi)
{
    AdditionalInitInformation info;
    setFieldText(info._department, department);
    setFieldText(info._position, position);
    setFieldText(info._full_name, fullName);
    setFieldText(info._additional_info, additionalInfo);
    setFieldText(info._account_number_skzi, accountNumberSkzi);
    info._number_of_user = static_cast<uint8_t>(userNumber);
    uint32_t now = 0;
    DeviceUtils::sx_getUnixTimeBytesUTC(now);
    info._unix_time_of_device_initialized = now;
    info._pwd_lifetime_days = tmpl.limit_exp_pwd_date;
    info._allow_change_user_pwd_by_admin = 1;
    // With the inactivity limit switched off the record gets 0 minutes, whatever the template's
    // minutes field holds.
    info._no_device_activity_mins = tmpl.no_dev_act ? tmpl.no_activity_mins : 0;
    info._percent4notify_log_overrflow = tmpl.log_notify_percent_full;
    return info;
}

AccountParameters getAccountParametersForUserBy(const AdminTemplate& tmpl, uint32_t accountId, const QString& userName)
{
    AccountParameters p;
    p.id = accountId;
    p.label = utf8Prefix(userName, AccountParameters::kLabelSize);
    p.salt.assign(AccountParameters::kSaltSize, 0);
    // Bits 0 to 3 hold the character classes, 6 the forced change, 7 is set for every user, 8 to
    // 12 the minimum length, 13 to 21 the lifetime in days and 22 to 25 the history count. Upper
    // case, digits and length 8 alone give 0x885. A length of 40 becomes 31, since a larger value
    // would run into the lifetime bits.
    p.policy = bit(tmpl.upper_case, 0) | bit(tmpl.lower_case, 1) | bit(tmpl.digits, 2) | bit(tmpl.special_ch, 3) |
               bit(tmpl.must_change_pwd, 6) | (1u << 7) | (saturate(tmpl.min_pwd_len, 0x1F) << 8) |
               ((tmpl.limit_exp_pwd_date & 0x1FFu) << 13) | (saturate(tmpl.num4prew_pwd_nmatch, 0x0F) << 22);
    p.userPrivileges = getUserPrivileges();
    p.partitionPrivileges = getMemoryPartitionPrivilegesFor(accountId);
    p.attempts = {0, tmpl.number_of_uspwd_attempts_in_one_session, 0, tmpl.number_of_uspwd_attempts};
    p.opaqueWord1 = 0;
    p.opaqueWord2 = 240;
    p.passwordTime = 0;
    return p;
}

SecureBuffer getPasswordFromMasterKey(const SecureBuffer& key, const std::vector<uint8_t>& data)
{
    // The engine writes the SHA-256 digest straight into this buffer, so it must be 32 bytes long
    // before the call.
    SecureBuffer out(kPasswordSize);
    const ZkrRet rc = zkr_hmac_once(kHashSha256, key.data(), key.size(), data.data(), data.size(), out.data());
    if (rc != ZKR_SUCCESS)
        throw std::runtime_error(std::string("Fail calculate password from master key: ") + zkr_ret_string(rc));
    return out;
}

bool seedMac(const std::vector<uint8_t>& seed, uint64_t& mac)
{
    uint8_t bytes[8] = {};
    stolvex::WipeGuard wipeBytes(bytes, sizeof(bytes));
    // The key's reading can fail by exception, the engine by return code; both end in a log line
    // and false.
    ZkrRet rc = ZKR_SUCCESS;
    try {
        const SecureBuffer key = AppSettings::seedAuthenticationKey();
        rc = zkr_magma_omac1_sign(key.data(), seed.data(), seed.size(), bytes);
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_ERROR, "Fail calculate MAC of seed: %s", e.what());
        return false;
    }
    if (rc != ZKR_SUCCESS) {
        APP_LOG(APP_LOG_ERROR, "Fail calculate MAC of seed: %s", zkr_ret_string(rc));
        return false;
    }
    // The MAC travels as its 8 bytes in order, little-endian on the wire.
    uint64_t value = 0;
    // Starts at the last byte so that the first one ends up lowest: 01 02 03 04 05 06 07 08 gives
    // 0x0807060504030201.
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    mac = value;
    zkr_rng_clear(&value, sizeof(value));
    return true;
}

bool genNewDeviceDSChBy(const std::shared_ptr<Device>& device, InitDSChObj& out)
{
    std::vector<uint8_t> seed = device->generateRandomSequence(kSeedSize);
    stolvex::WipeGuard wipeSeed(seed);
    // A wrong length is the device's failure and is thrown; false is kept for a MAC that could not
    // be made.
    if (seed.size() != kSeedSize)
        throw std::runtime_error("The device returned a seed of the wrong length");
    uint64_t value = 0;
    if (!seedMac(seed, value))
        return false;
    // Reached only with the MAC at hand; whatever an earlier call left in out is wiped before the
    // new seed goes in.
    out.wipe();
    out.seed = seed;
    out.mac = value;
    stolvex::secureWipe(&value, sizeof(value));
    return true;
}

bool masterKeyIsExpired(const std::shared_ptr<Device>& device)
{
    const std::vector<MasterKey> keys = device->getMasterKeys();
    if (keys.empty())
        return true;
    uint32_t now = 0;
    DeviceUtils::sx_getUnixTimeBytesUTC(now);
    // The sum is made in 64 bits, where adding a year cannot wrap. At exactly 365 days the key
    // already counts as expired.
    return static_cast<int64_t>(now) >= static_cast<int64_t>(keys.back().creationTime) + kMasterKeyLifetimeSeconds;
}

SecureBuffer getMasterKeyBy(const std::shared_ptr<Device>& device)
{
    const std::vector<MasterKey> keys = device->getMasterKeys();
    if (keys.empty())
        throw std::runtime_error("The device holds no master key");
    // The last key in the list is taken as the newest, the same order that masterKeyIsExpired and
    // loginAsAdminOnSlave rely on.
    return SecureBuffer(keys.back().key, sizeof(keys.back().key));
}

SecureBuffer genAdminPasswordForSlaveDev(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave)
{
    const SecureBuffer key = getMasterKeyBy(master);
    return getPasswordFromMasterKey(key, serialBytes(slave));
}

bool loginAsAdminOnSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave)
{
    const std::vector<uint8_t> serial = serialBytes(slave);
    const std::vector<MasterKey> keys = master->getMasterKeys();
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        const SecureBuffer key(it->key, sizeof(it->key));
        std::vector<uint8_t> password = getPasswordFromMasterKey(key, serial).toVector();
        stolvex::WipeGuard wipePassword(password);
        // A session left open is ended before the next key is tried. This stands outside the try,
        // so an error here leaves the function instead of moving on to another key.
        if (slave->currentSessionIsAuthenticated())
            slave->signOut();
        try {
            // Account 0 is the administrator. A plain false is treated like a refused password and
            // leads to the next older key.
            if (slave->signIn(0, password))
                return true;
        } catch (const StolvexAppletException& e) {
            // Further tries would only spend attempts of a blocked account.
            if (e.code == kAccountBlocked)
                return false;
        } catch (const std::exception&) {
            // Another key may still fit.
        }
    }
    return false;
}

bool isVolumeWritable(const std::string& directory)
{
    std::string path = directory + "/.small_write_test.XXXXXX";
    // mkstemp replaces the six X in place, so path then holds the real name that unlink needs.
    const int fd = ::mkstemp(&path[0]);
    if (fd < 0)
        return false;
    static const char kProbe[] = "test";
    // Each result is stored before they are combined, so a failed write still closes and removes
    // the file.
    const bool written = ::write(fd, kProbe, 4) == 4;
    const bool closed = ::close(fd) == 0;
    const bool removed = ::unlink(path.c_str()) == 0;
    return written && closed && removed;
}
