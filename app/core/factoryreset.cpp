/*
 * Copies the stored password into a plain vector, hands it to the device's reset call and emits
 * the answer from the same run; the destructor lets that run end before the password is cleared.
 */
#include "core/factoryreset.h"

#include "stolvex/Device.h"

DeviceWorker_FactoryReset::DeviceWorker_FactoryReset(std::shared_ptr<Device> device, SecureBuffer factoryResetPassword)
    : DeviceWorker(Lifetime::SelfDeleting, nullptr), m_password(std::move(factoryResetPassword)),
      m_device(std::move(device))
{
}

DeviceWorker_FactoryReset::~DeviceWorker_FactoryReset()
{
    // A run still in progress reads m_password, so the wait must come before the clear.
    wait();
    m_password.clear();
}

void DeviceWorker_FactoryReset::work()
{
    std::vector<uint8_t> password = m_password.toVector();
    // Set up before the device call so that the plain copy is wiped on a throw as well.
    stolvex::WipeGuard wipe(password);
    m_answer = m_device->resetToFactorySettings(password);
    Q_EMIT commandExecuted(m_answer);
}

QString DeviceWorker_FactoryReset::errorFormat() const
{
    return tr("Error where reset to factory settings: %1");
}

QString DeviceWorker_FactoryReset::undefinedErrorText() const
{
    return tr("Undefined error where reset to factory settings");
}
