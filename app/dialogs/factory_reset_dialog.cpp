/*
 * Takes the factory-reset password and resets one drive by either of two routes.
 * FactoryResetDialog passes the password to a DeviceWorker_FactoryReset, whose answer and error
 * signals end the busy state in the two onProcessing slots. FactoryReset4OtherDevDialog overrides
 * the press and runs the reset through AsyncTask, where the outcome itself carries an error. Both
 * routes take a DeviceChangeHold before the work starts, and a press while the dialog is busy does
 * nothing.
 */
#include "dialogs/factory_reset_dialog.h"

#include "ui_factory_reset_dialog.h"
#include "ui/framework/app_log.h"

#include "core/async_task.h"
#include "core/device_change_hold.h"
#include "core/device_operations.h"
#include "core/factoryreset.h"
#include "dialogs/dialog_helpers.h"
#include "ui/messages/MessageFBox.h"
#include "stolvex/Wipe.h"

FactoryResetDialog::FactoryResetDialog(QWidget* parent, const dialogs::DialogDrive& drive)
    : BaseDialog(parent), ui(new Ui_FactoryResetDialog), m_drive(drive)
{
    dialogs::openFor(this, ui, m_drive);
    connect(ui->exit_btn, &QPushButton::clicked, this, &FactoryResetDialog::reject);
    // The worker's signal carries this vector to the GUI thread; a queued connection can deliver
    // only argument types that Qt's type system knows.
    qRegisterMetaType<std::vector<uint8_t>>("std::vector<uint8_t>");
    dialogs::setUpPasswordField(ui->toolButton, ui->lineEdit);
    adjustSize();
    setFixedSize(size());
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
}

FactoryResetDialog::~FactoryResetDialog()
{
    dialogs::clearField(ui->lineEdit);
    delete ui;
}

void FactoryResetDialog::on_ok_btn_clicked()
{
    if (isBusy())
        return;
    // The drive the dialog was opened for, never another one that became
    // primary meanwhile.
    std::shared_ptr<Device> device = m_drive.atTheDoor(this);
    if (!device)
        return;
    auto* worker = new DeviceWorker_FactoryReset(device, dialogs::passwordSecret(ui->lineEdit));
    connect(worker, &DeviceWorker_FactoryReset::commandExecuted, this, &FactoryResetDialog::onProcessingCommandAnswer);
    connect(worker, &DeviceWorker_FactoryReset::errorOccurred, this, &FactoryResetDialog::onProcessingError);
    DeviceChangeHold::take(this, "factory reset");
    worker->watchAnswers(DeviceChangeHold::watchFor(&deviceWork()));
    setBusy(true, AsyncTask::waitFor(WaitSteps::Step::FactoryReset));
    worker->start(QThread::InheritPriority);
}

void FactoryResetDialog::onProcessingCommandAnswer(const std::vector<uint8_t>&)
{
    // The busy state ends first, because a busy dialog cannot be left and accept() has to close
    // it.
    setBusy(false);
    accept();
}

void FactoryResetDialog::onProcessingError(const QString& errorMessage)
{
    setBusy(false);
    APP_LOG(APP_LOG_DEBUG, "%s", errorMessage.toUtf8().constData());
    // Over this dialog: the slot runs only while the dialog lives.
    MessageFBox::tell(errorMessage, this, MessageFBox::Error);
}

// The base is built before m_device, so DialogDrive gets its share of the device before the
// parameter is moved from.
FactoryReset4OtherDevDialog::FactoryReset4OtherDevDialog(std::shared_ptr<Device> device, QWidget* parent)
    : FactoryResetDialog(parent, dialogs::DialogDrive(device, dialogs::DialogDrive::Advice::StartResetAgain)),
      m_device(std::move(device))
{
    if (m_device)
        nameDriveInTitle(QString::fromStdString(DeviceOperations::serialNumber(m_device)));
}

void FactoryReset4OtherDevDialog::on_ok_btn_clicked()
{
    if (isBusy())
        return;
    APP_LOG(APP_LOG_DEBUG, "FactoryReset4OtherDevDialog: reset of another device");
    std::vector<uint8_t> password = dialogs::passwordBytes(ui->lineEdit);
    // Covers the return below when there is no device; further on the bytes are moved into the
    // task's lambda.
    stolvex::WipeGuard wipePassword(password);
    // Emptied only after its bytes were read, so a failed reset needs the password typed again,
    // unlike in the base dialog.
    dialogs::clearField(ui->lineEdit);
    if (!m_device) {
        dialogs::showNoDevice(this);
        return;
    }
    // The administration dialog that opened this one leaves the drive alone
    // until the reset has answered.
    DeviceChangeHold::take(this, "factory reset");
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::FactoryReset),
        [device = m_device, password = std::move(password)]() mutable {
            DeviceOperations::resetToFactorySettings(device, password);
        },
        [this](AsyncTask::Outcome<void> reset) {
            reset.get(); // a device error leaves here for handleLocalException
            accept();
        });
}
