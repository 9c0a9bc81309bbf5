#include "core/async_task.h"
#include "dialogs/show_token_info_dialog.h"
#include "ui/framework/app_log.h"

#include "ui_show_token_info_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTimer>

#include "core/device_operations.h"
#include "core/device_time.h"
#include "core/global_state.h"
#include "dialogs/dialog_helpers.h"
#include "ui/widgets/BasicDelegate.h"
#include "ui/widgets/InputHelpers.h"
#include "ui/messages/MessageFBox.h"

namespace {

QString tq(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

QString yesNo(bool on)
{
    return on ? tq(QT_TRANSLATE_NOOP("QObject", "Yes")) : tq(QT_TRANSLATE_NOOP("QObject", "No"));
}

QString minutesOrNo(unsigned minutes)
{
    return minutes ? QString::number(minutes) + tq(QT_TRANSLATE_NOOP("QObject", " mins"))
                   : tq(QT_TRANSLATE_NOOP("QObject", "No"));
}

const char* const kLabels[TokenItem::kRows] = {
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Serial number"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Initialized"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     State of secured partition"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Secured partition"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Size of secured partition"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Version of software"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Fullname"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Account number of the SKZI"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     The date of the current initialization"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Days of till the re-initialization"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Access control"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     Inactivity of the device"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     The complexity and length\n     of user passwords"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     The number of unsuccessful password\n     entry in one session"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     The limit of password expiration"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog", "     The number of unsuccessful\n     password entry attempts"),
    QT_TRANSLATE_NOOP("ShowTokenInfoDialog",
                      "     The number of previous password\n     values that the new one does\n     not match"),
};

} // namespace

void TokenItem::add(const DeviceInformation& info)
{
    initialized = yesNo(info.accountIds.size() > 1);
    // The word at bytes 20-23 of the memory-card information, in 512 units.
    const uint64_t size = static_cast<uint64_t>(info.memoryCardInfo.partitionCount) * 512u;
    partitionSize = size <= 1023
                        ? QString::number(size) + QLatin1Char(' ') + tq(QT_TRANSLATE_NOOP("QObject", "MB"))
                        : QString::number(size / 1024) + QLatin1Char(' ') + tq(QT_TRANSLATE_NOOP("QObject", "GB"));
}

void TokenItem::add(const AccountParameters& account)
{
    const uint8_t sessionLeft = account.attempts[AccountParameters::SessionLeft];
    partitionLockState =
        sessionLeft != 0 ? tq(QT_TRANSLATE_NOOP("QObject", "Not locked")) : tq(QT_TRANSLATE_NOOP("QObject", "Locked"));
    attemptsInSession = QString::number(sessionLeft);
    const PasswordPolicy policy = account.policy;
    accessControl +=
        tq(QT_TRANSLATE_NOOP("QObject", "\nAllow user to change password \u2013 ")) + yesNo(policy.userMayChange());
    accessControl += tq(QT_TRANSLATE_NOOP("QObject", "\nRequire mandatory change of default password \u2013 ")) +
                     yesNo(policy.mustChange());
    passwordComplexity +=
        tq(QT_TRANSLATE_NOOP("QObject", "\nMinimum password length \u2013 ")) + QString::number(policy.minLength());
    passwordComplexity += tq(QT_TRANSLATE_NOOP("QObject", "\nLowercase letters \u2013 ")) + yesNo(policy.lowerCase());
    passwordComplexity += tq(QT_TRANSLATE_NOOP("QObject", "\nNumbers \u2013 ")) + yesNo(policy.digits());
    passwordComplexity += tq(QT_TRANSLATE_NOOP("QObject", "\nCapital letters \u2013 ")) + yesNo(policy.upperCase());
    passwordComplexity +=
        tq(QT_TRANSLATE_NOOP("QObject", "\nSpecial characters \u2013 ")) + yesNo(policy.specialChars());
    attempts = QString::number(account.opaqueWord1);
    previousPasswords = QString::number(policy.historyCount());
}

void TokenItem::add(const AdditionalInitInformation& info, int64_t now)
{
    fullName = QString::fromStdString(AdditionalInitInformation::text(info._full_name));
    accountNumberSkzi = QString::fromStdString(AdditionalInitInformation::text(info._account_number_skzi));
    initializationDate = utcTimeText(info._unix_time_of_device_initialized, '-', ' ', ':');
    const int64_t lifetime = info._pwd_lifetime_days;
    const int64_t left = lifetime * 86400 + static_cast<int64_t>(info._unix_time_of_device_initialized) - now;
    const uint16_t days = left < 86400 ? 0 : static_cast<uint16_t>(left / 86400);
    daysTillReinitialization = QString::number(days) + tq(QT_TRANSLATE_NOOP("QObject", " days"));
    inactivity = minutesOrNo(info._no_device_activity_mins);
    passwordExpiration = QString::number(lifetime) + tq(QT_TRANSLATE_NOOP("QObject", " days"));
    accessControl += tq(QT_TRANSLATE_NOOP("QObject", "\nAllow administrator to change password \u2013 ")) +
                     yesNo(info._allow_change_user_pwd_by_admin);
    accessControl += tq(QT_TRANSLATE_NOOP("QObject", "\nDisconnecting a secured partition via \u2013 ")) +
                     minutesOrNo(info._no_device_activity_mins);
}

QString TokenItem::text(int row) const
{
    const QString* rows[kRows] = {
        &serialNumber,    &initialized,      &partitionLockState, &partitionConnection, &partitionSize,
        &softwareVersion, &fullName,         &accountNumberSkzi,  &initializationDate,  &daysTillReinitialization,
        &accessControl,   &inactivity,       &passwordComplexity, &attemptsInSession,   &passwordExpiration,
        &attempts,        &previousPasswords};
    return row >= 0 && row < kRows ? *rows[row] : QString();
}

const char* TokenItem::label(int row)
{
    return row >= 0 && row < kRows ? kLabels[row] : "";
}

ShowTokenInfoDialog::ShowTokenInfoDialog(QWidget* parent, Mode mode)
    : BaseDialog(parent), ui(new Ui_ShowTokenInfoDialog), m_mode(mode), m_delegate(new BasicDelegate(this))
{
    ui->setupUi(this);
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    m_enterShortcut = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    connect(m_returnShortcut, &QShortcut::activated, this, &ShowTokenInfoDialog::on_OK_btn_clicked);
    connect(m_enterShortcut, &QShortcut::activated, this, &ShowTokenInfoDialog::on_OK_btn_clicked);
    resetTable();
    QTimer::singleShot(100, this, &ShowTokenInfoDialog::checkScrollBarVisible);
    ui->tableViewInfo->setWordWrap(true);
    ui->tableViewInfo->setTextElideMode(Qt::ElideNone);
    ui->tableViewInfo->resizeRowsToContents();
    ui->tableViewInfo->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Wrapped cells take their height from their column's width: when the
    // columns change (a scroll bar comes, the style changes), the rows follow.
    connect(ui->tableViewInfo->horizontalHeader(), &QHeaderView::sectionResized, ui->tableViewInfo,
            &QTableView::resizeRowsToContents, Qt::QueuedConnection);

    std::shared_ptr<Device> device = dialogs::primaryDevice();
    if (!device) {
        dialogs::showNoDevice(this);
        append(m_item);
        return;
    }
    const DeviceInformation* info = app_global_state::instance()->getCurrentDeviceInformation();
    std::optional<DeviceInformation> known;
    if (info)
        known = *info;
    // The commands in their order (serial number, the user account when the
    // device has one, the additional information) off the GUI thread; the
    // table is filled once all have answered.
    const bool withUser = known && known->accountIds.size() > 1;
    // Only reads: leaving before the answers came loses nothing.
    setBusyClose(BusyClose::AfterWork);
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadDriveDetails),
        [device, withUser]() {
            DeviceAnswers answers;
            answers.serialNumber = DeviceOperations::serialNumber(device);
            if (withUser)
                answers.user = DeviceOperations::accountParameters(device, 1);
            answers.additional = DeviceOperations::additionalInitInformation(device);
            return answers;
        },
        [this, known](AsyncTask::Outcome<DeviceAnswers> read) {
            try {
                fill(read.get(), known);
            } catch (const std::exception& e) {
                // Nothing of the device is known: the dialog does not stay.
                handleLocalException(e);
                reject();
            }
        });
}

void ShowTokenInfoDialog::fill(const DeviceAnswers& answers, const std::optional<DeviceInformation>& info)
{
    m_item.serialNumber = QString::fromStdString(answers.serialNumber);
    if (info) {
        m_item.add(*info);
        // The program's one rule, as the main window reads the drive: an
        // account alone may be what a cut initialization left.
        m_item.initialized = yesNo(app_global_state::instance()->currentDeviceIsInitialized());
        if (answers.user)
            m_item.add(*answers.user);
    }
    m_item.partitionConnection = app_global_state::instance()->getStatus() == application_status::PartitionConnected
                                     ? tq(QT_TRANSLATE_NOOP("QObject", "Connected"))
                                     : tq(QT_TRANSLATE_NOOP("QObject", "Disconnected"));
    m_item.add(answers.additional, QDateTime::currentSecsSinceEpoch());
    append(m_item);
    APP_LOG(APP_LOG_DEBUG, "Append item");
    // The rows came after the first look at the scroll bar.
    QTimer::singleShot(100, this, &ShowTokenInfoDialog::checkScrollBarVisible);
}

ShowTokenInfoDialog::~ShowTokenInfoDialog()
{
    delete m_returnShortcut;
    delete m_enterShortcut;
    delete ui;
    delete m_model;
}

void ShowTokenInfoDialog::resetTable()
{
    allocateData(m_model);
    m_model->setColumnCount(2);
    m_delegate->setBottomRounded(true);
    m_delegate->enableHoverStyle(false);
    // Russian labels and the policy lists are longer than their column.
    m_delegate->setWrapText(true);
    ui->tableViewInfo->setModel(m_model);
    ui->tableViewInfo->setItemDelegate(m_delegate);
    ui->tableViewInfo->horizontalHeader()->hide();
    ui->tableViewInfo->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void ShowTokenInfoDialog::append(const TokenItem& item)
{
    const int first = m_model->rowCount();
    QFont labelFont = ui->tableViewInfo->font();
    labelFont.setWeight(63);
    for (int row = 0; row < TokenItem::kRows; ++row) {
        auto* label = new QStandardItem(QCoreApplication::translate("ShowTokenInfoDialog", TokenItem::label(row)));
        label->setFont(labelFont);
        label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* value = new QStandardItem(item.text(row));
        value->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_model->setItem(first + row, 0, label);
        m_model->setItem(first + row, 1, value);
    }
    ui->tableViewInfo->resizeRowsToContents();
}

void ShowTokenInfoDialog::checkScrollBarVisible()
{
    if (!ui->tableViewInfo->verticalScrollBar()->isVisible())
        return;
    QString style = ui->tableViewInfo->styleSheet();
    if (style.contains(QStringLiteral("border-right: none;")))
        return;
    style.replace(QStringLiteral("background: #FFFFFF;"), QStringLiteral("background: #FFFFFF; border-right: none;"));
    ui->tableViewInfo->setStyleSheet(style);
}

void ShowTokenInfoDialog::on_OK_btn_clicked()
{
    if (isBusy()) {
        reject(); // closes once the device has answered
        return;
    }
    accept();
}

void ShowTokenInfoDialog::onProcessingError(const QString& errorMessage)
{
    APP_LOG(APP_LOG_DEBUG, "%s", errorMessage.toUtf8().constData());
    MessageFBox::tell(errorMessage, this, MessageFBox::Error);
}
