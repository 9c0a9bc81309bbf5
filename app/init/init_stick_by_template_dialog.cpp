#include "init/init_stick_by_template_dialog.h"

#include <QDebug>
#include <QLineEdit>
#include <QMetaType>
#include <QPushButton>
#include <QStackedWidget>

#include "core/app_log.h"
#include "core/device_operations.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "core/master_partition.h"
#include "init/init_secrets.h"
#include "init/slave_init_record.h"
#include "ui/messages/MessageFBox.h"

namespace {

const char* const kFormContext = "InitStickByTmpDialog";
const char* const kContext = "InitStickByTemplateDialog";

} // namespace

void Ui_InitStickByTmpDialog::setupUi(QDialog* dialog)
{
    stackedWidget = InitPages::setUpDialogFrame(dialog, QStringLiteral("InitStickByTmpDialog"), kFormContext);
    const QStringList steps = {QStringLiteral("General information"), QStringLiteral("User password")};
    const QStringList later = {QString(), QStringLiteral(":/img/number-icons/circle_two_60px.png")};

    InitPages::PageLayout general;
    general.context = kFormContext;
    general.pageName = QStringLiteral("general_info_page");
    general.steps = {kFormContext,
                     QStringLiteral("general_info_stairs_frame"),
                     steps,
                     {QStringLiteral("pushButton_4"), QStringLiteral("pushButton")},
                     later,
                     {QStringLiteral("label"), QStringLiteral("label_90")},
                     {QStringLiteral("label_14")},
                     0};
    general.headingName = QStringLiteral("pushButton_21");
    general.headingText = "General Information";
    general.cardName = QStringLiteral("general_info_frame");
    general.buttons.backName = QStringLiteral("back_btn");
    general.buttons.forwardName = QStringLiteral("next_btn");
    general.buttons.cancelName = QStringLiteral("cancle_btn");
    const InitPages::Page first = InitPages::addPage(stackedWidget, general);
    generalInfo = InitPages::buildGeneralInfo(first, kFormContext);
    generalButtons = first.buttons;
    generalButtons.back->setEnabled(false);

    InitPages::PageLayout user;
    user.context = kFormContext;
    user.pageName = QStringLiteral("user_password_page");
    user.steps = {kFormContext,
                  QStringLiteral("user_password_stairs_frame"),
                  steps,
                  {QStringLiteral("pushButton_37"), QStringLiteral("pushButton_8")},
                  later,
                  {QStringLiteral("label_41"), QStringLiteral("label_54")},
                  {QStringLiteral("label_22")},
                  1};
    user.contentName = QStringLiteral("frame_3");
    user.headingName = QStringLiteral("pushButton_45");
    user.headingText = "User Password";
    user.cardName = QStringLiteral("user_password_frame");
    user.buttons.backName = QStringLiteral("back_btn_2");
    user.buttons.forwardName = QStringLiteral("init_btn");
    user.buttons.cancelName = QStringLiteral("cancle_btn_2");
    user.buttons.forwardText = "Initialize";
    user.buttons.forwardAccent = true;
    user.buttons.forwardWidth = 150;
    const InitPages::Page second = InitPages::addPage(stackedWidget, user);
    password = InitPages::buildPasswordCard(second, kFormContext, false);
    passwordButtons = second.buttons;
    stackedWidget->setCurrentIndex(0);
}

InitStickByTemplateDialog::InitStickByTemplateDialog(std::shared_ptr<Device> master, std::shared_ptr<Device> slave,
                                                     AdminTemplate adminTemplate, QWidget* parent)
    : BaseDialog(parent), ui(new Ui_InitStickByTmpDialog), m_master(std::move(master)), m_slave(std::move(slave)),
      m_template(adminTemplate)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    connect(ui->generalButtons.back, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_back_btn_clicked);
    connect(ui->passwordButtons.back, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_back_btn_clicked);
    connect(ui->generalButtons.forward, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_next_btn_clicked);
    connect(ui->generalButtons.cancel, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_cancle_btn_clicked);
    connect(ui->passwordButtons.cancel, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_cancle_btn_clicked);
    connect(ui->passwordButtons.forward, &QPushButton::clicked, this, &InitStickByTemplateDialog::on_init_btn_clicked);
    qRegisterMetaType<AccountParameters>("AccountParameters");
    InitPages::setUpPasswordFields(ui->password);
}

InitStickByTemplateDialog::~InitStickByTemplateDialog()
{
    m_generatedPassword.clear();
    resetPasswordLineEdits();
    delete ui;
}

void InitStickByTemplateDialog::onProcessingError(QString errorMessage)
{
    qDebug() << errorMessage;
    if (MessageFBox::tell(errorMessage, nullptr, MessageFBox::Error) == QDialog::Accepted)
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
    if (ui->stackedWidget->currentIndex() == 0 && !InitPages::generalInfoIsFilled(this, kContext, ui->generalInfo))
        return;
    ui->stackedWidget->setCurrentIndex(ui->stackedWidget->currentIndex() + 1);
}

void InitStickByTemplateDialog::on_cancle_btn_clicked()
{
    reject();
}

bool InitStickByTemplateDialog::currentPwdIsCorrectByPolicies() const
{
    ui->password.warnings->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    InitPages::PasswordCopies password(ui->password.password->text());
    InitPages::PasswordCopies approve(ui->password.approve->text());
    QStringList messages;
    if (password.bytes() != approve.bytes())
        messages << tr("Entered the passwords of user aren't equals");
    QString text = ui->password.approve->text();
    const PasswordPolicy policy = getAccountParametersForUserBy(m_template, 0, QStringLiteral("default_label")).policy;
    messages << InitPages::passwordViolations(kContext, policy, text);
    zkr_rng_clear_wrapper(text);
    InitPages::showWarningRows(ui->password.warnings, messages);
    return messages.isEmpty();
}

void InitStickByTemplateDialog::resetPasswordLineEdits()
{
    InitPages::clearPasswordField(ui->password.password);
    InitPages::clearPasswordField(ui->password.approve);
}

void InitStickByTemplateDialog::rebootInitedSlaveDevice()
{
    qDebug() << "rebootInitedDevice()";
    DeviceOperations::sendRestart(m_slave);
    qDebug() << "rebootDevice command on slave device was passed";
}

void InitStickByTemplateDialog::warn(const QString& text)
{
    MessageFBox::tell(text, this, MessageFBox::Warning);
}

QString InitStickByTemplateDialog::preconditionFailure()
{
    const app_global_state* state = app_global_state::instance();
    if (!state->isStillConnected(m_master))
        return tr("The master device is not connected.");
    if (!state->isStillConnected(m_slave))
        return tr("The device to initialize is not connected.");
    const std::string slaveSerial = DeviceOperations::serialNumber(m_slave);
    if (slaveSerial == DeviceOperations::serialNumber(m_master))
        return tr("The device to initialize is the master device itself.");
    if (!MasterPartition::isSafeFileNameComponent(slaveSerial))
        return tr("The serial number of the device to initialize cannot name its record file.");
    try {
        if (masterKeyIsExpired(m_master))
            return tr("The master device holds no valid master key. Create a new master key first.");
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_ERROR, "Reading the master keys failed: %s", e.what());
        return tr("The master keys could not be read from the master device.");
    }
    // The record must be able to go to the master's secured partition before
    // the slave is touched; the same test as the journal export's.
    QString why;
    if (!MasterPartition::find(m_master, &why))
        return why;
    return QString();
}

void InitStickByTemplateDialog::on_init_btn_clicked()
{
    if (!currentPwdIsCorrectByPolicies()) {
        resetPasswordLineEdits();
        return;
    }
    const QString failure = preconditionFailure();
    if (!failure.isEmpty()) {
        APP_LOG(APP_LOG_WARNING, "%s", "Slave initialization refused before touching the slave");
        warn(failure);
        return;
    }

    InitPages::PasswordCopies userPassword(ui->password.approve->text());
    m_generatedPassword.clear();
    m_generatedPassword = genAdminPasswordForSlaveDev(m_master, m_slave);
    struct WipeGenerated {
        SecureBuffer& buffer;
        ~WipeGenerated() { buffer.clear(); }
    } wipeGenerated{m_generatedPassword};
    DeviceOperations::SlaveSignOut signOut(m_slave);

    const auto makeInfo = [this] {
        m_info = getAdditionalInitInformationBy(m_template, 1, ui->generalInfo.department->text(),
                                                ui->generalInfo.position->text(), ui->generalInfo.fullName->text(),
                                                ui->generalInfo.additionalInfo->text(),
                                                ui->generalInfo.accountNumber->text());
        return m_info;
    };
    std::vector<uint8_t> user = userPassword.bytes();
    switch (DeviceOperations::initializeSlave(m_master, m_slave, m_template, m_generatedPassword, makeInfo, user)) {
    case DeviceOperations::SlaveInit::SignInRefused:
        warn(tr("Failed to chack default password on slave device") + QLatin1Char('\n') +
             tr("Reset the device to its factory settings before initializing it from the template."));
        return;
    case DeviceOperations::SlaveInit::KeyNotInstalled:
        warn(tr("Failed to install admin key on slave device"));
        return;
    case DeviceOperations::SlaveInit::MacFailed:
        warn(tr("Failed to get new init sequense for DSCh"));
        return;
    case DeviceOperations::SlaveInit::Initialized:
        break;
    }
    resetPasswordLineEdits();
    rebootInitedSlaveDevice();
    userPassword.wipe();
    m_generatedPassword.clear();

    if (!writeRecord())
        return;
    qDebug() << "Init slave was finished, The data wrote into the file!";
    accept();
}

bool InitStickByTemplateDialog::writeRecord()
{
    const std::string serial = DeviceOperations::serialNumber(m_slave);
    const std::string line = SlaveInitRecord::line(m_info);
    const DeviceFile::FilePath path = SlaveInitRecord::path(serial, m_info);
    // Asked again: the master may have left, or its secured partition been
    // disconnected, while the slave was being initialized. The record holds
    // the user's name and numbers, so it never goes to the open volume.
    QString why;
    DeviceFile::LogicalDrivePtr drive;
    try {
        if (app_global_state::instance()->isStillConnected(m_master))
            drive = MasterPartition::find(m_master, &why);
        else
            why = QStringLiteral("the master device is gone");
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    if (drive &&
        MasterPartition::appendDurably(drive, path.directory, path.fileName, QByteArray::fromStdString(line), &why))
        return true;
    const QByteArray reason = why.toUtf8();
    APP_LOG(APP_LOG_ERROR, "Error where writing logs to file in secured partition, exit: %s", reason.constData());
    MessageFBox::tell(tr("The device was initialized, but its initialization record could not be written to the "
                         "secured partition of the master device."),
                      this, MessageFBox::Error);
    return false;
}
