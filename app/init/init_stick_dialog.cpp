/*
 * Takes the user through seven wizard pages and then initializes one drive with what was entered.
 * The pages are built from a table into one stacked widget, and a page's position in that table is
 * also its index for navigation, buttons and icons. Input stays in the widgets until the last
 * page's button collects it, on the GUI thread, into a template, the owner's data and the
 * password. The drive is then worked on in background jobs, initialization, an optional template
 * save and a restart, where the later ones are started from the completion handlers of the earlier
 * ones. The drive can be unplugged between any two of them, so its presence is checked again
 * before the save and the restart.
 */
#include "init/init_stick_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QMetaType>
#include <QPushButton>
#include <QStackedWidget>

#include "ui/framework/app_log.h"
#include "core/async_task.h"
#include "core/device_change_hold.h"
#include "core/device_operations.h"
#include "ui/messages/device_error_text.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "init/drive_departure_watch.h"
#include "init/init_secrets.h"
#include "stolvex/SecureBuffer.h"
#include "ui/framework/Global_UID_Generator.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"
#include "ui/messages/UserLanguage.h"

namespace {

// Handed to the InitPages builders and checks. The spelling matches the class name, which is the
// context Qt uses for tr() inside this dialog.
const char* const kWizardContext = "InitStickDialog";

// Gives one icon path per wizard step, in step order, with no icon for the first step. Only the
// sixth entry depends on the page being built: pages 0 to 2 get the 60px picture and pages 3 to 6
// the 15px one.
QStringList wizardLaterIcons(int page)
{
    const QString dir = QStringLiteral(":/img/number-icons/");
    return {QString(),
            dir + QStringLiteral("circle_two_15px.png"),
            dir + QStringLiteral("circle_three_15px.png"),
            dir + QStringLiteral("circle_four_15px.png"),
            dir + QStringLiteral("circle_five_15px.png"),
            dir + (page <= 2 ? QStringLiteral("circle_six_60px.png") : QStringLiteral("circle_six_15px.png")),
            dir + QStringLiteral("circle_seven_60px.png")};
}

// One row per page, in the order the user sees them. The order is part of the contract: setupUi
// picks the page's content by row number and takes rows 0 and 6 as first and last, so moving or
// inserting a row means changing the switch and those indexes too. The last row names its forward
// button init_btn, since it starts the work instead of turning a page.
const QVector<InitPages::PageNames>& pageNames()
{
    static const QVector<InitPages::PageNames> names = {
        {"general_info_page",
         "general_info_stairs_frame",
         {"pushButton_4", "pushButton_5", "pushButton_6", "pushButton_19", "pushButton_20", "pushButton_12",
          "pushButton"},
         "back_btn",
         "next_btn",
         "cancle_btn",
         "General Information",
         "pushButton_21",
         "",
         "",
         "general_info_frame"},
        {"access_control_page",
         "access_control_stairs_frame",
         {"pushButton_22", "pushButton_23", "pushButton_24", "pushButton_25", "pushButton_26", "pushButton_13",
          "pushButton_2"},
         "back_btn_2",
         "next_btn_2",
         "cancle_btn_2",
         "Access Control",
         "pushButton_42",
         "access_control_frame",
         "line_2",
         "frame"},
        {"password_policy_page",
         "password_policy_stairs_frame",
         {"pushButton_27", "pushButton_28", "pushButton_29", "pushButton_30", "pushButton_31", "pushButton_14",
          "pushButton_3"},
         "back_btn_3",
         "next_btn_3",
         "cancle_btn_3",
         "Password policy",
         "pushButton_44",
         "frame_4",
         "line_33",
         "password_policy_frame"},
        {"journaling_page",
         "journaling_stairs_frame",
         {"pushButton_32", "pushButton_33", "pushButton_34", "pushButton_35", "pushButton_36", "pushButton_15",
          "pushButton_7"},
         "back_btn_4",
         "next_btn_4",
         "cancle_btn_4",
         "Journaling",
         "pushButton_43",
         "frame_2",
         "line_37",
         "journaling_frame"},
        {"data_storage_page",
         "data_storage_stairs_frame_3",
         {"pushButton_52", "pushButton_53", "pushButton_54", "pushButton_55", "pushButton_56", "pushButton_16",
          "pushButton_9"},
         "back_btn_5",
         "next_btn_5",
         "cancle_btn_5",
         "Data storage",
         "",
         "",
         "",
         "data_storage_frame_3"},
        {"interaction_interface",
         "interaction_interface_stairs_frame",
         {"pushButton_58", "pushButton_59", "pushButton_60", "pushButton_61", "pushButton_46", "pushButton_62",
          "pushButton_10"},
         "back_btn_6",
         "next_btn_6",
         "cancle_btn_6",
         "Interaction interface",
         "",
         "",
         "",
         "interaction_interface_frame"},
        {"user_password_page",
         "user_password_stairs_frame",
         {"pushButton_37", "pushButton_38", "pushButton_39", "pushButton_40", "pushButton_41", "pushButton_48",
          "pushButton_8"},
         "back_btn_7",
         "init_btn",
         "cancle_btn_7",
         "User Password",
         "pushButton_45",
         "frame_3",
         "",
         "user_password_frame"},
    };
    return names;
}

// Called once while the pages are built and once more when the constructor sets the built fields
// up. Both need the same values, so change options here and not at one of the callers.
InitPages::SettingsOptions wizardSettings()
{
    InitPages::SettingsOptions opts;
    opts.context = kWizardContext;
    opts.minPwdLenLower = 6;
    opts.historyMin = 0;
    opts.historyMax = 10;
    opts.historyInitial = 10;
    opts.minutesIndex = 1;
    opts.numberFieldsEditable = true;
    return opts;
}

// The offer to keep the wizard's settings as the template.
const LocalizedMessage kSaveTemplateOffer = {
    {"Confirmation", "Подтверждение", "確認", "确认"},
    {"Save the selected policies\n to a template?", "Сохранить выбранные политики\n в шаблон?",
     "選択したポリシーをテンプレートに保存しますか？", "是否将所选策略保存为模板？"},
    {"The current settings — access control,\npassword policy, and logging — will be\nsaved to the template and used "
     "during\nbulk initialization.\nThis template can be edited in the\nmedia management window.",
     "Текущие настройки разделов — контроль\nдоступа, политика паролей и журналирование —\nбудут сохранены в шаблон и "
     "использованы при\nмассовой инициализации.\nДанный шаблон можно редактировать в окне\nадминистрирование "
     "носителей.",
     "現在の設定（アクセス制御、\nパスワードポリシー、およびロギング）は\nテンプレートに保存され、\n一括初期化時に使用"
     "されま"
     "す。\nこのテンプレートはメディア管理ウィンドウで\n編集できます。",
     "当前设置（访问控制、密码策略和日志记录）\n将保存为模板，并在批量初始化中使用。\n您可以在介质管理窗口中编辑该模板"
     "。"},
    {"OK", "ОК", "OK", "确定"},
    {"Cancel", "Отменить", "キャンセル", "取消"}};

} // namespace

// Builds the frame first, then fills it page by page. Members such as init_btn and the settings
// fields are usable only after this has returned, which is why the constructor calls it before
// connecting anything.
void Ui_InitStickDialog::setupUi(QDialog* dialog)
{
    stackedWidget = InitPages::setUpDialogFrame(dialog, QStringLiteral("InitStickDialog"), kWizardContext);
    const InitPages::SettingsOptions opts = wizardSettings();
    const QStringList steps = InitPages::wizardStepTexts();
    for (int i = 0; i < pageNames().size(); ++i) {
        InitPages::PageLayout page =
            InitPages::pageLayout(kWizardContext, pageNames()[i], steps, wizardLaterIcons(i), i);
        // The last page's forward button starts the initialization, so it gets its own caption,
        // accent and width before addPage creates it from this layout.
        if (i == 6) {
            page.buttons.forwardText = "Initialize";
            page.buttons.forwardAccent = true;
            page.buttons.forwardWidth = 150;
        }
        const InitPages::Page built = InitPages::addPage(stackedWidget, page);
        // Appended once per pass, so buttons[i] belongs to page i. The constructor's connections
        // and the fixed indexes 0 and 6 below rely on that.
        buttons.push_back(built.buttons);
        switch (i) {
        case 0:
            generalInfo = InitPages::buildGeneralInfo(built, kWizardContext);
            break;
        case 1:
            settings.buildAccessControl(built, opts);
            break;
        case 2:
            settings.buildPasswordPolicy(built, opts);
            break;
        case 3:
            settings.buildJournal(built, opts);
            break;
        case 4:
            settings.buildDataStorage(built, opts);
            break;
        case 5:
            settings.buildInteractionInterface(built, opts);
            break;
        // With seven rows only page 6 arrives here. A further row without its own case would build
        // a second password card and replace the fields kept in password.
        default:
            password = InitPages::buildPasswordCard(built, kWizardContext, true);
            break;
        }
    }
    // There is no page before the first one; back_btn_clicked also ignores index 0.
    buttons[0].back->setEnabled(false);
    // A second name for the last page's forward button, the same widget as in the button row. The
    // table must have at least seven rows for this index to exist.
    init_btn = buttons[6].forward;
    stackedWidget->setCurrentIndex(0);
    // Index -1 means no entry is selected in a combo box. This has to follow the loop, because the
    // box does not exist before its page is built.
    settings.comboBox_no_activity_mins->setCurrentIndex(-1);
}

// A constant, not a search for a free number. createNewUserAccountObjFromUI uses it as the
// account's id and, through that, to look up the partition privileges.
int getNewAccID()
{
    // Initialization deletes every account but the administrator's and
    // creates this one.
    return 1;
}

// The primary device is picked once, at construction. If another drive becomes primary later, this
// dialog keeps working on the one it was opened for.
InitStickDialog::InitStickDialog(QWidget* parent)
    : InitStickDialog(app_global_state::instance()->primaryDevice(), parent)
{
}

InitStickDialog::InitStickDialog(std::shared_ptr<Device> device, QWidget* parent)
    : BaseDialog(parent), ui(new Ui_InitStickDialog), m_device(std::move(device))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Without a device there is nothing to watch. The serial number is read now and handed over
    // together with the pointer, so the watch starts before the user reaches the first page.
    if (m_device)
        InitPages::closeWhenDriveLeaves(this, {{m_device, DeviceOperations::serialNumber(m_device)}});

    const InitPages::SettingsOptions opts = wizardSettings();
    ui->settings.setUp(this, opts);

    for (const InitPages::ButtonRow& row : ui->buttons)
        connect(row.cancel, &QPushButton::clicked, this, &InitStickDialog::reject);
    for (const InitPages::ButtonRow& row : ui->buttons)
        connect(row.back, &QPushButton::clicked, this, &InitStickDialog::back_btn_clicked);
    // The bound leaves out the last row: with seven rows, i runs from 0 to 5. Row 6's forward
    // button is init_btn and is connected separately below; otherwise one click would both turn
    // the page and start the initialization.
    for (int i = 0; i + 1 < ui->buttons.size(); ++i)
        connect(ui->buttons[i].forward, &QPushButton::clicked, this, &InitStickDialog::next_btn_clicked);
    connect(ui->init_btn, &QPushButton::clicked, this, &InitStickDialog::on_init_btn_clicked);
    // Disabled from the start, as no password has been typed yet. gateOnPasswords below receives
    // the button together with the two password fields.
    ui->init_btn->setEnabled(false);

    // textChanged, unlike textEdited, is also emitted when code sets the text. Connecting before
    // setInitialNumbers therefore puts values written by code through the same limits as typed
    // ones.
    connect(ui->settings.min_pwd_len_lE, &QLineEdit::textChanged, this, &InitStickDialog::on_limit_input_pwd_len);
    connect(ui->settings.limit_exp_pwd_date_lE, &QLineEdit::textChanged, this, &InitStickDialog::on_limit_input_lofed);
    ui->settings.setInitialNumbers();

    // Registered by name so that queued signal connections can carry the type. Repeating the call
    // for another dialog yields the same type id.
    qRegisterMetaType<AccountParameters>("AccountParameters");

    InitPages::setUpPasswordFields(ui->password);
    InitPages::gateOnPasswords(this, ui->password, ui->init_btn, tr("Entered the passwords of user aren't equals"));
}

// The password fields are cleared first because they are reached through ui. The widgets are still
// alive at this point: Qt destroys a dialog's children in the base class destructor, after this
// body.
InitStickDialog::~InitStickDialog()
{
    resetPasswordLineEdits();
    delete ui;
}

void InitStickDialog::on_limit_input_pwd_len()
{
    ui->settings.limitPwdLen();
}

void InitStickDialog::on_limit_input_lofed()
{
    ui->settings.limitLifetime();
}

// Going back checks nothing and clears nothing, so entries on the page being left are kept.
void InitStickDialog::back_btn_clicked()
{
    const int index = ui->stackedWidget->currentIndex();
    if (index > 0)
        ui->stackedWidget->setCurrentIndex(index - 1);
}

// Only the first page is checked before it can be left. The password is checked against the chosen
// policy later, in on_init_btn_clicked, so the policy pages can still be changed until then.
void InitStickDialog::next_btn_clicked()
{
    const int index = ui->stackedWidget->currentIndex();
    if (index == 0 && !InitPages::generalInfoIsFilled(this, kWizardContext, ui->generalInfo))
        return;
    if (index + 1 < ui->stackedWidget->count())
        ui->stackedWidget->setCurrentIndex(index + 1);
}

// Builds the account record afresh from the widgets on each call and stores nothing in the dialog.
// The password check calls it for the policy, so that check follows the policy pages as they stand
// at that moment.
AccountParameters InitStickDialog::createNewUserAccountObjFromUI() const
{
    const InitPages::SettingsPages& s = ui->settings;
    AccountParameters p;
    p.id = static_cast<uint32_t>(getNewAccID());
    p.label = utf8Prefix(ui->generalInfo.fullName->text(), AccountParameters::kLabelSize);
    p.salt.assign(AccountParameters::kSaltSize, 0);
    p.policy = PasswordPolicy::make(s.upper_case_cB->isChecked(), s.lower_case_cB->isChecked(),
                                    s.digits_cB->isChecked(), s.special_ch_cB->isChecked(),
                                    s.must_change_pwd_cB->isChecked(), InitPages::textNumber(s.min_pwd_len_lE->text()),
                                    InitPages::textNumber(s.limit_exp_pwd_date_lE->text()), 0);
    p.userPrivileges = getUserPrivileges();
    // Uses p.id, so the id has to be assigned before this line.
    p.partitionPrivileges = getMemoryPartitionPrivilegesFor(p.id);
    // Positions matter: the second value is the limit for one session, the fourth the overall
    // limit. Both are narrowed to one byte, so the spin boxes must not allow more than 255; 256
    // would become 0.
    p.attempts = {0, static_cast<uint8_t>(s.spinBox_number_of_uspwd_attempts_in_one_session->value()), 0,
                  static_cast<uint8_t>(s.spinBox_number_of_uspwd_attempts->value())};
    return p;
}

// Checks the repeat field, the same one on_init_btn_clicked hands over as the password to
// initialize with. The messages are passed on for display even when there are none, and an empty
// list is what counts as correct.
bool InitStickDialog::currentPwdIsCorrectByPolicies() const
{
    ui->password.warnings->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QString approve = ui->password.approve->text();
    const QStringList messages =
        InitPages::passwordViolations(kWizardContext, createNewUserAccountObjFromUI().policy, approve);
    // The local copy of the password is cleared as soon as the messages exist. Any new use of
    // approve belongs above this line.
    zkr_rng_clear_wrapper(approve);
    showWarnings(messages.toVector());
    return messages.isEmpty();
}

void InitStickDialog::showWarnings(QVector<QString> messages) const
{
    InitPages::showWarningRows(ui->password.warnings, QStringList::fromVector(messages));
}

// Runs after a successful initialization and again from the destructor, and is also handed to
// passwordToInitializeWith as a callback, so it must cope with fields that are already empty.
void InitStickDialog::resetPasswordLineEdits()
{
    InitPages::clearPasswordField(ui->password.password);
    InitPages::clearPasswordField(ui->password.approve);
    // Nothing to initialize with until the user types a password again.
    ui->init_btn->setEnabled(false);
}

AdminTemplate InitStickDialog::makeTemplateFromUI()
{
    APP_LOG(APP_LOG_DEBUG, "%s", "makeTemplate()");
    return ui->settings.makeTemplate();
}

// A missing device counts as gone. The answer holds only for this moment: the drive can leave
// right after a true result, so the jobs started on it still have to handle its loss.
bool InitStickDialog::driveIsStillHere() const
{
    if (m_device && !DeviceOperations::driveLeft(m_device))
        return true;
    APP_LOG(APP_LOG_WARNING, "%s", "The device to initialize was disconnected; nothing more is sent to it");
    return false;
}

void InitStickDialog::on_init_btn_clicked()
{
    // An empty result means there is nothing to start with, and the click ends before any command
    // goes to the drive. The busy state is passed in so that it can be taken into account there.
    std::optional<SecureBuffer> secret = InitPages::passwordToInitializeWith(
        isBusy(), [this] { return currentPwdIsCorrectByPolicies(); }, [this] { resetPasswordLineEdits(); },
        ui->password.approve);
    if (!secret)
        return;
    // Everything the job needs is read from the widgets here, because the job runs off the GUI
    // thread and gets copies only.
    AdminTemplate tmpl = makeTemplateFromUI();
    m_info = getAdditionalInitInformationBy(
        tmpl, 1, ui->generalInfo.department->text(), ui->generalInfo.position->text(), ui->generalInfo.fullName->text(),
        ui->generalInfo.additionalInfo->text(), ui->generalInfo.accountNumber->text());
    DeviceChangeHold::take(this, "initialization");
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::Initialize),
        [device = m_device, tmpl, info = m_info, secret = std::move(*secret)]() mutable {
            // initDevice takes the password as a byte vector, so the bytes are copied out and the
            // SecureBuffer is emptied before the drive work begins. The lambda is mutable to allow
            // this.
            std::vector<uint8_t> userPassword = secret.toVector();
            secret.clear();
            QString recordNotice;
            const bool initialized = DeviceOperations::initDevice(device, tmpl, info, userPassword, &recordNotice);
            // Two outcomes travel back as values: whether the drive kept the initialization, and a
            // notice that may be empty. Device errors arrive as exceptions instead, when the
            // handler calls get().
            return std::make_pair(initialized, recordNotice);
        },
        [this, tmpl](AsyncTask::Outcome<std::pair<bool, QString>> outcome) mutable {
            // A refusal keeps the wizard on its page with the fields as they
            // were; a drive that left is told once, as its loss, and ends it.
            std::pair<bool, QString> initialized;
            try {
                initialized = outcome.get();
            } catch (const std::exception& e) {
                // The order of these checks keeps the user to one message. An error recognized as
                // a drive loss ends here, a drive found missing is reported by driveGone, and only
                // a drive still present gets the general error box.
                if (handledAsDriveLoss(e))
                    return;
                if (!driveIsStillHere()) {
                    driveGone(QString::fromStdString(DeviceOperations::serialNumber(m_device)));
                    return;
                }
                // A drive that stopped answering is most often one that is
                // leaving: the box below is all that is told of it.
                if (DeviceErrors::driveDidNotAnswer(std::current_exception()))
                    driveLossToldAlready();
                MessageFBox::tell(
                    DeviceErrors::stepFailedText(DeviceErrors::Step::Initialize, std::current_exception()), this,
                    MessageFBox::Error);
                return;
            }
            if (!initialized.first) {
                // The drive found its stored record differing and undid the work.
                APP_LOG(APP_LOG_ERROR, "%s", "Device initialization was reverted by the device");
                MessageFBox::tell(tr("The device could not be initialized: the data written to it did not read back "
                                     "correctly, and the device reverted the initialization. Try again."),
                                  this, MessageFBox::Error);
                return;
            }
            // Reached only after success. The failure paths above return without this call, so the
            // wizard stays open for another try.
            resetPasswordLineEdits();
            if (!initialized.second.isEmpty())
                MessageFBox::tell(initialized.second, this, MessageFBox::Warning);
            // Both answers lead to the restart. The template is written before it, because the
            // restart's handler closes the dialog and with it the run.
            if (!offerSaveTemplate()) {
                rebootInitedDevice();
                return;
            }
            // The callback restarts the drive whether or not the save worked: a lost template does
            // not undo the initialization.
            saveTamplate(tmpl, [this](bool saved) {
                if (saved)
                    MessageFBox::tell(tr("The template was saved successfully"), this, MessageFBox::Information);
                rebootInitedDevice();
            });
        });
}

// Blocks until the user answers. Only the accept button gives true; closing the dialog in any
// other way counts as a refusal.
bool InitStickDialog::offerSaveTemplate()
{
    APP_LOG(APP_LOG_DEBUG, "%s", "offerSaveTemplate()");
    const LocalizedMessage& texts = kSaveTemplateOffer;
    Global_UID_Generator::UID& counter = Global_UID_Generator::instance("dialog_button");
    const MessageDialogButton::ButtonSize minimum(90, 40);
    const MessageDialogButton::ButtonSize maximum(32767, 32767);
    auto* accept = new MessageDialogButton(texts.accept.text(), 700, MessageDialogButton::Accent, counter,
                                           MessageDialogButton::Accept, minimum, maximum);
    auto* cancel = new MessageDialogButton(texts.refuse.text(), 400, MessageDialogButton::Transparent, counter,
                                           MessageDialogButton::Reject, minimum, maximum);
    MessageDialog dialog(texts.title.text(), texts.header.text(), texts.details.text(), MessageDialog::Question,
                         {accept, cancel}, this);
    dialog.exec();
    // Compares pointers while the dialog still exists, so nothing depends on who deletes the
    // buttons afterwards.
    return dialog.clickedButton() == accept;
}

// Reports the result through then. If the drive has already left, then(false) runs before this
// function returns; otherwise it runs from the job's completion handler, so callers must not
// assume either timing.
void InitStickDialog::saveTamplate(AdminTemplate& tmpl, std::function<void(bool saved)> then)
{
    // A drive that left is told about at the restart that follows.
    if (!driveIsStillHere()) {
        then(false);
        return;
    }
    DeviceChangeHold::take(this, "template save");
    // The job captures its own copy of tmpl. The reference points into the caller's completion
    // handler, which has normally finished by the time the write runs.
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::SaveTemplate),
        [device = m_device, tmpl]() mutable { DeviceOperations::writeAdminTemplate(device, tmpl); },
        [this, then = std::move(then)](AsyncTask::Outcome<void> written) {
            // The initialization itself went through: the user is told that
            // only the template is missing, and why.
            const QString notSaved = tr("The device was initialized, but the template was not saved on it: %1");
            try {
                written.get();
                APP_LOG(APP_LOG_DEBUG, "%s", "AdminTemplate saved");
                // Returns at once so that the shared then(false) at the end is left to the two
                // catch blocks, which fall through to it after telling the user.
                then(true);
                return;
            } catch (const std::exception& e) {
                // A refusal by the applet is an answer, not a malfunction, so it is kept out of
                // the error log. The user still sees the reason below.
                if (!DeviceOperations::isAppletRefusal(e))
                    APP_LOG(APP_LOG_ERROR, "Error when saving admin template: %s", e.what());
                // A template that did not read back as written was cleared again.
                MessageFBox::tell(notSaved.arg(DeviceErrors::reasonText(e)), this, MessageFBox::Warning);
            } catch (...) {
                // Something other than a std::exception has no what() to read, so the text is
                // taken from the current exception pointer instead.
                APP_LOG(APP_LOG_ERROR, "%s", "Undefined error when saving admin template");
                MessageFBox::tell(notSaved.arg(DeviceErrors::userText(std::current_exception())), this,
                                  MessageFBox::Warning);
            }
            then(false);
        });
}

// The last step of a run. Whether the drive is gone, restarts or reports RestartFailed, the run
// ends as finished, because the initialization itself is already done.
void InitStickDialog::rebootInitedDevice()
{
    APP_LOG(APP_LOG_DEBUG, "%s", "rebootInitedDevice()");
    if (!driveIsStillHere()) {
        // The drive was initialized before it left: the run is complete. The
        // departure watch may have told the loss and closed the wizard as
        // the box before this closed.
        if (!driveLossTold()) {
            tellDriveLoss();
            finishInitialization();
        }
        return;
    }
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::Restart),
        [device = m_device]() { DeviceOperations::restart(device); },
        [this](AsyncTask::Outcome<void> restarted) {
            try {
                restarted.get();
                // Set only once get() has returned without throwing, so a failed restart leaves
                // the flag as it was.
                m_restarted = true;
                APP_LOG(APP_LOG_DEBUG, "%s", "rebootDevice command was passed");
            } catch (const DeviceOperations::RestartFailed& e) {
                // A drive that did not restart still shows the program its
                // state from before the initialization: it is read again,
                // and the user is told to plug it in again.
                app_global_state::instance()->rereadIfPrimary(m_device);
                onProcessingError(e.text());
            }
            finishInitialization();
        });
}

// Closes with the accepted result, which tells the caller that the drive was initialized. It does
// not say that the template was saved or the restart worked; m_restarted records the latter.
void InitStickDialog::finishInitialization()
{
    APP_LOG(APP_LOG_DEBUG, "%s", "this->accept()");
    accept();
}

// Shows the message and closes the dialog as rejected only if the box was confirmed. Dismissed in
// another way, it leaves the dialog's fate to the caller.
void InitStickDialog::onProcessingError(const QString& errorMessage)
{
    const QByteArray text = errorMessage.toUtf8();
    APP_LOG(APP_LOG_DEBUG, "%s", text.constData());
    if (MessageFBox::tell(errorMessage, this, MessageFBox::Error) == QDialog::Accepted)
        reject();
}
