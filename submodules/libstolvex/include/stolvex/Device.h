#pragma once
// One connected drive: its transport, name, serial number, main applet,
// session and every device operation. Held by shared pointer; never copied or
// moved, because the applet keeps a reference to the channel member.
//
// Every public operation holds the device's recursive mutex until it returns,
// so one operation runs on a device at a time whichever thread calls it. The
// operations that talk to the chip check the transport, open one PC/SC
// transaction for the whole operation (nothing else can slip in between its
// commands), select the main applet and then run their a_ operation.
//
// The device controller retires a Device when its drive leaves: from then on
// every operation that talks to the chip throws DeviceRetired and sends
// nothing, so a window or worker still holding it never reaches the drive
// that came back (a new Device) or another drive under the same name.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stolvex/AccountParameters.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/AppletVersion.h"
#include "stolvex/ApduTransport.h"
#include "stolvex/BaseApplet.h"
#include "stolvex/DeviceLUNStatus.h"
#include "stolvex/DeviceRetired.h"
#include "stolvex/JournalAccessBlocked.h"
#include "stolvex/JournalParameters.h"
#include "stolvex/MasterKey.h"
#include "stolvex/MasterKeysStore.h"
#include "stolvex/MemoryCardInfo.h"
#include "stolvex/SecureBuffer.h"
#include "stolvex/SecureChannel.h"
#include "stolvex/StolvexApplet.h"

class Device {
public:
    using Bytes = std::vector<uint8_t>;

    // name: the PC/SC reader name (CCID) or the volume's mount path
    // (MSCD2CCID). Opens the transport and selects the main applet; an empty
    // serial is asked of the configuration applet. The factory builds every
    // transport of this device (main, configuration and checksum applets);
    // left empty it is the product's PC/SC or tunnel driver.
    Device(BaseApplet::TransmitBy transmitBy, const std::string& name, const std::string& serial,
           const ApduTransportFactory& factory = {});
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    Device(Device&&) = delete;
    Device& operator=(Device&&) = delete;

    // --- plain queries ---
    std::string getSerialNumber();
    Bytes getMPO_Checksum();
    AppletVersion getAppletVersion();
    std::vector<uint32_t> getAccountIds();
    AccountParameters getAccountInfoById(uint32_t accountId);
    MemoryCardInfo getMemoryCardInfo();
    Bytes rebootDevice();

    // --- device information storage ---
    AdminTemplate getAdminTemplate();
    // Writes, reads back and compares; on a mismatch clears the stored
    // template and throws std::runtime_error.
    void writeAdminTemplate(AdminTemplate& tmpl);
    AdditionalInitInformation getAdditionalInitInformation();
    void addMasterKey(const Bytes& key);
    std::vector<MasterKey> getMasterKeys();

    // --- initialization and account administration ---
    bool initDevice(const AdminTemplate& tmpl, const AdditionalInitInformation& info, const Bytes& userPassword);
    bool initDeivceAsSlave(const AdminTemplate& tmpl, const AdditionalInitInformation& info, const Bytes& adminKey,
                           const Bytes& userPassword);
    AccountParameters unlockAccountById(uint32_t accountId);
    MemoryCardInfo updateLifecycleState(StolvexApplet::LIFECYCLE_STATE state);

    // The record of a new user account built from the template.
    static AccountParameters makeAccountParamsFrom(uint32_t accountId, const AdminTemplate& tmpl,
                                                   const AdditionalInitInformation& info);

    // --- journal, secured partition, random generator ---
    // The largest journal area a header may claim: far above what a drive
    // keeps (a few KiB), so a lying header costs at most a few hundred commands.
    static constexpr uint32_t kMaxJournalArea = 64 * 1024;
    JournalParameters getJournalParameters();
    // Throws std::runtime_error, before reading any piece, when the header
    // claims more than kMaxJournalArea.
    Bytes readEventLog();
    JournalParameters clearEventLog();
    DeviceLUNStatus connectPrivateDisk(uint8_t lun, bool readOnly);
    DeviceLUNStatus disconnectPrivateDisk(uint8_t lun);
    bool diskIsConnected(uint8_t lun);
    uint32_t getDiskSectorCount(uint8_t lun);
    void clearMemoryCard(uint8_t lun, bool newKey);
    Bytes generateRandomSequence(std::size_t count);
    Bytes updateInternalDSPState(const Bytes& seed, const uint64_t& mac);
    bool runRegularPDSChControlTest();

    // --- session and passwords (DeviceSession.cpp) ---
    // What the password check does after the chip's answer: CheckOnly sends
    // ENTER GUEST MODE afterwards (also after a refusal); KeepSession keeps
    // the chip's state (sign-in).
    enum CheckPasswordAction { CheckOnly = 0, KeepSession = 1 };
    // Passwords and keys are overwritten with random bytes once used (their
    // length stays), on every path.
    // Opens the secure channel when none is open, then CHECK PASSWORD. True
    // when the chip accepted the password; a refusal throws
    // StolvexAppletException (the channel stays open).
    bool signIn(uint32_t accountId, Bytes& password);
    // ENTER GUEST MODE, SET SECURE CHANNEL STATE 0, session forgotten.
    bool signOut();
    // The same after a failed sign-out or restart, behind the same door: a
    // door that refuses for any reason but the quit has the session
    // forgotten all the same; refused by the quit, nothing is sent or
    // forgotten, and the quit's lock ends the session.
    void resetCurrentDeviceSession();
    // Local test against the session (no I/O): the password is wiped only
    // when it matches.
    bool checkCurrentSessionPassword(uint32_t accountId, Bytes& password);
    bool currentSessionIsAuthenticated() const;
    // Whether the chip may hold a session or a connected partition, as far
    // as this host knows: a session signed in, or a partition this host
    // connected or last read connected (a private one: the open partition is
    // always there). Sends nothing and does not wait.
    bool mayHoldAccess() const { return authenticated.load() || connectedLuns.load() != 0; }
    bool secureChannelIsOpened() const;
    // Forgets the channel's keys on the host; the chip is not told.
    void releaseSecureChannel();
    // The session adopts the new password only when it changes the session's
    // own account; an administrator changing a user's password stays the
    // administrator's session.
    bool changePassword(uint32_t accountId, Bytes& newPassword);
    // Throws std::invalid_argument for a password longer than 255 bytes.
    Bytes changeFactoryResetPassword(Bytes& oldPassword, Bytes& newPassword);
    bool setAdministratorKey(Bytes& key);
    Bytes resetToFactorySettings(Bytes& password);
    // --- end of session and passwords ---

    // --- the drive's presence ---
    // Called by the device controller as it drops the device; for good. Sends
    // nothing and does not wait for an operation that runs.
    void retire() { retired = true; }
    // The door's state, for a step that must choose its path before it sends
    // anything; reading it sends nothing and does not wait.
    bool isRetired() const { return retired; }
    // Throws DeviceRetired once the device is retired; the door every
    // operation that talks to the chip passes. Nothing is sent.
    void requireAttached() const;

    // The PC/SC reader name or the volume's mount path.
    const BaseApplet::TransmitBy transmitBy;
    const std::string name;

private:
    // Holds the device for one public operation: the recursive mutex, the
    // transport check ("Card object is not available"), one PC/SC transaction
    // for the whole operation (outermost operation only) and the SELECT of the
    // main applet.
    class OperationScope;
    friend class OperationScope;
    // The scoped PC/SC transaction of one operation.
    class TransactionGuard;
    friend class TransactionGuard;

    // Success tests of the secret changes: MODIFY PASSWORD (empty, or first
    // byte 0 or 1) and SET ADMIN KEY (empty, or first byte exactly 1).
    static bool passwordChangeAccepted(const Bytes& answer) { return answer.empty() || answer[0] < 2; }
    static bool adminKeyAccepted(const Bytes& answer) { return answer.empty() || answer[0] == 1; }

    // plain queries
    std::vector<uint32_t> a_getAccountIds();
    AccountParameters a_getAccountInfoById(uint32_t accountId);
    MemoryCardInfo a_getMemoryCardInfo();
    Bytes a_rebootDevice();
    // The main applet's transport for a configuration or checksum applet of
    // one operation.
    std::unique_ptr<ApduTransport> lendTransport();

    // device information storage
    AdminTemplate a_getAdminTemplate();
    void a_writeAdminTemplate(AdminTemplate& tmpl);
    void a_clearAdminTemplate();
    AdditionalInitInformation a_getAdditionalInitInformation();
    void a_writeAdditionalInitInformation(AdditionalInitInformation& info);
    void a_clearAdditionalInitInformation();
    // unavailableIsEmpty: status 6581 gives the empty store instead of an error.
    MasterKeysStore a_getMasterKeyStore(bool unavailableIsEmpty = true);
    void a_writeMasterKeyStore(const MasterKeysStore& store);
    Bytes readStorage(uint16_t offset, std::size_t length);
    void writeStorage(uint16_t offset, std::size_t areaLength, const Bytes& image);

    // initialization and account administration
    AccountParameters a_createAccount(const AccountParameters& params);
    AccountParameters a_updateAccountInfo(const AccountParameters& params);
    Bytes a_deleteAccount(uint32_t accountId);
    Bytes a_setTunnelingSupport(uint8_t lun, bool on);
    MemoryCardInfo a_setDiskEncryptionType(uint8_t lun, StolvexApplet::ENCRYPTION_TYPE type);
    MemoryCardInfo a_updateLifecycleState(StolvexApplet::LIFECYCLE_STATE state);
    void initCommonSteps(const AdminTemplate& tmpl, const AdditionalInitInformation& info, const Bytes& userPassword,
                         AccountParameters& created);

    // journal, secured partition, random generator
    JournalParameters a_getJournalParameters();
    JournalParameters a_updateEventLog(const JournalParameters& params);
    Bytes a_readEventLog();
    DeviceLUNStatus a_updateDiskConnectionStatus(uint8_t lun, StolvexApplet::DISK_STATE state);
    uint32_t a_getDeviceLUNStatus();
    uint32_t a_getDiskSectorCount(uint8_t lun);
    void a_clearMemoryCard(uint8_t lun);
    Bytes a_generateNewEncryptionDisksKey(Bytes& password);
    Bytes a_generateRandomSequence(std::size_t count);
    Bytes a_updateInternalDSPState(const Bytes& seed, const uint64_t& mac);

    mutable std::recursive_mutex m_mutex;
    unsigned m_transactionDepth = 0;
    ApduTransportFactory m_factory;

    std::string serial;
    // Set once serial holds the drive's: from then on it is read without the
    // mutex, so a window asks it while another thread waits on the drive.
    std::atomic<bool> serialKnown{false};
    std::shared_ptr<StolvexApplet> applet;
    bool rebooted = false;
    // Set once by retire(); read without the mutex by the door.
    std::atomic<bool> retired{false};

    // --- session and passwords (DeviceSession.cpp) ---
    // Written under m_mutex; read without it, so a window can ask whether a
    // session is open while another thread waits on the drive.
    std::atomic<bool> authenticated{false};
    // Bit k: LUN k's partition connected, by this host or as last read.
    std::atomic<uint32_t> connectedLuns{0};
    uint32_t sessionAccountId = 255; // 255: none
    SecureBuffer sessionPassword;    // the password or key that opened the session
    SecureChannel channel;

    // Back to no session on the host: no account, no password, no channel.
    void forgetSession();
    // ENTER GUEST MODE and SET SECURE CHANNEL STATE 0 inside an operation;
    // the session is forgotten whatever the chip answers.
    void a_endSession();
    bool a_checkPassword(uint32_t accountId, Bytes& password, CheckPasswordAction action);
    // GET INFO PARAMS BY ID, the SESPAKE exchange, SET SECURE CHANNEL STATE 3;
    // on any failure the channel is released and the exception rethrown.
    void a_establishSecureChannel(uint32_t accountId, const Bytes& password);
    Bytes a_startSecureChannelSetup(uint32_t accountId, const Bytes& u1);
    Bytes a_finishSecureChannelSetup(const Bytes& macA);
    // State 0 releases the host's channel after the answer.
    Bytes a_setSecureChannelStatus(StolvexApplet::SECURE_CHANNEL_STATE state);
    Bytes a_finishTheAuthenticate(const std::shared_ptr<StolvexApplet>& target);
    Bytes a_changePassword(uint32_t accountId, Bytes& newPassword);
    Bytes a_changeFactoryResetPassword(Bytes& oldPassword, Bytes& newPassword);
    Bytes a_setAdministratorKey(Bytes& key);
    Bytes a_resetToFactorySettings(Bytes& password);
    // --- end of session and passwords ---
};

// The scoped PC/SC transaction of one operation (see OperationScope).
class Device::TransactionGuard {
public:
    explicit TransactionGuard(Device& d);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    Device& m_device;
};

// Start of every public operation that talks to the chip:
//     OperationScope scope(*this);
// Once the process is quitting it throws stolvex::ProcessQuitting at once,
// before it waits for the drive's mutex, to every thread but the quit's
// lock: nothing queues behind the work that holds a late drive. Throws
// DeviceRetired (after taking the mutex, so an operation that waited
// for another is refused too) for a retired device. The configuration and
// checksum applets' queries pass OwnApplet: they select their own applet.
// Session queries that send nothing lock m_mutex alone.
class Device::OperationScope {
public:
    enum Applet { MainApplet, OwnApplet };
    explicit OperationScope(Device& d, Applet target = MainApplet);
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    static std::recursive_mutex& openDoor(Device& d);
    std::lock_guard<std::recursive_mutex> m_lock;
    TransactionGuard m_transaction;
};
