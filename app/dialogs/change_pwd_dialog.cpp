#include "dialogs/change_pwd_dialog.h"

#include "ui_change_pwd_dialog.h"

#include <QDebug>

#include <stdexcept>

#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/device_operations.h"
#include "ui/messages/device_error_text.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "core/text_fields_validator.h"
#include "dialogs/dialog_helpers.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"

namespace {

// Overwrites the texts read from the fields when the scope ends.
class TextsWipe {
public:
    TextsWipe(std::initializer_list<QString*> texts) : m_texts(texts) {}
    ~TextsWipe()
    {
        for (QString* t : m_texts)
            dialogs::wipe(*t);
    }
    TextsWipe(const TextsWipe&) = delete;
    TextsWipe& operator=(const TextsWipe&) = delete;

private:
    std::vector<QString*> m_texts;
};

constexpr int kMinPasswordChars = 6;

} // namespace

ChangePwdDialog::ChangePwdDialog(Mode mode, IAM iam, Change change, QWidget* parent)
    : ChangePwdDialog(mode, iam, change, parent, NoPolicyRead{})
{
    PasswordPolicy policy;
    if (std::shared_ptr<Device> device = dialogs::primaryDevice()) {
        const uint32_t target = getUserIdFor(false);
        if (target != kNoAccount)
            policy = DeviceOperations::accountParameters(device, target).policy;
    }
    setPolicy(policy);
}

ChangePwdDialog::ChangePwdDialog(Mode mode, IAM iam, Change change, QWidget* parent, NoPolicyRead)
    : BaseDialog(parent), m_policyText(std::make_unique<SXPasswordPolicies::SXPasswordPolicies4UI>()),
      m_validator(std::make_unique<TextFieldsValidator>(0, std::vector<SXPasswordPolicies::policy>{})), m_mode(mode),
      m_iam(iam), m_change(change)
{
    ui = new Ui_ChangePwdDialog;
    ui->setupUi(this);
    updateWindow();
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    init();
    gateChangeButton();
}

ChangePwdDialog::~ChangePwdDialog()
{
    resetLineEdits();
    delete ui;
}

void ChangePwdDialog::init()
{
    setWindowTitle(m_change == ChangeAdmin ? tr("Set a new administrator password") : tr("Set a new user password"));
    ui->error_frame->hide();
    ui->pwd_block_frame->hide();
    if (m_mode == Authenticated) {
        ui->current_pwd_frame->hide();
        setFixedSize(562, 230);
        update();
    } else {
        setFixedSize(566, 270);
    }
    connect(ui->cancle_btn, &QPushButton::clicked, this, &ChangePwdDialog::reject);
    const std::pair<QToolButton*, QLineEdit*> eyes[] = {{ui->current_pwd_tbtn, ui->current_pwd_le},
                                                        {ui->new_pwd_tbtn, ui->new_pwd_le},
                                                        {ui->apprpve_new_pwd_tbtn, ui->approve_new_pwd_le}};
    for (const auto& eye : eyes)
        dialogs::setUpPasswordField(eye.first, eye.second);
}

void ChangePwdDialog::gateChangeButton()
{
    QLineEdit* watched = nullptr;
    if (m_mode == Authenticated) {
        watched = ui->new_pwd_le;
    } else if (m_iam == IamAdmin && m_change != ChangeAdmin) {
        qWarning() << "You incorrect use this dialog";
        APP_LOG(APP_LOG_WARNING, "Incorrect usage the change pwd dialog");
        return;
    } else {
        watched = ui->current_pwd_le;
    }
    ui->change_btn->setEnabled(false);
    QPushButton* button = ui->change_btn;
    connect(watched, &QLineEdit::textChanged, watched,
            [button](const QString& text) { button->setEnabled(text.size() >= kMinPasswordChars); });
}

void ChangePwdDialog::setPolicy(PasswordPolicy policy)
{
    m_policy = policy;
    m_validator = std::make_unique<TextFieldsValidator>(TextFieldsValidator::forPolicy(policy));
    setDefaultPwdPolicyFrame();
}

void ChangePwdDialog::updateWindow()
{
    ui->error_frame->adjustSize();
    adjustSize();
    update();
}

uint32_t ChangePwdDialog::getUserIdFor(bool tell)
{
    if (m_change == ChangeAdmin)
        return 0;
    const auto* info = app_global_state::instance()->getCurrentDeviceInformation();
    if (!info || info->accountIds.size() <= 1) {
        if (tell) {
            MessageFBox box(tr("No users found"), nullptr, MessageFBox::Information);
            box.exec();
        }
        return kNoAccount;
    }
    for (uint32_t id : info->accountIds)
        if (id != 0)
            return id;
    return kNoAccount;
}

void ChangePwdDialog::setPwdPoliciesFrame(const QString& text)
{
    ui->pwd_must_be_dyn_textarea->setText(QString());
    ui->pwd_must_be_dyn_textarea->setText(text);
    update();
}

void ChangePwdDialog::setDefaultPwdPolicyFrame()
{
    m_policyText->set(m_policy);
    setPwdPoliciesFrame(m_policyText->getStr());
}

void ChangePwdDialog::resetLineEdits()
{
    dialogs::clearField(ui->current_pwd_le);
    dialogs::clearField(ui->new_pwd_le);
    dialogs::clearField(ui->approve_new_pwd_le);
}

bool ChangePwdDialog::newPasswordAccepted(const QString& fresh, const QString& confirmation, bool warnOnPolicy)
{
    if (fresh != confirmation) {
        MessageFBox box(tr("The new password and its confirmation don't match"), this, MessageFBox::Warning);
        box.exec();
        resetLineEdits();
        setDefaultPwdPolicyFrame();
        return false;
    }
    const bool passes = dialogs::checkNewPassword(fresh, *m_validator, *m_policyText);
    setPwdPoliciesFrame(m_policyText->getStr());
    if (!passes && warnOnPolicy)
        dialogs::showPolicyViolation(this);
    return passes;
}

void ChangePwdDialog::on_change_btn_clicked()
{
    QString current = ui->current_pwd_le->text();
    QString fresh = ui->new_pwd_le->text();
    QString confirmation = ui->approve_new_pwd_le->text();
    TextsWipe wipeTexts{&current, &fresh, &confirmation};
    if (!newPasswordAccepted(fresh, confirmation, true))
        return;

    std::shared_ptr<Device> device = dialogs::primaryDevice();
    if (!device) {
        dialogs::showNoDevice(this);
        return;
    }
    const uint32_t target = getUserIdFor();
    if (target == kNoAccount)
        return;
    std::vector<uint8_t> currentBytes = dialogs::passwordBytes(ui->current_pwd_le);
    std::vector<uint8_t> newBytes = dialogs::passwordBytes(ui->new_pwd_le);
    dialogs::BytesWipe wipeBytes{&currentBytes, &newBytes};
    // The typed form of the factory password must keep meaning the factory
    // password alone.
    if (target == 0 && AppSettings::isDefaultAdminPassword(newBytes.data(), newBytes.size())) {
        MessageFBox box(tr("The new administrator password must differ from the factory password"), this,
                        MessageFBox::Warning);
        box.exec();
        resetLineEdits();
        setDefaultPwdPolicyFrame();
        return;
    }
    const uint32_t who = m_iam == IamAdmin ? 0 : (m_change == ChangeAdmin ? 1 : target);
    if (m_mode == Authenticate && who == 0)
        AppSettings::toAdminPasswordForm(currentBytes);

    bool changed = false;
    try {
        const DeviceOperations::PasswordChange result =
            DeviceOperations::changePassword(device, who, target, currentBytes, newBytes, m_mode == Authenticated);
        changed = result == DeviceOperations::PasswordChange::Changed;
        if (result == DeviceOperations::PasswordChange::CurrentPasswordRefused)
            onLocalProcessingError(QStringLiteral("the current password does not match the session's"));
    } catch (...) {
        resetLineEdits();
        setDefaultPwdPolicyFrame();
        throw;
    }
    if (changed) {
        resetLineEdits();
        setDefaultPwdPolicyFrame();
        accept();
    }
}

bool ChangePwdDialog::handleLocalException(const std::exception& e)
{
    if (const auto* applet = dynamic_cast<const StolvexAppletException*>(&e)) {
        const QString text = AppletExceptionToUser::errorsInstance[applet->code];
        APP_LOG(APP_LOG_WARNING, "ChangePwdDialog handled AppletException(code %s): %s",
                std::to_string(applet->code).c_str(), text.toUtf8().constData());
        return onAppletProcessingError(*applet);
    }
    // The host's side of a failed key exchange: a wrong password as well.
    if (DeviceErrors::isWrongPassword(e)) {
        showWrongPassword();
        return true;
    }
    // Not handled here: the routing closes the dialog, so say why first.
    APP_LOG(APP_LOG_ERROR, "ChangePwdDialog: %s", e.what());
    MessageFBox box(dialogs::errorText(e), this, MessageFBox::Error);
    box.exec();
    return false;
}

bool ChangePwdDialog::onAppletProcessingError(const MainAppletExceptionType& e)
{
    APP_LOG(APP_LOG_WARNING, "Trying process AppletException(code %s) inside onAppletProcessingError",
            std::to_string(e.code).c_str());
    const QString text = dialogs::errorText(e);
    if (e.code == ACCOUNT_BLOCKED) {
        MessageFBox box(text, this, MessageFBox::Error);
        box.exec();
        reject();
        return true;
    }
    if (!DeviceErrors::isWrongPassword(e)) {
        MessageFBox box(text, this, MessageFBox::Error);
        box.exec();
        return false;
    }
    showWrongPassword();
    return true;
}

void ChangePwdDialog::showWrongPassword()
{
    const QString text = AppletExceptionToUser::errorsInstance[INVALID_PASSWORD];
    bool countersKnown = false;
    int sessionLeft = 0;
    int totalLeft = 0;
    try {
        std::shared_ptr<Device> device = dialogs::primaryDevice();
        const uint32_t target = getUserIdFor(false);
        if (device && target != kNoAccount) {
            const AccountParameters account = DeviceOperations::accountParameters(device, target);
            sessionLeft = account.attempts[AccountParameters::SessionLeft];
            totalLeft = account.attempts[AccountParameters::TotalLeft];
            countersKnown = true;
        }
    } catch (const std::exception& readError) {
        APP_LOG(APP_LOG_ERROR, "ChangePwdDialog: the attempt counters could not be read: %s", readError.what());
    }

    if (countersKnown && (sessionLeft == 0 || totalLeft == 0)) {
        app_global_state* state = app_global_state::instance();
        if (state->PD_IsBlocked())
            state->rereadPrimaryDevice();
        MessageFBox box(text, this, MessageFBox::Error);
        box.exec();
        reject();
        return;
    }

    ui->error_frame->show();
    ui->warning_frame->show();
    ui->attempts_counter_frame->setVisible(countersKnown);
    ui->attempts_frame_counter_lbl->setText(QString::number(sessionLeft));
    ui->pwd_block_frame->setVisible(countersKnown && totalLeft <= 9);
    ui->attempts_frame_counter_lbl_2->setText(QString::number(totalLeft));
    resetLineEdits();
    setDefaultPwdPolicyFrame();
    updateWindow();
}

void ChangePwdDialog::onLocalProcessingError(const QString& errorMessage)
{
    APP_LOG(APP_LOG_WARNING, "Trying process %s inside onLocalProcessingError", errorMessage.toUtf8().constData());
    ui->error_frame->show();
    ui->warning_frame->show();
    ui->attempts_counter_frame->hide();
    ui->pwd_block_frame->hide();
    resetLineEdits();
    setDefaultPwdPolicyFrame();
}

ChangePwd4OtherDevDialog::ChangePwd4OtherDevDialog(std::shared_ptr<Device> master, std::shared_ptr<Device> slave,
                                                   QWidget* parent)
    : ChangePwdDialog(Authenticated, IamAdmin, ChangeUser, parent, NoPolicyRead{}), m_master(std::move(master)),
      m_slave(std::move(slave))
{
    // The slave's own policy for the account that will change.
    PasswordPolicy policy;
    if (m_slave) {
        m_target = getLastAccountIDFor(m_slave);
        if (m_target != 0 && m_target != kNoAccount)
            policy = DeviceOperations::accountParameters(m_slave, m_target).policy;
    }
    setPolicy(policy);
}

void ChangePwd4OtherDevDialog::on_change_btn_clicked()
{
    qDebug() << "Entered in slave dev version of on_change_btn_clicked()";
    QString fresh = ui->new_pwd_le->text();
    QString confirmation = ui->approve_new_pwd_le->text();
    TextsWipe wipeTexts{&fresh, &confirmation};
    if (!newPasswordAccepted(fresh, confirmation, false))
        return;
    std::vector<uint8_t> newBytes = dialogs::passwordBytes(ui->new_pwd_le);
    dialogs::BytesWipe wipeNew{&newBytes};
    resetLineEdits();

    // Never the administrator's own password, never a missing account.
    if (!m_slave || m_target == 0 || m_target == kNoAccount)
        throw UserFacingError(tr("The slave device does not have other accounts insted of admin"));

    // Whatever happens below, the slave does not stay signed in.
    DeviceOperations::SlaveSignOut signOut(m_slave);
    signOut.arm();
    if (!loginAsAdminOnSlave(m_master, m_slave))
        throw UserFacingError(tr("Master key is not equal with slave key"));
    std::vector<uint8_t> noCurrent;
    if (DeviceOperations::changePassword(m_slave, 0, m_target, noCurrent, newBytes, true) ==
        DeviceOperations::PasswordChange::Changed)
        accept();
}
