#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/Device.h"
#include "stolvex/MemoryCardInfo.h"
#include "stolvex/StolvexApplet.h"

#include "tokenmonitor/DeviceState.h"

#include <QtGlobal>

namespace {

bool recordComplete(const AdditionalData& record)
{
    // Cleared before it is written the record is all zero; a factory-fresh
    // storage is all FF.
    return record._DataExist == 1 && record._unix_time_of_device_initialized != 0 &&
           record._unix_time_of_device_initialized != 0xFFFFFFFFu;
}

// The types an initialization gives the secured partition; the factory's is
// none of them.
bool cipherTypeSet(const MemoryCardInfo& card)
{
    if (card.partitions.size() <= StolvexApplet::kSecuredLun)
        return false;
    switch (card.partitions[StolvexApplet::kSecuredLun].flags.encryptionType()) {
    case StolvexApplet::ENCRYPTION_NONE:
    case StolvexApplet::ENCRYPTION_TRW_MAGMA:
    case StolvexApplet::ENCRYPTION_VQ_GOST_USECHONNAYA_MAGMA:
        return true;
    default:
        return false;
    }
}

} // namespace

DeviceState::DeviceState(std::shared_ptr<Device> device) : m_device(std::move(device))
{
    m_accountIds = m_device->getAccountIds();
}

bool DeviceState::initialized(const std::vector<uint32_t>& accountIds, const AdditionalData& record,
                              const MemoryCardInfo& card, const UnfinishedOnHost& unfinishedOnHost)
{
    if (accountIds.size() <= 1 || !recordComplete(record) || !cipherTypeSet(card))
        return false;
    return !unfinishedOnHost || !unfinishedOnHost(record, card);
}

uint32_t DeviceState::recordTime(const AdditionalData& record)
{
    return recordComplete(record) ? record._unix_time_of_device_initialized : 0;
}

bool DeviceState::isInitialized(const UnfinishedOnHost& unfinishedOnHost) const
{
    // The list polls every drive: the record, the longest read, is read
    // only when the rest already holds.
    if (m_accountIds.size() <= 1)
        return false;
    const MemoryCardInfo card = m_device->getMemoryCardInfo();
    if (!cipherTypeSet(card))
        return false;
    return initialized(m_accountIds, m_device->getAdditionalInitInformation(), card, unfinishedOnHost);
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
