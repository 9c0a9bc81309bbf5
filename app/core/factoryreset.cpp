#include "core/factoryreset.h"

#include "core/device_meta_types.h"
#include "core/device_worker_errors.h"
#include "stolvex/Device.h"

DeviceWorker_FactoryReset::DeviceWorker_FactoryReset(std::shared_ptr<Device> device, SecureBuffer factoryResetPassword)
    : QThread(nullptr), m_password(std::move(factoryResetPassword)), m_device(std::move(device))
{
    registerDeviceMetaTypes();
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

DeviceWorker_FactoryReset::~DeviceWorker_FactoryReset()
{
    m_password.clear();
}

void DeviceWorker_FactoryReset::run()
{
    try {
        std::vector<uint8_t> password = m_password.toVector();
        stolvex::WipeGuard wipe(password);
        m_answer = m_device->resetToFactorySettings(password);
        Q_EMIT commandExecuted(m_answer);
    } catch (...) {
        Q_EMIT errorOccurred(deviceErrorText(std::current_exception(), tr("Error where reset to factory settings: %1"),
                                             tr("Undefined error where reset to factory settings")));
    }
}
