#include "core/checkadminpassword.h"

#include "core/device_meta_types.h"
#include "core/device_worker_errors.h"
#include "stolvex/Device.h"

DeviceWorker_CheckAdminPassword::DeviceWorker_CheckAdminPassword(std::shared_ptr<Device> device, SecureBuffer password)
    : QThread(nullptr), m_password(std::move(password)), m_device(std::move(device))
{
    registerDeviceMetaTypes();
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

DeviceWorker_CheckAdminPassword::~DeviceWorker_CheckAdminPassword()
{
    m_password.clear();
}

void DeviceWorker_CheckAdminPassword::run()
{
    try {
        std::vector<uint8_t> password = m_password.toVector();
        stolvex::WipeGuard wipe(password);
        if (m_device->currentSessionIsAuthenticated())
            m_device->signOut();
        m_result = m_device->signIn(0, password);
        Q_EMIT passwordChecked(m_result);
    } catch (...) {
        Q_EMIT errorOccurred(deviceErrorText(std::current_exception(), tr("Error while checking admin password: %1"),
                                             tr("Undefined error while checking admin password")));
    }
}
