/*
 * Puts five settings pages into one dialog and moves an AdminTemplate between them and a device.
 * The constructor builds the form, lets the settings object fill its lists and limits, connects
 * the buttons and starts the read, whose callback records the result in m_loaded and puts a found
 * template into the widgets. Saving goes the other way: the widgets are read into a new template,
 * the write runs as device work, and its callback closes the dialog or reports the failure.
 * m_loaded also decides whether Save may write and whether showEvent warns.
 */
#include "init/admin_template_editor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "ui/framework/app_log.h"
#include "core/async_task.h"
#include "core/device_change_hold.h"
#include "core/device_operations.h"
#include "ui/messages/device_error_text.h"
#include "ui/messages/MessageFBox.h"

namespace {

// Translation context of the page texts. It must match the context in the markers of
// init_pages.cpp, or the lookup finds nothing and the source text is shown.
const char* const kEditorContext = "EditTemplateDialog";

// Both setupUi and the constructor call this, so the widgets are built and later filled from the
// same limits.
InitPages::SettingsOptions editorSettings()
{
    InitPages::SettingsOptions opts;
    opts.context = kEditorContext;
    opts.minPwdLenLower = 8;
    // The spin box clamps to this range: a stored template with a history of 1 is shown as 3, and
    // saving then writes 3.
    opts.historyMin = 3;
    opts.historyMax = InitPages::kMaxHistoryCount;
    opts.historyInitial = 3;
    opts.minutesIndex = 0;
    // Makes the two number fields read-only; their values then change through the arrow buttons or
    // from code.
    opts.numberFieldsEditable = false;
    return opts;
}

// The list is indexed by step, and the steps panel reads it only for steps after the current one.
// Page 0 therefore needs entries 1 to 4. The second list serves pages 1 to 4: page 1 reads entries
// 2 to 4, page 3 only entry 4, and page 4 none, so entries 0 and 1 may stay empty.
QStringList editorLaterIcons(int page)
{
    const QString dir = QStringLiteral(":/img/number-icons/");
    if (page == 0)
        return {QString(), dir + QStringLiteral("circle_two_15px.png"), dir + QStringLiteral("circle_three_15px.png"),
                dir + QStringLiteral("circle_four_15px.png"), dir + QStringLiteral("circle_five_60px.png")};
    return {QString(), QString(), dir + QStringLiteral("circle_three_60px.png"),
            dir + QStringLiteral("circle_four_60px.png"), dir + QStringLiteral("circle_five_60px.png")};
}

} // namespace

void Ui_EditTemplateDialog::setupUi(QDialog* dialog)
{
    stackedWidget = InitPages::setUpDialogFrame(dialog, QStringLiteral("EditTemplateDialog"), kEditorContext);
    const InitPages::SettingsOptions opts = editorSettings();
    static const InitPages::PageNames pages[] = {
        {"access_control_page",
         "access_control_stairs_frame",
         {"pushButton_23", "pushButton_24", "pushButton_25", "pushButton_26", "pushButton_16"},
         "back_btn_1",
         "next_btn_1",
         "cancle_btn_1",
         "Access Control",
         "pushButton_42",
         "access_control_frame",
         "line_2",
         "frame",
         "buttons_layout_3"},
        {"password_policy_page",
         "password_policy_stairs_frame",
         {"pushButton_28", "pushButton_29", "pushButton_30", "pushButton_31", "pushButton_17"},
         "back_btn_2",
         "next_btn_2",
         "cancle_btn_2",
         "Password policy",
         "pushButton_44",
         "frame_4",
         "line_33",
         "password_policy_frame",
         "buttons_layout_4"},
        {"journaling_page",
         "journaling_stairs_frame",
         {"pushButton_33", "pushButton_34", "pushButton_35", "pushButton_36", "pushButton_18"},
         "back_btn_3",
         "next_btn_3",
         "cancle_btn_3",
         "Journaling",
         "pushButton_43",
         "frame_2",
         "line_37",
         "journaling_frame",
         "buttons_layout_5"},
        {"data_storage_page",
         "data_storage_stairs_frame_3",
         {"pushButton_53", "pushButton_54", "pushButton_55", "pushButton_56", "pushButton_19"},
         "back_btn_4",
         "next_btn_4",
         "cancle_btn_4",
         "Data storage",
         "",
         "",
         "",
         "data_storage_frame_3",
         "buttons_layout_8"},
        {"interaction_interface_page",
         "interaction_interface_stairs_frame",
         {"pushButton_59", "pushButton_60", "pushButton_61", "pushButton_46", "pushButton_62"},
         "back_btn_5",
         "save_btn_5",
         "cancle_btn_5",
         "Interaction interface",
         "",
         "",
         "",
         "interaction_interface_frame",
         "buttons_layout_9"},
    };
    for (int i = 0; i < 5; ++i) {
        InitPages::PageLayout page =
            InitPages::pageLayout(kEditorContext, pages[i], InitPages::editorStepTexts(), editorLaterIcons(i), i);
        // A negative value makes addPage leave the layout's default spacing and margins alone.
        page.pageSpacing = -1;
        // The last page has nothing to go forward to, so its forward button becomes the Save
        // button, which is kept in save_btn_5 after the loop.
        if (i == 4) {
            page.buttons.forwardText = "Save";
            page.buttons.forwardAccent = true;
        }
        const InitPages::Page built = InitPages::addPage(stackedWidget, page);
        buttons.push_back(built.buttons);
        // The case numbers follow the rows of the table above and the order of the step texts;
        // moving a page means changing all three together.
        switch (i) {
        case 0:
            settings.buildAccessControl(built, opts);
            break;
        case 1:
            settings.buildPasswordPolicy(built, opts);
            break;
        case 2:
            settings.buildJournal(built, opts);
            break;
        case 3:
            settings.buildDataStorage(built, opts);
            break;
        default:
            settings.buildInteractionInterface(built, opts);
            break;
        }
    }
    save_btn_5 = buttons[4].forward;
    stackedWidget->setCurrentIndex(0);
    settings.comboBox_no_activity_mins->setCurrentIndex(-1);
}

EditTemplateDialog::EditTemplateDialog(std::shared_ptr<Device> device, QWidget* parent)
    : BaseDialog(parent), ui(new Ui_EditTemplateDialog), m_device(std::move(device))
{
    ui->setupUi(this);

    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    const InitPages::SettingsOptions opts = editorSettings();
    // Needs the widgets that setupUi created, and must come before the stored template is loaded,
    // because it adds the list items that loading selects from.
    ui->settings.setUp(this, opts);

    for (const InitPages::ButtonRow& row : ui->buttons)
        connect(row.cancel, &QPushButton::clicked, this, &EditTemplateDialog::reject);
    for (const InitPages::ButtonRow& row : ui->buttons)
        connect(row.back, &QPushButton::clicked, this, &EditTemplateDialog::back_btn_clicked);
    // Stops one short of the end: with five rows, rows 0 to 3 go to the next page and row 4 is
    // connected to saving below.
    for (int i = 0; i + 1 < ui->buttons.size(); ++i)
        connect(ui->buttons[i].forward, &QPushButton::clicked, this, &EditTemplateDialog::next_btn_clicked);
    connect(ui->save_btn_5, &QPushButton::clicked, this, &EditTemplateDialog::save_btn_clicked);
    // There is no page before the first.
    ui->buttons[0].back->setEnabled(false);

    connect(ui->settings.min_pwd_len_lE, &QLineEdit::textChanged, this, &EditTemplateDialog::on_limit_input_pwd_len);
    connect(ui->settings.limit_exp_pwd_date_lE, &QLineEdit::textChanged, this,
            &EditTemplateDialog::on_limit_input_lofed);
    ui->settings.setInitialNumbers();

    // Without a device, or with one that already left, no read is started: m_loaded stays NotRead
    // and the pages keep their defaults.
    if (!m_device || DeviceOperations::driveLeft(m_device))
        return;
    // The pages show the defaults until the stored template arrives; the
    // dialog is busy meanwhile, so nothing can be saved over it.
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadTemplate),
        [device = m_device]() { return DeviceOperations::adminTemplate(device); },
        [this](AsyncTask::Outcome<AdminTemplate> read) { showStoredTemplate(read); });
}

// Runs when the read has ended. A throw from get() means the read failed, which is kept apart from
// a device that answered but holds no template: the first blocks saving, the second leaves the
// defaults ready to be saved.
void EditTemplateDialog::showStoredTemplate(AsyncTask::Outcome<AdminTemplate>& read)
{
    AdminTemplate stored;
    try {
        stored = read.get();
    } catch (...) {
        APP_LOG(APP_LOG_DEBUG, "%s", "Error where trying get AdminTemplate() from EditTemplateDialog()");
        m_loaded = Loaded::ReadFailed;
        // Saving the defaults would overwrite a template we could not read.
        ui->save_btn_5->setEnabled(false);
        // The read may end before the dialog is shown. In that case showEvent gives the warning,
        // as m_loaded is already set.
        if (isVisible())
            warnUnreadable();
        return;
    }
    m_loaded = stored._DataExist ? Loaded::Template : Loaded::NoTemplate;
    if (m_loaded == Loaded::Template) {
        ui->settings.load(stored);
        set_no_activity_mins_comboBox_idx_by(stored.no_activity_mins);
    }
}

// Reached from the read's callback and from showEvent, which runs again at every showing, so
// m_warned lets only the first call through. The zero timer opens the box from the event loop,
// after the calling handler has returned.
void EditTemplateDialog::warnUnreadable()
{
    if (m_warned)
        return;
    m_warned = true;
    QTimer::singleShot(0, this, [this] {
        MessageFBox::tell(tr("The template stored on the device could not be read. The pages show the default "
                             "settings, and the stored template cannot be overwritten from here."),
                          this, MessageFBox::Warning);
    });
}

// The form object holds only pointers to the widgets; the widgets are children of the dialog and
// are destroyed by Qt with it.
EditTemplateDialog::~EditTemplateDialog()
{
    delete ui;
}

void EditTemplateDialog::showEvent(QShowEvent* event)
{
    BaseDialog::showEvent(event);
    if (m_loaded == Loaded::ReadFailed)
        warnUnreadable();
}

void EditTemplateDialog::on_limit_input_pwd_len()
{
    ui->settings.limitPwdLen();
}

void EditTemplateDialog::on_limit_input_lofed()
{
    ui->settings.limitLifetime();
}

// selectMinutes has already fallen back to the first item when it returns false; only the log
// entry is left to do here.
void EditTemplateDialog::set_no_activity_mins_comboBox_idx_by(uint8_t value)
{
    if (!ui->settings.selectMinutes(value))
        APP_LOG(APP_LOG_WARNING, "%s", "Doesn't match value for select index for CB, set default index 0");
}

void EditTemplateDialog::back_btn_clicked()
{
    const int index = ui->stackedWidget->currentIndex();
    if (index > 0)
        ui->stackedWidget->setCurrentIndex(index - 1);
}

void EditTemplateDialog::next_btn_clicked()
{
    const int index = ui->stackedWidget->currentIndex();
    if (index + 1 < ui->stackedWidget->count())
        ui->stackedWidget->setCurrentIndex(index + 1);
}

void EditTemplateDialog::save_btn_clicked()
{
    // Repeats the block behind the disabled button, and keeps a second press from starting another
    // write while one is running.
    if (m_loaded == Loaded::ReadFailed || isBusy())
        return;
    // The widgets are read here, before the work starts, and the lambda carries its own copy, so
    // the work never touches the widgets.
    AdminTemplate tmpl = ui->settings.makeTemplate();
    DeviceChangeHold::take(this, "template save");
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::SaveTemplate),
        [device = m_device, tmpl]() mutable { DeviceOperations::writeAdminTemplate(device, tmpl); },
        [this](AsyncTask::Outcome<void> written) {
            // The dialog is accepted only if get() returns normally; both error paths that call
            // failedSave leave it open.
            try {
                written.get();
            } catch (const std::exception& e) {
                // A drive that left, even one that came back, was not written
                // to: the door refused it, and the dialogs' base tells it.
                if (handledAsDriveLoss(e))
                    return;
                APP_LOG(APP_LOG_ERROR, "Saving the template failed: %s", e.what());
                failedSave(tr("The template could not be saved on the device: %1").arg(DeviceErrors::reasonText(e)));
                return;
            } catch (...) {
                failedSave(tr("The template could not be saved on the device."));
                return;
            }
            accept();
        });
}

void EditTemplateDialog::failedSave(const QString& text)
{
    APP_LOG(APP_LOG_DEBUG, "%s", "Error where trying to save template save_btn_clicked()");
    MessageFBox::tell(text, this, MessageFBox::Error);
    // The editor stays open with the edits: the administrator may try again.
}
