/*
 * Carries out the drive commands of the program as free functions over a shared Device, adding
 * what a bare command lacks: wiping of secrets, sorting of failures, and a record on this computer
 * of initializations under way. Secrets passed in as non-const vectors are wiped on return and on
 * an exception alike, so a caller cannot use them twice. Both initializations go through
 * beginInitialization before their first change to the drive and remove the entry once they have a
 * result. Many functions depend on whether the drive's session is already signed in, and choose
 * their command by it.
 */
#include "core/device_operations.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <exception>

#include "core/app_settings.h"
#include "core/device_worker.h"
#include "core/global_libstolvex_helper.h"
#include "core/pending_inits.h"
#include "core/sx_parsers.h"
#include "ui/messages/TextTables.h"
#include "ui/messages/device_error_text.h"
#include "stolvex/Device.h"
#include "stolvex/InitDSChObj.h"
#include "ui/framework/app_log.h"
#include "stolvex/SecureBuffer.h"
#include "stolvex/StolvexApplet.h"
#include "stolvex/StolvexAppletException.h"
#include "stolvex/Wipe.h"
#include "tokenmonitor/DeviceFileWriterThread.h"
#include "tokenmonitor/DeviceState.h"
#include "zkr_random.h"

namespace DeviceOperations {

namespace {

constexpr std::size_t kSeedSize = 36;
constexpr std::size_t kMasterKeySize = 32;
constexpr unsigned kLunCount = 8;

QString tr(const char* text)
{
    return QCoreApplication::translate("DeviceOperations", text);
}

} // namespace

bool isAppletRefusal(const std::exception& e)
{
    // The pointer form of dynamic_cast gives null for another type instead of throwing; classes
    // derived from StolvexAppletException count as refusals too.
    return dynamic_cast<const StolvexAppletException*>(&e) != nullptr;
}

SeedingFailed::SeedingFailed(Step step, std::exception_ptr cause)
    : std::runtime_error("Seeding the device's generator failed"), m_step(step), m_cause(std::move(cause))
{
}

namespace {

// Runs one step; its failure leaves as SeedingFailed of that step. The door's
// refusal of a drive that left is no step's failure and leaves as it is.
template <typename F> auto seedingStep(SeedingFailed::Step step, F&& call) -> decltype(call())
{
    try {
        // Returning a void call is legal, so one template serves the steps that give a result and
        // those that do not.
        return call();
    } catch (const DeviceRetired&) {
        throw;
    } catch (...) {
        // The original exception travels inside as an exception_ptr, so its type and text remain
        // available to whoever handles the step's failure.
        throw SeedingFailed(step, std::current_exception());
    }
}

} // namespace

// Feeds the seed to the drive's generator first and only then asks it for random bytes, so the
// master key is drawn after the new seed went in. A failure in a later step does not take back the
// earlier ones.
SeedResult seedGeneratorAndAddMasterKey(const std::shared_ptr<Device>& device, std::vector<uint8_t>& seed)
{
    using Step = SeedingFailed::Step;
    // The guards cover the exits by exception; the explicit clears further down end each secret's
    // life as soon as it has been used, before the next slow command.
    stolvex::WipeGuard wipeSeed(seed);
    uint64_t mac = 0;
    stolvex::WipeGuard wipeMac(&mac, sizeof(mac));
    // The length is tested first, so seedMac is not called with a seed that is not 36 bytes long.
    // Nothing has been sent to the drive at this point.
    if (seed.size() != kSeedSize || !seedMac(seed, mac)) {
        zkr_rng_clear(seed.data(), seed.size());
        return SeedResult::MacFailed;
    }
    seedingStep(Step::Seed, [&] { device->updateInternalDSPState(seed, mac); });
    zkr_rng_clear(seed.data(), seed.size());
    zkr_rng_clear(&mac, sizeof(mac));

    std::vector<uint8_t> key =
        seedingStep(Step::KeyDraw, [&] { return device->generateRandomSequence(kMasterKeySize); });
    stolvex::WipeGuard wipeKey(key);
    // Thrown inside seedingStep on purpose: the wrong length then arrives as a SeedingFailed of
    // the KeyDraw step, like a failed draw, with this text as its cause.
    if (key.size() != kMasterKeySize)
        seedingStep(Step::KeyDraw, [] { throw UserFacingError(tr("The device returned a key of the wrong length")); });
    seedingStep(Step::KeyStore, [&] { device->addMasterKey(key); });
    zkr_rng_clear(key.data(), key.size());
    return SeedResult::Seeded;
}

void clearMemoryCard(const std::shared_ptr<Device>& device, uint8_t lun, bool newKey)
{
    device->clearMemoryCard(lun, newKey);
}

RestartFailed::RestartFailed(const QString& cause)
    : UserFacingError(QCoreApplication::translate("DeviceOperations",
                                                  "The device could not be restarted: %1\nUnplug the "
                                                  "device and plug it in again.")
                          .arg(cause))
{
}

// Returns only if the reboot command went through. Any other outcome, a drive that has left
// included, is turned into RestartFailed, whose text tells the user to replug.
void restart(const std::shared_ptr<Device>& device)
{
    QString cause;
    try {
        device->rebootDevice();
        return;
    } catch (...) {
        // Has to be built inside the handler, because current_exception() is null once it is left.
        cause = deviceErrorText(std::current_exception(), QStringLiteral("%1"), tr("unknown error"));
    }
    APP_LOG(APP_LOG_ERROR, "Restarting the device failed: %s", cause.toUtf8().constData());
    // A restart would have ended the session; the device's channel may also be
    // out of step after the failed command.
    try {
        // A failure here is just logged, so that the caller still learns of the failed reboot,
        // which is the cause the user can act on.
        device->resetCurrentDeviceSession();
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_WARNING, "Ending the session after the failed restart failed: %s", e.what());
    }
    throw RestartFailed(cause);
}

void switchLifecycleAndRestart(const std::shared_ptr<Device>& device, OpenPartitionMode mode)
{
    // The cast goes by number, so the values of OpenPartitionMode must match those of
    // LIFECYCLE_STATE. The state is written before the reboot: if restart throws, the new life
    // cycle is already on the drive.
    device->updateLifecycleState(static_cast<StolvexApplet::LIFECYCLE_STATE>(static_cast<int>(mode)));
    restart(device);
}

bool isSignedIn(const std::shared_ptr<Device>& device)
{
    return device && device->currentSessionIsAuthenticated();
}

bool lunIsConnected(const std::shared_ptr<Device>& device, uint8_t lun)
{
    return device && device->diskIsConnected(lun);
}

// Asks the drive first and the host's table second. NotMounted therefore has two meanings: the
// drive has not connected the LUN, or it has but the host shows no writable volume for it yet.
SecuredPartitionMount securedPartitionMount(const std::shared_ptr<Device>& device)
{
    if (!device)
        return SecuredPartitionMount::NoDevice;
    if (!device->diskIsConnected(kSecuredLun))
        return SecuredPartitionMount::NotMounted;
    const DeviceFile::DeviceSerialNumber serial{device->getSerialNumber()};
    DeviceFile::WriterThread* table = DeviceFile::WriterThread::instance();
    const std::vector<DeviceFile::DeviceSerialNumber> known = table->getSerialNumbers();
    if (std::find(known.begin(), known.end(), serial) == known.end())
        return SecuredPartitionMount::NotInTable;
    const DeviceFile::LogicalDriveStack drives = table->getLogicalDrivesFor(serial);
    // A stack of one entry is not enough; with two or more, the top entry's mount point decides.
    if (drives.size() > 1 && isVolumeWritable(drives.top()->mountPoint.getMountPoint()))
        return SecuredPartitionMount::Mounted;
    return SecuredPartitionMount::NotMounted;
}

LunSwitch switchAccountLuns(const std::shared_ptr<Device>& device, uint32_t accountId, bool connect)
{
    // Read outside the try block: a failure here leaves as an exception, while a failure to switch
    // is returned in the result.
    const AccountParameters params = device->getAccountInfoById(accountId);
    struct Lun {
        uint8_t number;
        bool readOnly;
    };
    std::vector<Lun> luns;
    // Each LUN has two bits in partitionPrivileges, 3 for read-write and 2 for read-only; 0 and 1
    // are skipped. The read-write LUNs are listed first. With privileges 0xE (binary 1110), LUN 0
    // has 2 and LUN 1 has 3, so the list is LUN 1 read-write, then LUN 0 read-only.
    for (unsigned mode : {3u, 2u})
        for (unsigned lun = 0; lun < kLunCount; ++lun)
            if (((params.partitionPrivileges >> (2 * lun)) & 3u) == mode)
                luns.push_back({static_cast<uint8_t>(lun), mode == 2});
    LunSwitch result;
    if (luns.empty()) {
        result.nothingToSwitch = true;
        return result;
    }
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
        // The first failure ends the loop and nothing is rolled back: if the second of three LUNs
        // fails, the first stays switched and the third is not tried.
        result.failure = std::current_exception();
    }
    return result;
}

bool signInAccount(const std::shared_ptr<Device>& device, uint32_t accountId, std::vector<uint8_t>& password)
{
    stolvex::WipeGuard wipe(password);
    // With a session open the password is only compared with that session's, and no new sign-in
    // takes place; without one it is used to sign in. DEVICE must not be null here.
    return device->currentSessionIsAuthenticated() ? device->checkCurrentSessionPassword(accountId, password)
                                                   : device->signIn(accountId, password);
}

SessionEnd endSession(const std::shared_ptr<Device>& device)
{
    SessionEnd end;
    end.signedOut = device->signOut();
    // The partition is asked about only after a successful sign-out, so partitionConnected is also
    // false when signedOut is false and says nothing about the partition then.
    end.partitionConnected = end.signedOut && lunIsConnected(device, kSecuredLun);
    return end;
}

CountersUnlock unlockCountersOf(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    CountersUnlock done;
    done.failure = unlockAccountCounters(device, accountId);
    done.partitionConnected = !done.failure && lunIsConnected(device, kSecuredLun);
    return done;
}

std::exception_ptr unlockAccountCounters(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    // The result is not used, but the read comes before the unlock: if it fails, the exception
    // leaves this function and unlockCountersOf, whereas a failed unlock is handed back as a
    // pointer, null for success.
    device->getAccountInfoById(accountId);
    APP_LOG(APP_LOG_DEBUG, "Got actual params for id: %u", static_cast<unsigned>(accountId));
    try {
        device->unlockAccountById(accountId);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

uint32_t lunSectorCount(const std::shared_ptr<Device>& device, uint8_t lun)
{
    return device->getDiskSectorCount(lun);
}

std::string serialNumber(const std::shared_ptr<Device>& device)
{
    return device->getSerialNumber();
}

void requireAttached(const std::shared_ptr<Device>& device)
{
    device->requireAttached();
}

// Only DeviceRetired is taken as an answer. Another exception passes to the caller, unlike in the
// overload below, which answers false to it.
bool driveLeft(const std::shared_ptr<Device>& device)
{
    // The door's own question, so that the answer is the door's.
    try {
        device->requireAttached();
    } catch (const DeviceRetired&) {
        return true;
    }
    return false;
}

bool driveLeft(const std::exception_ptr& failure)
{
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. FAILURE must not be
        // null, for which rethrow_exception has no defined behaviour.
        std::rethrow_exception(failure);
    } catch (const DeviceRetired&) {
        return true;
    } catch (...) {
        return false;
    }
}

AccountParameters accountParameters(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    return device->getAccountInfoById(accountId);
}

AdminTemplate adminTemplate(const std::shared_ptr<Device>& device)
{
    return device->getAdminTemplate();
}

AdditionalInitInformation additionalInitInformation(const std::shared_ptr<Device>& device)
{
    return device->getAdditionalInitInformation();
}

JournalParameters journalParameters(const std::shared_ptr<Device>& device)
{
    return device->getJournalParameters();
}

DeviceState::UnfinishedOnHost unfinishedHere(const std::string& serial)
{
    // The serial is captured by value because the returned function outlives this call.
    return [serial](const AdditionalData& record, const MemoryCardInfo& card) {
        return PendingInits::unfinished(serial, DeviceState::recordTime(record), card.lifecycle);
    };
}

namespace {

// What stands in the record's way, and what the user does about it: a file
// where its folder (or a folder above) should be, something that is not a
// file where the record should be, a folder that cannot be written, or else
// a full disk.
QString initRecordRemedy()
{
    const QString folder = QString::fromStdString(PendingInits::folderPath());
    const QFileInfo record(QString::fromStdString(PendingInits::filePath()));
    if (record.exists() && (!record.isFile() || record.isSymLink()))
        return tr("%1 is not a file the record can be kept in. Move or remove it, and try again.")
            .arg(record.filePath());
    QFileInfo at(folder);
    // Climbs to the nearest path that exists and stops at the root, which is its own parent. If
    // only /a exists, /a/b/c becomes /a/b and then /a. That is the place where the missing folders
    // would have to be created, so its type and its permissions are what matter below.
    while (!at.exists() && at.absolutePath() != at.absoluteFilePath())
        at = QFileInfo(at.absolutePath());
    if (!at.isDir())
        return tr("%1 is a file where a folder should be. Move or remove that file, and try again.")
            .arg(at.absoluteFilePath());
    if (!at.isWritable())
        return tr("The folder %1 cannot be written to. Make it writable, and try again.").arg(at.absoluteFilePath());
    return tr("The disk may be full. Free space there, and try again.");
}

} // namespace

InitRecordUnwritable::InitRecordUnwritable()
    : UserFacingError(QCoreApplication::translate("DeviceOperations",
                                                  "The initialization was not started: this computer's record of "
                                                  "unfinished initializations cannot be written in the folder %1.")
                          .arg(QString::fromStdString(PendingInits::folderPath())) +
                      QLatin1Char(' ') + initRecordRemedy())
{
}

SetupState setupState(const std::shared_ptr<Device>& device)
{
    const DeviceState state(device);
    // Blocked is tested first and wins, whatever the initialization state would be.
    if (state.isBlocked())
        return SetupState::Blocked;
    return state.isInitialized(unfinishedHere(device->getSerialNumber())) ? SetupState::Initialized
                                                                          : SetupState::Uninitialized;
}

bool signOut(const std::shared_ptr<Device>& device)
{
    return device->signOut();
}

bool runGeneratorSelfTest(const std::shared_ptr<Device>& device)
{
    return device->runRegularPDSChControlTest();
}

void resetToFactorySettings(const std::shared_ptr<Device>& device, std::vector<uint8_t>& password)
{
    stolvex::WipeGuard wipePassword(password);
    device->resetToFactorySettings(password);
}

void changeFactoryResetPassword(const std::shared_ptr<Device>& device, std::vector<uint8_t>& currentPassword,
                                std::vector<uint8_t>& newPassword)
{
    stolvex::WipeGuard wipeCurrent(currentPassword);
    stolvex::WipeGuard wipeNew(newPassword);
    device->changeFactoryResetPassword(currentPassword, newPassword);
}

std::vector<uint8_t> readEventLog(const std::shared_ptr<Device>& device)
{
    return device->readEventLog();
}

void clearEventLog(const std::shared_ptr<Device>& device)
{
    device->clearEventLog();
}

void writeAdminTemplate(const std::shared_ptr<Device>& device, AdminTemplate& tmpl)
{
    device->writeAdminTemplate(tmpl);
}

namespace {

// Puts the drive in PendingInits before anything changes it, with the trace
// its entry is judged by: the time in INFO, which the initialization writes,
// and the record the drive holds now, which a cut before the record leaves.
// With LIFECYCLELAST (the life cycle is the initialization's last command)
// also the life cycle it holds now: that life cycle where the drive held
// another tells the end. Only reads go to the drive before the first write
// succeeded.
std::string beginInitialization(const std::shared_ptr<Device>& device, const AdditionalInitInformation& info,
                                bool lifecycleLast)
{
    const std::string serial = device->getSerialNumber();
    PendingInits::Trace trace;
    trace.initializedAt = info._unix_time_of_device_initialized;
    // This first entry holds just the time. It proves that the record can be written while the
    // drive is still untouched, and the second begin() then stores the fuller trace under the same
    // serial.
    if (!PendingInits::begin(serial, trace))
        throw InitRecordUnwritable();
    trace.heldBefore = DeviceState::recordTime(device->getAdditionalInitInformation());
    // Left at its default for a slave, whose life cycle is not the last thing written and so
    // cannot tell that the initialization ended.
    if (lifecycleLast)
        trace.lifecycleBefore = device->getMemoryCardInfo().lifecycle;
    if (!PendingInits::begin(serial, trace)) {
        // Nothing has been written to the drive yet, so the entry is dropped instead of marking an
        // unfinished initialization that never began.
        PendingInits::end(serial);
        throw InitRecordUnwritable();
    }
    return serial;
}

} // namespace

bool initDevice(const std::shared_ptr<Device>& device, const AdminTemplate& tmpl, const AdditionalInitInformation& info,
                std::vector<uint8_t>& userPassword)
{
    stolvex::WipeGuard wipePassword(userPassword);
    const std::string serial = beginInitialization(device, info, true);
    // A refused command or a lost drive leaves the entry: the drive may hold
    // any part of the settings. False is the drive's own undoing.
    const bool done = device->initDevice(tmpl, info, userPassword);
    // Reached whenever the drive gave an answer, true or false; an exception from the command
    // skips this line.
    PendingInits::end(serial);
    return done;
}

// WHO proves the current password and TARGET gets the new one. With ASSUMESESSION the open session
// is the proof, so WHO and the current password are not looked at, though the latter is still
// wiped.
PasswordChange changePassword(const std::shared_ptr<Device>& device, uint32_t who, uint32_t target,
                              std::vector<uint8_t>& currentPassword, std::vector<uint8_t>& newPassword,
                              bool assumeSession)
{
    stolvex::WipeGuard wipeCurrent(currentPassword);
    stolvex::WipeGuard wipeNew(newPassword);
    bool changed = false;
    if (assumeSession) {
        // Raised on the host with the drive's own kind of exception, so isAppletRefusal recognises
        // it without a command being sent.
        if (!device->currentSessionIsAuthenticated())
            throw StolvexAppletException(PRE_AUTHENTICATION_REQUIRED);
        changed = device->changePassword(target, newPassword);
    } else if (!device->currentSessionIsAuthenticated()) {
        // A sign-in that returns false skips the change and gives NotChanged.
        // CurrentPasswordRefused comes only from the check against an open session, in the branch
        // below.
        changed = device->signIn(who, currentPassword) && device->changePassword(target, newPassword);
    } else if (device->checkCurrentSessionPassword(who, currentPassword)) {
        changed = device->changePassword(target, newPassword);
    } else {
        return PasswordChange::CurrentPasswordRefused;
    }
    return changed ? PasswordChange::Changed : PasswordChange::NotChanged;
}

namespace {

// Whether the slave took SECRET: the answer of CALL, given the secret's bytes
// (wiped afterwards), or false after a failure, logged at LEVEL as FAILED
// with its reason.
template <class Call> bool slaveTakes(const SecureBuffer& secret, AppLogLevel level, const char* failed, Call call)
{
    try {
        std::vector<uint8_t> bytes = secret.toVector();
        // Guards the local copy while CALL runs, also when it throws; SECRET itself is left as it
        // was.
        stolvex::WipeGuard wipe(bytes);
        return call(bytes);
    } catch (const std::exception& e) {
        APP_LOG(level, "%s: %s", failed, e.what());
    }
    return false;
}

} // namespace

bool unlockSlaveAccount(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave, uint32_t id)
{
    SlaveSignOut signOut(slave);
    // Armed before the login, so the destructor signs the slave out even if the login fails
    // half-way and no session shows.
    signOut.arm();
    if (!loginAsAdminOnSlave(master, slave))
        return false;
    slave->unlockAccountById(id);
    // Signing out here lets a failure reach the caller; the guard's own sign-out would only log
    // it.
    slave->signOut();
    return true;
}

SlaveSeeding seedSlaveGenerator(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave)
{
    SecureBuffer password = genAdminPasswordForSlaveDev(master, slave);
    SlaveSignOut signOut(slave);
    signOut.arm();
    // slaveTakes turns a thrown std::exception into false as well, so KeyRefused covers a sign-in
    // that failed for another reason, with the reason in the log.
    if (!slaveTakes(password, APP_LOG_WARNING, "The slave device refused the derived administrator password",
                    [&slave](std::vector<uint8_t>& bytes) { return slave->signIn(0, bytes); }))
        return SlaveSeeding::KeyRefused;

    InitDSChObj seed;
    // Declared after the seed, the guards are destroyed before it and so wipe memory that still
    // exists.
    stolvex::WipeGuard wipeSeed(seed.seed);
    stolvex::WipeGuard wipeMac(&seed.mac, sizeof(seed.mac));
    // A seed whose MAC could not be computed is never sent.
    if (!genNewDeviceDSChBy(master, seed))
        return SlaveSeeding::MacFailed;
    // The inner handler only adds the log line; seedingStep then wraps the failure as the Seed
    // step, or lets DeviceRetired through unchanged.
    seedingStep(SeedingFailed::Step::Seed, [&] {
        try {
            slave->updateInternalDSPState(seed.seed, seed.mac);
        } catch (const std::exception& e) {
            APP_LOG(APP_LOG_ERROR, "Updating the PDSCh state failed: %s", e.what());
            throw;
        }
    });
    slave->signOut();
    return SlaveSeeding::Seeded;
}

namespace {

bool signInToFreshSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave)
{
    SecureBuffer factory = AppSettings::defaultAdminPassword();
    std::vector<uint8_t> password = factory.toVector();
    stolvex::WipeGuard wipe(password);
    try {
        // Account 0 is the administrator. A plain false goes on to the master's keys just as a
        // wrong-password exception does, only without a log line.
        if (slave->signIn(0, password))
            return true;
    } catch (const std::exception& e) {
        // Only a refused password is a reason to try the master's keys: a
        // slave that did not answer or failed otherwise is reported as such.
        if (!DeviceErrors::isWrongPassword(e))
            throw;
        APP_LOG(APP_LOG_WARNING, "The slave refused the factory administrator password: %s", e.what());
    }
    // An earlier attempt may have installed a key of this master already.
    try {
        // Here every std::exception becomes false, which the caller reports as SignInRefused.
        return loginAsAdminOnSlave(master, slave);
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_WARNING, "Signing in to the slave with the master's keys failed: %s", e.what());
    }
    return false;
}

// The slave's initialization from its key install on; an error leaves it
// half-way (see initializeSlave).
SlaveInit initializeSignedInSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                                  const AdminTemplate& tmpl, const SecureBuffer& generated,
                                  const AdditionalInitInformation& info, std::vector<uint8_t>& userPassword,
                                  SlaveInitStep* reached)
{
    *reached = SlaveInitStep::KeyInstall;
    if (!slaveTakes(generated, APP_LOG_ERROR, "Installing the administrator key on the slave failed",
                    [&slave](std::vector<uint8_t>& key) { return slave->setAdministratorKey(key); }))
        return SlaveInit::KeyNotInstalled;
    *reached = SlaveInitStep::Seed;
    InitDSChObj seed;
    stolvex::WipeGuard wipeSeed(seed.seed);
    stolvex::WipeGuard wipeMac(&seed.mac, sizeof(seed.mac));
    if (!genNewDeviceDSChBy(master, seed)) {
        slave->signOut();
        return SlaveInit::MacFailed;
    }
    slave->updateInternalDSPState(seed.seed, seed.mac);
    // Wiped now instead of at the end of the function, because several more commands to the slave
    // follow.
    seed.wipe();

    *reached = SlaveInitStep::Initialize;
    // The session so far was opened with the earlier password; the initialization is to run in one
    // opened with the key just installed.
    slave->signOut();
    {
        // The block ends this copy's life, wipe included, before the initialization gets a copy of
        // its own.
        std::vector<uint8_t> key = generated.toVector();
        stolvex::WipeGuard wipeKey(key);
        slave->signIn(0, key);
    }
    std::vector<uint8_t> key = generated.toVector();
    stolvex::WipeGuard wipeKey(key);
    slave->initDeivceAsSlave(tmpl, info, key, userPassword);
    return SlaveInit::Initialized;
}

} // namespace

SlaveInit initializeSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                          const AdminTemplate& tmpl, const SecureBuffer& generated,
                          const std::function<AdditionalInitInformation()>& makeInfo,
                          std::vector<uint8_t>& userPassword, SlaveInitStep* reached)
{
    stolvex::WipeGuard wipeUser(userPassword);
    SlaveInitStep step = SlaveInitStep::SignIn;
    // REACHED is optional: pointing it at the local lets the steps below write through it without
    // a null test. It is set before each step begins, so after an exception it names the step that
    // was under way.
    if (!reached)
        reached = &step;
    *reached = SlaveInitStep::SignIn;
    // Called once and before the entry is made, because its time goes both into the record on this
    // computer and to the slave, and the two must agree.
    const AdditionalInitInformation info = makeInfo();
    // The slave's administrator key comes after its life cycle.
    const std::string serial = beginInitialization(slave, info, false);
    bool signedIn = false;
    try {
        signedIn = signInToFreshSlave(master, slave);
    } catch (...) {
        // A sign-in changes no setting: the slave is as it was.
        PendingInits::end(serial);
        throw;
    }
    if (!signedIn) {
        PendingInits::end(serial);
        return SlaveInit::SignInRefused;
    }
    // From the key install on the slave changes: an error leaves the entry.
    const SlaveInit result = initializeSignedInSlave(master, slave, tmpl, generated, info, userPassword, reached);
    PendingInits::end(serial);
    return result;
}

void sendRestart(const std::shared_ptr<Device>& device)
{
    // Unlike restart, this leaves the session alone on failure and passes the original exception
    // on.
    device->rebootDevice();
}

SlaveSignOut::SlaveSignOut(std::shared_ptr<Device> slave) : m_slave(std::move(slave)) {}

SlaveSignOut::~SlaveSignOut()
{
    if (!m_slave)
        return;
    try {
        // Unarmed, the guard sends nothing to a slave with neither a session nor a secure channel;
        // a channel without a signed-in session is still closed. Armed, it skips these questions
        // and signs out regardless.
        if (!m_armed && !m_slave->currentSessionIsAuthenticated() && !m_slave->secureChannelIsOpened())
            return;
        // A destructor may run while another exception is unwinding, and one leaving it would end
        // the program, so failures are caught and logged here.
        m_slave->signOut();
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_WARNING, "Signing the slave device out failed: %s", e.what());
        // The sign-out may have failed before the host forgot the session.
        try {
            m_slave->resetCurrentDeviceSession();
        } catch (const std::exception&) {
            // It forgets the session before it reports the drive's silence.
        }
    }
}

} // namespace DeviceOperations
