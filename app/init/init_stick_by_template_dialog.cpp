/*
 * Initializes a slave device from a stored template with the help of a master device, in a
 * two-page dialog: owner details, then the user password. on_init_btn_clicked checks the password,
 * copies the inputs and starts initializeSlave as device work; that function touches no widget and
 * returns an Attempt saying how far it got. showAttempt turns the Attempt into one message and
 * decides whether the dialog stays open for another try or closes. The order is fixed:
 * preconditions before the slave is changed, then the set-up, the record on the master's
 * partition, and the restart last.
 */
#include "init/init_stick_by_template_dialog.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaType>
#include <QPushButton>
#include <QStackedWidget>

#include "ui/framework/app_log.h"
#include "core/async_task.h"
#include "core/device_change_hold.h"
#include "core/device_operations.h"
#include "core/global_libstolvex_helper.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "core/master_partition.h"
#include "init/drive_departure_watch.h"
#include "init/init_secrets.h"
#include "init/slave_init_record.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"
#include "ui/messages/device_error_text.h"

namespace {

// The form's own texts are translated in the first context, the messages of the
// general-information and password checks in the second.
const char* const kFormContext = "InitStickByTmpDialog";
const char* const kByTemplateContext = "InitStickByTemplateDialog";

} // namespace

// Builds both pages from one table. The loop index serves as the page's place in the stack and as
// its current step, so the table, the step texts and the name lists must keep the same order.
void Ui_InitStickByTmpDialog::setupUi(QDialog* dialog)
{
    stackedWidget = InitPages::setUpDialogFrame(dialog, QStringLiteral("InitStickByTmpDialog"), kFormContext);
    const QStringList steps = {QStringLiteral("General information"), QStringLiteral("User password")};
    // The first picture is empty because the first step never comes after the current one.
    const QStringList later = {QString(), QStringLiteral(":/img/number-icons/circle_two_60px.png")};
    // The values follow the member order of PageNames, so a member inserted there would shift
    // these texts. buttonsLayout is left out and keeps its empty default.
    static const InitPages::PageNames pages[] = {
        {"general_info_page",
         "general_info_stairs_frame",
         {"pushButton_4", "pushButton"},
         "back_btn",
         "next_btn",
         "cancle_btn",
         "General Information",
         "pushButton_21",
         "",
         "",
         "general_info_frame"},
        {"user_password_page",
         "user_password_stairs_frame",
         {"pushButton_37", "pushButton_8"},
         "back_btn_2",
         "init_btn",
         "cancle_btn_2",
         "User Password",
         "pushButton_45",
         "frame_3",
         "",
         "user_password_frame"},
    };
    const QStringList stepIcons[] = {{"label", "label_90"}, {"label_41", "label_54"}};
    const QStringList connectors[] = {{"label_14"}, {"label_22"}};
    for (int i = 0; i < 2; ++i) {
        InitPages::PageLayout page = InitPages::pageLayout(kFormContext, pages[i], steps, later, i);
        page.steps.iconNames = stepIcons[i];
        page.steps.connectorNames = connectors[i];
        // The last page starts the work instead of moving on, so its forward button gets its own
        // text, colour and width.
        if (i == 1) {
            page.buttons.forwardText = "Initialize";
            page.buttons.forwardAccent = true;
            page.buttons.forwardWidth = 150;
        }
        const InitPages::Page built = InitPages::addPage(stackedWidget, page);
        if (i == 0) {
            generalInfo = InitPages::buildGeneralInfo(built, kFormContext);
            generalButtons = built.buttons;
        } else {
            password = InitPages::buildPasswordCard(built, kFormContext, false);
            passwordButtons = built.buttons;
        }
    }
    generalButtons.back->setEnabled(false);
    stackedWidget->setCurrentIndex(0);
}

InitStickByTemplateDialog::InitStickByTemplateDialog(std::shared_ptr<Device> master, std::shared_ptr<Device> slave,
                                                     AdminTemplate adminTemplate, QWidget* parent)
    : BaseDialog(parent), ui(new Ui_InitStickByTmpDialog), m_master(std::move(master)), m_slave(std::move(slave)),
      m_template(adminTemplate)
{
    // Must run first: the connections and the password set-up below use the widgets it creates.
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (m_slave)
        nameOtherDrive(QString::fromStdString(DeviceOperations::serialNumber(m_slave)));
    // The watch needs both drives. Their serial numbers are read now, while the drives are
    // expected to answer, and are handed over with them.
    if (m_master && m_slave)
        InitPages::closeWhenDriveLeaves(this, {{m_master, DeviceOperations::serialNumber(m_master)},
                                               {m_slave, DeviceOperations::serialNumber(m_slave)}});
    connect(ui->generalButtons.back, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_back_btn_clicked);
    connect(ui->passwordButtons.back, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_back_btn_clicked);
    connect(ui->generalButtons.forward, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_next_btn_clicked);
    connect(ui->generalButtons.cancel, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_cancle_btn_clicked);
    connect(ui->passwordButtons.cancel, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_cancle_btn_clicked);
    connect(ui->passwordButtons.forward, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_init_btn_clicked);
    qRegisterMetaType<AccountParameters>("AccountParameters");
    InitPages::setUpPasswordFields(ui->password);
    InitPages::gateOnPasswords(this, ui->password, ui->passwordButtons.forward,
                               tr("Entered the passwords of user aren't equals"));
}

// The fields are emptied while ui still exists. Deleting ui frees only the structure that points
// to the widgets; the widgets are children of the dialog and go with it.
InitStickByTemplateDialog::~InitStickByTemplateDialog()
{
    resetPasswordLineEdits();
    delete ui;
}

// The message is logged as an argument and not as the format, so a percent sign in it does no
// harm. The dialog closes only when the box was accepted.
void InitStickByTemplateDialog::onProcessingError(QString errorMessage)
{
    const QByteArray text = errorMessage.toUtf8();
    APP_LOG(APP_LOG_DEBUG, "%s", text.constData());
    if (MessageFBox::tell(errorMessage, this, MessageFBox::Error) == QDialog::Accepted)
        reject();
}

void InitStickByTemplateDialog::on_back_btn_clicked()
{
    const int index = ui->stackedWidget->currentIndex();
    if (index > 0)
        ui->stackedWidget->setCurrentIndex(index - 1);
}

void InitStickByTemplateDialog::on_next_btn_clicked()
{
    if (ui->stackedWidget->currentIndex() == 0 &&
        !InitPages::generalInfoIsFilled(this, kByTemplateContext, ui->generalInfo))
        return;
    // Cannot run past the last page: only the first page's forward button is connected here, and
    // the second one's starts the initialization.
    ui->stackedWidget->setCurrentIndex(ui->stackedWidget->currentIndex() + 1);
}

void InitStickByTemplateDialog::on_cancle_btn_clicked()
{
    reject();
}

// Gathers all complaints at once, a mismatch first and then the policy's, and passes only when
// there are none. Two equal but too short passwords give no mismatch row, yet the length message
// still refuses them. The rows are replaced on success too, which removes those of an earlier try.
bool InitStickByTemplateDialog::currentPwdIsCorrectByPolicies() const
{
    ui->password.warnings->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    InitPages::PasswordCopies password(ui->password.password->text());
    InitPages::PasswordCopies approve(ui->password.approve->text());
    QStringList messages;
    if (password.bytes() != approve.bytes())
        messages << tr("Entered the passwords of user aren't equals");
    // The approve field is checked because on_init_btn_clicked takes the password from that same
    // field.
    QString text = ui->password.approve->text();
    // The policy is derived from the template in the way a user account's parameters are, so the
    // password is measured against what the template asks for. Only the policy part of the result
    // is used.
    const PasswordPolicy policy = getAccountParametersForUserBy(m_template, 0, QStringLiteral("default_label")).policy;
    messages << InitPages::passwordViolations(kByTemplateContext, policy, text);
    zkr_rng_clear_wrapper(text);
    InitPages::showWarningRows(ui->password.warnings, messages);
    return messages.isEmpty();
}

// Used after a refused password, after a successful initialization and by the destructor. The
// button is disabled by hand because its gate follows only the user's own edits, not a clear()
// from code.
void InitStickByTemplateDialog::resetPasswordLineEdits()
{
    InitPages::clearPasswordField(ui->password.password);
    InitPages::clearPasswordField(ui->password.approve);
    // Nothing to initialize with until the user types a password again.
    ui->passwordButtons.forward->setEnabled(false);
}

// A failure of the restart command passes through to initializeSlave, which notes it in the
// Attempt.
void InitStickByTemplateDialog::rebootInitedSlaveDevice(const std::shared_ptr<Device>& slave)
{
    APP_LOG(APP_LOG_DEBUG, "%s", "rebootInitedDevice()");
    DeviceOperations::sendRestart(slave);
    APP_LOG(APP_LOG_DEBUG, "%s", "rebootDevice command on slave device was passed");
}

void InitStickByTemplateDialog::warn(const QString& text)
{
    MessageFBox::tell(text, this, MessageFBox::Warning);
}

// Returns the text of the first obstacle, or an empty string when the set-up may start. Everything
// here is checked before the slave is changed, so a refusal leaves it as it was.
QString InitStickByTemplateDialog::preconditionFailure(const std::shared_ptr<Device>& master,
                                                       const std::shared_ptr<Device>& slave)
{
    const std::string slaveSerial = DeviceOperations::serialNumber(slave);
    if (slaveSerial == DeviceOperations::serialNumber(master))
        return tr("The device to initialize is the master device itself.");
    // The serial number goes into the path of the record. Without this test the problem would show
    // only when the record is written, with the slave already initialized.
    if (!MasterPartition::isSafeFileNameComponent(slaveSerial))
        return tr("The serial number of the device to initialize cannot name its record file.");
    // A key that is expired and a key that cannot be read get different messages: the first asks
    // for a new master key, the second must not send the user to replace one that may be fine.
    try {
        if (masterKeyIsExpired(master))
            return tr("The master device holds no valid master key. Create a new master key first.");
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_ERROR, "Reading the master keys failed: %s", e.what());
        return tr("The master keys could not be read from the master device.");
    }
    // The record must be able to go to the master's secured partition before
    // the slave is touched; the same test as the journal export's.
    QString why;
    if (!MasterPartition::find(master, &why))
        return why;
    return QString();
}

// Does the whole job and reports through the Attempt instead of showing anything. A refusal text
// means a condition was not met; failure holds an exception together with the step it ended; any
// other end is in init. Only an Initialized slave gets its record written and is restarted.
InitStickByTemplateDialog::Attempt InitStickByTemplateDialog::initializeSlave(const std::shared_ptr<Device>& master,
                                                                              const std::shared_ptr<Device>& slave,
                                                                              const AdminTemplate& tmpl,
                                                                              const QStringList& owner,
                                                                              SecureBuffer& userPassword)
{
    Attempt attempt;
    attempt.refusal = preconditionFailure(master, slave);
    if (!attempt.refusal.isEmpty())
        return attempt;

    SecureBuffer generated = genAdminPasswordForSlaveDev(master, slave);
    // Declared after the generated password: the slave is signed out before
    // the password is wiped, on every way out.
    DeviceOperations::SlaveSignOut signOut(slave);

    // The device operation calls this for the owner's information. The copy kept in the Attempt
    // lets the record and the dialog use the same data as the set-up. The owner list is read by
    // position: department, position, full name, additional information, account number.
    const auto makeInfo = [&attempt, &tmpl, &owner] {
        attempt.info = getAdditionalInitInformationBy(tmpl, 1, owner.value(0), owner.value(1), owner.value(2),
                                                      owner.value(3), owner.value(4));
        return attempt.info;
    };
    std::vector<uint8_t> user = userPassword.toVector();
    userPassword.clear();
    // step and hostRecordNotice are passed by address, so the step reached is known even when the
    // call throws.
    try {
        attempt.init = DeviceOperations::initializeSlave(master, slave, tmpl, generated, makeInfo, user, &attempt.step,
                                                         &attempt.hostRecordNotice);
    } catch (const DeviceOperations::InitRecordUnwritable& e) {
        // Caught ahead of the general handler, so this case is told as a refusal and not as a
        // failed step.
        attempt.refusal = e.text();
        return attempt;
    } catch (...) {
        // Told with the step it ended.
        attempt.failure = std::current_exception();
        return attempt;
    }
    // No exception but no success either: init says which step was turned down, and showAttempt
    // has a message for each.
    if (attempt.init != DeviceOperations::SlaveInit::Initialized)
        return attempt;
    // The slave holds its set-up from here: its record is written before the
    // restart, which a drive cut now would fail.
    attempt.recorded = writeRecord(master, slave, attempt.info, &attempt.recordFailure);
    // By now the slave is initialized and a failed restart does not undo that. It is only noted,
    // so that the user can be told to replug the device.
    try {
        rebootInitedSlaveDevice(slave);
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_ERROR, "The initialized slave could not be restarted: %s", e.what());
        attempt.restarted = false;
    }
    generated.clear();
    return attempt;
}

// Runs on the GUI thread up to the start of the work. A busy dialog or a refused password ends it
// here; in the second case the fields have been emptied and the reasons are shown.
void InitStickByTemplateDialog::on_init_btn_clicked()
{
    std::optional<SecureBuffer> secret = InitPages::passwordToInitializeWith(
        isBusy(), [this] { return currentPwdIsCorrectByPolicies(); }, [this] { resetPasswordLineEdits(); },
        ui->password.approve);
    if (!secret)
        return;
    // Both drives must be the ones the dialog was opened for: one that left,
    // even one that came back, gets nothing, and the master's keys are not
    // read for a slave that left. The master's loss is told first.
    DeviceOperations::requireAttached(m_master);
    DeviceOperations::requireAttached(m_slave);
    // Taken from the fields now, in the order initializeSlave reads them by index, because the
    // work must not touch widgets.
    const QStringList owner = {ui->generalInfo.department->text(), ui->generalInfo.position->text(),
                               ui->generalInfo.fullName->text(), ui->generalInfo.additionalInfo->text(),
                               ui->generalInfo.accountNumber->text()};
    DeviceChangeHold::take(this, "slave initialization");
    // The work captures copies of the devices, the template and the owner data, and not this. The
    // lambda is mutable because the password is moved into it and initializeSlave clears it
    // through a reference.
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::Initialize),
        [master = m_master, slave = m_slave, tmpl = m_template, owner, secret = std::move(*secret)]() mutable {
            return initializeSlave(master, slave, tmpl, owner, secret);
        },
        [this](AsyncTask::Outcome<Attempt> outcome) { showAttempt(outcome.get()); });
}

// Offers two ways on: a repeat while this window is open, and a factory reset once it is closed.
QString InitStickByTemplateDialog::keyInstalledAdvice()
{
    return tr("The device to initialize already holds its new administrator key. Press Initialize to try again; "
              "once this window is closed, reset the device to its factory settings before initializing it again.");
}

// Seed and Initialize come after the key's installation. A failure in KeyInstall itself counts as
// not installed, so no factory reset is advised for it.
bool InitStickByTemplateDialog::keyInstalled(DeviceOperations::SlaveInitStep step)
{
    return step == DeviceOperations::SlaveInitStep::Seed || step == DeviceOperations::SlaveInitStep::Initialize;
}

// Names the failed step and adds the reason on a new line. A failure at Seed, for example, gives
// the seed message, then the reason with the advice for an installed key; one at KeyInstall gets
// the reason without that advice. The last return serves what remains, the check of the default
// password.
QString InitStickByTemplateDialog::failureText(const Attempt& attempt) const
{
    using DeviceOperations::SlaveInitStep;
    // Past the key's installation the one way on is the one that advice
    // gives, not the general repeat.
    const QString wayOn = keyInstalled(attempt.step) ? keyInstalledAdvice() : QString();
    if (attempt.step == SlaveInitStep::Initialize)
        return DeviceErrors::stepFailedText(DeviceErrors::Step::Initialize, attempt.failure, wayOn);
    const QString reason = DeviceErrors::reasonText(attempt.failure, wayOn);
    if (attempt.step == SlaveInitStep::Seed)
        return tr("Failed to get new init sequense for DSCh") + QLatin1Char('\n') + reason;
    if (attempt.step == SlaveInitStep::KeyInstall)
        return tr("Failed to install admin key on slave device") + QLatin1Char('\n') + reason;
    return tr("Failed to chack default password on slave device") + QLatin1Char('\n') + reason;
}

// Tells an unsuccessful attempt as a lost drive where that fits, and returns true when it has done
// so; the caller then shows nothing more. The master is asked first. A slave that stops answering
// at Seed gets the factory-reset box even if it is still attached; the same failure at KeyInstall
// returns false and is told as an ordinary failed step.
bool InitStickByTemplateDialog::toldCut(const Attempt& attempt)
{
    if (DeviceOperations::driveLeft(m_master)) {
        driveGone(QString::fromStdString(DeviceOperations::serialNumber(m_master)));
        return true;
    }
    const bool slaveLeft = DeviceOperations::driveLeft(m_slave);
    // A slave that took its new key no longer takes the factory password: a
    // new attempt starts with its factory reset. A slave that stopped
    // answering is most often one that is leaving, before the controller
    // sees it go: one box for both, and the dialog closes before its watch
    // tells the loss again.
    if (keyInstalled(attempt.step) &&
        (slaveLeft || (attempt.failure && DeviceErrors::driveDidNotAnswer(attempt.failure)))) {
        const QString serial = QString::fromStdString(DeviceOperations::serialNumber(m_slave));
        APP_LOG(APP_LOG_WARNING, "The slave %s was cut after it took its new key", serial.toUtf8().constData());
        MessageFBox::tell(tr("The device %1 was disconnected or stopped answering during its initialization, after "
                             "it took its new administrator key. Connect it again, reset it to its factory settings "
                             "(the command \"%2\"), then initialize it again.")
                              .arg(serial, Text4CommandList[ListCommand::FactoryReset]),
                          this, MessageFBox::Error);
        done(QDialog::Rejected);
        return true;
    }
    if (!slaveLeft)
        return false;
    driveGone(QString::fromStdString(DeviceOperations::serialNumber(m_slave)));
    return true;
}

void InitStickByTemplateDialog::refused(const QString& why)
{
    APP_LOG(APP_LOG_WARNING, "%s", "Slave initialization refused before touching the slave");
    warn(why);
}

// The order of the tests matters: a refusal, then a lost drive, then an exception, then the plain
// results. Refusals and failed steps leave the dialog open for another try; success closes it, as
// does a slave cut after taking its key.
void InitStickByTemplateDialog::showAttempt(const Attempt& attempt)
{
    if (!attempt.refusal.isEmpty()) {
        refused(attempt.refusal);
        return;
    }
    // A lost drive is looked for only when the attempt did not succeed. After a success the user
    // must still learn that the device is initialized, even if a drive has left since.
    const bool ended = attempt.failure || attempt.init != DeviceOperations::SlaveInit::Initialized;
    if (ended && toldCut(attempt))
        return;
    if (attempt.failure) {
        // The set-up steps warn; a failed initialization is an error, as
        // every other command's.
        MessageFBox::tell(failureText(attempt), this,
                          attempt.step == DeviceOperations::SlaveInitStep::Initialize ? MessageFBox::Error
                                                                                      : MessageFBox::Warning);
        return;
    }
    // Reached only without an exception. Each case but Initialized warns and returns; what follows
    // the switch is for an initialized slave alone.
    switch (attempt.init) {
    case DeviceOperations::SlaveInit::SignInRefused:
        warn(tr("Failed to chack default password on slave device") + QLatin1Char('\n') +
             tr("Reset the device to its factory settings before initializing it from the template."));
        return;
    case DeviceOperations::SlaveInit::KeyNotInstalled:
        warn(tr("Failed to install admin key on slave device"));
        return;
    case DeviceOperations::SlaveInit::MacFailed:
        warn(tr("Failed to get new init sequense for DSCh") + QLatin1Char('\n') + keyInstalledAdvice());
        return;
    case DeviceOperations::SlaveInit::Initialized:
        break;
    }
    m_info = attempt.info;
    resetPasswordLineEdits();
    if (!attempt.recorded) {
        const QByteArray reason = attempt.recordFailure.toUtf8();
        APP_LOG(APP_LOG_ERROR, "Error where writing logs to file in secured partition, exit: %s", reason.constData());
    }
    // Any one shortcoming leads here. With the record written and the restart done, the notice
    // alone is shown; with neither done, the text says the record is missing and adds the line
    // about replugging. A missing record makes the box an error, the other cases a warning.
    if (!attempt.recorded || !attempt.restarted || !attempt.hostRecordNotice.isEmpty()) {
        // The slave is initialized whatever followed: nothing is left to try
        // here. The box says what was done and what to do; the dialog ends
        // without the administration dialog's success box.
        QString text = attempt.recorded ? tr("The device was initialized and its initialization record was written "
                                             "to the secured partition of the master device.")
                                        : tr("The device was initialized, but its initialization record could not be "
                                             "written to the secured partition of the master device.");
        if (!attempt.restarted)
            text += QLatin1Char('\n') + tr("The device could not be restarted. Unplug it and plug it in again before "
                                           "it is used.");
        // The notice says itself that the device was initialized.
        if (attempt.recorded && attempt.restarted)
            text = attempt.hostRecordNotice;
        else if (!attempt.hostRecordNotice.isEmpty())
            text += QLatin1Char('\n') + attempt.hostRecordNotice;
        MessageFBox::tell(text, this, attempt.recorded ? MessageFBox::Warning : MessageFBox::Error);
        done(QDialog::Rejected);
        return;
    }
    APP_LOG(APP_LOG_DEBUG, "%s", "Init slave was finished, The data wrote into the file!");
    accept();
}

// Returns true once the line is appended to the record file, otherwise false with the reason in
// why, which must not be null. A failure here does not stop initializeSlave: it still restarts the
// slave, and showAttempt reports the missing record.
bool InitStickByTemplateDialog::writeRecord(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                                            const AdditionalInitInformation& info, QString* why)
{
    const std::string serial = DeviceOperations::serialNumber(slave);
    const std::string line = SlaveInitRecord::line(info);
    const DeviceFile::FilePath path = SlaveInitRecord::path(serial, info);
    // Asked again: the master may have left, or its secured partition been
    // disconnected, while the slave was being initialized. The record holds
    // the user's name and numbers, so it never goes to the open volume.
    DeviceFile::LogicalDrivePtr drive;
    // If the master has left or the search throws, drive stays null and why holds the reason.
    try {
        if (!DeviceOperations::driveLeft(master))
            drive = MasterPartition::find(master, why);
        else
            *why = QStringLiteral("the master device is gone");
    } catch (const std::exception& e) {
        *why = QString::fromUtf8(e.what());
    }
    // Without a drive the append is not attempted, so the reason set above is kept.
    return drive &&
           MasterPartition::appendDurably(drive, path.directory, path.fileName, QByteArray::fromStdString(line), why);
}
