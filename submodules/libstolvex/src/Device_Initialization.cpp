// Device initialization and account administration.

#include <stdexcept>

#include "stolvex/ByteOrder.h"
#include "stolvex/Device.h"
#include "stolvex/DeviceUtils.h"
#include "stolvex/Logger.h"

namespace {

constexpr uint32_t kUserAccount = 1;
constexpr uint8_t kOpenVolumeLun = 0;
constexpr uint8_t kSecuredLun = StolvexApplet::kSecuredLun;
constexpr uint32_t kNewAccountCounter = 100000;

bool tunnellingWanted(const AdminTemplate& t)
{
    return t.mscd_radio_btn && !t.ccid_radio_btn;
}

StolvexApplet::ENCRYPTION_TYPE encryptionOf(const AdminTemplate& t)
{
    if (t.encription_radio_btn)
        return StolvexApplet::ENCRYPTION_TRW_MAGMA;
    if (t.masking_radio_btn)
        return StolvexApplet::ENCRYPTION_VQ_GOST_USECHONNAYA_MAGMA;
    return StolvexApplet::ENCRYPTION_NONE;
}

} // namespace

AccountParameters Device::makeAccountParamsFrom(uint32_t accountId, const AdminTemplate& tmpl,
                                                const AdditionalInitInformation& info)
{
    AccountParameters p;
    p.id = accountId;
    p.label = AdditionalInitInformation::text(info._full_name);
    p.salt.assign(AccountParameters::kSaltSize, 0);
    p.policy =
        PasswordPolicy::make(tmpl.upper_case, tmpl.lower_case, tmpl.digits, tmpl.special_ch, tmpl.must_change_pwd,
                             tmpl.min_pwd_len, tmpl.limit_exp_pwd_date, tmpl.num4prew_pwd_nmatch);
    p.userPrivileges = getUserPrivileges();
    p.partitionPrivileges = getMemoryPartitionPrivilegesFor(accountId);
    p.attempts = {tmpl.number_of_uspwd_attempts_in_one_session, tmpl.number_of_uspwd_attempts_in_one_session,
                  tmpl.number_of_uspwd_attempts, tmpl.number_of_uspwd_attempts};
    p.opaqueWord1 = kNewAccountCounter;
    p.opaqueWord2 = kNewAccountCounter;
    p.passwordTime = 0;
    return p;
}

AccountParameters Device::a_createAccount(const AccountParameters& params)
{
    AccountParameters stamped = params;
    uint32_t now = 0;
    DeviceUtils::sx_getUnixTimeBytesUTC(now);
    stamped.passwordTime = now;
    return AccountParameters(applet->createAccount(stamped.data()));
}

AccountParameters Device::a_updateAccountInfo(const AccountParameters& params)
{
    return AccountParameters(applet->updateAccountInfo(params.data()));
}

Device::Bytes Device::a_deleteAccount(uint32_t accountId)
{
    Bytes id;
    stolvex::appendU32LE(id, accountId);
    return applet->deleteAccount(id);
}

Device::Bytes Device::a_setTunnelingSupport(uint8_t lun, bool on)
{
    return applet->setTunnelingSupport(Bytes{lun, static_cast<uint8_t>(on ? 1 : 0)});
}

MemoryCardInfo Device::a_setDiskEncryptionType(uint8_t lun, StolvexApplet::ENCRYPTION_TYPE type)
{
    return MemoryCardInfo(applet->setDiskEncryptionType(Bytes{lun, static_cast<uint8_t>(type)}));
}

MemoryCardInfo Device::a_updateLifecycleState(StolvexApplet::LIFECYCLE_STATE state)
{
    return MemoryCardInfo(applet->updateLifecycleState(Bytes{static_cast<uint8_t>(state)}));
}

MemoryCardInfo Device::updateLifecycleState(StolvexApplet::LIFECYCLE_STATE state)
{
    OperationScope scope(*this);
    return a_updateLifecycleState(state);
}

AccountParameters Device::unlockAccountById(uint32_t accountId)
{
    OperationScope scope(*this);
    const AccountParameters current = a_getAccountInfoById(accountId);
    AccountParameters unlocked(current.data());
    unlocked.attempts[AccountParameters::SessionLeft] = unlocked.attempts[AccountParameters::SessionLimit];
    return a_updateAccountInfo(unlocked);
}

void Device::initCommonSteps(const AdminTemplate& tmpl, const AdditionalInitInformation& info,
                             const Bytes& userPassword, AccountParameters& created)
{
    for (uint32_t id : a_getAccountIds())
        if (id != 0)
            a_deleteAccount(id);

    a_setTunnelingSupport(kOpenVolumeLun, tunnellingWanted(tmpl));

    const AccountParameters wanted = makeAccountParamsFrom(kUserAccount, tmpl, info);
    created = a_createAccount(wanted);

    Bytes password(userPassword);
    stolvex::WipeGuard wipePassword(password);
    const Bytes answer = a_changePassword(kUserAccount, password);
    if (!passwordChangeAccepted(answer))
        throw std::runtime_error("The device did not accept the new user password");

    // The chip's record, with the policy this initialization asks for.
    created.policy = wanted.policy;
    a_updateAccountInfo(created);
}

bool Device::initDevice(const AdminTemplate& tmpl, const AdditionalInitInformation& info, const Bytes& userPassword)
{
    OperationScope scope(*this);
    AccountParameters created;
    initCommonSteps(tmpl, info, userPassword, created);

    AdditionalInitInformation written = info;
    a_clearAdditionalInitInformation();
    a_writeAdditionalInitInformation(written);
    const AdditionalInitInformation stored = a_getAdditionalInitInformation();
    const bool equal = compareAdditionalData(written.image(), stored.image());

    if (equal) {
        SX_LOG(SX_LOG_INFO, "All test passed!");
        a_setDiskEncryptionType(kSecuredLun, encryptionOf(tmpl));
        a_updateLifecycleState(StolvexApplet::LIFECYCLE_OPEN_PARTITION_RO);
        return true;
    }

    SX_LOG(SX_LOG_ERROR, "Tests isn't passed!");
    SX_LOG(SX_LOG_ERROR, "Starting revert init dev operation!");
    SX_LOG(SX_LOG_ERROR, "Delete created account!");
    a_deleteAccount(kUserAccount);
    SX_LOG(SX_LOG_ERROR, "Turn on MSCD2CCID");
    a_setTunnelingSupport(kOpenVolumeLun, true);
    SX_LOG(SX_LOG_ERROR, "Revert of init dev operation is executed successfull!");
    return false;
}

bool Device::initDeivceAsSlave(const AdminTemplate& tmpl, const AdditionalInitInformation& info, const Bytes& adminKey,
                               const Bytes& userPassword)
{
    OperationScope scope(*this);
    AccountParameters created;
    initCommonSteps(tmpl, info, userPassword, created);

    AdditionalInitInformation written = info;
    a_clearAdditionalInitInformation();
    a_writeAdditionalInitInformation(written);
    a_setDiskEncryptionType(kSecuredLun, encryptionOf(tmpl));
    a_updateLifecycleState(StolvexApplet::LIFECYCLE_OPEN_PARTITION_RO);

    Bytes key(adminKey);
    stolvex::WipeGuard wipeKey(key);
    const Bytes answer = a_setAdministratorKey(key);
    if (!adminKeyAccepted(answer))
        throw std::runtime_error("The device did not accept the new administrator key");
    return true;
}
