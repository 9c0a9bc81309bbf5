// The initialization and its record: this computer's record of unfinished
// initializations (PendingInits), what it makes of a drive's setup, and the
// initialization that writes it before the first command (device_operations.h).
#include "core/device_operations.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "core/application_manager.h"
#include "core/device_operations_steps.h"
#include "core/pending_inits.h"
#include "stolvex/Device.h"
#include "stolvex/Wipe.h"
#include "tokenmonitor/DeviceState.h"

namespace DeviceOperations {

DeviceState::UnfinishedOnHost unfinishedHere(const std::string& serial)
{
    return [serial](const AdditionalData& record, const MemoryCardInfo& card) {
        return PendingInits::unfinished(serial, DeviceState::recordTime(record), card.lifecycle);
    };
}

namespace {

// What stands in the way of the record's lock, and what the user does about
// it; empty when nothing does.
QString initRecordLockRemedy()
{
    const QFileInfo lock(QString::fromStdString(PendingInits::lockPath()));
    if (lock.isSymLink())
        return tr("In place of its lock %1 there is a symbolic link. Remove the link, and try again.")
            .arg(lock.filePath());
    if (lock.isDir())
        return tr("In place of its lock %1 there is a folder. Remove the folder, and try again.").arg(lock.filePath());
    if (lock.exists() && !lock.isFile())
        return tr("In place of its lock %1 there is something that is not a file. Remove it, and try again.")
            .arg(lock.filePath());
    const long holder = PendingInits::lockHolder();
    if (holder < 0)
        return QString();
    if (holder == 0)
        return tr("Its lock %1 is held by another process. Close the other copies of the program, and try again.")
            .arg(lock.filePath());
    const auto pid = static_cast<pid_t>(holder);
    if (proc::kinshipOf(pid) == proc::Kinship::Copy)
        return tr("Its lock %1 is held by another copy of the program (process %2). Close that copy, and try again.")
            .arg(lock.filePath(), QString::number(holder));
    return tr("Its lock %1 is held by the process %2 (%3). Close that program, and try again.")
        .arg(lock.filePath(), QString::number(holder), proc::commandOf(pid));
}

// What stands in the record's way, and what the user does about it: a file
// where its folder (or a folder above) should be, something that is not a
// file where the record or its lock should be, the lock held by another
// process, a folder that cannot be written, or else a full disk.
QString initRecordRemedy()
{
    const QString folder = QString::fromStdString(PendingInits::folderPath());
    const QFileInfo record(QString::fromStdString(PendingInits::filePath()));
    if (record.exists() && (!record.isFile() || record.isSymLink()))
        return tr("%1 is not a file the record can be kept in. Move or remove it, and try again.")
            .arg(record.filePath());
    const QString lock = initRecordLockRemedy();
    if (!lock.isEmpty())
        return lock;
    QFileInfo at(folder);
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
    if (state.isBlocked())
        return SetupState::Blocked;
    return state.isInitialized(unfinishedHere(device->getSerialNumber())) ? SetupState::Initialized
                                                                          : SetupState::Uninitialized;
}

BegunInitialization beginInitialization(const std::shared_ptr<Device>& device, const AdditionalInitInformation& info)
{
    BegunInitialization begun;
    begun.serial = device->getSerialNumber();
    begun.trace.initializedAt = info._unix_time_of_device_initialized;
    if (!PendingInits::begin(begun.serial, begun.trace))
        throw InitRecordUnwritable();
    begun.trace.heldBefore = DeviceState::recordTime(device->getAdditionalInitInformation());
    begun.trace.lifecycleBefore = device->getMemoryCardInfo().lifecycle;
    if (!PendingInits::begin(begun.serial, begun.trace)) {
        PendingInits::end(begun.serial);
        throw InitRecordUnwritable();
    }
    return begun;
}

QString endInitialization(const BegunInitialization& begun)
{
    if (PendingInits::end(begun.serial))
        return QString();
    const QString notUpdated = tr("The device was initialized; this computer's record could not be updated: its "
                                  "folder %1 cannot be written.")
                                   .arg(QString::fromStdString(PendingInits::folderPath()));
    if (PendingInits::showsEnd(begun.trace, PendingInits::kFinishedLifecycle))
        return notUpdated + QLatin1Char(' ') +
               tr("The device shows that its initialization finished: it reads as initialized all the same.");
    return notUpdated + QLatin1Char(' ') +
           tr("Until the line that begins with %1 is removed from the file %2, the device reads as not initialized "
              "on this computer once the program is started again.")
               .arg(QString::fromStdString(begun.serial), QString::fromStdString(PendingInits::filePath()));
}

bool initDevice(const std::shared_ptr<Device>& device, const AdminTemplate& tmpl, const AdditionalInitInformation& info,
                std::vector<uint8_t>& userPassword, QString* recordNotice)
{
    stolvex::WipeGuard wipePassword(userPassword);
    const BegunInitialization begun = beginInitialization(device, info);
    // A refused command or a lost drive leaves the entry: the drive may hold
    // any part of the settings. False is the drive's own undoing.
    const bool done = device->initDevice(tmpl, info, userPassword);
    if (!done) {
        PendingInits::end(begun.serial);
        return false;
    }
    const QString notice = endInitialization(begun);
    if (recordNotice)
        *recordNotice = notice;
    return true;
}

} // namespace DeviceOperations
