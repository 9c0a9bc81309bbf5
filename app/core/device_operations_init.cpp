// The initialization and its record: this computer's record of unfinished
// initializations (PendingInits), what it makes of a drive's setup, and the
// initialization that writes it before the first command (device_operations.h).
#include "core/device_operations.h"

#include <QCoreApplication>
#include <QFileInfo>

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

std::string beginInitialization(const std::shared_ptr<Device>& device, const AdditionalInitInformation& info,
                                bool lifecycleLast)
{
    const std::string serial = device->getSerialNumber();
    PendingInits::Trace trace;
    trace.initializedAt = info._unix_time_of_device_initialized;
    if (!PendingInits::begin(serial, trace))
        throw InitRecordUnwritable();
    trace.heldBefore = DeviceState::recordTime(device->getAdditionalInitInformation());
    if (lifecycleLast)
        trace.lifecycleBefore = device->getMemoryCardInfo().lifecycle;
    if (!PendingInits::begin(serial, trace)) {
        PendingInits::end(serial);
        throw InitRecordUnwritable();
    }
    return serial;
}

bool initDevice(const std::shared_ptr<Device>& device, const AdminTemplate& tmpl, const AdditionalInitInformation& info,
                std::vector<uint8_t>& userPassword)
{
    stolvex::WipeGuard wipePassword(userPassword);
    const std::string serial = beginInitialization(device, info, true);
    // A refused command or a lost drive leaves the entry: the drive may hold
    // any part of the settings. False is the drive's own undoing.
    const bool done = device->initDevice(tmpl, info, userPassword);
    PendingInits::end(serial);
    return done;
}

} // namespace DeviceOperations
