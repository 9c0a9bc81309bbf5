#pragma once
// Page builders shared by the initialization wizard, the template editor and
// the slave initialization dialog. Each dialog's form is a page stack whose
// pages repeat one steps panel, one page frame (heading button, separator,
// white card) and one button row; the builders take the object names and the
// differences between the copies as parameters, so the three forms stay one
// piece of code. Texts are translated in the context the caller names.
//
// GUI thread only. Every widget is created with a parent and goes with it.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "stolvex/AdminTemplate.h"
#include "stolvex/PasswordPolicy.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace InitPages {

// The longest password the fields take: the account id, the command's time
// and the password fit one protected command with room to spare.
constexpr int kMaxPasswordLength = 128;
// The account record keeps the minimum length in 5 bits and the history
// count in 4, so the pages never offer more.
constexpr int kMaxMinPwdLen = 31;
constexpr int kMaxHistoryCount = 15;
constexpr int kMinLifetime = 1;
constexpr int kMaxLifetime = 511;

// The style sheet of the three form dialogs.
QString dialogStyle();

// One steps panel: the dialog's steps in order, the page's own step current.
struct StepsPanelLayout {
    const char* context = nullptr; // translation context of the step texts
    QString frameName;
    QStringList stepTexts;      // untranslated source texts, in step order
    QStringList buttonNames;    // one per step
    QStringList laterIcons;     // the number picture of each step, used after the current one
    QStringList iconNames;      // optional object names of the step icons
    QStringList connectorNames; // optional object names of the connector labels
    int current = 0;
};

// One button row: Back, the forward button (Next, Initialize or Save) and Cancel.
struct ButtonRowLayout {
    QString layoutName; // empty: unnamed
    QString backName, forwardName, cancelName;
    const char* forwardText = "Next";
    bool forwardAccent = false; // the orange button of the last page
    int forwardWidth = 90;
};

struct ButtonRow {
    QPushButton* back = nullptr;
    QPushButton* forward = nullptr;
    QPushButton* cancel = nullptr;
};

// A page of a form dialog: the steps panel beside a content column, the
// button row below. The content column holds the heading button over a
// 1-pixel line and a white card.
struct PageLayout {
    const char* context = nullptr;
    QString pageName;
    StepsPanelLayout steps;
    QString contentName, headingName, lineName, cardName;
    const char* headingText = "";
    ButtonRowLayout buttons;
    int pageSpacing = 23; // -1: the toolkit's default spacing and margins
};

// The names of one page as a form's table lists them (an empty name leaves
// the object unnamed): the page, its steps panel with a button per step, the
// button row, and the content column with its heading, line and card.
struct PageNames {
    const char *page, *stairs;
    QStringList stepButtons;
    const char *back, *forward, *cancel;
    const char *headingText, *heading, *content, *line, *card;
    const char* buttonsLayout = "";
};

// The layout of the page NAMES names, step CURRENT of a form in CONTEXT whose
// steps are STEPTEXTS (LATERICONS as in StepsPanelLayout).
PageLayout pageLayout(const char* context, const PageNames& names, const QStringList& stepTexts,
                      const QStringList& laterIcons, int current);

struct Page {
    QWidget* page = nullptr;
    QFrame* content = nullptr;
    QPushButton* heading = nullptr;
    QFrame* card = nullptr;
    QVBoxLayout* cardLayout = nullptr;
    ButtonRow buttons;
};

// Appends the page to the stack.
Page addPage(QStackedWidget* stack, const PageLayout& opts);

// The frame of a form dialog: fixed 755 x 549, icon, title, style sheet and a
// vertical layout holding the page stack.
QStackedWidget* setUpDialogFrame(QDialog* dialog, const QString& objectName, const char* context);

// A caption label and its line edit with a rule under it, added to the card.
QLineEdit* addTextField(QVBoxLayout* card, const QString& captionName, const QString& captionText, bool richText,
                        const QString& editName, const QString& lineName);

// The general-information card (both dialogs).
struct GeneralInfoFields {
    QLineEdit* department = nullptr;
    QLineEdit* position = nullptr;
    QLineEdit* fullName = nullptr;
    QLineEdit* additionalInfo = nullptr;
    QLineEdit* accountNumber = nullptr;
};
GeneralInfoFields buildGeneralInfo(const Page& page, const char* context);

// The user-password card (both dialogs). The warning frame is a child of the card.
struct PasswordFields {
    QLineEdit* password = nullptr;
    QToolButton* passwordEye = nullptr;
    QLineEdit* approve = nullptr;
    QToolButton* approveEye = nullptr;
    QFrame* warnings = nullptr;
};
PasswordFields buildPasswordCard(const Page& page, const char* context, bool formLayoutForWarnings);
// Eye buttons, the character filter and the length limit of both fields.
void setUpPasswordFields(const PasswordFields& fields);
// Replaces the warning rows by one row per message.
void showWarningRows(QFrame* area, const QStringList& messages);
// BUTTON (Initialize) follows the user's edits of the two fields: disabled
// while both are empty or while they differ (the warning rows then say
// MISMATCH), enabled once they are equal. The dialog disables it itself when
// it empties the fields.
void gateOnPasswords(QWidget* dialog, const PasswordFields& fields, QPushButton* button, const QString& mismatch);

// The five settings pages, the same widgets in the wizard and the editor.
struct SettingsOptions {
    const char* context = nullptr;
    int minPwdLenLower = 6;
    int historyMin = 0;
    int historyMax = 10;
    int historyInitial = 10;
    int minutesIndex = 1;
    bool numberFieldsEditable = true;
};

class SettingsPages {
public:
    // Content of the five cards (access control, password policy, journal,
    // data storage, interaction interface).
    void buildAccessControl(const Page& page, const SettingsOptions& opts);
    void buildPasswordPolicy(const Page& page, const SettingsOptions& opts);
    void buildJournal(const Page& page, const SettingsOptions& opts);
    void buildDataStorage(const Page& page, const SettingsOptions& opts);
    void buildInteractionInterface(const Page& page, const SettingsOptions& opts);

    // Ranges, items and the arrows; `owner` owns the validators. The caller
    // connects the two number fields' textChanged to its correction slots
    // (limitPwdLen, limitLifetime) and then calls setInitialNumbers().
    void setUp(QObject* owner, const SettingsOptions& opts);
    void setInitialNumbers();
    void limitPwdLen() const;
    void limitLifetime() const;

    // The template the pages show: _DataExist and the padding stay 0.
    AdminTemplate makeTemplate() const;
    // Shows a stored template; values out of range are brought into range.
    // selectMinutes picks the inactivity item for the stored minutes.
    void load(const AdminTemplate& tmpl) const;
    // The inactivity item for stored minutes; false (index 0) for a value
    // that matches no item.
    bool selectMinutes(uint8_t minutes) const;

    QCheckBox* must_change_pwd_cB = nullptr;
    QSpinBox* spinBox_num4prew_pwd_nmatch = nullptr;
    QCheckBox* no_dev_act_cb = nullptr;
    QComboBox* comboBox_no_activity_mins = nullptr;

    QPushButton* left_arrow_pwd_len_label = nullptr;
    QLineEdit* min_pwd_len_lE = nullptr;
    QPushButton* right_arrow_pwd_len_label = nullptr;
    QCheckBox* lower_case_cB = nullptr;
    QCheckBox* digits_cB = nullptr;
    QCheckBox* upper_case_cB = nullptr;
    QCheckBox* special_ch_cB = nullptr;
    QSpinBox* spinBox_number_of_uspwd_attempts_in_one_session = nullptr;
    QSpinBox* spinBox_number_of_uspwd_attempts = nullptr;
    QPushButton* left_arrow_lofed_label = nullptr;
    QLineEdit* limit_exp_pwd_date_lE = nullptr;
    QPushButton* right_arrow_lofed_label = nullptr;

    QComboBox* comboBox_log_notify_percent_full = nullptr;

    QRadioButton* data_storage_encription_radio_btn = nullptr;
    QRadioButton* data_storage_masking_radio_btn = nullptr;
    QRadioButton* interaction_interface_mscd_radio_btn = nullptr;
    QRadioButton* interaction_interface_ccid_radio_btn = nullptr;

private:
    int m_minPwdLenLower = 6;
};

// The unsigned decimal number of a text, 0 when it is none.
unsigned textNumber(const QString& text);

} // namespace InitPages

namespace InitPages {

// The messages of the password check, empty when the password passes: an
// empty password, then a too short one, then each missing class (lowercase,
// uppercase, digits, special). Translated in `context`.
QStringList passwordViolations(const char* context, PasswordPolicy policy, const QString& password);

// True when the full name and the account number hold a character; otherwise
// shows the Warning box (parented to `dialog`) and returns false.
bool generalInfoIsFilled(QWidget* dialog, const char* context, const GeneralInfoFields& fields);

// The page frame's step texts.
QStringList wizardStepTexts();
QStringList editorStepTexts();

} // namespace InitPages
