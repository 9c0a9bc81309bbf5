/*
 * Signs in to account 0 with the given password on the worker's thread and emits the answer; an
 * exception from the device calls skips the signal.
 */
#include "core/checkadminpassword.h"

#include "stolvex/Device.h"

DeviceWorker_CheckAdminPassword::DeviceWorker_CheckAdminPassword(std::shared_ptr<Device> device, SecureBuffer password)
    : DeviceWorker(Lifetime::SelfDeleting, nullptr), m_password(std::move(password)), m_device(std::move(device))
{
}

DeviceWorker_CheckAdminPassword::~DeviceWorker_CheckAdminPassword()
{
    // The thread may still be reading m_password and m_device, so it must end before they are
    // wiped and destroyed.
    wait();
    m_password.clear();
}

void DeviceWorker_CheckAdminPassword::work()
{
    std::vector<uint8_t> password = m_password.toVector();
    // Declared after the copy, so it is destroyed first, while the bytes still exist, even when a
    // device call throws.
    stolvex::WipeGuard wipe(password);
    if (m_device->currentSessionIsAuthenticated())
        m_device->signOut();
    m_result = m_device->signIn(0, password);
    Q_EMIT passwordChecked(m_result);
}

QString DeviceWorker_CheckAdminPassword::errorFormat() const
{
    return tr("Error while checking admin password: %1");
}

QString DeviceWorker_CheckAdminPassword::undefinedErrorText() const
{
    return tr("Undefined error while checking admin password");
}
