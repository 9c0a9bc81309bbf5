#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Device;
class MemoryCardInfo;
struct AdditionalData;

// A snapshot of one device's accounts, and the one rule for whether a device
// was initialized: the main window and the administration dialog's list both
// read a device through it.
class DeviceState {
public:
    // The host's record of an initialization of the drive that began and
    // did not end, asked only when the chip alone holds an initialized drive,
    // with its record and its memory-card information: true when the chip
    // still shows what that initialization left. Empty: no such record.
    using UnfinishedOnHost = std::function<bool(const AdditionalData& record, const MemoryCardInfo& card)>;

    // Reads the account ids (one device command); device errors leave the constructor.
    explicit DeviceState(std::shared_ptr<Device> device);

    // The rule below over what the device holds; reads the descriptive record
    // and the memory-card information when there is a user account (device
    // errors are thrown).
    bool isInitialized(const UnfinishedOnHost& unfinishedOnHost) const;
    bool isBlocked() const;

    // An initialization ran to its end: a user account beside the
    // administrator, the whole descriptive record (its first piece and its
    // last, the time of initialization) and the secured partition's cipher
    // type, which the initialization sets after the record. A drive that a
    // pulled plug, a crash or a quit left between these steps is not
    // initialized, so it can be initialized again. The life cycle, set last,
    // tells nothing on the chip: the administrator switches it himself
    // afterwards. So a drive cut right before it is told apart only by the
    // host that began the work: UNFINISHEDONHOST, this computer's record of
    // an initialization of the drive that began and did not end, makes the
    // drive not initialized while the chip still shows that initialization.
    static bool initialized(const std::vector<uint32_t>& accountIds, const AdditionalData& record,
                            const MemoryCardInfo& card, const UnfinishedOnHost& unfinishedOnHost);

    // The time of initialization of a whole record; 0 for any other.
    static uint32_t recordTime(const AdditionalData& record);

private:
    std::vector<uint32_t> m_accountIds;
    std::shared_ptr<Device> m_device;
};
