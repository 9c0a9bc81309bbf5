#include "core/connectsecuredpartition.h"

#include <stdexcept>

#include "core/device_meta_types.h"
#include "core/device_worker_errors.h"
#include "stolvex/Device.h"
#include "stolvex/Logger.h"

DeviceWorker_ConnectSecuredPartition::DeviceWorker_ConnectSecuredPartition(std::shared_ptr<Device> device,
                                                                           uint32_t accountId, SecureBuffer password,
                                                                           bool readOnly, QObject* parent)
    : QThread(parent), m_accountId(accountId), m_password(std::move(password)), m_readOnly(readOnly),
      m_device(std::move(device))
{
    registerDeviceMetaTypes();
    SX_LOG(SX_LOG_DEBUG, "DeviceWorker_ConnectSecuredPartition(id: %u ronly: %s)", static_cast<unsigned>(accountId),
           readOnly ? "yes" : "no");
}

DeviceWorker_ConnectSecuredPartition::~DeviceWorker_ConnectSecuredPartition()
{
    // A dialog closed while the connection runs: the thread must end first.
    wait();
    m_password.clear();
}

void DeviceWorker_ConnectSecuredPartition::run()
{
    try {
        std::vector<uint8_t> password = m_password.toVector();
        stolvex::WipeGuard wipe(password);
        const bool accepted = m_device->currentSessionIsAuthenticated()
                                  ? m_device->checkCurrentSessionPassword(m_accountId, password)
                                  : m_device->signIn(m_accountId, password);
        if (!accepted)
            throw std::runtime_error(tr("Current password is incorrect").toStdString());
        m_result = m_device->connectPrivateDisk(static_cast<uint8_t>(m_accountId), m_readOnly);
        Q_EMIT securedPartitionExecuted(m_result);
    } catch (...) {
        // Every failure of this run carries a message of its own.
        Q_EMIT errorOccurred(deviceErrorText(std::current_exception(), QStringLiteral("%1"),
                                             tr("Undefined error where connecting secured partition")));
    }
}
