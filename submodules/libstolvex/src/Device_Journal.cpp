// Journal, secured-partition and random-generator operations.

#include <algorithm>
#include <stdexcept>

#include "stolvex/ByteOrder.h"
#include "stolvex/Device.h"
#include "stolvex/Logger.h"
#include "stolvex/RngHealthCheck.h"

namespace {

constexpr std::size_t kJournalPiece = 240;
constexpr uint8_t kMaxLun = 7;

Device::Bytes journalRequest(uint32_t offset, uint8_t count)
{
    Device::Bytes data;
    stolvex::appendU32LE(data, offset);
    data.push_back(count);
    return data;
}

JournalParameters headerOf(const Device::Bytes& answer)
{
    if (answer.size() < JournalParameters::kSize)
        throw std::runtime_error("Journal parameters: answer shorter than 16 bytes");
    return JournalParameters::fromBytes(answer.data(), JournalParameters::kSize);
}

} // namespace

JournalParameters Device::a_getJournalParameters()
{
    return headerOf(applet->readEventLog(journalRequest(0, JournalParameters::kSize)));
}

JournalParameters Device::a_updateEventLog(const JournalParameters& params)
{
    return headerOf(applet->updateEventLog(params.data()));
}

Device::Bytes Device::a_readEventLog()
{
    const JournalParameters h = a_getJournalParameters();
    uint32_t total = 0;
    if ((h.state & 0x01) && (h.mode & 0x01))
        total = h.capacity;
    else if (h.state & 0x02)
        throw JournalAccessBlocked();
    else
        total = h.length;

    Bytes result;
    if (total == 0)
        return result;
    // The header comes from the chip: never trust it beyond the area a drive can hold.
    if (total > kMaxJournalArea)
        throw std::runtime_error("Journal: the header claims more bytes than the journal area holds");
    result.reserve(total);
    uint32_t offset = 0;
    uint32_t remaining = total;
    while (remaining > 0) {
        const uint8_t count = static_cast<uint8_t>(std::min<uint32_t>(remaining, kJournalPiece));
        const Bytes answer = applet->readEventLog(journalRequest(offset, count));
        // A short piece would shift every later record.
        if (answer.size() < count)
            throw std::runtime_error("Journal: the device returned fewer bytes than asked");
        result.insert(result.end(), answer.begin(), answer.begin() + count);
        offset += count;
        remaining -= count;
    }
    return result;
}

DeviceLUNStatus Device::a_updateDiskConnectionStatus(uint8_t lun, StolvexApplet::DISK_STATE state)
{
    applet->updateDiskConnectionStatus(Bytes{lun, static_cast<uint8_t>(state)});
    return DeviceLUNStatus(lun, static_cast<uint8_t>(state));
}

uint32_t Device::a_getDeviceLUNStatus()
{
    return applet->getDeviceStatus();
}

uint32_t Device::a_getDiskSectorCount(uint8_t lun)
{
    return applet->getDiskSectorCount(lun);
}

void Device::a_clearMemoryCard(uint8_t lun)
{
    applet->clearMemoryCard(lun);
}

Device::Bytes Device::a_generateNewEncryptionDisksKey(Bytes& password)
{
    stolvex::WipeGuard wipe(password);
    return applet->generateNewEncryptionDisksKey(password);
}

Device::Bytes Device::a_generateRandomSequence(std::size_t count)
{
    Bytes result;
    result.reserve(count);
    while (result.size() < count) {
        const uint8_t ask = static_cast<uint8_t>(std::min(count - result.size(), kJournalPiece));
        Bytes answer = applet->generateRandomSequence(Bytes{ask});
        stolvex::WipeGuard wipe(answer);
        if (answer.empty())
            throw std::runtime_error("GET RANDOM: the device returned no bytes");
        const std::size_t take = std::min(answer.size(), count - result.size());
        result.insert(result.end(), answer.begin(), answer.begin() + take);
    }
    return result;
}

Device::Bytes Device::a_updateInternalDSPState(const Bytes& seed, const uint64_t& mac)
{
    uint64_t macCopy = mac;
    // Reserved to its final size before the seed goes in: a growth would
    // release a block holding the seed.
    Bytes data;
    stolvex::WipeGuard wipe(data);
    data.reserve(seed.size() + sizeof(macCopy));
    data.insert(data.end(), seed.begin(), seed.end());
    stolvex::appendU64LE(data, macCopy);
    stolvex::secureWipe(&macCopy, sizeof(macCopy));
    return applet->updateInternalDSPState(data);
}

JournalParameters Device::getJournalParameters()
{
    OperationScope scope(*this);
    return a_getJournalParameters();
}

Device::Bytes Device::readEventLog()
{
    OperationScope scope(*this);
    return a_readEventLog();
}

JournalParameters Device::clearEventLog()
{
    OperationScope scope(*this);
    return a_updateEventLog(a_getJournalParameters());
}

DeviceLUNStatus Device::connectPrivateDisk(uint8_t lun, bool readOnly)
{
    OperationScope scope(*this);
    const DeviceLUNStatus status = a_updateDiskConnectionStatus(lun, readOnly ? StolvexApplet::DISK_CONNECTED_RO
                                                                              : StolvexApplet::DISK_CONNECTED_RW);
    if (lun >= 1 && lun <= kMaxLun)
        connectedLuns |= 1u << lun;
    return status;
}

DeviceLUNStatus Device::disconnectPrivateDisk(uint8_t lun)
{
    OperationScope scope(*this);
    const DeviceLUNStatus status = a_updateDiskConnectionStatus(lun, StolvexApplet::DISK_DISCONNECTED);
    if (lun <= kMaxLun)
        connectedLuns &= ~(1u << lun);
    return status;
}

bool Device::diskIsConnected(uint8_t lun)
{
    OperationScope scope(*this);
    const uint32_t word = a_getDeviceLUNStatus();
    // Remembered: the private partitions (LUN 0, the open one, is always
    // there) that read connected.
    uint32_t connected = 0;
    for (uint8_t k = 1; k <= kMaxLun; ++k) {
        const uint32_t state = (word >> (2 * k)) & 0x3u;
        if (state == StolvexApplet::DISK_CONNECTED_RO || state == StolvexApplet::DISK_CONNECTED_RW)
            connected |= 1u << k;
    }
    connectedLuns = connected;
    if (lun > kMaxLun)
        return false;
    return ((word >> (2 * lun)) & 0x3u) != StolvexApplet::DISK_DISCONNECTED;
}

uint32_t Device::getDiskSectorCount(uint8_t lun)
{
    OperationScope scope(*this);
    return a_getDiskSectorCount(lun);
}

void Device::clearMemoryCard(uint8_t lun, bool newKey)
{
    OperationScope scope(*this);
    if (newKey) {
        Bytes password = sessionPassword.toVector();
        a_generateNewEncryptionDisksKey(password);
    }
    a_clearMemoryCard(lun);
}

Device::Bytes Device::generateRandomSequence(std::size_t count)
{
    OperationScope scope(*this);
    return a_generateRandomSequence(count);
}

Device::Bytes Device::updateInternalDSPState(const Bytes& seed, const uint64_t& mac)
{
    OperationScope scope(*this);
    return a_updateInternalDSPState(seed, mac);
}

bool Device::runRegularPDSChControlTest()
{
    OperationScope scope(*this);
    {
        const Bytes sample = a_generateRandomSequence(RngHealthCheck::kSmallSample);
        zkr_rng_stats stats{};
        const ZkrRet r = zkr_rng_test(sample.data(), sample.size(), RngHealthCheck::kSmallKind, &stats);
        if (RngHealthCheck::smallSamplePasses(r, stats))
            return true;
    }
    const Bytes sample = a_generateRandomSequence(RngHealthCheck::kLargeSample);
    zkr_rng_stats stats{};
    const ZkrRet r = zkr_rng_test(sample.data(), sample.size(), RngHealthCheck::kLargeKind, &stats);
    return RngHealthCheck::largeSamplePasses(r, stats);
}
