// The slave's operations with its master's keys: its initialization, its
// account's unlock and the sign-out that ends every command on it
// (device_operations.h).
#include "core/device_operations.h"

#include "core/app_settings.h"
#include "core/device_operations_steps.h"
#include "core/global_libstolvex_helper.h"
#include "core/pending_inits.h"
#include "stolvex/Device.h"
#include "stolvex/InitDSChObj.h"
#include "stolvex/SecureBuffer.h"
#include "stolvex/Wipe.h"
#include "ui/framework/app_log.h"
#include "ui/messages/device_error_text.h"

namespace DeviceOperations {

bool unlockSlaveAccount(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave, uint32_t id)
{
    SlaveSignOut signOut(slave);
    signOut.arm();
    if (!loginAsAdminOnSlave(master, slave))
        return false;
    slave->unlockAccountById(id);
    slave->signOut();
    return true;
}

namespace {

bool signInToFreshSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave)
{
    SecureBuffer factory = AppSettings::defaultAdminPassword();
    std::vector<uint8_t> password = factory.toVector();
    stolvex::WipeGuard wipe(password);
    try {
        if (slave->signIn(0, password))
            return true;
    } catch (const std::exception& e) {
        // Only a refused password is a reason to try the master's keys: a
        // slave that did not answer or failed otherwise is reported as such.
        if (!DeviceErrors::isWrongPassword(e))
            throw;
        APP_LOG(APP_LOG_WARNING, "The slave refused the factory administrator password: %s", e.what());
    }
    // An earlier attempt may have installed a key of this master already.
    try {
        return loginAsAdminOnSlave(master, slave);
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_WARNING, "Signing in to the slave with the master's keys failed: %s", e.what());
    }
    return false;
}

// The slave's initialization from its key install on; an error leaves it
// half-way (see initializeSlave).
SlaveInit initializeSignedInSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                                  const AdminTemplate& tmpl, const SecureBuffer& generated,
                                  const AdditionalInitInformation& info, std::vector<uint8_t>& userPassword,
                                  SlaveInitStep* reached)
{
    *reached = SlaveInitStep::KeyInstall;
    if (!slaveTakes(generated, APP_LOG_ERROR, "Installing the administrator key on the slave failed",
                    [&slave](std::vector<uint8_t>& key) { return slave->setAdministratorKey(key); }))
        return SlaveInit::KeyNotInstalled;
    *reached = SlaveInitStep::Seed;
    InitDSChObj seed;
    stolvex::WipeGuard wipeSeed(seed.seed);
    stolvex::WipeGuard wipeMac(&seed.mac, sizeof(seed.mac));
    if (!genNewDeviceDSChBy(master, seed)) {
        slave->signOut();
        return SlaveInit::MacFailed;
    }
    slave->updateInternalDSPState(seed.seed, seed.mac);
    seed.wipe();

    *reached = SlaveInitStep::Initialize;
    slave->signOut();
    {
        std::vector<uint8_t> key = generated.toVector();
        stolvex::WipeGuard wipeKey(key);
        slave->signIn(0, key);
    }
    std::vector<uint8_t> key = generated.toVector();
    stolvex::WipeGuard wipeKey(key);
    slave->initDeivceAsSlave(tmpl, info, key, userPassword);
    return SlaveInit::Initialized;
}

} // namespace

SlaveInit initializeSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                          const AdminTemplate& tmpl, const SecureBuffer& generated,
                          const std::function<AdditionalInitInformation()>& makeInfo,
                          std::vector<uint8_t>& userPassword, SlaveInitStep* reached, QString* recordNotice)
{
    stolvex::WipeGuard wipeUser(userPassword);
    SlaveInitStep step = SlaveInitStep::SignIn;
    if (!reached)
        reached = &step;
    *reached = SlaveInitStep::SignIn;
    const AdditionalInitInformation info = makeInfo();
    const BegunInitialization begun = beginInitialization(slave, info);
    const std::string& serial = begun.serial;
    bool signedIn = false;
    try {
        signedIn = signInToFreshSlave(master, slave);
    } catch (...) {
        // A sign-in changes no setting: the slave is as it was.
        PendingInits::end(serial);
        throw;
    }
    if (!signedIn) {
        PendingInits::end(serial);
        return SlaveInit::SignInRefused;
    }
    // From the key install on the slave changes: an error leaves the entry.
    const SlaveInit result = initializeSignedInSlave(master, slave, tmpl, generated, info, userPassword, reached);
    if (result != SlaveInit::Initialized) {
        PendingInits::end(serial);
        return result;
    }
    const QString notice = endInitialization(begun);
    if (recordNotice)
        *recordNotice = notice;
    return result;
}

SlaveSignOut::SlaveSignOut(std::shared_ptr<Device> slave) : m_slave(std::move(slave)) {}

SlaveSignOut::~SlaveSignOut()
{
    if (!m_slave)
        return;
    try {
        if (!m_armed && !m_slave->currentSessionIsAuthenticated() && !m_slave->secureChannelIsOpened())
            return;
        m_slave->signOut();
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_WARNING, "Signing the slave device out failed: %s", e.what());
        // The sign-out may have failed before the host forgot the session.
        try {
            m_slave->resetCurrentDeviceSession();
        } catch (const std::exception&) {
            // It forgets the session before it reports the drive's silence.
        }
    }
}

} // namespace DeviceOperations
