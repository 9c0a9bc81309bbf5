/*
 * Two worker-thread jobs that prove an account's password to the drive. One goes on to connect the
 * partition and emits its status, the other just emits whether the password was accepted. Each
 * keeps the password in a SecureBuffer from construction to destruction and hands signInAccount a
 * vector copy, which that function wipes.
 */
#include "core/connectsecuredpartition.h"

#include "core/device_operations.h"
#include "ui/messages/device_error_text.h"
#include "stolvex/Device.h"
#include "ui/framework/app_log.h"

DeviceWorker_ConnectSecuredPartition::DeviceWorker_ConnectSecuredPartition(std::shared_ptr<Device> device,
                                                                           uint32_t accountId, SecureBuffer password,
                                                                           bool readOnly, QObject* parent)
    : DeviceWorker(Lifetime::Owned, parent), m_accountId(accountId), m_password(std::move(password)),
      m_readOnly(readOnly), m_device(std::move(device))
{
    APP_LOG(APP_LOG_DEBUG, "DeviceWorker_ConnectSecuredPartition(id: %u ronly: %s)", static_cast<unsigned>(accountId),
            readOnly ? "yes" : "no");
}

DeviceWorker_ConnectSecuredPartition::~DeviceWorker_ConnectSecuredPartition()
{
    // work() may still be reading the members on its own thread, and they are destroyed once this
    // body ends, so the thread has to finish before the password is cleared.
    wait();
    m_password.clear();
}

void DeviceWorker_ConnectSecuredPartition::work()
{
    std::vector<uint8_t> password = m_password.toVector();
    if (!DeviceOperations::signInAccount(m_device, m_accountId, password))
        throw PasswordRefusedError(tr("Current password is incorrect"));
    // Reached only with an accepted password, since a refusal has thrown above. The account id
    // doubles as the LUN number, so it must fit in eight bits.
    m_result = m_device->connectPrivateDisk(static_cast<uint8_t>(m_accountId), m_readOnly);
    Q_EMIT securedPartitionExecuted(m_result);
}

QString DeviceWorker_ConnectSecuredPartition::errorFormat() const
{
    return QStringLiteral("%1");
}

QString DeviceWorker_ConnectSecuredPartition::undefinedErrorText() const
{
    return tr("Undefined error where connecting secured partition");
}

DeviceWorker_SignInUser::DeviceWorker_SignInUser(std::shared_ptr<Device> device, uint32_t accountId,
                                                 SecureBuffer password)
    : DeviceWorker(Lifetime::SelfDeleting, nullptr), m_accountId(accountId), m_password(std::move(password)),
      m_device(std::move(device))
{
}

DeviceWorker_SignInUser::~DeviceWorker_SignInUser()
{
    wait();
    m_password.clear();
}

void DeviceWorker_SignInUser::work()
{
    std::vector<uint8_t> password = m_password.toVector();
    const bool accepted = DeviceOperations::signInAccount(m_device, m_accountId, password);
    Q_EMIT passwordChecked(accepted);
}

QString DeviceWorker_SignInUser::errorFormat() const
{
    return QStringLiteral("%1");
}

QString DeviceWorker_SignInUser::undefinedErrorText() const
{
    return tr("Undefined error while checking the user's password");
}
