/*
 * Administers one connected drive, the slave, with the drive that was primary at opening as the
 * master. The poller's device list arrives in updateTableView, which rebuilds the table without
 * the master; the status of the first row then decides which commands the box offers, which one is
 * current and whether the execute button works. A click on that button resolves the row to a
 * device and starts the chosen command, after checking that the master is still the same drive.
 * Cancel, Escape and the window's close button all lead to runClosingSequence, which asks the
 * user, disconnects the master's LUNs, restarts the master and closes. m_masterLeft and m_closing
 * tie these paths together: the first bars a master that went away, the second keeps the closing
 * steps from starting twice and the poller from resuming meanwhile.
 */
#include "dialogs/manage_devices_dialog.h"

#include "ui_manage_devices_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "ui/framework/app_log.h"
#include "core/device_operations.h"
#include "core/device_worker.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "core/master_partition.h"
#include "dialogs/admin_subdialogs.h"
#include "dialogs/dialog_helpers.h"
#include "dialogs/status_delegate.h"
#include "ui/messages/MessageFBox.h"
#include "ui/framework/ResoursesWrapper.h"

namespace {

constexpr int kCommandCount = 6; // ListCommand 0..5 are offered
const char* const kFooterTextStyle =
    "font-style: Ubuntu;font-weight: 400;font-size: 12px;line-height: 12.6px;color: #E74117;";
const char* const kTableStyle =
    "QTableView { padding-left: 13px; padding-right: 13px; border: 1px solid rgba(35, 35, 35, 0.09); "
    "border-radius: 10px; background: #FFFFFF; }\n"
    "QTableView::item { border: none; padding: 5px; }\n"
    "QTableView::item:selected { background: transparent; color: black; }\n"
    "QHeaderView::section { background: white; border: none; padding: 5px; font-weight: bold; }";

// Uninitialized and NotFound share the gray icon, so only the text from stateTextFor tells them
// apart. The return after the switch covers a value outside the enum and gives an empty path.
QString iconPathFor(DeviceRowStatus status)
{
    switch (status) {
    case DeviceRowStatus::Uninitialized:
    case DeviceRowStatus::NotFound:
        return Resourses[TokenICO::Gray];
    case DeviceRowStatus::Initialized:
        return Resourses[TokenICO::Green];
    case DeviceRowStatus::Blocked:
        return Resourses[TokenICO::Red];
    }
    return QString();
}

// Translates the row's own status enum into the DeviceStatus key of the shared text table. A new
// DeviceRowStatus needs a case here, in iconPathFor and in actualizeTableByFirstDevState; without
// one the state cell stays empty.
QString stateTextFor(DeviceRowStatus status)
{
    switch (status) {
    case DeviceRowStatus::Uninitialized:
        return Text4DeviceStatus[DeviceStatus::Uninitialized];
    case DeviceRowStatus::Initialized:
        return Text4DeviceStatus[DeviceStatus::Initialized];
    case DeviceRowStatus::Blocked:
        return Text4DeviceStatus[DeviceStatus::Blocked];
    case DeviceRowStatus::NotFound:
        return Text4DeviceStatus[DeviceStatus::NotFound];
    }
    return QString();
}

// Whether the master holds a template; a drive that cannot be asked counts
// as holding none.
bool holdsTemplate(const std::shared_ptr<Device>& master)
{
    if (!master)
        return false;
    // The callers are the constructor, the button's label and the table refresh. A read error that
    // escaped here would break them off halfway, while a false merely offers to create a template
    // and keeps the execute button off for an uninitialized drive.
    try {
        return templateIsExistFor(master);
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_ERROR, "Reading the initialization template failed: %s", e.what());
        return false;
    }
}

} // namespace

// The order matters: m_master has to be set and the footer rows built before the command box is
// filled, because filling it already runs the change handler, which reads the master's template
// and shows a footer row. The table model has to exist before the poller can deliver a list.
ManageDevicesDialog::ManageDevicesDialog(QWidget* parent) : BaseDialog(parent), ui(new Ui_ManageDevicesDialog)
{
    ResoursesWrapper::initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dialogs::fixSizeToFit(this, size());
    // Both stay disabled until a device list with at least one drive other than the master reaches
    // actualizeTableByFirstDevState.
    disableExecButton();
    disableCommandTableBox();
    // The master is the drive that was primary when the dialog opened; once
    // it has left it is gone for this dialog, even when it comes back.
    app_global_state* state = app_global_state::instance();
    m_master = state->primaryDevice();
    if (m_master)
        m_masterSerial = QString::fromStdString(DeviceOperations::serialNumber(m_master));
    // The flag is only ever raised. If drive A was the master and is unplugged, the primary device
    // differs from m_master once and the flag stays up, even if A becomes primary again later.
    connect(state, &app_global_state::sig_app_status_changed, this, [this, state] {
        if (state->primaryDevice() != m_master)
            m_masterLeft = true;
    });

    buildFooterRows();
    m_noticeRow->hide();
    m_templateRow->hide();

    // The first item added becomes current and already runs the change
    // handler, which shows the template row.
    for (int key = 0; key < kCommandCount; ++key)
        ui->comand_cBox->addItem(Text4CommandList[static_cast<ListCommand>(key)]);
    ui->comand_cBox->setCurrentIndex(0);
    // The list's item rules of the style sheet (disabled commands greyed out)
    // apply only to items drawn by a styled delegate.
    ui->comand_cBox->setItemDelegate(new QStyledItemDelegate(ui->comand_cBox));

    setupTableView();

    m_poller = new DeviceListUpdaterWorker(this);
    connect(m_poller, &DeviceListUpdaterWorker::deviceListUpdated, this, &ManageDevicesDialog::updateTableView);
    connect(this, &QDialog::finished, m_poller, &DeviceListUpdaterWorker::stopPolling);
    connect(&deviceWork(), &DeviceWorkHost::deviceWorkRunning, this, &ManageDevicesDialog::pausePolling);
    // Queued, so polling begins from the event loop after the constructor has returned, with the
    // whole dialog set up.
    QMetaObject::invokeMethod(m_poller, "startPolling", Qt::QueuedConnection);

    updateTemplateBtnText();
}

ManageDevicesDialog::~ManageDevicesDialog()
{
    // A dialog over this one may still end its work while the children go.
    disconnect(&deviceWork(), nullptr, this, nullptr);
    delete ui;
}

bool ManageDevicesDialog::handleLocalException(const std::exception& e)
{
    return BaseDialog::handleLocalException(e);
}

// Builds two alternative rows in one footer: the notice for the log export and the button for the
// template. Both are added to the layout here, and processingCommandListEvent later shows at most
// one of them.
void ManageDevicesDialog::buildFooterRows()
{
    // A widget can hold only one layout, so one is created only when the form brought none.
    if (!ui->footer_frame->layout()) {
        auto* layout = new QHBoxLayout(ui->footer_frame);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* footer = ui->footer_frame->layout();

    m_noticeRow = new QWidget(ui->footer_frame);
    auto* noticeLayout = new QHBoxLayout(m_noticeRow);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    m_noticeIcon = new QLabel(m_noticeRow);
    m_noticeIcon->setPixmap(QPixmap(Resourses[StatusICO::Warning]));
    m_noticeText = new QLabel(Text4Label[LabelText::JournalClearedAfterExport], m_noticeRow);
    m_noticeText->setStyleSheet(QString::fromLatin1(kFooterTextStyle));
    noticeLayout->addWidget(m_noticeIcon);
    noticeLayout->addWidget(m_noticeText);
    noticeLayout->addStretch();

    m_templateRow = new QWidget(ui->footer_frame);
    auto* templateLayout = new QHBoxLayout(m_templateRow);
    templateLayout->setContentsMargins(0, 0, 0, 0);
    m_templateBtn = new QPushButton(m_templateRow);
    m_templateBtn->setObjectName(QStringLiteral("EditTmpBtn"));
    m_templateBtn->setCursor(Qt::PointingHandCursor);
    m_templateBtn->setStyleSheet(QString::fromLatin1(kFooterTextStyle));
    // Push buttons in a QDialog are auto-default, so Enter could press this one; switching that
    // off keeps the template editor from opening by accident.
    m_templateBtn->setAutoDefault(false);
    templateLayout->addWidget(m_templateBtn);
    templateLayout->addStretch();
    // Connected by hand, since the button is made in code and its object name does not fit the
    // on_<name>_clicked pattern of the slot.
    connect(m_templateBtn, &QPushButton::clicked, this, &ManageDevicesDialog::on_edit_template_btn_clicked);

    footer->addWidget(m_noticeRow);
    footer->addWidget(m_templateRow);
}

void ManageDevicesDialog::enableExecButton()
{
    ui->exec_btn->setEnabled(true);
}
void ManageDevicesDialog::disableExecButton()
{
    ui->exec_btn->setEnabled(false);
}
void ManageDevicesDialog::enableCommandTableBox()
{
    ui->comand_cBox->setEnabled(true);
}
void ManageDevicesDialog::disableCommandTableBox()
{
    ui->comand_cBox->setEnabled(false);
}

// The box carries only texts, and Text4CommandList is used in both directions, from command to
// text and back. The texts must therefore stay distinct, or the wrong command would be found here
// and in on_exec_btn_clicked.
void ManageDevicesDialog::on_comand_cBox_currentIndexChanged(const QString& text)
{
    processingCommandListEvent(Text4CommandList[text]);
    APP_LOG(APP_LOG_DEBUG, "on_comand_cBox_currentIndexChanged: %s", text.toUtf8().constData());
}

// Starts from a footer with nothing shown and then brings up the one row that belongs to the
// command; commands other than the template initialization and the log export leave it empty.
void ManageDevicesDialog::processingCommandListEvent(ListCommand command)
{
    ui->comand_frame->setEnabled(false);
    ui->comand_frame->hide();
    // The row pointers are null until buildFooterRows has run, so the handler tolerates being
    // called before that.
    if (m_noticeRow)
        m_noticeRow->hide();
    if (m_templateRow)
        m_templateRow->hide();
    if (!ui->footer_frame->layout()) {
        auto* layout = new QHBoxLayout(ui->footer_frame);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (command == ListCommand::InitializeByTemplate) {
        updateTemplateBtnText();
        if (m_templateRow)
            m_templateRow->show();
    } else if (command == ListCommand::ExportEventLogs) {
        if (m_noticeRow)
            m_noticeRow->show();
    }
}

// Asks through master(), not m_master: once the master has left, the answer is null, no drive is
// queried, and the label falls back to creating a template.
void ManageDevicesDialog::updateTemplateBtnText()
{
    if (!m_templateBtn)
        return;
    m_templateBtn->setText(holdsTemplate(master()) ? Text4Button[ButtonText::EditInitTemplate]
                                                   : Text4Button[ButtonText::CreateInitTemplate]);
}

void ManageDevicesDialog::on_edit_template_btn_clicked()
{
    // drivesStillHere may close the dialog, so nothing may follow a false. After a true, m_master
    // is the current primary drive and can be handed to the editor directly.
    if (isBusy() || !drivesStillHere(nullptr))
        return;
    if (runTemplateEditor(m_master) != QDialog::Accepted)
        return;
    APP_LOG(APP_LOG_DEBUG, "Accepted EditTemplateDialog");
    MessageFBox::tell(tr("The template has been written successfully"), this, MessageFBox::Success);
    updateTemplateBtnText();
    // For an uninitialized slave the execute button was held back by the missing template. The
    // template is read again here, so the button comes on without waiting for the next device
    // list.
    if (holdsTemplate(master()))
        enableExecButton();
}

// Derives the whole command box from the first row. It runs after every table rebuild, so the
// command that belongs to the row's status becomes current again each time, except for NotFound,
// which leaves the current one alone.
void ManageDevicesDialog::actualizeTableByFirstDevState()
{
    const DeviceData first = getFirstDevice();
    if (first.serialNumber.isEmpty()) {
        disableExecButton();
        disableCommandTableBox();
        return;
    }
    enableCommandTableBox();
    enableExecButton();
    // Clears what an earlier first row had enabled; the cases below then only add. Without this, a
    // drive that went from Initialized to Blocked would still offer the log export.
    disableAllCommandsInTableRows();
    enableCommandInTable(ListCommand::RegulatoryControlPDSCh);
    switch (first.status) {
    case DeviceRowStatus::Initialized:
        enableCommandInTable(ListCommand::ExportEventLogs);
        enableCommandInTable(ListCommand::FactoryReset);
        enableCommandInTable(ListCommand::UpdatePDSCh);
        setCurrentCommandInTable(ListCommand::ExportEventLogs);
        break;
    case DeviceRowStatus::Blocked:
        enableCommandInTable(ListCommand::Unlocking);
        setCurrentCommandInTable(ListCommand::Unlocking);
        break;
    case DeviceRowStatus::Uninitialized:
        enableCommandInTable(ListCommand::InitializeByTemplate);
        // A slave cut during its initialization no longer takes the factory
        // password, and the initialization then asks for a factory reset.
        enableCommandInTable(ListCommand::FactoryReset);
        setCurrentCommandInTable(ListCommand::InitializeByTemplate);
        // Initialization cannot run without a template, so this takes back the enableExecButton
        // above. on_edit_template_btn_clicked enables the button again once a template is written.
        if (!holdsTemplate(master()))
            disableExecButton();
        break;
    case DeviceRowStatus::NotFound:
        break;
    }
    // Comes after the switch so that it wins over the status. If unlocking was refused and the row
    // now reads Initialized, the switch picks the log export, and this enables Unlocking and makes
    // it current again. An unset m_refused has an empty serial and cannot match, because an empty
    // first serial has already returned above.
    if (m_refused.serial == first.serialNumber) {
        enableCommandInTable(m_refused.command);
        setCurrentCommandInTable(m_refused.command);
    }
}

// Reads the slave back from the table model rather than from the poller, so a command acts on the
// drive the user sees in the first row. Callers test the serial number for emptiness before they
// use the status.
DeviceData ManageDevicesDialog::getFirstDevice()
{
    DeviceData first;
    if (!m_model || m_model->rowCount() == 0) {
        APP_LOG(APP_LOG_DEBUG, "Table doesn't have elements");
        return first;
    }
    const QStandardItem* serial = m_model->item(0, 0);
    const QStandardItem* status = m_model->item(0, StatusDelegate::kStatusColumn);
    if (!serial || !status)
        return first;
    first.serialNumber = serial->data(Qt::DisplayRole).toString();
    first.status = static_cast<DeviceRowStatus>(status->data(StatusDelegate::kStatusRole).toInt());
    APP_LOG(APP_LOG_DEBUG, "The current first device: %s", first.serialNumber.toUtf8().constData());
    return first;
}

namespace {

// QComboBox uses a QStandardItemModel unless given another model. With a different one the cast
// yields null, and the callers change nothing, since items could not be disabled one by one.
QStandardItemModel* itemModelOf(QComboBox* box)
{
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (!model)
        APP_LOG(APP_LOG_WARNING, "Could not get ItemModel from QComboBox");
    return model;
}

// Finds the row by its text, not by the command's number, so the order of the box does not matter
// and a command without a row is passed over. Disabling an item does not move the current index,
// so callers have to choose a command as well.
void setCommandEnabled(QComboBox* box, ListCommand command, bool enabled)
{
    QStandardItemModel* model = itemModelOf(box);
    if (!model)
        return;
    const QString text = Text4CommandList[command];
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* item = model->item(row);
        if (item && item->data(Qt::DisplayRole).toString() == text)
            item->setEnabled(enabled);
    }
}

} // namespace

void ManageDevicesDialog::enableCommandInTable(ListCommand command)
{
    setCommandEnabled(ui->comand_cBox, command, true);
}

void ManageDevicesDialog::disableCommandInTable(ListCommand command)
{
    setCommandEnabled(ui->comand_cBox, command, false);
}

// Callers enable the command first, then select it. The change signal fires only if the index
// really changes, so the footer is redone only then; a text that is not in the box gives -1 and
// leaves the selection as it is.
void ManageDevicesDialog::setCurrentCommandInTable(ListCommand command)
{
    if (!itemModelOf(ui->comand_cBox))
        return;
    const int index = ui->comand_cBox->findText(Text4CommandList[command], Qt::MatchExactly);
    if (index >= 0)
        ui->comand_cBox->setCurrentIndex(index);
}

// Walks the enum up to and including Unknown, so Unknown has to stay its last value for the loop
// to reach all commands.
void ManageDevicesDialog::disableAllCommandsInTableRows()
{
    for (int key = 0; key <= static_cast<int>(ListCommand::Unknown); ++key)
        disableCommandInTable(static_cast<ListCommand>(key));
}

void ManageDevicesDialog::setupTableView()
{
    m_model = new QStandardItemModel(0, 2, this);
    // Changed cells can need more or less room, so both columns are fitted again.
    connect(m_model, &QStandardItemModel::dataChanged, this, [this]() {
        ui->tableView->resizeColumnToContents(0);
        ui->tableView->resizeColumnToContents(1);
    });
    QTableView* view = ui->tableView;
    view->setModel(m_model);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Nothing can be selected because the table offers no choice: the slave is always the first
    // row.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFocusPolicy(Qt::NoFocus);
    view->setShowGrid(false);
    // The view does not take ownership of a column delegate; making the view its parent is what
    // frees it.
    view->setItemDelegateForColumn(StatusDelegate::kStatusColumn, new StatusDelegate(view));
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    view->horizontalHeader()->setDefaultSectionSize(150);
    view->verticalHeader()->setDefaultSectionSize(40);
    view->setStyleSheet(QString::fromLatin1(kTableStyle));
}

// Removes the rows only. QStandardItemModel::clear() would also drop the two columns the view was
// set up with.
void ManageDevicesDialog::clearTableView()
{
    if (m_model)
        m_model->removeRows(0, m_model->rowCount());
}

// The status is stored twice: as text for the user and as a number under kStatusRole, from which
// getFirstDevice restores the enum. The state item lands in column 1, so
// StatusDelegate::kStatusColumn must name that column. The model owns both items once the row is
// appended.
void ManageDevicesDialog::addRowToTableView(const QString& serial, const QString& iconPath, const QString& stateText,
                                            DeviceRowStatus status)
{
    auto* serialItem = new QStandardItem(serial);
    serialItem->setData(QIcon(iconPath), Qt::DecorationRole);
    auto* stateItem = new QStandardItem(stateText);
    stateItem->setData(static_cast<int>(status), StatusDelegate::kStatusRole);
    m_model->appendRow({serialItem, stateItem});
}

// Rebuilds the table from scratch and keeps the order of the list, which decides who is the slave.
// With serials 1001 (the master), 1002 and 1003, the rows become 1002 and 1003, and commands go to
// 1002. The box is updated last, because it reads the new first row.
void ManageDevicesDialog::updateTableView(const QList<DeviceData>& devices)
{
    clearTableView();
    for (const DeviceData& row : devices)
        if (row.serialNumber != m_masterSerial)
            addRowToTableView(row.serialNumber, iconPathFor(row.status), stateTextFor(row.status), row.status);
    actualizeTableByFirstDevState();
}

void ManageDevicesDialog::updateInformationAboutDevices()
{
    // The slot is looked up by name at run time, as in the constructor, so renaming it in the
    // poller also means changing this string; the compiler will not notice.
    QMetaObject::invokeMethod(m_poller, "updateCashedDeviceInformation", Qt::QueuedConnection);
}

// Checks from the cheapest to the most specific: busy, an empty table, the master, then the slave.
// Each failure returns before m_commandWait and m_refused are touched, so a click that starts
// nothing keeps the remembered refused command.
void ManageDevicesDialog::on_exec_btn_clicked()
{
    if (isBusy())
        return;
    const ListCommand command = Text4CommandList[ui->comand_cBox->currentText()];
    const DeviceData first = getFirstDevice();
    if (first.serialNumber.isEmpty()) {
        APP_LOG(APP_LOG_ALERT, "Couldn't get device for initialization");
        MessageFBox::tell(tr("Connect the device to run the command on"), this, MessageFBox::Warning);
        return;
    }
    // The master is the drive the dialog was opened for, never whichever
    // drive is primary now.
    if (!drivesStillHere(nullptr))
        return;
    // The row holds only a serial number and may be older than the controller's list, so the
    // device is looked up at the moment of the click.
    const std::shared_ptr<Device> slave =
        app_global_state::instance()->deviceBySerial(first.serialNumber.toStdString());
    if (!slave) {
        APP_LOG(APP_LOG_ALERT, "Device for initialization isn't valid!");
        tellSlaveGone(first.serialNumber.toStdString());
        return;
    }
    const std::shared_ptr<Device> master = m_master;
    // runOnSlave passes this on with each piece of device work, so it has to be filled before any
    // command starts.
    m_commandWait = {first.serialNumber, ui->comand_cBox->currentText()};
    m_refused = {};

    switch (command) {
    case ListCommand::InitializeByTemplate:
        // Asks the slave about its password first. Only a true leads on to initializeByTemplate; a
        // false ends the command with the request for a factory reset, which is why that command
        // is also enabled for an uninitialized drive.
        runOnSlave(
            slave, [slave] { return isPasswordMustBeChange(slave, 0); },
            [this, master, slave](AsyncTask::Outcome<bool> factoryPassword) {
                if (factoryPassword.get()) {
                    initializeByTemplate(master, slave);
                } else {
                    MessageFBox::tell(tr("Firstly you must to reset initializing device to factory settings"), this,
                                      MessageFBox::Warning);
                }
            });
        break;
    case ListCommand::ExportEventLogs:
        exportLogEvents(master, slave);
        break;
    case ListCommand::Unlocking:
        unlockDevice(master, slave);
        break;
    case ListCommand::FactoryReset:
        factoryReset(master, slave);
        break;
    case ListCommand::RegulatoryControlPDSCh:
        RegulatoryCtrlOfPdsch(slave);
        break;
    case ListCommand::UpdatePDSCh:
        UpdatePdschOnDevice(master, slave);
        break;
    case ListCommand::Unknown:
        break;
    }
}

// Compares the Device object, not the serial number. The flag catches a master that went away and
// returned; the direct comparison catches a change of the primary drive that has not yet been
// signalled.
std::shared_ptr<Device> ManageDevicesDialog::master() const
{
    const app_global_state* state = app_global_state::instance();
    if (!m_master || m_masterLeft || state->primaryDevice() != m_master)
        return nullptr;
    return m_master;
}

bool ManageDevicesDialog::drivesStillHere(const std::shared_ptr<Device>& slave)
{
    // The master is checked before the slave, since its loss ends the dialog and not just one
    // command.
    if (!master()) {
        // Its administrator's session went with it: nothing of this dialog
        // is left to run, and no other drive takes its place.
        APP_LOG(APP_LOG_WARNING, "The administrator's device has gone; the administration dialog closes");
        tellDriveLoss();
        m_closing = true;
        // The base class is called directly: this class's own reject() would start the closing
        // sequence, which has no master left to disconnect.
        BaseDialog::reject();
        return false;
    }
    // A null slave means that only the master matters, as for the template editor or before the
    // slave has been looked up.
    if (slave && DeviceOperations::driveLeft(slave)) {
        tellSlaveGone(DeviceOperations::serialNumber(slave));
        return false;
    }
    return true;
}

void ManageDevicesDialog::tellSlaveGone(const std::string& serial)
{
    APP_LOG(APP_LOG_WARNING, "The device %s has gone; its command ends", serial.c_str());
    MessageFBox::tell(otherDriveLossText(QString::fromStdString(serial)), this, MessageFBox::Error);
}

void ManageDevicesDialog::driveGone(const QString& serial)
{
    // A master that left is no longer primary: the dialog closes.
    if (drivesStillHere(nullptr))
        tellSlaveGone(serial.toStdString());
}

void ManageDevicesDialog::rereadRowOf(const std::shared_ptr<Device>& slave)
{
    m_poller->rereadWhenBack(QString::fromStdString(DeviceOperations::serialNumber(slave)));
}

// While m_closing is set, the end of device work does not restart the poller. If the user then
// chooses to stay, runClosingSequence starts it again itself.
void ManageDevicesDialog::pausePolling(bool running)
{
    if (running)
        m_poller->stopPolling();
    else if (isVisible() && !m_closing) // a dialog that has finished polls no more
        m_poller->startPolling();
}

bool ManageDevicesDialog::runClosingSequence()
{
    if (isBusy()) {
        // Refused with the busy note: the command's answer is still due.
        BaseDialog::reject();
        return false;
    }
    // A second Cancel or Escape while the question is open must not start the sequence again.
    if (m_closing)
        return false;
    // Set before the device work starts, so that pausePolling does not resume polling when that
    // work ends.
    m_closing = true;
    // Another drive that became primary after the master left is not the
    // master: its partition is left alone and it is not rebooted.
    const std::shared_ptr<Device> here = master();
    if (!here) {
        BaseDialog::reject();
        APP_LOG(APP_LOG_WARNING, "The administrator's device has gone; nothing to disconnect");
        return true;
    }
    // The master is asked off the GUI thread; the dialog stays, busy, until
    // it answered.
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::CheckPartition),
        [here] {
            return std::make_pair(DeviceOperations::lunIsConnected(here, MasterPartition::kSecuredLun),
                                  DeviceOperations::serialNumber(here));
        },
        [this, here](AsyncTask::Outcome<std::pair<bool, std::string>> state) {
            // As PD_IsSPMounted(false): the question is skipped only for a
            // connected partition whose drive the table does not list yet.
            bool ask = true;
            // If the read fails, ask keeps its initial true, so an unknown state never skips the
            // question.
            try {
                const std::pair<bool, std::string> s = state.get();
                // Connected and in the drive table gives true, connected but not in it gives
                // false, and not connected gives true whatever the table says.
                ask = !s.first || MasterPartition::isInDriveTable(s.second);
            } catch (const std::exception& e) {
                APP_LOG(APP_LOG_ERROR, "Reading the secured partition of the administrator's device failed: %s",
                        e.what());
            }
            if (ask && !app_global_state::instance()->umount_question_dialog(this)) {
                // The user stays: the table is kept current again.
                m_closing = false;
                m_poller->startPolling();
                return;
            }
            disconnectMasterAndClose(here);
        });
    return false;
}

// The last stage of closing, reached after the question was answered or skipped. Whatever the
// outcome, the dialog closes; m_masterRestarted tells the opener whether the restart was taken.
void ManageDevicesDialog::disconnectMasterAndClose(const std::shared_ptr<Device>& here)
{
    uint32_t id = 255;
    bool found = false;
    app_global_state::instance()->getUserAccountID(id, found);
    // Without a usable account the LUNs cannot be disconnected for anyone, so no device work
    // starts and the master is not restarted.
    if (!found || id == 0) {
        BaseDialog::reject();
        MessageFBox::tell(QCoreApplication::translate("app_global_state", "Unfound registred users"), this,
                          MessageFBox::Warning);
        return;
    }
    // The LUNs, then the restart, as the last commands of the dialog.
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::DisconnectPartition),
        [here, id] {
            const MasterPartition::Disconnection luns = MasterPartition::disconnectLuns(here, id);
            // The restart follows only a finished disconnection. Otherwise the result goes back as
            // it is, so that the callback can report what was not done.
            if (luns.done())
                DeviceOperations::restart(here);
            return luns;
        },
        [this, here](AsyncTask::Outcome<MasterPartition::Disconnection> result) {
            // Closes before the result is examined, so success and failure end the same way;
            // messages about a failure then go over the opener, as this dialog is no longer on
            // screen.
            BaseDialog::reject();
            QWidget* opener = parentWidget();
            try {
                const MasterPartition::Disconnection luns = result.get();
                // Set only after get() has returned: a restart that failed throws there and leaves
                // the flag false.
                m_masterRestarted = luns.done();
                app_global_state::instance()->tellLunSwitchNotDone(luns.nothing, luns.failure, false);
            } catch (const std::exception& e) {
                // The drive stayed and holds its new state: show it as it is.
                if (dynamic_cast<const DeviceOperations::RestartFailed*>(&e))
                    app_global_state::instance()->rereadIfPrimary(here);
                APP_LOG(APP_LOG_ERROR, "Disconnecting the secured partition of the administrator's device failed: %s",
                        e.what());
                MessageFBox::tell(BaseDialog::userText(e), opener, MessageFBox::Error);
            }
        });
}

void ManageDevicesDialog::on_cancel_btn_clicked()
{
    runClosingSequence();
}

// Replaces the plain rejection, so code in this class that really wants to close has to call
// BaseDialog::reject(); calling reject() would come back here.
void ManageDevicesDialog::reject()
{
    runClosingSequence();
}

// A dialog that is no longer visible has already been closed, so the event is accepted without
// asking again. While the master is being queried the event is ignored and the window stays.
void ManageDevicesDialog::closeEvent(QCloseEvent* event)
{
    // A sequence that goes on closes the dialog itself once the master
    // answered.
    if (!isVisible() || runClosingSequence())
        event->accept();
    else
        event->ignore();
}

// This and the next two methods are virtual, so a derived class can replace the dialogs and return
// a result of its own. The caller above treats anything but QDialog::Accepted as no template
// written.
int ManageDevicesDialog::runTemplateEditor(const std::shared_ptr<Device>& device)
{
    return AdminSubdialogs::editTemplate(device, this);
}

int ManageDevicesDialog::runSlaveInitialization(const std::shared_ptr<Device>& master,
                                                const std::shared_ptr<Device>& slave, const AdminTemplate& tmpl)
{
    return AdminSubdialogs::initializeByTemplate(master, slave, tmpl, this);
}

int ManageDevicesDialog::runSlaveUserPasswordChange(const std::shared_ptr<Device>& master,
                                                    const std::shared_ptr<Device>& slave)
{
    return AdminSubdialogs::changeSlaveUserPassword(master, slave, this);
}
