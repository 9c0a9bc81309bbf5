// The commands of the administration dialog on another connected drive (the
// slave), with the primary drive (the master) as the holder of the keys, the
// template and the secured partition that receives exported journals.
#include "dialogs/manage_devices_dialog.h"

#include <QCoreApplication>
#include <QDateTime>

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/framework/app_log.h"
#include "core/device_operations.h"
#include "core/generator_failure_text.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "core/journal_transfer.h"
#include "core/sx_parsers.h"
#include "dialogs/dialog_helpers.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/journal_csv.h"
#include "core/master_partition.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"
#include "ui/messages/UserLanguage.h"

namespace {

constexpr uint32_t kNoAccount = 255;
const char* const kMasterKeyMismatch = "Master key is not equal with slave key";
const char* const kNoUserAccount = "The slave device does not have other accounts insted of admin";

using DeviceOperations::SlaveSignOut;

void showSuccess(const LocalizedMessage& t, QWidget* over)
{
    MessageDialog::displaySuccessfullMessage(t.title.text(), t.header.text(), t.details.text(), over);
}

void showWarning(const LocalizedMessage& t, QWidget* over)
{
    MessageDialog::displayWarningMessage(t.title.text(), t.header.text(), t.details.text(), over);
}

const LocalizedMessage kInitialized = {
    {"Confirmation", "Подтверждение", "確認", "确认"},
    {"The device was successfully\ninitialized", "Носитель успешно\nпроинициализирован",
     "メディアを正常に初期化しました", "媒介已成功初始化"},
    {"This device has been successfully initialized.\nTo continue working, connect\nthe next device.",
     "Данный носитель успешно проинициализирован.\nЧтобы продолжить работу, подключите\nследующий носитель",
     "このデバイスは正常に初期化されました。\n続けるには、次のデバイスを接続してください。",
     "此设备已成功初始化。\n要继续，请连接下一个设备。"}};

const LocalizedMessage kExported = {
    {"Confirmation", "Подтверждение", "確認", "确认"},
    {"Log successfully exported", "Журнал успешно экспортирован", "ログは正常にエクスポートされました",
     "日志已成功导出"},
    {"The log for this device was successfully\nexported.\nTo continue working, connect\nthe next device.",
     "Журнал для данного носителя успешно\nэкспортирован.\nЧтобы продолжить работу, подключите\nследующий носитель",
     "このメディアのログは正常に\nエクスポートされました。\n作業を続行するには、次の\nメディアを接続してください。",
     "此介质的日志已成功导出。\n要继续操作，请连接下一个\n介质设备。"}};

const LocalizedMessage kUnlocked = {
    {"Confirmation", "Подтверждение", "確認", "确认"},
    {"Device successfully unlocked.", "Носитель успешно разблокирован.", "メディアのロックが解除されました。",
     "介质已成功解锁。"},
    {"The deivce has been successfully unlocked.\nPlease connect the next device to continue.",
     "Данный носитель успешно разблокирован.\nЧтобы продолжить работу, подключите\nследующий носитель.",
     "このメディアのロックは正常に解除されました。\n続行するには、次のメディアを接続してください。",
     "该介质已成功解锁。\n请连接下一个介质以继续操作。"}};

const LocalizedMessage kReset = {
    {"Confirmation", "Подтверждение", "確認", "确认"},
    {"Device has been reset to factory settings.", "Носитель сброшен в заводское состояние.",
     "メディアは工場出荷時の状態にリセットされました。", "介质已恢复为出厂设置。"},
    {"The device has been successfully reset to\nits factory settings.\nPlease connect the next device to continue.",
     "Данный носитель успешно сброшен в заводское\nсостояние.\nЧтобы продолжить работу, подключите\nследующий "
     "носитель.",
     "このメディアは正常に工場出荷時の状態に\nリセットされました。\n続行するには、次のメディアを接続してください。",
     "该介质已成功恢复为出厂设置。\n请连接下一个介质以继续操作。"}};

const LocalizedMessage kSeedingRefused = {{"Attention", "Внимание", "ご注意", "注意事项"},
                                          {"It is impossible to update the PDSh", "Невозможно обновить ДСЧ",
                                           "選択したデバイスのRFを更新することはできません", "无法更新所选设备的DSD"},
                                          {"The administrator device is not a child for\nthe selected",
                                           "Устройство администратора не является дочерним для\nвыбранного устройства",
                                           "管理者のデバイスは子ではありません\n選択したデバイスの場合",
                                           "管理员的设备不是孩子\n对于选定的设备"}};

bool confirmUnlock(QWidget* over)
{
    const LocalizedMessage& t = SharedMessages::kUnlockConfirmation;
    MessageDialogButton* confirm = MessageDialogButton::confirming(t.accept.text());
    MessageDialogButton* cancel = MessageDialogButton::cancelling(t.refuse.text());
    MessageDialog dialog(t.title.text(), t.header.text(), t.details.text(), MessageDialog::Warning, {confirm, cancel},
                         over);
    dialog.exec();
    return dialog.clickedButton() == confirm;
}

// The slave's administrator session of a command, ended when released. A
// slave whose drive left is refused at its door (its Device may by now
// reach another drive in its place), so nothing is sent to it.
class SlaveSession {
public:
    explicit SlaveSession(std::shared_ptr<Device> slave) : m_slave(std::move(slave)) {}
    ~SlaveSession()
    {
        SlaveSignOut signOut(m_slave);
        signOut.arm();
    }
    SlaveSession(const SlaveSession&) = delete;
    SlaveSession& operator=(const SlaveSession&) = delete;

private:
    std::shared_ptr<Device> m_slave;
};

// Where the export goes, found before the slave is touched.
struct ExportTarget {
    std::string serial;
    bool safeName = false;
    DeviceFile::LogicalDrivePtr drive;
    QString why;
};

// "yyyy-MM-dd HH-mm-ss" in UTC.
QString utcTimeText()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

} // namespace

// Ends whatever session a sub-dialog left on the slave, off the GUI thread
// (a slave that left is refused at its door), then then().
template <class Then> void endSlaveSession(ManageDevicesDialog* dialog, const std::shared_ptr<Device>& slave, Then then)
{
    AsyncTask::runDeviceWork(
        dialog,
        AsyncTask::waitFor(WaitSteps::Step::SignOut, QString::fromStdString(DeviceOperations::serialNumber(slave))),
        [slave] { SlaveSignOut signOut(slave); },
        [then = std::move(then)](AsyncTask::Outcome<void>) mutable { then(); });
}

void ManageDevicesDialog::initializeByTemplate(std::shared_ptr<Device> master, std::shared_ptr<Device> slave)
{
    runOnSlave(
        slave, [master] { return DeviceOperations::adminTemplate(master); },
        [this, master, slave](AsyncTask::Outcome<AdminTemplate> read) {
            const AdminTemplate tmpl = read.get();
            if (!drivesStillHere(slave))
                return;
            const bool initialized = runSlaveInitialization(master, slave, tmpl) == QDialog::Accepted;
            // The slave restarts into its new state, often between two polls.
            rereadRowOf(slave);
            endSlaveSession(this, slave, [this, initialized] {
                if (initialized)
                    showSuccess(kInitialized, this);
            });
        });
}

void ManageDevicesDialog::exportLogEvents(std::shared_ptr<Device> master, std::shared_ptr<Device> slave)
{
    // Everything that decides where the file goes is checked before the
    // slave is touched, so a refused export reads and clears nothing.
    runOnSlave(
        slave,
        [master, slave] {
            ExportTarget target;
            target.serial = DeviceOperations::serialNumber(slave);
            target.safeName = MasterPartition::isSafeFileNameComponent(target.serial);
            if (target.safeName)
                target.drive = MasterPartition::find(master, &target.why);
            return target;
        },
        [this, slave](AsyncTask::Outcome<ExportTarget> found) {
            const ExportTarget target = found.get();
            if (!target.safeName) {
                const QByteArray s = QByteArray::fromStdString(target.serial).toPercentEncoding();
                APP_LOG(APP_LOG_ERROR, "The serial number %s can't name a file; the event log was not exported",
                        s.constData());
                MessageFBox::tell(tr("The serial number of the device can't be used in a file name; the event log "
                                     "was not exported"),
                                  this, MessageFBox::Error);
                return;
            }
            if (!target.drive) {
                MessageFBox::tell(tr("%1; the event log was not exported").arg(target.why), this, MessageFBox::Warning);
                return;
            }
            exportOnto(target.drive, target.serial, slave);
        });
}

void ManageDevicesDialog::exportOnto(const DeviceFile::LogicalDrivePtr& drive, const std::string& serial,
                                     const std::shared_ptr<Device>& slave)
{
    const std::shared_ptr<Device> master = m_master;
    // The slave's administrator session lasts from the sign-in to the
    // clearing; it travels with the device work and ends inside it, so the
    // slave is signed out off the GUI thread on every path.
    JournalTransfer::Plan plan;
    plan.session = std::make_shared<SlaveSession>(slave);
    // A refusal the program knows the cause of: the user reads why.
    const QString keyRefused = tr("Master key is not equal with slave key");
    plan.before = [master, slave, keyRefused]() {
        if (!loginAsAdminOnSlave(master, slave)) {
            APP_LOG(APP_LOG_ERROR, "%s", kMasterKeyMismatch);
            throw UserFacingError(keyRefused);
        }
    };
    plan.write = [this, drive, serial](const std::vector<EventItem>& journal) {
        JournalTransfer::Written written;
        written.ok = writeExport(drive, serial, journal);
        return written;
    };
    // The master is asked again right after the read, in the read's own
    // device work: a master that left or lost its partition meanwhile gets
    // no file, and the journal stays.
    auto afterRead = std::make_shared<bool>(true);
    auto run = [this, slave, master, afterRead](auto work, auto next) {
        const bool check = std::exchange(*afterRead, false);
        runOnSlave(
            slave,
            [work = std::move(work), master, check]() mutable {
                if constexpr (std::is_void_v<decltype(work())>) {
                    static_cast<void>(check); // only a read is followed by the check
                    work();
                } else {
                    auto read = work();
                    if (check)
                        MasterPartition::requireConnected(master);
                    return read;
                }
            },
            std::move(next));
    };
    JournalTransfer::exportThenClear(run, slave, std::move(plan), [this, slave](JournalTransfer::Result result) {
        // A device's failure reaches handleLocalException; a failed write
        // was told by writeExport and keeps the journal. A refused clear
        // comes after the file was written: the user reads both.
        if (result.status == JournalTransfer::Result::ClearFailed && !DeviceOperations::driveLeft(slave)) {
            try {
                std::rethrow_exception(result.error);
            } catch (const std::exception& e) {
                APP_LOG(APP_LOG_ERROR, "The slave's event log was exported but not cleared: %s", e.what());
                MessageFBox::tell(JournalTransfer::clearRefused(DeviceErrors::reasonText(e)), this, MessageFBox::Error);
                return;
            }
        }
        if (result.error)
            std::rethrow_exception(result.error);
        if (result.status == JournalTransfer::Result::Cleared)
            showSuccess(kExported, this);
    });
}

bool ManageDevicesDialog::writeExport(const DeviceFile::LogicalDrivePtr& drive, const std::string& serial,
                                      const std::vector<EventItem>& journal)
{
    const QByteArray content = JournalCsv::document(journal);
    const QString time = utcTimeText();
    const std::string directory = serial + "_logs";
    const std::string fileName = serial + "_" + time.toStdString() + ".csv";

    // Looked at again right before the write: the master may have left
    // while the journal was read. A volume that left the drive table since
    // is refused by the writer.
    if (!master()) {
        MessageFBox::tell(
            tr("%1; the event log was not exported")
                .arg(QCoreApplication::translate("MasterPartition", "The administrator's device is not connected")),
            this, MessageFBox::Warning);
        return false;
    }
    QString failure;
    int reason = 0;
    if (!MasterPartition::appendDurably(drive, directory, fileName, content, &failure, &reason)) {
        const QByteArray f = failure.toUtf8();
        APP_LOG(APP_LOG_ERROR, "Error where writing logs to file in secured partition, exit: %s", f.constData());
        QString text = tr(
            "The event log could not be written to the secured partition; the journal of the device was not cleared");
        if (reason != 0)
            text += QLatin1Char('\n') + JournalTransfer::systemReason(reason);
        MessageFBox::tell(text, this, MessageFBox::Error);
        return false;
    }
    APP_LOG(APP_LOG_DEBUG, "Export was finished, The data wrote into the file!");
    return true;
}

void ManageDevicesDialog::unlockDevice(std::shared_ptr<Device> master, std::shared_ptr<Device> slave)
{
    if (!confirmUnlock(this))
        return;
    if (!drivesStillHere(slave))
        return;
    if (runSlaveUserPasswordChange(master, slave) != QDialog::Accepted) {
        endSlaveSession(this, slave, [] {});
        return;
    }
    runOnSlave(
        slave,
        [master, slave]() {
            // Signs the slave out at the end of this work, whichever way.
            SlaveSignOut atEnd(slave);
            const uint32_t id = getLastAccountIDFor(slave);
            if (id == kNoAccount)
                throw std::runtime_error(kNoUserAccount);
            if (!DeviceOperations::unlockSlaveAccount(master, slave, id))
                throw std::runtime_error(kMasterKeyMismatch);
        },
        [this, slave](AsyncTask::Outcome<void> unlocked) {
            try {
                unlocked.get();
            } catch (const std::exception& e) {
                // A slave that left is told as every loss is.
                if (DeviceOperations::driveLeft(std::current_exception()))
                    throw;
                MessageFBox::tell(DeviceErrors::stepFailedText(DeviceErrors::Step::UnlockAccount, e), this,
                                  MessageFBox::Error);
                m_refused = {QString::fromStdString(DeviceOperations::serialNumber(slave)), ListCommand::Unlocking};
                rereadRowOf(slave);
                return;
            }
            rereadRowOf(slave);
            showSuccess(kUnlocked, this);
            updateInformationAboutDevices();
        });
}

void ManageDevicesDialog::factoryReset(std::shared_ptr<Device>, std::shared_ptr<Device> slave)
{
    runOnSlave(
        slave, [slave] { return getLastAccountIDFor(slave); },
        [this, slave](AsyncTask::Outcome<uint32_t> lastAccount) {
            if (lastAccount.get() == kNoAccount)
                throw std::runtime_error(kNoUserAccount);
            if (!drivesStillHere(slave))
                return;
            FactoryReset4OtherDevDialog dialog(slave);
            // It has no parent: its device work is this dialog's for
            // the poller all the same.
            dialog.deviceWork().setOuter(&deviceWork());
            const bool reset = dialog.exec() == QDialog::Accepted;
            rereadRowOf(slave);
            endSlaveSession(this, slave, [this, reset] {
                if (!reset)
                    return;
                showSuccess(kReset, this);
                updateInformationAboutDevices();
            });
        });
}

void ManageDevicesDialog::RegulatoryCtrlOfPdsch(std::shared_ptr<Device> slave)
{
    runOnSlave(
        slave, [slave] { return DeviceOperations::runGeneratorSelfTest(slave); },
        [this, slave](AsyncTask::Outcome<bool> result) {
            bool passed = false;
            try {
                passed = result.get();
            } catch (...) {
                // A slave that left is told as every command tells it.
                if (DeviceOperations::driveLeft(slave))
                    throw;
                APP_LOG(APP_LOG_WARNING, "The regulatory control of the slave's generator could not run");
                MessageFBox::tell(GeneratorFailureText::controlNotCarriedOut(std::current_exception()), this,
                                  MessageFBox::Error);
                return;
            }
            if (passed)
                showSuccess(SharedMessages::kPdschControlPassed, this);
            else
                showWarning(SharedMessages::kPdschControlFailed, this);
        });
}

void ManageDevicesDialog::UpdatePdschOnDevice(std::shared_ptr<Device> master, std::shared_ptr<Device> slave)
{
    // Stops at the first failure; the slave is signed out on every path and
    // the derived password, the seed and its MAC are wiped on every path.
    if (!DeviceOperations::isSignedIn(master)) {
        MessageFBox::tell(tr("You didn't authanticate as administrator"), this, MessageFBox::Error);
        return;
    }
    runOnSlave(
        slave, [master, slave] { return DeviceOperations::seedSlaveGenerator(master, slave); },
        [this](AsyncTask::Outcome<DeviceOperations::SlaveSeeding> result) {
            // The seeding changes nothing the row shows: as after the
            // regulatory control, the row and the chosen command stay, so a
            // second Apply repeats this command and no other.
            DeviceOperations::SlaveSeeding seeding = DeviceOperations::SlaveSeeding::KeyRefused;
            try {
                seeding = result.get();
            } catch (const DeviceOperations::SeedingFailed& failed) {
                MessageFBox::tell(tr("The PDSCh status has not been updated") + QLatin1Char('\n') +
                                      GeneratorFailureText::seedingStep(failed) + QLatin1Char('\n') +
                                      tr("Repeat the update of the PDSCh on this device."),
                                  this, MessageFBox::Error);
                return;
            }
            switch (seeding) {
            case DeviceOperations::SlaveSeeding::KeyRefused:
                showWarning(kSeedingRefused, this);
                return;
            case DeviceOperations::SlaveSeeding::MacFailed:
                MessageFBox::tell(tr("Failed to get new init sequense for DSCh"), this, MessageFBox::Warning);
                return;
            case DeviceOperations::SlaveSeeding::Seeded:
                break;
            }
            MessageFBox::tell(tr("The PDSCh status has been updated"), this, MessageFBox::Success);
        });
}
