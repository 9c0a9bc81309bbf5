#include "stolvex/Device.h"

#include "tokenmonitor/DeviceState.h"

#include <QtGlobal>

DeviceState::DeviceState(std::shared_ptr<Device> device) : m_device(std::move(device))
{
    m_accountIds = m_device->getAccountIds();
}

bool DeviceState::isInitialized() const
{
    return m_accountIds.size() > 1;
}

bool DeviceState::isBlocked() const
{
    for (uint32_t id : m_accountIds) {
        if (id == 0)
            continue;
        if (id == 255)
            break;
        const AccountParameters params = m_device->getAccountInfoById(id);
        return params.attempts[AccountParameters::SessionLeft] == 0;
    }
    qWarning("Don't have users where executing choisedDeviceIsBlocked method");
    return false;
}
