/*
 * Builds the pages of the initialization dialogs in code and moves values between their widgets
 * and an AdminTemplate. A dialog calls setUpDialogFrame once, then for each step turns a table of
 * names into a PageLayout, passes it to addPage and fills the returned card with a build function.
 * SettingsPages keeps pointers to the inputs it built: its setUp must follow the build functions,
 * and load, selectMinutes and makeTemplate follow setUp. The widgets themselves hold the values.
 * The remaining functions check passwords and required fields and show the warnings.
 */
#include "init/init_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/text_fields_validator.h"
#include "ui/widgets/InputHelpers.h"
#include "ui/messages/MessageFBox.h"
#include "ui/framework/ResoursesWrapper.h"

namespace InitPages {

namespace {

// Returns the source text itself when no translation is found. The text is the lookup key,
// character by character, so a change in a call must also be made in the markers below and in the
// translation files.
QString tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// The pages are built in the translation context of the dialog that shows
// them, so their texts reach tr() through variables; these markers let
// lupdate find each text in each of those contexts.
[[maybe_unused]] const char* const kPageTexts[] = {
    // the initialization wizard
    QT_TRANSLATE_NOOP("InitStickDialog", "Device Initialization"),
    QT_TRANSLATE_NOOP("InitStickDialog", "General information"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Access control"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Password policy"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Journal settings"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Data storage"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Interaction interface"),
    QT_TRANSLATE_NOOP("InitStickDialog", "User password"),
    QT_TRANSLATE_NOOP("InitStickDialog", "General Information"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Next"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Back"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Cancle"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Department"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Position"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Full name"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Additional information"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Account number of SKZI"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Access Control"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Require mandatory change of default password"),
    QT_TRANSLATE_NOOP("InitStickDialog", "The number of previous password values \u200b\u200bthat the new password"),
    QT_TRANSLATE_NOOP("InitStickDialog", "does not match"),
    QT_TRANSLATE_NOOP("InitStickDialog", "No device activity"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Auto disconnect secured partition after absence activity "),
    QT_TRANSLATE_NOOP("InitStickDialog", "Complexity and lenght of user password"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Minimum lenght of password"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Line letters (a-z)"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Digitals (0-9)"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Capital letters (A-Z)"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Special (!.,~)"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Limit of entering password"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Number of unsuccessful password attempts in one session"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Number of unsuccessful password attempts"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Limit of experation date"),
    QT_TRANSLATE_NOOP("InitStickDialog", "days"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Journaling"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Journal of device"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Notify user when log is full on: "),
    QT_TRANSLATE_NOOP("InitStickDialog", "Select the data storage type"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Encryption"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Masking"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Select the interaction interface"),
    QT_TRANSLATE_NOOP("InitStickDialog", "MSCD (Mass Storage Class Devices)"),
    QT_TRANSLATE_NOOP(
        "InitStickDialog",
        "It is recommended to use it, since working with the device does not require installing additional components "
        "in the operating system, as well as performing settings with the privileges of a privileged account"),
    QT_TRANSLATE_NOOP("InitStickDialog", "CCID (Chip Card Interface Device)"),
    QT_TRANSLATE_NOOP("InitStickDialog",
                      "To work with the device, you will need to install additional components in the operating "
                      "system, as well as perform settings with the privileges of a privileged account."),
    QT_TRANSLATE_NOOP("InitStickDialog", "User Password"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Initialize"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Approve password"),
    QT_TRANSLATE_NOOP("InitStickDialog", "minute"),
    QT_TRANSLATE_NOOP("InitStickDialog", "minutes"),
    QT_TRANSLATE_NOOP("InitStickDialog", " characters"),
    QT_TRANSLATE_NOOP(
        "InitStickDialog",
        "The user's entered password does not comply with the password policy the minimum password length must be "),
    QT_TRANSLATE_NOOP("InitStickDialog", "The user's password cannot be empty"),
    QT_TRANSLATE_NOOP("InitStickDialog", "Full name or SKZI account number cannot be empty."),
    // the template editor
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Device Initialization"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Access control"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Password policy"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Journal settings"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Data storage"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Interaction interface"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Access Control"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Next"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Back"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Cancle"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Require mandatory change of default password"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "The number of previous password values \u200b\u200bthat the new password"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "does not match"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "No device activity"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Auto disconnect secured partition after absence activity "),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Complexity and lenght of user password"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Minimum lenght of password"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Line letters (a-z)"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Digitals (0-9)"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Capital letters (A-Z)"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Special (!.,~)"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Limit of entering password"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Number of unsuccessful password attempts in one session"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Number of unsuccessful password attempts"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Limit of experation date"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "days"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Journaling"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Journal of device"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Notify user when log is full on: "),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Select the data storage type"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Encryption"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Masking"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Save"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "Select the interaction interface"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "MSCD (Mass Storage Class Devices)"),
    QT_TRANSLATE_NOOP(
        "EditTemplateDialog",
        "It is recommended to use it, since working with the device does not require installing additional components "
        "in the operating system, as well as performing settings with the privileges of a privileged account"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "CCID (Chip Card Interface Device)"),
    QT_TRANSLATE_NOOP("EditTemplateDialog",
                      "To work with the device, you will need to install additional components in the operating "
                      "system, as well as perform settings with the privileges of a privileged account."),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "minute"),
    QT_TRANSLATE_NOOP("EditTemplateDialog", "minutes"),
    // the slave initialization dialog's form
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Device Initialization"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Cancle"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "User password"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Approve password"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "User Password"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Department"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "General Information"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Additional information"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Position"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Next"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Back"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Account number of SKZI"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "General information"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Initialize"),
    QT_TRANSLATE_NOOP("InitStickByTmpDialog", "Full name"),
    // the slave initialization dialog's messages
    QT_TRANSLATE_NOOP("InitStickByTemplateDialog", " characters"),
    QT_TRANSLATE_NOOP(
        "InitStickByTemplateDialog",
        "The user's entered password does not comply with the password policy the minimum password length must be "),
    QT_TRANSLATE_NOOP("InitStickByTemplateDialog", "Full name or SKZI account number cannot be empty."),
    QT_TRANSLATE_NOOP("InitStickByTemplateDialog", "The user's password cannot be empty"),
};

// Added to the dialog's own style sheet by dialogStyle. Qt merges a widget's sheet with those of
// its ancestors, so a check box with a small sheet of its own, such as kGreyWhenDisabled, still
// gets these pictures.
const char* const kIndicators =
    "QCheckBox::indicator:checked { image: url(:/common/img/check-box/check_box_24px_checked.png); }"
    "QCheckBox::indicator:unchecked { image: url(:/common/img/check-box/check_box_24px_unchecked.png); }"
    "QCheckBox::indicator:checked:hover { image: url(:/common/img/check-box/check_box_24px_checked_hover.png); }"
    "QCheckBox::indicator:unchecked:hover { image: url(:/common/img/check-box/check_box_24px_unchecked_hover.png); }"
    "QCheckBox::indicator:checked:pressed { image: url(:/common/img/check-box/check_box_24px_checked_press.png); }"
    "QCheckBox::indicator:unchecked:pressed { image: url(:/common/img/check-box/check_box_24px_unchecked.png); }"
    "QCheckBox::indicator:checked:disabled { image: url(:/common/img/check-box/check_box_24_checked_disabled.png); }"
    "QCheckBox::indicator:unchecked:disabled { image: url(:/common/img/check-box/check_box_24px_disabled.png); }"
    "QRadioButton::indicator:checked { image: url(:/common/img/radio-button/radio_btn_18px_checked.png); }"
    "QRadioButton::indicator:unchecked { image: url(:/common/img/radio-button/radio_btn_18px_unchecked.png); }"
    "QRadioButton::indicator:checked:hover { image: url(:/common/img/radio-button/radio_btn_18px_checked_hover.png); }"
    "QRadioButton::indicator:unchecked:hover { image: "
    "url(:/common/img/radio-button/radio_btn_18px_unchecked_hover.png); }"
    "QRadioButton::indicator:checked:pressed { image: url(:/common/img/radio-button/radio_btn_18px_checked_press.png); "
    "}"
    "QRadioButton::indicator:unchecked:pressed { image: url(:/common/img/radio-button/radio_btn_18px_unchecked.png); }"
    "QRadioButton::indicator:checked:disabled { image: "
    "url(:/common/img/radio-button/radio_btn_18px_checked_disabled.png); }"
    "QRadioButton::indicator:unchecked:disabled { image: url(:/common/img/radio-button/radio_btn_18px_disabled.png); }";

// The three states follow makeStepsPanel: the current step is the checked button, earlier steps
// are unchecked and react to the mouse, and later steps are disabled.
const char* const kStepButtonStyle =
    "QPushButton { font-size: 12px; font-weight: 400; line-height: 105%; color: #232323; text-align: left;"
    " padding-left: 3px; padding-right: 3px; border: none; border-radius: 5px; }"
    "QPushButton:checked { text-decoration: underline; color: #E74117; }"
    "QPushButton:!checked:hover { background-color: #C6C6C6; }"
    "QPushButton:disabled { color: #A6A6A6; }";

// A pressed button is usually hovered too, and Qt lets the last of equally specific rules win, so
// the pressed rule must stay below the hover rule. The same order holds in the two button styles
// that follow.
const char* const kDarkButtonStyle =
    "QPushButton { border: 1px solid rgba(35, 35, 35, 0.15); border-radius: 5px; background-color: #232323;"
    " font-weight: 700; font-size: 14px; color: #FFFFFF; }"
    "QPushButton:hover { background-color: #5E5E5E; border: 1px solid rgba(215, 215, 215, 0.09); }"
    "QPushButton:pressed { background-color: #000000; border: none; }"
    "QPushButton:disabled { color: rgba(0, 0, 0, 0.24); background-color: rgba(32, 32, 32, 0.06); border: none; }";

const char* const kOutlinedButtonStyle =
    "QPushButton { border: 1px solid rgba(35, 35, 35, 0.15); border-radius: 5px; background-color: transparent;"
    " font-weight: 700; font-size: 14px; color: #232323; }"
    "QPushButton:hover { background-color: rgba(35, 35, 35, 0.15); }"
    "QPushButton:pressed { background-color: rgba(35, 35, 35, 0.09); border: none; }"
    "QPushButton:disabled { color: rgba(0, 0, 0, 0.24); background-color: rgba(32, 32, 32, 0.06); border: none; }";

const char* const kAccentButtonStyle =
    "QPushButton { border-radius: 5px; background-color: #E74117; font-weight: 700; font-size: 14px;"
    " color: #FFFFFF; }"
    "QPushButton:hover { background-color: #E03F16; }"
    "QPushButton:pressed { background-color: #C93813; }"
    "QPushButton:disabled { color: rgba(0, 0, 0, 0.24); background-color: rgba(32, 32, 32, 0.06); border: none; }";

// addPage creates the heading checked, so a new page starts with the picture of the :checked rule
// under its heading.
const char* const kHeadingStyle =
    "QPushButton { font-size: 16px; font-weight: 400; color: #232323; text-align: center; border: none;"
    " padding-left: 10px; padding-right: 10px; }"
    "QPushButton:checked { background-image: url(:/img/lines/line_1_orange_129x4_.png);"
    " background-repeat: no-repeat; background-position: bottom; }"
    "QPushButton:!checked:hover { border-radius: 5px; background-color: rgba(231, 65, 23, 0.16);"
    " background-image: url(:/img/lines/line_1_orange_hover_129x4_.png); background-repeat: no-repeat;"
    " background-position: bottom; }"
    "QPushButton:!checked:pressed { background-color: rgba(35, 35, 35, 0.15);"
    " background-image: url(:/img/lines/line_1_gray_129x4_.png); background-repeat: no-repeat;"
    " background-position: bottom; }";

const char* const kGroupHeadingStyle =
    "QLabel { font-family: Ubuntu; font-size: 16px; font-weight: 700; line-height: 16.8px; color: #232323; }";
const char* const kCaptionStyle = "QLabel { font-size: 12px; font-weight: 400; color: rgba(35, 35, 35, 0.38); }";
// Works through the enabled state: disabling a widget, or its parent, turns its text grey without
// a change of style sheet.
const char* const kGreyWhenDisabled = "QWidget:disabled { color: #A6A6A6; }";
const char* const kExplanationStyle = "QLabel { font-family: Ubuntu; font-size: 12px; font-weight: 400;"
                                      " line-height: 105%; color: #A6A6A6; }";
// The selector is QWidget because numberField gives this style to a line edit and spinBox gives it
// to a spin box.
const char* const kNumberStyle =
    "QWidget { font-weight: 500; font-size: 14px; color: #232323; background-color: #FFFFFF; border: none;"
    " border-bottom: 2px solid rgba(35, 35, 35, 0.09); }"
    "QWidget:hover { border-bottom: 2px solid rgba(35, 35, 35, 0.24); }"
    "QWidget:focus { border-bottom: 2px solid #2F80ED; }";
// The :on state lasts while the list is open; it colours the lower border and turns the arrow
// round.
const char* const kComboStyle =
    "QComboBox { font-weight: 700; font-size: 14px; color: #232323; background-color: #FFFFFF;"
    " padding-right: 10px; border: none; border-bottom: 2px solid rgba(35, 35, 35, 0.09); }"
    "QComboBox:on { border-bottom: 2px solid #2F80ED; }"
    "QComboBox::drop-down { border: none; }"
    "QComboBox::down-arrow { image: url(:/img/arrows/arrow_down_15px.png); }"
    "QComboBox::down-arrow:on { image: url(:/img/arrows/arrow_up_15px.png); }"
    "QComboBox QAbstractItemView { background-color: #FFFFFF; color: #232323; border: none; }";
const char* const kFieldStyle = "QLineEdit { background-color: #FFFFFF; border: none; }";
const char* const kPasswordFieldStyle =
    "QLineEdit { background-color: #FFFFFF; border: none; font-size: 16px; color: #000000; }";
// Reacts to the mouse and is used under the plain text fields. The next style but one has the same
// colour without hover, for headings and password rows.
const char* const kRuleStyle = "QFrame { background-color: rgba(35, 35, 35, 0.09); }"
                               "QFrame:hover { background-color: rgba(35, 35, 35, 0.24); }";
const char* const kPasswordRuleStyle = "QFrame { background-color: rgba(35, 35, 35, 0.09); }";
// Checked means that the password is hidden, as set by setUpPasswordFields. The combined :checked
// rules are needed because a plain :hover or :pressed stands after :checked with equal weight and
// would otherwise show the picture of the other state under the mouse.
const char* const kEyeStyle =
    "QToolButton { border: none; image: url(:/img/eye-button/visibility_24px.png); }"
    "QToolButton:checked { image: url(:/img/eye-button/visibility_off_24px.png); }"
    "QToolButton:hover { image: url(:/img/eye-button/visibility_hover_24px.png); }"
    "QToolButton:checked:hover { image: url(:/img/eye-button/visibility_off_hover_24px.png); }"
    "QToolButton:pressed { image: url(:/img/eye-button/visibility_press_24px.png); }"
    "QToolButton:checked:pressed { image: url(:/img/eye-button/visibility_off_press_24px.png); }";
// Bare declarations without a selector, which Qt accepts as a whole sheet for one widget; they
// can't be joined with the rule strings above.
const char* const kWarningTextStyle =
    "font-style: Ubuntu;font-weight: 400;font-size: 12px;line-height: 12.6px;color: #E74117;";

// An empty path gives a null pixmap, so the label stays blank but still has its place in the row.
// The size is decided by the path text, so a renamed picture must keep "60px" in its name to be
// scaled.
QLabel* pictureLabel(QWidget* parent, const QString& path, const QString& name)
{
    auto* label = new QLabel(parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setPixmap(QPixmap(path));
    label->setAlignment(Qt::AlignCenter);
    // The 60-pixel number pictures are drawn into the 15-pixel marker.
    if (path.contains(QLatin1String("60px"))) {
        // Both calls are needed: the first limits the label to 15 by 15 pixels, the second shrinks
        // the picture into it instead of showing a cut-out.
        label->setMaximumSize(15, 15);
        label->setScaledContents(true);
    }
    return label;
}

QFrame* makeLine(QWidget* parent, const QString& name, const char* style)
{
    auto* line = new QFrame(parent);
    if (!name.isEmpty())
        line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The visible line is the background colour of the given style, filling a frame one pixel
    // high.
    line->setFixedHeight(1);
    line->setStyleSheet(QLatin1String(style));
    return line;
}

// An empty name leaves the object name unset, and a null style leaves the label to the dialog's
// style sheet.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const char* style = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    if (style)
        label->setStyleSheet(QLatin1String(style));
    return label;
}

// A label that wraps onto further lines where its language needs the room.
QLabel* makeWrappingLabel(QWidget* parent, const QString& name, const QString& text, const char* style = nullptr)
{
    QLabel* label = makeLabel(parent, name, text, style);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

// The given width is a minimum and the height is fixed. With a width of 90, a caption that needs
// 120 pixels gives a button of 120 by 40, and a short one gives 90 by 40.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, const char* style, int width)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setStyleSheet(QLatin1String(style));
    // The style sheet's font decides the caption's width; a longer caption
    // than the design's width widens the button.
    button->ensurePolished();
    button->setFixedSize(qMax(width, button->sizeHint().width()), 40);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would then press one of them.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Draws the column of steps for one page, comparing each step with opts.current. With five steps
// and current 2, steps 0 and 1 get the black circle, step 2 the active icon and a checked button,
// and steps 3 and 4 their own icons and disabled buttons. No click is connected here.
QFrame* makeStepsPanel(QWidget* parent, const StepsPanelLayout& opts)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(opts.frameName);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    frame->setMinimumWidth(161);
    auto* column = new QVBoxLayout(frame);
    column->setSpacing(0);
    column->setContentsMargins(0, 46, 0, 0);
    const int count = opts.stepTexts.size();
    for (int step = 0; step < count; ++step) {
        QString icon;
        if (step < opts.current)
            icon = QStringLiteral(":/img/status-icons/black-circle_15px.png");
        else if (step == opts.current)
            icon = QStringLiteral(":/common/img/radio-button/act_icon_15px.png");
        else
            icon = opts.laterIcons.value(step);
        // The name and icon lists are read with value(), which returns an empty string past the
        // end. A short list therefore leaves labels unnamed or blank instead of failing.
        auto* row = new QHBoxLayout();
        row->addWidget(pictureLabel(frame, icon, opts.iconNames.value(step)));
        // The step texts arrive untranslated. The UTF-8 bytes are a temporary that lives until the
        // end of this statement, which is enough for the lookup; the pointer must not be kept.
        auto* button = new QPushButton(tr(opts.context, opts.stepTexts.at(step).toUtf8().constData()), frame);
        button->setObjectName(opts.buttonNames.value(step));
        button->setStyleSheet(QLatin1String(kStepButtonStyle));
        button->setAutoDefault(false);
        // Keeps the steps out of the Tab order, so Tab goes through the inputs and the button row.
        button->setFocusPolicy(Qt::NoFocus);
        if (step == opts.current) {
            button->setCheckable(true);
            button->setChecked(true);
        } else if (step > opts.current) {
            // A later step can't be pressed, so the panel gives no way to skip ahead.
            button->setEnabled(false);
        }
        row->addWidget(button, 1);
        column->addLayout(row);
        // Connectors stand between steps, one fewer than there are steps. With five steps and
        // current 2, those after steps 0 and 1 are black and those after 2 and 3 grey.
        if (step + 1 < count) {
            auto* connector = new QHBoxLayout();
            // Seven pixels from the left, a line one pixel wide runs under the middle of a
            // 15-pixel marker.
            connector->setContentsMargins(7, 0, 0, 0);
            const QString line = step < opts.current ? QStringLiteral(":/img/lines/line_black_navigation_1x20px.png")
                                                     : QStringLiteral(":/img/lines/line_gray_navigation_1x20px.png");
            connector->addWidget(pictureLabel(frame, line, opts.connectorNames.value(step)));
            connector->addStretch(1);
            column->addLayout(connector);
        }
    }
    column->addStretch(1);
    return frame;
}

// Adds the row to the given layout and returns the three buttons for the dialog to connect. The
// page owns the buttons and the outer layout owns the row. The stretch comes first, so the buttons
// stand at the right edge.
ButtonRow makeButtonRow(QWidget* page, QBoxLayout* into, const char* context, const ButtonRowLayout& opts)
{
    auto* row = new QHBoxLayout();
    if (!opts.layoutName.isEmpty())
        row->setObjectName(opts.layoutName);
    row->setSpacing(8);
    row->addStretch(1);
    ButtonRow buttons;
    buttons.back = makeButton(page, opts.backName, tr(context, "Back"), kDarkButtonStyle, 90);
    // Only the forward button differs between pages, in text, colour and width; the last page of a
    // dialog can thus turn it into its final action.
    buttons.forward = makeButton(page, opts.forwardName, tr(context, opts.forwardText),
                                 opts.forwardAccent ? kAccentButtonStyle : kDarkButtonStyle, opts.forwardWidth);
    buttons.cancel = makeButton(page, opts.cancelName, tr(context, "Cancle"), kOutlinedButtonStyle, 90);
    row->addWidget(buttons.back);
    row->addWidget(buttons.forward);
    row->addWidget(buttons.cancel);
    into->addLayout(row);
    return buttons;
}

// A row of widgets with a stretch at its end.
QHBoxLayout* rowOf(std::initializer_list<QWidget*> widgets, int spacing = 6)
{
    // Created without a parent: the caller's addLayout takes it over. The widgets must already
    // have their parent, since a layout without one can't give it to them yet.
    auto* row = new QHBoxLayout();
    row->setSpacing(spacing);
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

// Shows an icon only. Its click is connected later, in setUp, where the limits of the neighbouring
// number field are known.
QPushButton* arrowButton(QWidget* parent, const QString& name, const char* icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(24, 24));
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    return button;
}

QLineEdit* numberField(QWidget* parent, const QString& name, const QString& text)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    // Applies to text set from code as well: setting "1000" leaves "100", which the limit
    // functions then check.
    field->setMaxLength(3);
    field->setAlignment(Qt::AlignCenter);
    field->setStyleSheet(QLatin1String(kNumberStyle));
    return field;
}

QSpinBox* spinBox(QWidget* parent, const QString& name, int min, int max, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setFrame(false);
    // The range must come before the value. A new QSpinBox runs from 0 to 99, so a start value of
    // 100 set first would be stored as 99.
    box->setRange(min, max);
    box->setValue(value);
    box->setStyleSheet(QLatin1String(kNumberStyle));
    return box;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, bool checked)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    box->setStyleSheet(QLatin1String(kGreyWhenDisabled));
    // A box without text stands beside a separate label, which can wrap while the box can't. The
    // size limit stops the box from taking room meant for that label.
    if (text.isEmpty())
        box->setMaximumSize(20, 20);
    return box;
}

// Starts empty and editable. setUp adds the items and then ends editing, so the user can pick only
// a listed value.
QComboBox* comboBox(QWidget* parent, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setStyleSheet(QLatin1String(kComboStyle));
    return combo;
}

// The layout has no parent, so it must be handed to addLayout, which takes ownership.
QVBoxLayout* block(int spacing)
{
    auto* layout = new QVBoxLayout();
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The star rule is the base for the whole dialog. A sheet set on a single widget wins over it, so
// the helpers above need to name only what differs.
QString dialogStyle()
{
    return QStringLiteral("* { font-weight: 400; font-size: 14px; line-height: 105%; color: #232323; border: none;"
                          " background-color: #F7F7F7; }") +
           QLatin1String(kIndicators);
}

// Returns an empty stack that already fills the dialog. The pages are added afterwards with
// addPage, and the first one added becomes the current page.
QStackedWidget* setUpDialogFrame(QDialog* dialog, const QString& objectName, const char* context)
{
    // Comes first because the window icon and the style sheet below name pictures by resource
    // path.
    ResoursesWrapper::initResources();
    // A name the dialog already has is kept, so style rules or lookups that use it go on working.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(objectName);
    dialog->resize(755, 549);
    // Equal minimum and maximum sizes fix the dialog at 755 by 549, so the pages need no layout
    // for other sizes.
    dialog->setMinimumSize(755, 549);
    dialog->setMaximumSize(755, 549);
    dialog->setWindowIcon(QIcon(QStringLiteral(":/img/sd_storage_quet_blue_24px.png")));
    dialog->setWindowTitle(tr(context, "Device Initialization"));
    dialog->setStyleSheet(dialogStyle());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 23, 20, 20);
    layout->setSpacing(0);
    auto* stack = new QStackedWidget(dialog);
    stack->setObjectName(QStringLiteral("stackedWidget"));
    stack->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(stack);
    return stack;
}

// Only copies names and texts into one structure and creates no widget. Settings not assigned
// here, such as the page spacing or the forward button's text and width, keep the defaults of
// PageLayout; a caller changes them between this call and addPage.
PageLayout pageLayout(const char* context, const PageNames& names, const QStringList& stepTexts,
                      const QStringList& laterIcons, int current)
{
    PageLayout page;
    page.context = context;
    page.pageName = QLatin1String(names.page);
    // Set a second time because makeStepsPanel receives only the steps part and translates its
    // texts by itself.
    page.steps.context = context;
    page.steps.frameName = QLatin1String(names.stairs);
    page.steps.stepTexts = stepTexts;
    page.steps.buttonNames = names.stepButtons;
    page.steps.laterIcons = laterIcons;
    page.steps.current = current;
    page.contentName = QLatin1String(names.content);
    page.headingName = QLatin1String(names.heading);
    page.headingText = names.headingText;
    page.lineName = QLatin1String(names.line);
    page.cardName = QLatin1String(names.card);
    page.buttons.layoutName = QLatin1String(names.buttonsLayout);
    page.buttons.backName = QLatin1String(names.back);
    page.buttons.forwardName = QLatin1String(names.forward);
    page.buttons.cancelName = QLatin1String(names.cancel);
    return page;
}

// Creates the page from the outside in: steps panel at the left, content with heading and card
// beside it, button row below. The result holds pointers to the parts that callers fill or
// connect; the widgets belong to the stack.
Page addPage(QStackedWidget* stack, const PageLayout& opts)
{
    Page page;
    page.page = new QWidget(stack);
    page.page->setObjectName(opts.pageName);
    auto* layout = new QVBoxLayout(page.page);
    // Zero is a real spacing and also removes the margins; only a negative value keeps the
    // defaults of the layout.
    if (opts.pageSpacing >= 0) {
        layout->setSpacing(opts.pageSpacing);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    top->addWidget(makeStepsPanel(page.page, opts.steps));

    page.content = new QFrame(page.page);
    if (!opts.contentName.isEmpty())
        page.content->setObjectName(opts.contentName);
    page.content->setMinimumWidth(60);
    auto* column = new QVBoxLayout(page.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);
    auto* headingBlock = block(0);
    page.heading = new QPushButton(tr(opts.context, opts.headingText), page.content);
    page.heading->setObjectName(opts.headingName);
    page.heading->setCheckable(true);
    page.heading->setChecked(true);
    page.heading->setMinimumHeight(26);
    page.heading->setAutoDefault(false);
    page.heading->setStyleSheet(QLatin1String(kHeadingStyle));
    auto* headingRow = new QHBoxLayout();
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->addWidget(page.heading);
    headingRow->addStretch(1);
    headingBlock->addLayout(headingRow);
    headingBlock->addWidget(makeLine(page.content, opts.lineName, kPasswordRuleStyle));
    column->addLayout(headingBlock);

    page.card = new QFrame(page.content);
    if (!opts.cardName.isEmpty())
        page.card->setObjectName(opts.cardName);
    page.card->setFrameShape(QFrame::StyledPanel);
    // The selector uses the object name, so the white background covers the card and what is
    // inside it, while the round corners apply to the card alone. One arg call fills in every %1:
    // a card named "frame" gives "QFrame#frame, QFrame#frame *" and so on. An unnamed card is
    // called "card" both here and below.
    page.card->setStyleSheet(QStringLiteral("QFrame#%1, QFrame#%1 * { background-color: #FFFFFF; }"
                                            " QFrame#%1 { border-radius: 10px; }")
                                 .arg(opts.cardName.isEmpty() ? QStringLiteral("card") : opts.cardName));
    if (opts.cardName.isEmpty())
        page.card->setObjectName(QStringLiteral("card"));
    // The build functions append to this layout. It is installed on the card, which addTextField
    // relies on to find the parent for its widgets.
    page.cardLayout = new QVBoxLayout(page.card);
    page.cardLayout->setContentsMargins(23, 28, 23, 18);
    page.cardLayout->setSpacing(23);
    // With the stretch, the card takes the height left over by the heading, so cards with few
    // inputs are as tall as full ones.
    column->addWidget(page.card, 1);
    top->addWidget(page.content, 1);

    layout->addLayout(top, 1);
    page.buttons = makeButtonRow(page.page, layout, opts.context, opts.buttons);
    // The stack index is the order of the addPage calls. It must agree with the current step given
    // for the page, or the panel would mark the wrong step.
    stack->addWidget(page.page);
    return page;
}

QLineEdit* addTextField(QVBoxLayout* card, const QString& captionName, const QString& captionText, bool richText,
                        const QString& editName, const QString& lineName)
{
    // Works only for a layout already installed on a widget; otherwise this is null and the field
    // would be created as a window of its own.
    QWidget* parent = card->parentWidget();
    auto* blk = block(0);
    QLabel* caption = makeLabel(parent, captionName, captionText, kCaptionStyle);
    // Rich text lets the caption carry the coloured star. The caller must then escape the plain
    // part of the text itself.
    if (richText)
        caption->setTextFormat(Qt::RichText);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(editName);
    edit->setStyleSheet(QLatin1String(kFieldStyle));
    blk->addWidget(caption);
    blk->addWidget(edit);
    blk->addWidget(makeLine(parent, lineName, kRuleStyle));
    card->addLayout(blk);
    return edit;
}

GeneralInfoFields buildGeneralInfo(const Page& page, const char* context)
{
    // Marks the two fields that generalInfoIsFilled requires, the full name and the account
    // number. A change to the required fields has to be made in both functions.
    const QString star = QStringLiteral(" <span style=\"color:#e01b24;\">*</span>");
    GeneralInfoFields f;
    QVBoxLayout* card = page.cardLayout;
    f.department = addTextField(card, QStringLiteral("label_55"), tr(context, "Department"), false,
                                QStringLiteral("department_lE"), QStringLiteral("line_3"));
    f.position = addTextField(card, QStringLiteral("label_56"), tr(context, "Position"), false,
                              QStringLiteral("position_lE"), QStringLiteral("line_29"));
    // Escaped before the star is added, so that a translation containing "&" or "<" is shown as
    // text and not read as markup.
    f.fullName = addTextField(card, QStringLiteral("label_57"), tr(context, "Full name").toHtmlEscaped() + star, true,
                              QStringLiteral("full_name_lE"), QStringLiteral("line_30"));
    f.additionalInfo = addTextField(card, QStringLiteral("label_58"), tr(context, "Additional information"), false,
                                    QStringLiteral("additional_info_lE"), QStringLiteral("line_31"));
    f.accountNumber =
        addTextField(card, QStringLiteral("label_59"), tr(context, "Account number of SKZI").toHtmlEscaped() + star,
                     true, QStringLiteral("account_number_of_skzi_lE"), QStringLiteral("line_32"));
    card->addStretch(1);
    // The limits count characters, not bytes: 32 for the descriptive fields and 16 for the account
    // number.
    for (QLineEdit* e : {f.department, f.position, f.fullName, f.additionalInfo})
        e->setMaxLength(32);
    f.accountNumber->setMaxLength(16);
    return f;
}

// Creates two equal password rows and an empty frame for warnings below them. The eye buttons do
// nothing until setUpPasswordFields connects them, and the two texts are compared only once
// gateOnPasswords is called. The flag selects a tighter spacing and a ready-made layout in the
// warnings frame.
PasswordFields buildPasswordCard(const Page& page, const char* context, bool formLayoutForWarnings)
{
    PasswordFields f;
    QWidget* card = page.card;
    QVBoxLayout* layout = page.cardLayout;
    layout->setSpacing(formLayoutForWarnings ? 18 : 23);
    // The last two parameters are references to pointers, so each call stores its new edit and eye
    // directly in the returned structure.
    auto addPasswordRow = [&](const QString& captionName, const char* caption, const QString& editName,
                              const QString& eyeName, const QString& ruleName, QLineEdit*& edit, QToolButton*& eye) {
        auto* blk = block(3);
        blk->addWidget(makeLabel(card, captionName, tr(context, caption)));
        edit = new QLineEdit(card);
        edit->setObjectName(editName);
        // The field starts hidden, which matches the checked eye that setUpPasswordFields sets
        // later without running the handler.
        edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumHeight(22);
        edit->setStyleSheet(QLatin1String(kPasswordFieldStyle));
        eye = new QToolButton(card);
        eye->setObjectName(eyeName);
        eye->setMinimumSize(18, 16);
        eye->setMaximumSize(20, 25);
        eye->setCursor(Qt::PointingHandCursor);
        eye->setStyleSheet(QLatin1String(kEyeStyle));
        auto* row = new QHBoxLayout();
        row->addWidget(edit, 1);
        row->addWidget(eye);
        blk->addLayout(row);
        blk->addWidget(makeLine(card, ruleName, kPasswordRuleStyle));
        layout->addLayout(blk);
    };
    addPasswordRow(QStringLiteral("label_75"), "User password", QStringLiteral("password_lE"),
                   QStringLiteral("password_tB"), QStringLiteral("line_39"), f.password, f.passwordEye);
    addPasswordRow(QStringLiteral("label_76"), "Approve password", QStringLiteral("approve_password_lE"),
                   QStringLiteral("approve_password_tB"), QStringLiteral("line_38"), f.approve, f.approveEye);
    f.warnings = new QFrame(card);
    f.warnings->setObjectName(QStringLiteral("pwd_policy_warn_msg_frame"));
    // With the flag, the frame has its layout from the start and showWarningRows reuses it.
    // Without it, the frame has none, and showWarningRows creates one when the first message
    // arrives.
    if (formLayoutForWarnings) {
        f.warnings->setStyleSheet(QStringLiteral("QFrame { background-color: #FFFFFF; border-radius: 10px; }"));
        auto* warnLayout = new QVBoxLayout(f.warnings);
        warnLayout->setObjectName(QStringLiteral("verticalLayout_70"));
        warnLayout->setContentsMargins(9, 0, 0, 0);
        auto* empty = new QHBoxLayout();
        empty->setObjectName(QStringLiteral("horizontalLayout_78"));
        warnLayout->addLayout(empty);
    }
    layout->addWidget(f.warnings);
    layout->addStretch(1);
    return f;
}

void setUpPasswordFields(const PasswordFields& fields)
{
    for (auto pair :
         {std::make_pair(fields.passwordEye, fields.password), std::make_pair(fields.approveEye, fields.approve)}) {
        QToolButton* eye = pair.first;
        QLineEdit* edit = pair.second;
        eye->setCheckable(true);
        // Checked before the connection is made, so the handler doesn't run now. From then on,
        // unchecking the eye passes false for hide and checking it passes true.
        eye->setChecked(true);
        // The edit is the context object, so the connection ends when the edit is destroyed and
        // the captured pointer isn't used afterwards.
        QObject::connect(eye, &QToolButton::toggled, edit, [edit](bool hide) { togglePasswordVisibility(edit, hide); });
        edit->setMaxLength(kMaxPasswordLength);
        attachCP1251Filter(edit);
    }
}

// Keeps the button disabled until both fields hold the same text and it isn't empty. "abc" and
// "ab" show the mismatch row and disable the button, "abc" twice enables it, and two empty fields
// show no row but leave it disabled. The password policy isn't checked here; that is the job of
// passwordViolations.
void gateOnPasswords(QWidget* dialog, const PasswordFields& fields, QPushButton* button, const QString& mismatch)
{
    button->setEnabled(false);
    // Captures copies, because it runs long after this function has returned. Both edits share it,
    // so a change in either one compares both texts again.
    const auto follow = [fields, button, mismatch] {
        const QString password = fields.password->text();
        const QString approve = fields.approve->text();
        const bool differ = password != approve;
        showWarningRows(fields.warnings, differ ? QStringList{mismatch} : QStringList{});
        button->setEnabled(!differ && !password.isEmpty());
    };
    // The user's edits only (a reset keeps the rows the press showed).
    // Queued: the character filter runs on the change that follows the
    // edit, and the comparison must see the filtered texts.
    for (QLineEdit* edit : {fields.password, fields.approve})
        QObject::connect(edit, &QLineEdit::textEdited, dialog, follow, Qt::QueuedConnection);
}

// Replaces the rows in the area instead of adding to them, so a caller passes the full list each
// time. An empty list just removes what was shown.
void showWarningRows(QFrame* area, const QStringList& messages)
{
    clearLayout(area->layout());
    if (messages.isEmpty())
        return;
    QLayout* layout = area->layout();
    // True only for an area that was built without a layout, and only the first time there is
    // something to show; later calls find the layout made here.
    if (!layout) {
        auto* vertical = new QVBoxLayout(area);
        vertical->setContentsMargins(0, 0, 0, 0);
        vertical->setSpacing(6);
        layout = vertical;
    }
    // Makes the layout set the area's minimum size, so the surrounding card can't squeeze the rows
    // below the room they need.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The cast isn't checked. It holds because both places that give the area a layout use a
    // QVBoxLayout; a grid or form layout here would be undefined behaviour.
    auto* box = static_cast<QBoxLayout*>(layout);
    const QString icon = Resourses[StatusICO::Warning];
    for (const QString& message : messages) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* iconLabel = new QLabel(area);
        iconLabel->setPixmap(QPixmap(icon));
        iconLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* text = new QLabel(message, area);
        text->setWordWrap(true);
        text->setStyleSheet(QLatin1String(kWarningTextStyle));
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(iconLabel);
        row->addWidget(text, 1);
        box->addLayout(row);
    }
    // Tells the parent layout that the area's size hint has changed, so it makes room for the new
    // rows.
    area->updateGeometry();
    area->adjustSize();
}

// Creates the inputs of the first settings page and stores them in the members. The history range
// is final here, but the list of minutes stays empty until setUp fills it.
void SettingsPages::buildAccessControl(const Page& page, const SettingsOptions& opts)
{
    const char* c = opts.context;
    QWidget* p = page.card;
    auto* groups = block(22);
    auto* first = block(16);
    first->addWidget(makeLabel(p, QStringLiteral("label_52"), tr(c, "Access control"), kGroupHeadingStyle));
    auto* firstBody = block(13);
    // The text goes into a separate label beside the box, so this box has none and gets the small
    // fixed limit.
    must_change_pwd_cB = checkBox(p, QStringLiteral("must_change_pwd_cB"), QString(), true);
    QLabel* mustChange = makeLabel(p, QStringLiteral("label_36"), tr(c, "Require mandatory change of default password"),
                                   kGreyWhenDisabled);
    firstBody->addLayout(rowOf({must_change_pwd_cB, mustChange}, 3));
    auto* history = block(6);
    QLabel* historyText = makeLabel(p, QStringLiteral("label_86"),
                                    tr(c, "The number of previous password values \u200b\u200bthat the new password"));
    historyText->setWordWrap(true);
    history->addWidget(historyText);
    // makeTemplate stores this value in eight bits, so historyMax may not exceed 255.
    spinBox_num4prew_pwd_nmatch = spinBox(p, QStringLiteral("spinBox_num4prew_pwd_nmatch"), opts.historyMin,
                                          opts.historyMax, opts.historyInitial);
    history->addLayout(
        rowOf({makeLabel(p, QStringLiteral("label_87"), tr(c, "does not match")), spinBox_num4prew_pwd_nmatch}));
    firstBody->addLayout(history);
    first->addLayout(firstBody);
    groups->addLayout(first);

    auto* second = block(13);
    second->addWidget(makeLabel(p, QStringLiteral("label_53"), tr(c, "No device activity"), kGroupHeadingStyle));
    no_dev_act_cb = checkBox(p, QStringLiteral("no_dev_act_cb"), QString(), false);
    comboBox_no_activity_mins = comboBox(p, QStringLiteral("comboBox_no_activity_mins"));
    comboBox_no_activity_mins->setMinimumSize(105, 20);
    comboBox_no_activity_mins->setMaximumWidth(140);
    comboBox_no_activity_mins->setCursor(Qt::PointingHandCursor);
    comboBox_no_activity_mins->setFrame(false);
    // Matches the four items that setUp adds. Qt silently ignores an item beyond the limit, so a
    // fifth interval needs a higher number here.
    comboBox_no_activity_mins->setMaxCount(4);
    comboBox_no_activity_mins->setMaxVisibleItems(4);
    second->addLayout(
        rowOf({no_dev_act_cb,
               makeWrappingLabel(p, QStringLiteral("label_30"),
                                 tr(c, "Auto disconnect secured partition after absence activity "), kGreyWhenDisabled),
               comboBox_no_activity_mins}));
    groups->addLayout(second);
    page.cardLayout->addLayout(groups);
    page.cardLayout->addStretch(1);
}

// Builds three groups: length and character classes, attempt limits, and password lifetime. The
// texts "8" and "365" are only start values; the limits come with setUp, and a stored template
// replaces the values through load.
void SettingsPages::buildPasswordPolicy(const Page& page, const SettingsOptions& opts)
{
    const char* c = opts.context;
    QWidget* p = page.card;
    auto* first = block(13);
    first->addWidget(
        makeLabel(p, QStringLiteral("label_61"), tr(c, "Complexity and lenght of user password"), kGroupHeadingStyle));
    left_arrow_pwd_len_label =
        arrowButton(p, QStringLiteral("left_arrow_pwd_len_label"), ":/img/arrows/arrow_left_24px.png");
    min_pwd_len_lE = numberField(p, QStringLiteral("min_pwd_len_lE"), QStringLiteral("8"));
    min_pwd_len_lE->setMinimumWidth(20);
    min_pwd_len_lE->setMaximumWidth(26);
    min_pwd_len_lE->setFixedHeight(20);
    right_arrow_pwd_len_label =
        arrowButton(p, QStringLiteral("right_arrow_pwd_len_label"), ":/img/arrows/arrow_right_24px.png");
    first->addLayout(
        rowOf({left_arrow_pwd_len_label, min_pwd_len_lE, right_arrow_pwd_len_label,
               makeLabel(p, QStringLiteral("label_62"), tr(c, "Minimum lenght of password"), kGreyWhenDisabled)}));
    auto* classes = block(9);
    lower_case_cB = checkBox(p, QStringLiteral("lower_case_cB"), tr(c, "Line letters (a-z)"), true);
    digits_cB = checkBox(p, QStringLiteral("digits_cB"), tr(c, "Digitals (0-9)"), true);
    upper_case_cB = checkBox(p, QStringLiteral("upper_case_cB"), tr(c, "Capital letters (A-Z)"), true);
    special_ch_cB = checkBox(p, QStringLiteral("special_ch_cB"), tr(c, "Special (!.,~)"), true);
    // The four classes start checked, so a new template asks for the full set until the
    // administrator removes some.
    for (QCheckBox* box : {lower_case_cB, digits_cB, upper_case_cB, special_ch_cB})
        classes->addWidget(box);
    first->addLayout(classes);

    auto* second = block(13);
    second->addWidget(
        makeLabel(p, QStringLiteral("label_66"), tr(c, "Limit of entering password"), kGroupHeadingStyle));
    // Starts at 3 in a range from 1 to 10, so zero attempts can't be chosen. The total over
    // sessions, below, has its own range of 1 to 100.
    spinBox_number_of_uspwd_attempts_in_one_session =
        spinBox(p, QStringLiteral("spinBox_number_of_uspwd_attempts_in_one_session"), 1, 10, 3);
    spinBox_number_of_uspwd_attempts_in_one_session->setMinimumWidth(10);
    spinBox_number_of_uspwd_attempts_in_one_session->setMaximumWidth(26);
    spinBox_number_of_uspwd_attempts = spinBox(p, QStringLiteral("spinBox_number_of_uspwd_attempts"), 1, 100, 100);
    second->addLayout(
        rowOf({makeWrappingLabel(p, QStringLiteral("label_67"),
                                 tr(c, "Number of unsuccessful password attempts in one session"), kGreyWhenDisabled),
               spinBox_number_of_uspwd_attempts_in_one_session}));
    second->addLayout(
        rowOf({makeLabel(p, QStringLiteral("label_83"), tr(c, "Number of unsuccessful password attempts")),
               spinBox_number_of_uspwd_attempts}));

    left_arrow_lofed_label =
        arrowButton(p, QStringLiteral("left_arrow_lofed_label"), ":/img/arrows/arrow_left_24px.png");
    limit_exp_pwd_date_lE = numberField(p, QStringLiteral("limit_exp_pwd_date_lE"), QStringLiteral("365"));
    limit_exp_pwd_date_lE->setFixedWidth(36);
    limit_exp_pwd_date_lE->setMaximumHeight(20);
    right_arrow_lofed_label =
        arrowButton(p, QStringLiteral("right_arrow_lofed_label"), ":/img/arrows/arrow_right_24px.png");
    QLabel* lifetimeHeading =
        makeWrappingLabel(p, QStringLiteral("label_68"), tr(c, "Limit of experation date"), kGroupHeadingStyle);
    auto* third = new QHBoxLayout();
    third->addWidget(lifetimeHeading);
    third->addSpacing(23);
    third->addWidget(left_arrow_lofed_label);
    third->addWidget(limit_exp_pwd_date_lE);
    third->addWidget(right_arrow_lofed_label);
    third->addWidget(makeLabel(p, QStringLiteral("label_71"), tr(c, "days"), kGreyWhenDisabled));
    third->addStretch(1);

    page.cardLayout->addLayout(first);
    page.cardLayout->addLayout(second);
    page.cardLayout->addLayout(third);
    page.cardLayout->addStretch(1);
    // Read-only stops typing but not setText, so the arrow buttons and load still change these
    // fields.
    if (!opts.numberFieldsEditable) {
        min_pwd_len_lE->setReadOnly(true);
        limit_exp_pwd_date_lE->setReadOnly(true);
    }
}

// The percent sign is a label of its own. The items are then bare numbers, which makeTemplate
// converts from text and load looks up by text.
void SettingsPages::buildJournal(const Page& page, const SettingsOptions& opts)
{
    const char* c = opts.context;
    QWidget* p = page.card;
    auto* group = block(11);
    group->addWidget(makeLabel(p, QStringLiteral("label_74"), tr(c, "Journal of device"), kGroupHeadingStyle));
    comboBox_log_notify_percent_full = comboBox(p, QStringLiteral("comboBox_log_notify_percent_full"));
    group->addLayout(
        rowOf({makeWrappingLabel(p, QStringLiteral("label_92"), tr(c, "Notify user when log is full on: ")),
               comboBox_log_notify_percent_full, makeLabel(p, QStringLiteral("label_91"), QStringLiteral("%"))}));
    page.cardLayout->addLayout(group);
    page.cardLayout->addStretch(1);
}

namespace {

// The prompt and a group box of two exclusive radio buttons, each with an
// optional grey explanation under it.
void buildRadioPair(const Page& page, const char* c, const char* prompt, const QString& groupName, int spacing,
                    QRadioButton*& first, const QString& firstName, const char* firstText, const char* firstNote,
                    QRadioButton*& second, const QString& secondName, const char* secondText, const char* secondNote)
{
    QWidget* p = page.card;
    auto* blk = block(13);
    blk->addWidget(makeLabel(p, QString(), tr(c, prompt), kGroupHeadingStyle));
    // Radio buttons are exclusive among those with the same parent. Both buttons have this box as
    // parent, and that alone makes them a pair; no QButtonGroup is used.
    auto* group = new QGroupBox(QStringLiteral("GroupBox"), p);
    group->setObjectName(groupName);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // The reference parameter passes the new button on to the member that the caller named.
    auto addButton = [&](QRadioButton*& button, const QString& name, const char* text, const char* note) {
        button = new QRadioButton(tr(c, text), group);
        button->setObjectName(name);
        layout->addWidget(button);
        // A null note adds no row, so the two buttons stand directly under each other.
        if (note) {
            QLabel* explanation = makeLabel(group, QString(), tr(c, note), kExplanationStyle);
            explanation->setWordWrap(true);
            explanation->setIndent(26);
            auto* row = new QHBoxLayout();
            row->setContentsMargins(23, 0, 0, 0);
            row->addWidget(explanation);
            layout->addLayout(row);
        }
    };
    addButton(first, firstName, firstText, firstNote);
    addButton(second, secondName, secondText, secondNote);
    // The first button passed is the default. From here on one of the two is checked, since Qt
    // doesn't let the checked button of an exclusive pair be unchecked.
    first->setChecked(true);
    blk->addWidget(group);
    page.cardLayout->addLayout(blk);
    page.cardLayout->addStretch(1);
}

} // namespace

// Encryption is passed first and is therefore the default. Neither choice has a note.
void SettingsPages::buildDataStorage(const Page& page, const SettingsOptions& opts)
{
    buildRadioPair(page, opts.context, "Select the data storage type", QStringLiteral("data_storage_groupBox"), 13,
                   data_storage_encription_radio_btn, QStringLiteral("data_storage_encription_radio_btn"), "Encryption",
                   nullptr, data_storage_masking_radio_btn, QStringLiteral("data_storage_masking_radio_btn"), "Masking",
                   nullptr);
}

// MSCD is passed first and is therefore the default. Both notes are translation keys and must
// equal the marker texts once the string pieces are joined.
void SettingsPages::buildInteractionInterface(const Page& page, const SettingsOptions& opts)
{
    buildRadioPair(page, opts.context, "Select the interaction interface",
                   QStringLiteral("interaction_interface_groupBox"), 7, interaction_interface_mscd_radio_btn,
                   QStringLiteral("interaction_interface_mscd_radio_btn"), "MSCD (Mass Storage Class Devices)",
                   "It is recommended to use it, since working with the device does not require installing additional "
                   "components in the operating system, as well as performing settings with the privileges of a "
                   "privileged account",
                   interaction_interface_ccid_radio_btn, QStringLiteral("interaction_interface_ccid_radio_btn"),
                   "CCID (Chip Card Interface Device)",
                   "To work with the device, you will need to install additional components in the operating system, "
                   "as well as perform settings with the privileges of a privileged account.");
}

// Fills the lists, sets the validators and connects the arrows. It needs the widgets of the access
// control, password policy and journal pages. It may run only once per form: a second call would
// add the percentages again and connect each arrow twice, so that one click would count as two
// steps.
void SettingsPages::setUp(QObject* owner, const SettingsOptions& opts)
{
    // Kept for limitPwdLen, which is called later without the options.
    m_minPwdLenLower = opts.minPwdLenLower;
    spinBox_number_of_uspwd_attempts_in_one_session->setRange(1, 10);
    spinBox_number_of_uspwd_attempts->setRange(1, 100);

    // The number of minutes is stored as item data, apart from the translated text; makeTemplate
    // and selectMinutes use only the data. One minute has its own line because its word is
    // singular.
    comboBox_no_activity_mins->addItem(QStringLiteral("1 ") + tr(opts.context, "minute"), 1);
    for (int minutes : {5, 10, 15})
        comboBox_no_activity_mins->addItem(QString::number(minutes) + QLatin1Char(' ') + tr(opts.context, "minutes"),
                                           minutes);
    // Has an effect only now that the items exist. Index 0 is one minute, index 3 is fifteen.
    comboBox_no_activity_mins->setCurrentIndex(opts.minutesIndex);
    comboBox_no_activity_mins->setEditable(false);

    // The item text must stay a plain decimal number, because saving and loading go by the text
    // and not by the data.
    for (int percent : {80, 85, 90, 95})
        comboBox_log_notify_percent_full->addItem(QString::number(percent), percent);
    comboBox_log_notify_percent_full->setCurrentIndex(0);
    comboBox_log_notify_percent_full->setEditable(false);

    // The validators belong to the owner and are deleted with it. They restrict typing only; text
    // set from code passes them by, which is why limitPwdLen and limitLifetime exist.
    min_pwd_len_lE->setValidator(new QIntValidator(opts.minPwdLenLower, kMaxMinPwdLen, owner));
    limit_exp_pwd_date_lE->setValidator(new QIntValidator(kMinLifetime, kMaxLifetime, owner));

    // Local copies let the lambdas hold the fields and the bound themselves instead of a pointer
    // to this object. The connections end with the owner.
    QLineEdit* length = min_pwd_len_lE;
    QLineEdit* lifetime = limit_exp_pwd_date_lE;
    const int lower = opts.minPwdLenLower;
    // The left arrows get the lower bound and the right arrows the upper one, with a step of 1.
    // These are the same bounds as in the validators and the limit functions, so a change must
    // cover all of them.
    QObject::connect(left_arrow_pwd_len_label, &QPushButton::clicked, owner,
                     [length, lower] { decreaseValue(length, lower, 1); });
    QObject::connect(right_arrow_pwd_len_label, &QPushButton::clicked, owner,
                     [length] { increaseValue(length, kMaxMinPwdLen, 1); });
    QObject::connect(left_arrow_lofed_label, &QPushButton::clicked, owner,
                     [lifetime] { decreaseValue(lifetime, kMinLifetime, 1); });
    QObject::connect(right_arrow_lofed_label, &QPushButton::clicked, owner,
                     [lifetime] { increaseValue(lifetime, kMaxLifetime, 1); });
}

// Puts both numbers back to their start values. QLineEdit reports a change only when the text
// differs, so calling this on untouched fields triggers no handler.
void SettingsPages::setInitialNumbers()
{
    min_pwd_len_lE->setText(QStringLiteral("8"));
    limit_exp_pwd_date_lE->setText(QStringLiteral("365"));
}

// Meant for the field's change signal, as the editor connects it. It uses the lower bound
// remembered by setUp, so setUp must have run before.
void SettingsPages::limitPwdLen() const
{
    limitInput(min_pwd_len_lE, m_minPwdLenLower, kMaxMinPwdLen);
}

// Both bounds are constants here, unlike the password length, whose lower bound depends on the
// dialog.
void SettingsPages::limitLifetime() const
{
    limitInput(limit_exp_pwd_date_lE, kMinLifetime, kMaxLifetime);
}

// Turns failure into 0 instead of reporting it. "365" gives 365, while an empty text, "-1", "80%"
// or a number too large for unsigned gives 0.
unsigned textNumber(const QString& text)
{
    bool ok = false;
    const unsigned value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

// Reads the current state of all five pages into a new template and changes no widget. It needs
// all five build functions and setUp to have run. The casts rely on the ranges of the widgets,
// which fit the smaller types.
AdminTemplate SettingsPages::makeTemplate() const
{
    auto flag = [](const QAbstractButton* b) -> uint8_t { return b->isChecked() ? 1 : 0; };
    AdminTemplate t;
    t.must_change_pwd = flag(must_change_pwd_cB);
    t.num4prew_pwd_nmatch = static_cast<uint8_t>(spinBox_num4prew_pwd_nmatch->value());
    t.no_dev_act = flag(no_dev_act_cb);
    // With no item selected, the data is an invalid QVariant and the result is 0.
    t.no_activity_mins = static_cast<uint8_t>(comboBox_no_activity_mins->currentData().toUInt());
    t.min_pwd_len = static_cast<uint8_t>(textNumber(min_pwd_len_lE->text()));
    t.lower_case = flag(lower_case_cB);
    t.digits = flag(digits_cB);
    t.upper_case = flag(upper_case_cB);
    t.special_ch = flag(special_ch_cB);
    t.number_of_uspwd_attempts_in_one_session =
        static_cast<uint8_t>(spinBox_number_of_uspwd_attempts_in_one_session->value());
    t.number_of_uspwd_attempts = static_cast<uint8_t>(spinBox_number_of_uspwd_attempts->value());
    // Needs sixteen bits: the start value of 365 days would not fit into eight.
    t.limit_exp_pwd_date = static_cast<uint16_t>(textNumber(limit_exp_pwd_date_lE->text()));
    t.log_notify_percent_full = static_cast<uint8_t>(textNumber(comboBox_log_notify_percent_full->currentText()));
    // The buttons of a pair exclude each other, so one of these two flags is 1 and the other 0;
    // the same holds for the two interface flags below.
    t.encription_radio_btn = flag(data_storage_encription_radio_btn);
    t.masking_radio_btn = flag(data_storage_masking_radio_btn);
    t.mscd_radio_btn = flag(interaction_interface_mscd_radio_btn);
    t.ccid_radio_btn = flag(interaction_interface_ccid_radio_btn);
    return t;
}

// Looks the value up in the item data. With the items 1, 5, 10 and 15, a value of 10 selects index
// 2 and returns true, while 7 selects index 0 and returns false, so the caller can tell a real
// match from the fallback.
bool SettingsPages::selectMinutes(uint8_t minutes) const
{
    const int index = comboBox_no_activity_mins->findData(static_cast<int>(minutes));
    comboBox_no_activity_mins->setCurrentIndex(index < 0 ? 0 : index);
    return index >= 0;
}

// The reverse of makeTemplate, except for the minutes. Values outside a widget's range are
// adjusted by the widget, so reading the pages back may give a different template from the one
// loaded.
void SettingsPages::load(const AdminTemplate& t) const
{
    must_change_pwd_cB->setChecked(t.must_change_pwd != 0);
    // The spin box clamps to its range without a message: a stored 1 becomes 3 if the dialog's
    // minimum is 3.
    spinBox_num4prew_pwd_nmatch->setValue(t.num4prew_pwd_nmatch);
    no_dev_act_cb->setChecked(t.no_dev_act != 0);
    // The inactivity item is chosen by the caller, which logs a mismatch.
    min_pwd_len_lE->setText(QString::number(t.min_pwd_len));
    lower_case_cB->setChecked(t.lower_case != 0);
    digits_cB->setChecked(t.digits != 0);
    upper_case_cB->setChecked(t.upper_case != 0);
    special_ch_cB->setChecked(t.special_ch != 0);
    spinBox_number_of_uspwd_attempts_in_one_session->setValue(t.number_of_uspwd_attempts_in_one_session);
    spinBox_number_of_uspwd_attempts->setValue(t.number_of_uspwd_attempts);
    // The field keeps three characters; the correction then clamps.
    limit_exp_pwd_date_lE->setText(QString::number(t.limit_exp_pwd_date));
    const int percent = comboBox_log_notify_percent_full->findText(QString::number(t.log_notify_percent_full));
    // A percentage that isn't in the list, such as 82, leaves the current selection as it was.
    if (percent >= 0)
        comboBox_log_notify_percent_full->setCurrentIndex(percent);
    // Unchecking the checked button of a pair has no effect; checking its partner is what switches
    // it. For a masking template the first line is ignored and the second moves the choice. If
    // both flags are 0 the selection stays, and if both are 1 the second button wins.
    data_storage_encription_radio_btn->setChecked(t.encription_radio_btn != 0);
    data_storage_masking_radio_btn->setChecked(t.masking_radio_btn != 0);
    interaction_interface_mscd_radio_btn->setChecked(t.mscd_radio_btn != 0);
    interaction_interface_ccid_radio_btn->setChecked(t.ccid_radio_btn != 0);
}

} // namespace InitPages

namespace InitPages {

// Collects all the violations instead of stopping at the first, so the user sees them together. An
// empty list means that the password is accepted. The rows can be passed to showWarningRows as
// they are.
QStringList passwordViolations(const char* context, PasswordPolicy policy, const QString& password)
{
    QStringList messages;
    // No policy makes an account without a password acceptable.
    if (password.isEmpty())
        messages << tr(context, "The user's password cannot be empty");
    const TextFieldsValidator validator = TextFieldsValidator::forPolicy(policy);
    // The sentence is put together from two translated pieces around the number. The first ends
    // with a space and the second begins with one, so a minimum of 8 reads "must be 8 characters".
    if (!validator.minLenIsOk(password))
        messages << tr(context, "The user's entered password does not comply with the password policy the minimum "
                                "password length must be ") +
                        QString::number(validator.minLength()) + tr(context, " characters");
    // Adds one message for each character class that the policy asks for and the password lacks.
    for (SXPasswordPolicies::policy missing : validator.missingPolicies(password))
        messages << SXPasswordPolicies::Text4Policy[SXPasswordPolicies::missingMessageFor(missing)];
    return messages;
}

// Both fields must hold text; one empty field is enough for the warning and a false result.
// Department, position and additional information may stay empty.
bool generalInfoIsFilled(QWidget* dialog, const char* context, const GeneralInfoFields& fields)
{
    if (!fields.fullName->text().isEmpty() && !fields.accountNumber->text().isEmpty())
        return true;
    MessageFBox::tell(tr(context, "Full name or SKZI account number cannot be empty."), dialog, MessageFBox::Warning);
    return false;
}

// Source texts in step order, not yet translated: makeStepsPanel translates them in the context of
// the dialog. The position in the list is the step index, so the pages must be added in the same
// order.
QStringList wizardStepTexts()
{
    return {QStringLiteral("General information"), QStringLiteral("Access control"),
            QStringLiteral("Password policy"),     QStringLiteral("Journal settings"),
            QStringLiteral("Data storage"),        QStringLiteral("Interaction interface"),
            QStringLiteral("User password")};
}

// Drops the first and the last of the seven wizard steps and keeps indexes 1 to 5, from "Access
// control" to "Interaction interface". Step 1 of the wizard is thus step 0 of the editor. A step
// added to the wizard's list shifts this range, so the two numbers must be checked then.
QStringList editorStepTexts()
{
    return wizardStepTexts().mid(1, 5);
}

} // namespace InitPages
