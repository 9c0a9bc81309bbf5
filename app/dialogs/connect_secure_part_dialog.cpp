/*
 * Takes an account's password, has the drive check it and connect the partition whose LUN number
 * equals the account id, and is accepted once the drive itself reports that partition connected. A
 * click on connect first reads the account's policy and counters off the GUI thread, then starts a
 * worker thread whose answer arrives in one of two slots. Both slots end the busy state and drop
 * the password; the success slot then asks the drive again, while the error slot reads the
 * counters again. The device used comes from m_drive throughout, and the two counters mean
 * something only after a read. A side path changes the password of the first nonzero account.
 */
#include "dialogs/connect_secure_part_dialog.h"
#include "core/async_task.h"

#include "ui_connect_secure_part_dialog.h"

#include <QCloseEvent>
#include <QThread>

#include "ui/framework/app_log.h"
#include "core/connectsecuredpartition.h"
#include "core/device_meta_types.h"
#include "core/device_operations.h"
#include "core/global_state.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/dialog_helpers.h"
#include "ui/messages/MessageFBox.h"

ConnectSecurePartDialog::ConnectSecurePartDialog(uint32_t accountId, QWidget* parent)
    : BaseDialog(parent), m_accountId(accountId), m_drive(dialogs::DialogDrive::Advice::SignInAgain),
      ui(new Ui_ConnectSecurePartDialog)
{
    dialogs::openFor(this, ui, m_drive);
    APP_LOG(APP_LOG_DEBUG, "ConnectSecurePartDialog has got %u user id", static_cast<unsigned>(accountId));
    connect(ui->cancle_btn, &QPushButton::clicked, this, &ConnectSecurePartDialog::reject);
    // The length test runs on each edit, but m_connecting overrides it, so a text change during an
    // attempt cannot enable the button again. setConnecting() applies the same rule when the
    // attempt ends.
    connect(ui->lineEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        ui->connect_btn->setEnabled(!m_connecting && text.size() >= dialogs::kMinPasswordChars);
    });
    // Qt needs both types registered by name before a queued signal between threads can carry them
    // as arguments.
    qRegisterMetaType<std::vector<uint8_t>>("std::vector<uint8_t>");
    qRegisterMetaType<DeviceLUNStatus>("DeviceLUNStatus");
    ui->attempts_frame->hide();
    ui->pwd_block_frame->hide();
    setAcceptDrops(false);
    // The width is fixed at 400; the height moves between 223 with both counter rows hidden and
    // 299 with them shown, the two sizes fixSizeToFit() is given in this file.
    setMinimumSize(400, 223);
    setMaximumSize(400, 299);
    dialogs::fixSizeToFit(this, QSize(400, 223));
    ui->connect_btn->setDefault(true);
    dialogs::setUpPasswordField(ui->toolButton, ui->lineEdit);
}

ConnectSecurePartDialog::~ConnectSecurePartDialog()
{
    // A worker is never destroyed while its thread runs.
    for (QThread* worker : findChildren<QThread*>())
        worker->wait();
    wipePassword();
    dialogs::clearField(ui->lineEdit);
    delete ui;
}

void ConnectSecurePartDialog::registerWithApplicationState()
{
    // The dialog lives on the stack for one call, and the opener returns true only when it was
    // accepted, which happens after the drive confirmed the connection.
    app_global_state::instance()->setSecuredPartitionDialogOpener([](uint32_t accountId) {
        ConnectSecurePartDialog dialog(accountId);
        return dialog.exec() == QDialog::Accepted;
    });
}

void ConnectSecurePartDialog::wipePassword()
{
    // The wipe has to come before clear(): clear() only sets the vector's size to 0 and would
    // leave the old bytes in its storage, out of reach of a later wipe.
    dialogs::wipe(m_password);
    m_password.clear();
}

void ConnectSecurePartDialog::setConnecting(bool connecting, WaitSteps::Step step)
{
    m_connecting = connecting;
    // The worker is a thread of this dialog, not runDeviceWork's: the busy
    // state is set by hand.
    setBusy(connecting, AsyncTask::waitFor(step));
    // Ending an attempt does not simply enable the button: the field may have been emptied
    // meanwhile, and then it stays disabled until enough characters are typed.
    ui->connect_btn->setEnabled(!connecting && ui->lineEdit->text().size() >= dialogs::kMinPasswordChars);
    ui->cancle_btn->setEnabled(!connecting);
    ui->change_pwd_btn->setEnabled(!connecting);
}

void ConnectSecurePartDialog::reject()
{
    // The worker is a child of this dialog and must finish first; the busy
    // state refuses with its note.
    BaseDialog::reject();
}

void ConnectSecurePartDialog::closeEvent(QCloseEvent* event)
{
    BaseDialog::closeEvent(event);
}

// Runs the first half of an attempt: it copies the field into m_password, reads the account and
// stops early if the account is blocked or must change its password. Otherwise startConnecting()
// takes over. Each early exit after the copy wipes m_password, since no worker slot will follow to
// do it.
void ConnectSecurePartDialog::on_connect_btn_clicked()
{
    if (m_connecting)
        return;
    wipePassword();
    m_password = dialogs::passwordBytes(ui->lineEdit);

    std::shared_ptr<Device> device = m_drive.orCloseIfNone(this);
    if (!device) {
        wipePassword();
        return;
    }
    // The attempt starts with the policy read: from here the dialog cannot
    // be left until the drive has answered.
    setConnecting(true, WaitSteps::Step::ReadAccount);
    // The work runs off the GUI thread, so it gets copies of the id and the device pointer instead
    // of reaching into the dialog.
    const uint32_t accountId = m_accountId;
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadAccount),
        [device, accountId]() { return DeviceOperations::accountParameters(device, accountId); },
        [this](AsyncTask::Outcome<AccountParameters> account) {
            // Idle comes first, because the branches below may close the dialog through
            // tellBlocked(), and reject() is refused while busy. startConnecting() sets the busy
            // state again.
            setConnecting(false);
            bool mustChange = false;
            try {
                // get() throws here if the read failed; the handler wipes the password and passes
                // the error on.
                const AccountParameters read = account.get();
                mustChange = read.policy.mustChange();
                m_attemptsLeft = read.attempts[AccountParameters::SessionLeft];
                m_attemptsBeforeBlock = read.attempts[AccountParameters::TotalLeft];
            } catch (...) {
                wipePassword();
                throw;
            }
            // No password opens a blocked account: nothing is sent for it.
            if (accountBlocked()) {
                wipePassword();
                tellBlocked(DeviceErrors::accountBlockedText());
                return;
            }
            if (mustChange) {
                wipePassword();
                MessageFBox::tell(tr("This user must be change his password!"), this, MessageFBox::Warning);
                return;
            }
            // The drive may have gone while its account was read.
            try {
                startConnecting(m_drive.atTheDoor(this));
            } catch (...) {
                wipePassword();
                throw;
            }
        });
}

void ConnectSecurePartDialog::startConnecting(const std::shared_ptr<Device>& device)
{
    // The worker gets its own SecureBuffer built from m_password, so wiping the member later does
    // not touch the bytes the worker uses.
    auto* worker = new DeviceWorker_ConnectSecuredPartition(device, m_accountId, SecureBuffer(m_password),
                                                            ui->checkBox->isChecked(), this);
    connect(worker, &DeviceWorker_ConnectSecuredPartition::securedPartitionExecuted, this,
            &ConnectSecurePartDialog::onSecuredPartitionExecuted);
    connect(worker, &DeviceWorker_ConnectSecuredPartition::errorOccurred, this,
            &ConnectSecurePartDialog::onPasswordCheckError);
    // The worker deletes itself through the event loop once its thread has ended. If the dialog
    // goes first, the worker is still its child, and the destructor waits for it.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The password's check and the connection are one step for the user.
    setConnecting(true, WaitSteps::Step::ConnectPartition);
    // The callback restores what setConnecting(true) and the click handler set up, the same three
    // steps that both result slots begin with.
    dialogs::startWorker(worker, this, [this] {
        setConnecting(false);
        wipePassword();
        dialogs::clearField(ui->lineEdit);
    });
}

// Success needs two confirmations: the worker's answer must name this partition in a connected
// state, and a fresh query must agree. Failing either shows the same message and leaves the dialog
// open for another try.
void ConnectSecurePartDialog::onSecuredPartitionExecuted(DeviceLUNStatus answer)
{
    setConnecting(false);
    wipePassword();
    dialogs::clearField(ui->lineEdit);
    // Only a partition the device reports connected counts as success.
    const uint8_t lun = static_cast<uint8_t>(m_accountId);
    // For account 1, an answer with LUN 1 and state 2 or 3 passes; LUN 2 with state 2, or LUN 1
    // with state 1, does not.
    const bool reported = answer.lun() == lun && (answer.state() == 2 || answer.state() == 3);
    std::shared_ptr<Device> device = m_drive.device();
    if (!reported || !device) {
        showNotConnected();
        return;
    }
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::CheckPartition),
        [device, lun]() { return DeviceOperations::lunIsConnected(device, lun); },
        [this](AsyncTask::Outcome<bool> connected) {
            bool ok = false;
            // A failed query is caught and leaves ok false, so the user reads that the partition
            // was not connected instead of an error about the query.
            try {
                ok = connected.get();
            } catch (const std::exception& e) {
                APP_LOG(APP_LOG_ERROR, "The partition state could not be read: %s", e.what());
            }
            if (!ok) {
                showNotConnected();
                return;
            }
            accept();
        });
}

void ConnectSecurePartDialog::showNotConnected()
{
    MessageFBox::tell(tr("The secured partition was not connected"), this, MessageFBox::Error);
}

// The message box waits until the counters have been read, since they decide between a plain error
// and the closing tellBlocked().
void ConnectSecurePartDialog::onPasswordCheckError(const QString& errorMessage, bool passwordRefused)
{
    setConnecting(false);
    wipePassword();
    dialogs::clearField(ui->lineEdit);
    APP_LOG(APP_LOG_DEBUG, "%s", errorMessage.toUtf8().constData());
    // A blocked account or a full journal is no wrong password: the
    // "Incorrect Password" row stays for the refusals only.
    updateCounters([this, errorMessage, passwordRefused](bool countersRead) {
        // With a refused password but unreadable counters neither branch runs: the rows stay as
        // they were instead of showing numbers that were not read.
        if (passwordRefused && countersRead) {
            showCounters();
        } else if (!passwordRefused) {
            ui->attempts_frame->hide();
            ui->pwd_block_frame->hide();
            dialogs::fixSizeToFit(this, QSize(400, 223));
        }
        // countersRead is tested first because accountBlocked() would otherwise judge by values
        // left from an earlier read.
        if (countersRead && accountBlocked()) {
            tellBlocked(errorMessage);
            return;
        }
        MessageFBox::tell(errorMessage, this, MessageFBox::Error);
    });
}

// Either counter at 0 is enough: 0 and 5 is blocked, 1 and 1 is not. Both members start at 0, so
// before the first read this returns true.
bool ConnectSecurePartDialog::accountBlocked() const
{
    return m_attemptsLeft == 0 || m_attemptsBeforeBlock == 0;
}

void ConnectSecurePartDialog::tellBlocked(const QString& why)
{
    // The same words as every box about a blocked account, and no other try.
    QString text = why;
    // WHY may already contain the advice; the test keeps it from appearing twice in one box.
    if (!text.contains(DeviceErrors::unblockAdvice()))
        text += QLatin1Char('\n') + DeviceErrors::unblockAdvice();
    MessageFBox::tell(text, this, MessageFBox::Error);
    reject();
}

// Without a device, THEN runs at once, inside this call; otherwise it runs later from the answer.
// Callers must therefore leave nothing to do after the call that depends on the order. When the
// read fails, both counters keep their former values.
void ConnectSecurePartDialog::updateCounters(std::function<void(bool)> then)
{
    // Only the drive that refused has the counters; a drive that has gone
    // is told at the next action.
    std::shared_ptr<Device> device = m_drive.device();
    if (!device) {
        then(false);
        return;
    }
    const uint32_t accountId = m_accountId;
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadAccount),
        [device, accountId]() { return DeviceOperations::accountParameters(device, accountId); },
        [this, device, then = std::move(then)](AsyncTask::Outcome<AccountParameters> answer) {
            try {
                const AccountParameters account = answer.get();
                m_attemptsLeft = account.attempts[AccountParameters::SessionLeft];
                m_attemptsBeforeBlock = account.attempts[AccountParameters::TotalLeft];
            } catch (const std::exception& e) {
                // The drive may be gone; the error itself is still shown.
                APP_LOG(APP_LOG_ERROR, "The attempt counters could not be read: %s", e.what());
                then(false);
                return;
            }
            // The application state is refreshed before THEN runs, so a box opened by THEN appears
            // after that request.
            if (m_attemptsLeft == 0 || m_attemptsBeforeBlock == 0) {
                app_global_state* state = app_global_state::instance();
                if (state->PD_IsBlocked())
                    state->rereadIfPrimary(device);
            }
            then(true);
        });
}

// With 3 and 5 the first line ends in 3; the second line, ending in 5, is added only if
// showsAttemptsBeforeBlock(5) agrees.
QString ConnectSecurePartDialog::attemptsLeftText(int attemptsLeft, int attemptsBeforeBlock)
{
    // The texts of the form's two rows (their source ends in a blank).
    QString text = tr("Authentication attempts remaining ") + QString::number(attemptsLeft);
    if (dialogs::showsAttemptsBeforeBlock(attemptsBeforeBlock))
        text += QLatin1Char('\n') + tr("Block password attempts remaining ") + QString::number(attemptsBeforeBlock);
    return text;
}

void ConnectSecurePartDialog::showCounters()
{
    ui->attempt_label->setText(QString::number(m_attemptsLeft));
    ui->attempts_frame->show();
    ui->attempt_label_2->setText(QString::number(m_attemptsBeforeBlock));
    ui->pwd_block_frame->setVisible(dialogs::showsAttemptsBeforeBlock(m_attemptsBeforeBlock));
    dialogs::fixSizeToFit(this, QSize(400, 299));
    // Paints at once, so the new numbers are visible before the caller opens its modal message
    // box.
    repaint();
}

// Checks the user's policy first, then runs the change dialog on this same drive. After a
// successful change the drive is signed out, and this dialog stays open with an empty field for
// the new password.
void ConnectSecurePartDialog::on_change_pwd_btn_clicked()
{
    ui->change_pwd_btn->setChecked(false);
    std::shared_ptr<Device> device = m_drive.orCloseIfNone(this);
    if (!device)
        return;
    const auto* info = app_global_state::instance()->getCurrentDeviceInformation();
    if (!info || info->accountIds.size() < 2)
        return;
    // Takes the first nonzero id in list order: {0, 1, 2} gives 1. If there is none, the marker
    // value remains and the click does nothing.
    uint32_t user = ChangePwdDialog::kNoAccount;
    for (uint32_t id : info->accountIds)
        if (id != 0) {
            user = id;
            break;
        }
    if (user == ChangePwdDialog::kNoAccount)
        return;
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadAccount),
        [device, user]() { return DeviceOperations::accountParameters(device, user).policy.userMayChange(); },
        [this, device](AsyncTask::Outcome<bool> mayChange) {
            // A failed policy read throws from get() and leaves the callback, so the change dialog
            // is not opened on an unknown policy.
            if (!mayChange.get()) {
                MessageFBox::tell(tr("This user can't change password by password policy"), this, MessageFBox::Warning);
                return;
            }
            ChangePwdDialog change(ChangePwdDialog::Authenticate, ChangePwdDialog::IamUser, ChangePwdDialog::ChangeUser,
                                   m_drive, this);
            if (change.exec() != QDialog::Accepted) {
                closeIfDriveLossTold();
                return;
            }
            // The old password typed before the change would only grow with
            // the new one typed after it.
            dialogs::clearField(ui->lineEdit);
            MessageFBox::tell(tr("Password change successful"), this, MessageFBox::Information);
            // A drive that has gone took its session with it: its door
            // refuses the sign-out, and the dialogs' base tells the loss.
            AsyncTask::runDeviceWork(
                this, AsyncTask::waitFor(WaitSteps::Step::SignOut), [device]() { DeviceOperations::signOut(device); },
                [](AsyncTask::Outcome<void> signedOut) { signedOut.get(); });
        });
}
