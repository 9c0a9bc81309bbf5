#pragma once
#include "ui/messages/device_error_text.h"
// Device operations that windows ask for, each done in one place: seeding a
// device's generator and adding a master key, clearing a memory card,
// switching the open partition's life cycle, restarting a device, and the
// sign-out that ends every command on a slave device.
//
// They run on the calling thread (the GUI thread or the pool) and send their
// commands synchronously; they never change the application state, which
// their callers update on the GUI thread. Device errors leave them as
// exceptions unless a function says otherwise.
// Seeds, MACs and keys are overwritten before their memory is released, on
// every path.
//
// One header, a source file a subject: device_operations_init.cpp (the
// initialization and its record), _slave.cpp (the slave's initialization,
// unlock and sign-out), _session.cpp (the partition and session steps),
// _restart.cpp, _seeding.cpp (the generator's seeding), and
// device_operations.cpp (the single commands and reads). The steps they
// share are in device_operations_steps.h, which nothing else includes.

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sx_structs.h"
#include "stolvex/AccountParameters.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/JournalParameters.h"
#include "stolvex/StolvexApplet.h"
#include "tokenmonitor/DeviceState.h"

class Device;
class SecureBuffer;

namespace DeviceOperations {

// True for a refusal by the device's main applet (a status word), as
// opposed to a failure of the host, the transport or the secure channel.
bool isAppletRefusal(const std::exception& e);

enum class SeedResult { Seeded, MacFailed };

// A failure of the seeding's device part: the step it stopped at, and the
// failure itself (for its sentence).
class SeedingFailed : public std::runtime_error {
public:
    enum class Step {
        Seed,     // UPDATE PRNG: the generator kept its old state
        KeyDraw,  // GET RANDOM: seeded, no key drawn
        KeyStore, // the key store read or written: seeded, no key added
    };
    SeedingFailed(Step step, std::exception_ptr cause);
    Step step() const { return m_step; }
    const std::exception_ptr& cause() const { return m_cause; }

private:
    Step m_step;
    std::exception_ptr m_cause;
};

// Gives the device's generator SEED with its MAC, then stores 32 random bytes
// from the device as a new master key. MacFailed: nothing was sent. A device
// failure throws SeedingFailed. SEED is wiped before returning or throwing.
SeedResult seedGeneratorAndAddMasterKey(const std::shared_ptr<Device>& device, std::vector<uint8_t>& seed);

// Clears the memory card of LUN; with NEWKEY the device first generates a new
// encryption key for it.
void clearMemoryCard(const std::shared_ptr<Device>& device, uint8_t lun, bool newKey);

// A restart that did not happen. what() is the user's sentence: the restart
// failed, why, and that the drive must be plugged in again (UTF-8).
class RestartFailed : public UserFacingError {
public:
    explicit RestartFailed(const QString& cause);
    QString text() const { return QString::fromUtf8(what()); }
};

// Restarts the device. A device that did not restart is still attached and
// holds the change that asked for the restart, while the program holds what
// it read before: its session is ended, as the restart would have done, and
// RestartFailed is thrown. The caller, on the GUI thread, then has the
// application state read the device again (app_global_state::rereadIfPrimary).
void restart(const std::shared_ptr<Device>& device);

// The open partition's life cycle, as the device numbers it.
enum class OpenPartitionMode { ReadWrite = 0, ReadOnly = 1 };

// Switches the open partition's life cycle, then restarts the device into it
// (RestartFailed as restart()).
void switchLifecycleAndRestart(const std::shared_ptr<Device>& device, OpenPartitionMode mode);

// What windows read from a device to show it. A null device reads as not
// signed in and not connected; the other reads need a device.
bool isSignedIn(const std::shared_ptr<Device>& device);
bool lunIsConnected(const std::shared_ptr<Device>& device, uint8_t lun);
uint32_t lunSectorCount(const std::shared_ptr<Device>& device, uint8_t lun);
std::string serialNumber(const std::shared_ptr<Device>& device);
// The device's door without a command: throws DeviceRetired once its drive
// has left the controller (every command would be refused the same way).
// For an action that sends nothing itself.
void requireAttached(const std::shared_ptr<Device>& device);
// Whether the door refuses the device: its drive has left. For a step that
// must choose its path before it sends anything; sends nothing, never waits.
bool driveLeft(const std::shared_ptr<Device>& device);
// Whether FAILURE is the door's refusal of a drive that left (DeviceRetired).
bool driveLeft(const std::exception_ptr& failure);
AccountParameters accountParameters(const std::shared_ptr<Device>& device, uint32_t accountId);
AdminTemplate adminTemplate(const std::shared_ptr<Device>& device);
AdditionalInitInformation additionalInitInformation(const std::shared_ptr<Device>& device);
JournalParameters journalParameters(const std::shared_ptr<Device>& device);

// The LUN that holds the user's secured partition.
constexpr uint8_t kSecuredLun = StolvexApplet::kSecuredLun;

enum class SecuredPartitionMount { NoDevice, NotInTable, Mounted, NotMounted };

// Where the secured partition of DEVICE stands: Mounted when its LUN is
// connected, the drive table holds more than the open volume for the drive
// and the last volume is writable; NotInTable when the LUN is connected but
// the drive is not in the drive table.
SecuredPartitionMount securedPartitionMount(const std::shared_ptr<Device>& device);

// What switching an account's LUNs came to: nothing to switch, or the
// failure of a switch (the LUNs switched before it stay switched). A failed
// read of the account's parameters is thrown instead.
struct LunSwitch {
    bool nothingToSwitch = false;
    std::exception_ptr failure;
};

// Connects (read/write LUNs, then read-only ones, each in ascending order) or
// disconnects the LUNs that ACCOUNTID's privileges open.
LunSwitch switchAccountLuns(const std::shared_ptr<Device>& device, uint32_t accountId, bool connect);

// The user's sign-in, shared by the connection and by the disconnect that
// follows an administrator's visit: with a session open, the password must
// be that of ACCOUNTID's session; without one, ACCOUNTID signs in with it.
// False when it was refused; the password is wiped.
bool signInAccount(const std::shared_ptr<Device>& device, uint32_t accountId, std::vector<uint8_t>& password);

// How a sign-out ended: whether the device confirmed it, and whether the
// user's secured partition is still connected afterwards (as the user left
// it when an administrator signs out).
struct SessionEnd {
    bool signedOut = false;
    bool partitionConnected = false;
};
SessionEnd endSession(const std::shared_ptr<Device>& device);

// How restoring an account's counters ended: its failure, and whether the
// user's secured partition is connected afterwards.
struct CountersUnlock {
    std::exception_ptr failure;
    bool partitionConnected = false;
};
CountersUnlock unlockCountersOf(const std::shared_ptr<Device>& device, uint32_t accountId);

// Restores the attempt counters of ACCOUNTID once its parameters were read
// (a failed read is thrown); the unlock's own failure is returned.
std::exception_ptr unlockAccountCounters(const std::shared_ptr<Device>& device, uint32_t accountId);

// This computer's record of unfinished initializations (PendingInits), as
// the rule of DeviceState asks it for the drive SERIAL.
DeviceState::UnfinishedOnHost unfinishedHere(const std::string& serial);

// An initialization that was not started because this computer's record of
// unfinished initializations could not be written: nothing was sent to the
// drive that changes it. Its text names the record's folder.
class InitRecordUnwritable : public UserFacingError {
public:
    InitRecordUnwritable();
    QString text() const { return QString::fromUtf8(what()); }
};

enum class SetupState { Initialized, Uninitialized, Blocked };

// Whether the device was initialized, and whether its user is blocked (a
// blocked user wins).
SetupState setupState(const std::shared_ptr<Device>& device);

// Ends the device's session; true when the device confirmed it.
bool signOut(const std::shared_ptr<Device>& device);

// The device's regular self-test of its random-number generator; true when
// it passed.
bool runGeneratorSelfTest(const std::shared_ptr<Device>& device);

// Resets the device to its factory settings with the factory-reset password
// (wiped on every path).
void resetToFactorySettings(const std::shared_ptr<Device>& device, std::vector<uint8_t>& password);

// Changes the factory-reset password; both passwords are wiped on every path.
void changeFactoryResetPassword(const std::shared_ptr<Device>& device, std::vector<uint8_t>& currentPassword,
                                std::vector<uint8_t>& newPassword);

// The device's journal as it sends it, and its clearing.
std::vector<uint8_t> readEventLog(const std::shared_ptr<Device>& device);
void clearEventLog(const std::shared_ptr<Device>& device);

// Writes the initialization template onto the device.
void writeAdminTemplate(const std::shared_ptr<Device>& device, AdminTemplate& tmpl);

// Initializes the device with its first user's password (wiped). The device
// stands in PendingInits from before the first command until a result is
// returned: an error leaves it there. Throws InitRecordUnwritable, with
// nothing changed on the device, when PendingInits cannot be written. When
// the initialization ran to its end and its entry could not be removed,
// RECORDNOTICE receives what the user is told (it no longer counts in this
// run; whether it counts after a restart, the text says), else it is empty.
bool initDevice(const std::shared_ptr<Device>& device, const AdminTemplate& tmpl, const AdditionalInitInformation& info,
                std::vector<uint8_t>& userPassword, QString* recordNotice = nullptr);

enum class PasswordChange { Changed, NotChanged, CurrentPasswordRefused };

// Changes TARGET's password on behalf of account WHO. With an open session
// the current password must match the session's; without one WHO signs in
// with it first. ASSUMESESSION skips the current password: the session that
// is already open is the authority (NotChanged when there is none). Both
// passwords are wiped.
PasswordChange changePassword(const std::shared_ptr<Device>& device, uint32_t who, uint32_t target,
                              std::vector<uint8_t>& currentPassword, std::vector<uint8_t>& newPassword,
                              bool assumeSession);

// Signs a slave out when it goes out of scope, however the command ends:
// whenever a session or a secure channel is open, and always once armed (the
// host may already have forgotten a session that a failed command left on
// the chip). A slave that no longer answers leaves a log line, and the host
// forgets the session anyway.
class SlaveSignOut {
public:
    explicit SlaveSignOut(std::shared_ptr<Device> slave);
    ~SlaveSignOut();
    SlaveSignOut(const SlaveSignOut&) = delete;
    SlaveSignOut& operator=(const SlaveSignOut&) = delete;

    // Called right before the command signs the slave in.
    void arm() { m_armed = true; }

private:
    std::shared_ptr<Device> m_slave;
    bool m_armed = false;
};

// Signs the slave in as administrator with a key of the master, restores
// the attempt counters of account ID and signs the slave out again. False,
// with nothing changed, when none of the master's keys fits the slave.
bool unlockSlaveAccount(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave, uint32_t id);

enum class SlaveSeeding { Seeded, KeyRefused, MacFailed };

// Signs the slave in with the administrator password derived from the
// master's newest key, gives its generator a seed drawn and authenticated on
// the master, and signs it out. The slave is signed out on every path; the
// password, the seed and its MAC are wiped on every path. A refused sign-in
// is logged; a refused update is logged and throws SeedingFailed of the
// Seed step; other device errors pass through.
SlaveSeeding seedSlaveGenerator(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave);

enum class SlaveInit { Initialized, SignInRefused, KeyNotInstalled, MacFailed };
// How far a slave initialization went: when a device error passes through,
// the step it came from.
enum class SlaveInitStep { SignIn, KeyInstall, Seed, Initialize };

// Initializes a slave from the master's template: signs in with the factory
// administrator password (or, after an earlier attempt, a key of this
// master), installs GENERATED as the administrator key, seeds the generator
// from the master, signs in again with GENERATED, then initializes the slave
// with TMPL, the record MAKEINFO builds before the first command, GENERATED
// and USERPASSWORD. A failed MAC signs the slave out before returning.
// Errors after the key was installed pass through, and so does a first
// sign-in that failed for another reason than a refused password (a silent
// or removed slave, a device error); REACHED then names the step. The slave
// stands in PendingInits from before the first command until a result is
// returned: an error after the sign-in leaves it there. Throws
// InitRecordUnwritable, with nothing sent to the slave that changes it, when
// PendingInits cannot be written; RECORDNOTICE as initDevice's, once
// Initialized. USERPASSWORD and every copy made here are wiped on every
// path; the slave is not restarted.
SlaveInit initializeSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                          const AdminTemplate& tmpl, const SecureBuffer& generated,
                          const std::function<AdditionalInitInformation()>& makeInfo,
                          std::vector<uint8_t>& userPassword, SlaveInitStep* reached = nullptr,
                          QString* recordNotice = nullptr);

// Sends the restart command and ignores its answer.
void sendRestart(const std::shared_ptr<Device>& device);

} // namespace DeviceOperations
