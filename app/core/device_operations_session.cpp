// The partition and session steps: where the secured partition stands, the
// account's LUNs switched, the sign-in and sign-out, the counters' unlock and
// the password change (device_operations.h).
#include "core/device_operations.h"

#include <algorithm>
#include <exception>

#include "core/global_libstolvex_helper.h"
#include "stolvex/Device.h"
#include "stolvex/StolvexAppletException.h"
#include "stolvex/Wipe.h"
#include "tokenmonitor/DeviceFileWriterThread.h"
#include "ui/framework/app_log.h"
#include "ui/messages/TextTables.h"

namespace DeviceOperations {

namespace {

// At two bits a LUN, these eight take the low 16 bits of partitionPrivileges; higher bits are not
// looked at.
constexpr unsigned kLunCount = 8;

} // namespace

bool isSignedIn(const std::shared_ptr<Device>& device)
{
    return device && device->currentSessionIsAuthenticated();
}

bool lunIsConnected(const std::shared_ptr<Device>& device, uint8_t lun)
{
    return device && device->diskIsConnected(lun);
}

SecuredPartitionMount securedPartitionMount(const std::shared_ptr<Device>& device)
{
    if (!device)
        return SecuredPartitionMount::NoDevice;
    // Asked before the drive table, so a drive that is missing from the table and has its LUN
    // disconnected reads as NotMounted, not as NotInTable.
    if (!device->diskIsConnected(kSecuredLun))
        return SecuredPartitionMount::NotMounted;
    const DeviceFile::DeviceSerialNumber serial{device->getSerialNumber()};
    DeviceFile::WriterThread* table = DeviceFile::WriterThread::instance();
    const std::vector<DeviceFile::DeviceSerialNumber> known = table->getSerialNumbers();
    if (std::find(known.begin(), known.end(), serial) == known.end())
        return SecuredPartitionMount::NotInTable;
    const DeviceFile::LogicalDriveStack drives = table->getLogicalDrivesFor(serial);
    // The size test comes first because it also keeps top() off an empty stack. A single entry is
    // the open volume alone and gives NotMounted; with two, the top one must be writable as well.
    if (drives.size() > 1 && isVolumeWritable(drives.top()->mountPoint.getMountPoint()))
        return SecuredPartitionMount::Mounted;
    return SecuredPartitionMount::NotMounted;
}

LunSwitch switchAccountLuns(const std::shared_ptr<Device>& device, uint32_t accountId, bool connect)
{
    // Read outside the try below: a failure here is thrown, as no LUN has been touched yet, while
    // a failed switch is returned in the result.
    const AccountParameters params = device->getAccountInfoById(accountId);
    struct Lun {
        uint8_t number;
        bool readOnly;
    };
    std::vector<Lun> luns;
    // Each LUN has two bits, LUN 0 the lowest: 3 opens it read/write, 2 read-only, and 0 or 1
    // leaves it out. Going through mode 3 first puts the read/write LUNs ahead. With privileges
    // 0b1110, LUN 0 holds 2 and LUN 1 holds 3, so the list is LUN 1 read/write, then LUN 0
    // read-only.
    for (unsigned mode : {3u, 2u})
        for (unsigned lun = 0; lun < kLunCount; ++lun)
            if (((params.partitionPrivileges >> (2 * lun)) & 3u) == mode)
                luns.push_back({static_cast<uint8_t>(lun), mode == 2});
    LunSwitch result;
    if (luns.empty()) {
        result.nothingToSwitch = true;
        return result;
    }
    // The try encloses the whole loop, so the first failure ends it and nothing is rolled back: if
    // the second of three LUNs fails, the first stays switched and the third is not tried.
    try {
        for (const Lun& lun : luns) {
            if (connect) {
                APP_LOG(APP_LOG_DEBUG, "%s Trying to unlock %u disk", lun.readOnly ? "RO" : "RW",
                        static_cast<unsigned>(lun.number));
                device->connectPrivateDisk(lun.number, lun.readOnly);
            } else {
                APP_LOG(APP_LOG_DEBUG, "%s Trying to lock %u disk", lun.readOnly ? "RO" : "RW",
                        static_cast<unsigned>(lun.number));
                device->disconnectPrivateDisk(lun.number);
            }
        }
    } catch (...) {
        result.failure = std::current_exception();
    }
    return result;
}

bool signInAccount(const std::shared_ptr<Device>& device, uint32_t accountId, std::vector<uint8_t>& password)
{
    stolvex::WipeGuard wipe(password);
    return device->currentSessionIsAuthenticated() ? device->checkCurrentSessionPassword(accountId, password)
                                                   : device->signIn(accountId, password);
}

SessionEnd endSession(const std::shared_ptr<Device>& device)
{
    SessionEnd end;
    end.signedOut = device->signOut();
    // The LUN is asked about only after a confirmed sign-out, so false here can also mean that the
    // sign-out was not confirmed.
    end.partitionConnected = end.signedOut && lunIsConnected(device, kSecuredLun);
    return end;
}

CountersUnlock unlockCountersOf(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    CountersUnlock done;
    done.failure = unlockAccountCounters(device, accountId);
    // After a failed unlock the LUN is not queried, and partitionConnected stays false whatever
    // the partition's real state.
    done.partitionConnected = !done.failure && lunIsConnected(device, kSecuredLun);
    return done;
}

std::exception_ptr unlockAccountCounters(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    // The result is dropped; the call is there for its exception, which leaves before the try, so
    // that an account that cannot be read is never sent an unlock.
    device->getAccountInfoById(accountId);
    APP_LOG(APP_LOG_DEBUG, "Got actual params for id: %u", static_cast<unsigned>(accountId));
    try {
        device->unlockAccountById(accountId);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

bool signOut(const std::shared_ptr<Device>& device)
{
    return device->signOut();
}

PasswordChange changePassword(const std::shared_ptr<Device>& device, uint32_t who, uint32_t target,
                              std::vector<uint8_t>& currentPassword, std::vector<uint8_t>& newPassword,
                              bool assumeSession)
{
    // Both guards stand before the first branch, so the throw, the early return and a failing
    // command all wipe both passwords, including a current password that was not used.
    stolvex::WipeGuard wipeCurrent(currentPassword);
    stolvex::WipeGuard wipeNew(newPassword);
    bool changed = false;
    if (assumeSession) {
        if (!device->currentSessionIsAuthenticated())
            throw StolvexAppletException(PRE_AUTHENTICATION_REQUIRED);
        changed = device->changePassword(target, newPassword);
    } else if (!device->currentSessionIsAuthenticated()) {
        // The && keeps the change from being sent after a refused sign-in. Either refusal ends as
        // NotChanged, and a session opened here is left open for the caller to end.
        changed = device->signIn(who, currentPassword) && device->changePassword(target, newPassword);
    } else if (device->checkCurrentSessionPassword(who, currentPassword)) {
        changed = device->changePassword(target, newPassword);
    } else {
        // Returned only when a session is open and the password does not match it; the device has
        // not been asked to change anything.
        return PasswordChange::CurrentPasswordRefused;
    }
    return changed ? PasswordChange::Changed : PasswordChange::NotChanged;
}

} // namespace DeviceOperations
