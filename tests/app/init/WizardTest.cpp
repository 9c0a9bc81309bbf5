// The initialization wizard: pages and navigation, the template the pages
// give, the password page, and whole initializations of an emulated drive.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QKeyEvent>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <memory>

#include "InitTestSupport.h"
#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "core/global_state.h"
#include "core/pending_inits.h"
#include "core/sx_password_policies.h"
#include "init/admin_template_editor.h"
#include "init/init_pdsh_sensor_dialog.h"
#include "init/init_stick_dialog.h"
#include "ui/framework/ResoursesWrapper.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/device_error_text.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using inittest::AttachedDrive;
using inittest::child;
using inittest::click;

namespace {

// The entry at index p is the object name of the Next button on page p. There are six names for
// seven pages because page 6 is the last one and ends in Initialize, so page 6 must not be used as
// an index here.
const char* const kNextButtons[] = {"next_btn", "next_btn_2", "next_btn_3", "next_btn_4", "next_btn_5", "next_btn_6"};
// Indexed by page like the Next names, but with an entry for each of the seven pages. Entry 0
// belongs to the first page, where the button exists but is disabled, so the tests step back with
// entries 6 down to 1.
const char* const kBackButtons[] = {"back_btn",   "back_btn_2", "back_btn_3", "back_btn_4",
                                    "back_btn_5", "back_btn_6", "back_btn_7"};
// The spelling is part of the lookup: these strings have to match the object names in the form
// exactly, so correcting a name here without changing the form would break the test that cancels
// from each page.
const char* const kCancelButtons[] = {"cancle_btn",   "cancle_btn_2", "cancle_btn_3", "cancle_btn_4",
                                      "cancle_btn_5", "cancle_btn_6", "cancle_btn_7"};

// The result counts from 0 to 6, the same numbering that the button tables use as their index.
int page(QWidget& w)
{
    return child<QStackedWidget>(&w, "stackedWidget")->currentIndex();
}

// Sets the two texts that Next on the first page insists on. A test that wants to leave page 0 has
// to call this first, or pass two other non-empty texts.
void fillGeneralInfo(QWidget& w, const QString& fullName = QStringLiteral("Ivan Ivanov"),
                     const QString& account = QStringLiteral("SKZI-0042"))
{
    // Both fields are found by name from the top of the wizard, so this works whichever page is
    // currently shown.
    child<QLineEdit>(&w, "full_name_lE")->setText(fullName);
    child<QLineEdit>(&w, "account_number_of_skzi_lE")->setText(account);
}

// Walks forward one real Next click at a time, so each page's own checks run on the way. From page
// 0 with target 2 it clicks next_btn, then next_btn_2. A target at or below the current page does
// nothing. The first page must already be filled in and the target must not exceed 6, or the loop
// does not reach its end.
void goToPage(QWidget& w, int target)
{
    // The page is read again for the condition and for the index, so the button clicked is the one
    // on the page now showing; buttons of the other pages are hidden at that moment.
    while (page(w) < target)
        click(&w, kNextButtons[page(w)]);
}

// Sends key presses instead of calling setText, so that the text takes the same way through the
// fields as a user's typing. The keys add to what the fields already hold, so typing twice joins
// the two texts.
void typePasswords(QWidget& w, const QString& password, const QString& approve)
{
    QTest::keyClicks(child<QLineEdit>(&w, "password_lE"), password);
    QTest::keyClicks(child<QLineEdit>(&w, "approve_password_lE"), approve);
    // Lets work queued by the key presses run before the caller looks at the warnings or at the
    // Initialize button.
    QCoreApplication::processEvents();
}

// The template of an untouched wizard.
AdminTemplate defaultTemplate()
{
    // Tests take this as their baseline and overwrite just the fields their edits should touch.
    // Comparing whole images then also catches an edit that spills into some other field.
    return inittest::pageDefaults(10, 5);
}

// Meets the default policy: 11 characters against a minimum of 8, with upper case, lower case, a
// digit and a special character. If the default policy gets stricter, this has to follow, because
// Initialize refuses a password that breaks the policy and sends nothing.
const QString kGoodPassword = QStringLiteral("Str0ng!Pass");

// Returns the texts of the labels below the warning frame, in the order findChildren yields them,
// and leaves out labels without text. Old rows stay children of the frame until their deferred
// deletion is carried out, so without sending those events first, warnings that are no longer
// shown would be returned as well.
QStringList warningTexts(QWidget& w)
{
    // Rows taken out of the area are deleted by the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (QLabel* l : child<QWidget>(&w, "pwd_policy_warn_msg_frame")->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts;
}

} // namespace

TEST(WizardNavigation, EachPageShowsItsOwnFixedProgress)
{
    InitStickDialog w;
    EXPECT_EQ(page(w), 0);
    EXPECT_FALSE(child<QPushButton>(&w, "back_btn")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&w, "init_btn")->isEnabled());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Device Initialization"));
    EXPECT_EQ(w.size(), QSize(755, 549));

    // Row p names the step buttons on page p and column s follows the order of wizardStepTexts().
    // The object names do not run in sequence, so a new page or step has to be entered at its
    // exact position.
    const std::vector<std::vector<const char*>> steps = {
        {"pushButton_4", "pushButton_5", "pushButton_6", "pushButton_19", "pushButton_20", "pushButton_12",
         "pushButton"},
        {"pushButton_22", "pushButton_23", "pushButton_24", "pushButton_25", "pushButton_26", "pushButton_13",
         "pushButton_2"},
        {"pushButton_27", "pushButton_28", "pushButton_29", "pushButton_30", "pushButton_31", "pushButton_14",
         "pushButton_3"},
        {"pushButton_32", "pushButton_33", "pushButton_34", "pushButton_35", "pushButton_36", "pushButton_15",
         "pushButton_7"},
        {"pushButton_52", "pushButton_53", "pushButton_54", "pushButton_55", "pushButton_56", "pushButton_16",
         "pushButton_9"},
        {"pushButton_58", "pushButton_59", "pushButton_60", "pushButton_61", "pushButton_46", "pushButton_62",
         "pushButton_10"},
        {"pushButton_37", "pushButton_38", "pushButton_39", "pushButton_40", "pushButton_41", "pushButton_48",
         "pushButton_8"}};
    auto* stack = child<QStackedWidget>(&w, "stackedWidget");
    // An assertion that ends the test, because the loops below use stack->widget(p) for p from 0
    // to 6 and that is null for a page that does not exist.
    ASSERT_EQ(stack->count(), 7);
    for (int p = 0; p < 7; ++p) {
        for (int s = 0; s < 7; ++s) {
            // Searched below the page itself and not below the whole wizard, so a button that sits
            // on a different page than its row says counts as absent.
            auto* b = stack->widget(p)->findChild<QPushButton*>(QLatin1String(steps[p][s]));
            ASSERT_NE(b, nullptr) << p << " " << s;
            EXPECT_EQ(b->text(), InitPages::wizardStepTexts().at(s));
            // Steps up to the current page are enabled and just the current one is checked. On
            // page 2, for instance, steps 0, 1 and 2 are enabled, step 2 is checked, and steps 3
            // to 6 are disabled.
            EXPECT_EQ(b->isEnabled(), s <= p) << p << " " << s;
            EXPECT_EQ(b->isChecked(), s == p) << p << " " << s;
        }
    }
}

// The check is for emptiness alone and does not trim: a single space in both fields is enough to
// move on, while one empty field is enough to stay.
TEST(WizardNavigation, NextOnTheFirstPageInsistsOnFullNameAndAccountNumber)
{
    struct Case {
        const char *fullName, *account;
        bool moves;
    } cases[] = {{"", "", false}, {"Ivan", "", false}, {"", "42", false}, {" ", " ", true}, {"Иван", "№1", true}};
    for (const Case& c : cases) {
        InitStickDialog w;
        w.show();
        fillGeneralInfo(w, QString::fromUtf8(c.fullName), QString::fromUtf8(c.account));
        // An answer is queued only where a box is expected. The answerer has to exist before the
        // click, since a modal box keeps the click from returning until something closes it.
        ModalAnswerer answerer(c.moves ? QList<ModalAnswer>{} : QList<ModalAnswer>{ModalAnswer::accept()});
        click(&w, "next_btn");
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        EXPECT_EQ(page(w), c.moves ? 1 : 0) << c.fullName << "/" << c.account;
        // Records exist only in the refused cases, so reading entry 0 for a case that moves on
        // would go past the end of an empty list.
        if (!c.moves) {
            EXPECT_EQ(answerer.records().at(0).messageType, 4);
            EXPECT_TRUE(answerer.records().at(0).text.contains("Full name or SKZI account number cannot be empty."));
        }
    }
}

// The settings are changed while page 0 is showing, then the wizard goes to the end, back to the
// start and to the end again. The template is read after that, so a page that resets its widgets
// on entering or leaving would show up as a difference.
TEST(WizardNavigation, BackAndNextKeepEveryValueAndStepsDoNothing)
{
    InitStickDialog w;
    w.show();
    fillGeneralInfo(w);
    child<QLineEdit>(&w, "department_lE")->setText(QStringLiteral("Отдел"));
    child<QCheckBox>(&w, "no_dev_act_cb")->setChecked(true);
    // Index 3 is the entry for 15 minutes, and index 2 of the log list further down is the one for
    // 90 percent; the expected template below holds those values, not the indexes.
    child<QComboBox>(&w, "comboBox_no_activity_mins")->setCurrentIndex(3);
    child<QSpinBox>(&w, "spinBox_num4prew_pwd_nmatch")->setValue(4);
    child<QCheckBox>(&w, "digits_cB")->setChecked(false);
    child<QComboBox>(&w, "comboBox_log_notify_percent_full")->setCurrentIndex(2);
    child<QRadioButton>(&w, "data_storage_masking_radio_btn")->setChecked(true);
    child<QRadioButton>(&w, "interaction_interface_ccid_radio_btn")->setChecked(true);
    goToPage(w, 6);
    typePasswords(w, QStringLiteral("abc"), QStringLiteral("abc"));
    click(&w, "pushButton_38"); // a done step
    click(&w, "pushButton_8");  // the current step toggles its own look only
    EXPECT_EQ(page(w), 6);
    EXPECT_FALSE(child<QPushButton>(&w, "pushButton_8")->isChecked());
    // Stops after page 1, whose Back button leads to page 0. Each index is the page the click
    // starts from, so the order has to run downwards.
    for (int p = 6; p > 0; --p)
        click(&w, kBackButtons[p]);
    EXPECT_EQ(page(w), 0);
    goToPage(w, 6);

    EXPECT_EQ(child<QLineEdit>(&w, "department_lE")->text(), QStringLiteral("Отдел"));
    EXPECT_EQ(child<QLineEdit>(&w, "password_lE")->text(), QStringLiteral("abc"));
    // The passwords are no part of the template, which is why they are compared on their own just
    // above.
    AdminTemplate expected = defaultTemplate();
    expected.no_dev_act = 1;
    expected.no_activity_mins = 15;
    expected.num4prew_pwd_nmatch = 4;
    expected.digits = 0;
    expected.log_notify_percent_full = 90;
    // The storage and interface choices are radio pairs, so selecting one button clears its
    // partner. Both bytes of each pair therefore change, not just the one for the selected button.
    expected.encription_radio_btn = 0;
    expected.masking_radio_btn = 1;
    expected.mscd_radio_btn = 0;
    expected.ccid_radio_btn = 1;
    EXPECT_EQ(inittest::image(w.makeTemplateFromUI()), inittest::image(expected));
}

// Collects nine ways to leave the wizard: entries 0 to 6 cancel from the page of that number,
// entry 7 presses Escape and entry 8 closes the window. The index printed with a failure tells
// which one it was.
TEST(WizardNavigation, CancelEscapeAndCloseRejectAndSendNothing)
{
    AttachedDrive drive;
    std::vector<std::function<void(InitStickDialog&)>> ways;
    for (int p = 0; p < 7; ++p)
        ways.push_back([p](InitStickDialog& w) {
            goToPage(w, p);
            click(&w, kCancelButtons[p]);
        });
    ways.push_back([](InitStickDialog& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    ways.push_back([](InitStickDialog& w) { w.close(); });
    for (std::size_t i = 0; i < ways.size(); ++i) {
        // Cleared before the wizard is created, so a command sent while it opens or moves between
        // pages counts against it too, not just one sent on leaving.
        drive.drive.clearCodes();
        InitStickDialog w;
        w.show();
        // Needed for the entries that cancel from a later page, since the first page does not let
        // go without these texts.
        fillGeneralInfo(w);
        ways[i](w);
        EXPECT_FALSE(w.isVisible()) << i;
        EXPECT_EQ(w.result(), QDialog::Rejected) << i;
        EXPECT_TRUE(drive.drive.codes().empty()) << i;
    }
}

TEST(WizardPages, PagesGiveTheTemplateBytes)
{
    // Pairs an edit made through the widgets with the same edit made on the default template; the
    // two are then compared as bytes. A case with two empty functions checks the defaults
    // themselves.
    struct Case {
        const char* what;
        std::function<void(InitStickDialog&)> change;
        std::function<void(AdminTemplate&)> expect;
    };
    const std::vector<Case> cases = {
        {"untouched", [](InitStickDialog&) {}, [](AdminTemplate&) {}},
        {"15 minutes with the lock on",
         [](InitStickDialog& w) {
             child<QCheckBox>(&w, "no_dev_act_cb")->setChecked(true);
             child<QComboBox>(&w, "comboBox_no_activity_mins")->setCurrentIndex(3);
         },
         [](AdminTemplate& t) {
             t.no_dev_act = 1;
             t.no_activity_mins = 15;
         }},
        {"15 minutes with the lock off",
         [](InitStickDialog& w) { child<QComboBox>(&w, "comboBox_no_activity_mins")->setCurrentIndex(3); },
         [](AdminTemplate& t) { t.no_activity_mins = 15; }},
        {"history 0 and no must-change",
         [](InitStickDialog& w) {
             child<QSpinBox>(&w, "spinBox_num4prew_pwd_nmatch")->setValue(0);
             child<QCheckBox>(&w, "must_change_pwd_cB")->setChecked(false);
         },
         [](AdminTemplate& t) {
             t.num4prew_pwd_nmatch = 0;
             t.must_change_pwd = 0;
         }},
        {"95 percent",
         [](InitStickDialog& w) { child<QComboBox>(&w, "comboBox_log_notify_percent_full")->setCurrentIndex(3); },
         [](AdminTemplate& t) { t.log_notify_percent_full = 95; }},
        {"masking and CCID",
         [](InitStickDialog& w) {
             child<QRadioButton>(&w, "data_storage_masking_radio_btn")->setChecked(true);
             child<QRadioButton>(&w, "interaction_interface_ccid_radio_btn")->setChecked(true);
         },
         [](AdminTemplate& t) {
             t.encription_radio_btn = 0;
             t.masking_radio_btn = 1;
             t.mscd_radio_btn = 0;
             t.ccid_radio_btn = 1;
         }},
        {"no classes, session 10 over total 1",
         [](InitStickDialog& w) {
             // With all four character classes off, the class bytes are all 0. The two attempt
             // counts are then set so that the number per session, 10, exceeds the total, 1; the
             // template takes both as entered and does not adjust one to the other.
             for (const char* n : {"lower_case_cB", "digits_cB", "upper_case_cB", "special_ch_cB"})
                 child<QCheckBox>(&w, n)->setChecked(false);
             child<QSpinBox>(&w, "spinBox_number_of_uspwd_attempts_in_one_session")->setValue(10);
             child<QSpinBox>(&w, "spinBox_number_of_uspwd_attempts")->setValue(1);
         },
         [](AdminTemplate& t) {
             t.lower_case = t.digits = t.upper_case = t.special_ch = 0;
             t.number_of_uspwd_attempts_in_one_session = 10;
             t.number_of_uspwd_attempts = 1;
         }},
        {"length arrow up to its cap",
         [](InitStickDialog& w) {
             // Starting from 8, the 23rd click reaches 31 and the remaining seven change nothing.
             // Without the cap, 30 clicks would give 38.
             for (int i = 0; i < 30; ++i)
                 click(&w, "right_arrow_pwd_len_label");
         },
         [](AdminTemplate& t) { t.min_pwd_len = 31; }},
        {"lifetime typed beyond its bound",
         [](InitStickDialog& w) {
             auto* e = child<QLineEdit>(&w, "limit_exp_pwd_date_lE");
             // Selecting the old text makes the typed digits replace 365 instead of being added to
             // it. The field then turns 600 into its upper bound, 511.
             e->selectAll();
             QTest::keyClicks(e, QStringLiteral("600"));
         },
         [](AdminTemplate& t) { t.limit_exp_pwd_date = 511; }},
    };
    for (const Case& c : cases) {
        // A new wizard for each case keeps the edits of one case out of the template of the next.
        InitStickDialog w;
        w.show();
        c.change(w);
        AdminTemplate expected = defaultTemplate();
        c.expect(expected);
        EXPECT_EQ(inittest::image(w.makeTemplateFromUI()), inittest::image(expected)) << c.what;
    }
}

TEST(WizardPages, NumberFieldsStayInTheirRanges)
{
    InitStickDialog w;
    w.show();
    auto* length = child<QLineEdit>(&w, "min_pwd_len_lE");
    auto* lifetime = child<QLineEdit>(&w, "limit_exp_pwd_date_lE");
    EXPECT_EQ(length->text(), "8");
    EXPECT_EQ(lifetime->text(), "365");
    // The arrow goes from 8 to 7 to 6 and then stays, as 6 is the lowest length the field accepts.
    for (const char* expected : {"7", "6", "6"}) {
        click(&w, "left_arrow_pwd_len_label");
        EXPECT_EQ(length->text(), expected);
    }
    length->selectAll();
    // Emptying the field does not leave it blank: it falls back to its lower bound, so a number
    // can be read from it at any time. The lifetime field does the same below, with 1 as its
    // bound.
    QTest::keyClick(length, Qt::Key_Backspace);
    EXPECT_EQ(length->text(), "6");
    length->setText("8");
    // With the cursor at the end and nothing selected, the 9 follows the 8 and makes 89, which the
    // field brings down to 31.
    length->end(false);
    QTest::keyClicks(length, "9");
    EXPECT_EQ(length->text(), "31"); // the account record keeps 5 bits
    lifetime->selectAll();
    QTest::keyClick(lifetime, Qt::Key_Backspace);
    EXPECT_EQ(lifetime->text(), "1");
    click(&w, "left_arrow_lofed_label");
    EXPECT_EQ(lifetime->text(), "1");
    // Set to the upper bound directly, so that one click on the arrow shows whether the value can
    // leave the range at the top.
    lifetime->setText("511");
    click(&w, "right_arrow_lofed_label");
    EXPECT_EQ(lifetime->text(), "511");

    // The policy word of the new user's record carries the whole lifetime
    // and the capped length.
    PasswordPolicy policy = w.createNewUserAccountObjFromUI().policy;
    // Both values sit at their upper bounds here, so a part of the policy word that is too narrow,
    // or that overlaps its neighbour, would give a different number back.
    EXPECT_EQ(policy.lifetimeDays(), 511u);
    EXPECT_EQ(policy.minLength(), 31u);
    lifetime->setText("365");
    // 365 does not fit in one byte: cut to eight bits it would read 109. Getting 365 back shows
    // that the larger part of the number survives as well.
    EXPECT_EQ(w.createNewUserAccountObjFromUI().policy.lifetimeDays(), 365u);
}

TEST(WizardPassword, LiveComparisonFilterAndPolicyCheck)
{
    AttachedDrive drive;
    InitStickDialog w;
    w.show();
    // The wizard opens on page 0, so this returns without a click; the walk to the password page
    // comes after the required texts are set.
    goToPage(w, 0);
    fillGeneralInfo(w);
    goToPage(w, 6);
    auto* init = child<QPushButton>(&w, "init_btn");
    auto* password = child<QLineEdit>(&w, "password_lE");
    auto* approve = child<QLineEdit>(&w, "approve_password_lE");

    // With the second field still empty the two differ, so Initialize is disabled and the mismatch
    // is the one warning shown. Faults against the policy are not mentioned while typing.
    QTest::keyClicks(password, QStringLiteral("ab"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(init->isEnabled());
    EXPECT_EQ(warningTexts(w), QStringList{"Entered the passwords of user aren't equals"});
    QTest::keyClicks(approve, QStringLiteral("ab"));
    QCoreApplication::processEvents();
    // Equal texts are enough to enable Initialize, although "ab" breaks the policy. The policy is
    // checked when the button is clicked, as the steps further down show.
    EXPECT_TRUE(init->isEnabled());
    EXPECT_TRUE(warningTexts(w).isEmpty());
    // Characters outside printable ASCII never reach the field.
    for (const QString& typed : {QStringLiteral(" "), QStringLiteral("ж"), QStringLiteral("é")}) {
        // The event is built by hand with key code 0 and the character as its text, so what the
        // field judges is the character itself and not a key.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(approve, &press);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(approve->text(), QStringLiteral("ab"));
    EXPECT_TRUE(init->isEnabled());
    EXPECT_LE(password->maxLength(), InitPages::kMaxPasswordLength);

    // Too short and missing classes: listed in order, nothing sent, both
    // fields emptied and Initialize disabled until a new password is typed.
    drive.drive.clearCodes();
    QTest::mouseClick(init, Qt::LeftButton);
    // Four messages for "ab": it has 2 of 8 characters and lacks upper case, a digit and a special
    // character. Lower case is present and so not mentioned. The count is asserted first because
    // the lines below index into the list.
    ASSERT_EQ(warningTexts(w).size(), 4) << warningTexts(w).join("|").toStdString();
    const QStringList texts = warningTexts(w);
    EXPECT_TRUE(texts[0].endsWith("the minimum password length must be 8 characters")) << texts[0].toStdString();
    EXPECT_EQ(texts[1], SXPasswordPolicies::Text4Policy[SXPasswordPolicies::UpperCaseMissing]);
    EXPECT_EQ(texts[2], SXPasswordPolicies::Text4Policy[SXPasswordPolicies::DigitsMissing]);
    EXPECT_EQ(texts[3], SXPasswordPolicies::Text4Policy[SXPasswordPolicies::SpecialMissing]);
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_TRUE(approve->text().isEmpty());
    EXPECT_FALSE(init->isEnabled());
    EXPECT_TRUE(drive.drive.codes().empty());
    EXPECT_EQ(page(w), 6);
}

TEST(WizardPassword, EmptyPasswordIsRefusedWhateverThePolicy)
{
    // The same policy accepts the single letter "x" in the next check, so the one message for the
    // empty password comes from its being empty and not from a length or class rule.
    const QStringList messages = InitPages::passwordViolations("InitStickDialog", PasswordPolicy(0x80), QString());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(InitPages::passwordViolations("InitStickDialog", PasswordPolicy(0x80), "x").isEmpty());
}

namespace {

// A wizard filled for a whole run, shown, with the administrator signed in.
struct WizardRun {
    // The wizard member is built before this body runs, so the drive must already be attached when
    // a run is created, while the administrator signs in only after the wizard exists.
    explicit WizardRun(AttachedDrive& d) : drive(d)
    {
        EXPECT_TRUE(drive.drive.signInAdmin());
        w.show();
        fillGeneralInfo(w);
        // 32 letters of two bytes each fill the field by characters but are too long for the
        // stored record by bytes; the test of a whole initialization relies on this to check the
        // cut.
        child<QLineEdit>(&w, "department_lE")->setText(QString(32, QChar(0x0416))); // 64 UTF-8 bytes
        child<QLineEdit>(&w, "position_lE")->setText(QStringLiteral("Engineer, \"senior\""));
        goToPage(w, 6);
        typePasswords(w, kGoodPassword, kGoodPassword);
        // Setting up may leave a reboot request and the codes of the sign-in behind. Both are
        // discarded, so that what a test finds afterwards was caused by Initialize.
        drive.chip().takeRebootRequest();
        drive.drive.clearCodes();
    }
    // Scripts and the ModalAnswerer have to be in place before this is called, because the
    // commands and the boxes start with the click.
    void initialize() { QTest::mouseClick(child<QPushButton>(&w, "init_btn"), Qt::LeftButton); }

    // Only a reference, so the drive has to outlive the run. Declaring the AttachedDrive before
    // the WizardRun gives that order, as the wizard is then destroyed first.
    AttachedDrive& drive;
    InitStickDialog w;
};

// The drive leaves once it has answered the initialization's last command,
// as the wizard goes on to its offer.
void leaveAfterTheLifeCycle(AttachedDrive& drive)
{
    // The script sees each command before the drive does. Returning nullopt leaves the answer to
    // the emulated drive, so this one observes without changing a reply.
    drive.drive.script([&drive](const inittest::Bytes& c) -> std::optional<inittest::Bytes> {
        if (apptest::mainCode(c) == inittest::kLifecycle)
            QMetaObject::invokeMethod(
                qApp, [&drive] { drive.detach(); }, Qt::QueuedConnection);
        return std::nullopt;
    });
}

// Calls FN with every widget shown while it lives.
class ShowHook : public QObject {
public:
    // The filter sits on the application object, so it sees the events of all objects on the GUI
    // thread, including dialogs that the wizard creates later and that a test cannot reach
    // beforehand.
    explicit ShowHook(std::function<void(QWidget*)> fn) : m_fn(std::move(fn)) { qApp->installEventFilter(this); }
    ~ShowHook() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Objects other than widgets pass through here too, and a QWindow also receives Show
        // events, so the type test is what makes the cast valid.
        if (event->type() == QEvent::Show && watched->isWidgetType())
            m_fn(static_cast<QWidget*>(watched));
        // Returning false lets the event continue to its widget; true would swallow it and the
        // widget would not handle its own showing.
        return false;
    }

private:
    std::function<void(QWidget*)> m_fn;
};

} // namespace

TEST(WizardInit, FactoryFreshDriveIsInitializedWithTheTemplateSaved)
{
    AttachedDrive drive;
    // Taken before anything is written, so that the later comparison can tell a template saved by
    // this run from one the drive held already.
    const inittest::Bytes templateBefore = inittest::storage(drive.chip(), inittest::kTemplateOffset, 20);
    WizardRun run(drive);
    // Overlong and non-Latin texts: the fields keep 32 (16) characters, the
    // record cuts them to whole UTF-8 characters.
    child<QLineEdit>(&run.w, "full_name_lE")->setText(QString(40, QLatin1Char('x')));
    EXPECT_EQ(child<QLineEdit>(&run.w, "full_name_lE")->text().size(), 32);
    child<QLineEdit>(&run.w, "full_name_lE")->setText(QStringLiteral("Ivan Ivanov"));
    // The field keeps 16 of these 20 characters. Each takes three bytes in UTF-8, and the record
    // keeps 13 of them, which is 39 bytes; a 14th would need 42 and is dropped whole, not split.
    child<QLineEdit>(&run.w, "account_number_of_skzi_lE")->setText(QString(20, QChar(0x6570)));
    // The first answer accepts the offer to save the template, the second closes the box that
    // reports the saving. The order has to match the order of the boxes.
    ModalAnswerer answerer({ModalAnswer::accept(), ModalAnswer::accept()});
    run.initialize();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_TRUE(inittest::idle(run.w));
    EXPECT_EQ(
        QString::fromStdString(AdditionalInitInformation::text(run.w.additionalInitInformation()._account_number_skzi)),
        QString(13, QChar(0x6570)));
    EXPECT_EQ(answerer.records().at(0).className, "MessageDialog");
    EXPECT_EQ(answerer.records().at(1).messageType, 0);
    EXPECT_TRUE(answerer.records().at(1).text.contains("The template was saved successfully"));
    EXPECT_EQ(run.w.result(), QDialog::Accepted);
    EXPECT_TRUE(drive.chip().takeRebootRequest());
    EXPECT_TRUE(child<QLineEdit>(&run.w, "password_lE")->text().isEmpty());

    const chipemu::ChipState state = drive.chip().state();
    // The new user comes second, after the administrator's account that the drive starts with.
    // Asserted, since the next line reads entry 1.
    ASSERT_EQ(state.accounts.size(), 2u);
    const chipemu::Account& user = state.accounts.at(1);
    EXPECT_EQ(user.id, 1u);
    EXPECT_EQ(user.labelText(), "Ivan Ivanov");
    const AdminTemplate t = defaultTemplate();
    EXPECT_EQ(user.policy, PasswordPolicy::make(true, true, true, true, true, 8, 365, 10).word);
    EXPECT_EQ(user.attemptsPerSession, 3);
    EXPECT_EQ(user.attemptsTotal, 100);
    EXPECT_EQ(state.lifecycle, 1);
    EXPECT_TRUE(drive.chip().tunnellingEnabled(0));

    // The descriptive record as the chip holds it, byte for byte.
    AdditionalInitInformation info = run.w.additionalInitInformation();
    // The stored record carries this mark while the wizard's own copy is not relied on for it, so
    // it is set here before the bytes are compared. The template gets the same treatment below.
    info._DataExist = 1;
    EXPECT_EQ(inittest::storage(drive.chip(), inittest::kInfoOffset, AdditionalInitInformation::kSize),
              info.serialize());
    // The 32 letters typed make 64 bytes. The record keeps 31 of them, 62 bytes, and leaves out a
    // letter that would not fit completely.
    EXPECT_EQ(AdditionalInitInformation::text(info._department).size(), 62u); // cut at a character boundary
    EXPECT_EQ(AdditionalInitInformation::text(info._full_name), "Ivan Ivanov");
    // The lock for inactivity is off by default, and the descriptive record then holds 0 minutes.
    // The template differs here, as it keeps the chosen minutes even with the lock off.
    EXPECT_EQ(info._no_device_activity_mins, 0);
    EXPECT_EQ(info._percent4notify_log_overrflow, 80);
    EXPECT_EQ(info._pwd_lifetime_days, 365);
    AdminTemplate stored = t;
    stored._DataExist = 1;
    // Without this check the equality below could also hold because the drive already contained
    // the same template, and would then prove nothing about the saving.
    EXPECT_NE(templateBefore, inittest::image(stored));
    EXPECT_EQ(inittest::storage(drive.chip(), inittest::kTemplateOffset, 20), inittest::image(stored));

    // The user signs in with the password typed.
    const QByteArray latin1 = kGoodPassword.toLatin1();
    inittest::Bytes password(latin1.begin(), latin1.end());
    // Signs in as account 1 with the password as Latin-1 bytes, one byte for each character, which
    // shows that the chip received what was typed and not merely that an account exists.
    EXPECT_TRUE(drive.device()->signIn(1, password));
}

TEST(WizardInit, DecliningTheOfferStillRebootsAndCloses)
{
    AttachedDrive drive;
    const inittest::Bytes templateBefore = inittest::storage(drive.chip(), inittest::kTemplateOffset, 20);
    WizardRun run(drive);
    ModalAnswerer answerer({ModalAnswer::reject()});
    run.initialize();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_TRUE(inittest::idle(run.w));
    // Declining leads to no second box: there is no result of a saving to report, and the restart
    // follows without a message.
    EXPECT_EQ(answerer.records().size(), 1);
    EXPECT_EQ(run.w.result(), QDialog::Accepted);
    EXPECT_TRUE(drive.chip().takeRebootRequest());
    EXPECT_EQ(inittest::storage(drive.chip(), inittest::kTemplateOffset, 20), templateBefore);
}

TEST(WizardInitByLanguage, TheOfferSpeaksTheSystemLanguage)
{
    AttachedDrive drive;
    WizardRun run(drive);
    ModalAnswerer answerer({ModalAnswer::reject()});
    run.initialize();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_TRUE(inittest::idle(run.w));
    const apptest::ModalRecord& offer = answerer.records().at(0);
    QString title, accept, cancel;
    // The expected words follow the language of the machine the test runs on, so one run covers
    // one branch. A language without a case of its own expects the English words.
    switch (QLocale::system().language()) {
    case QLocale::Japanese:
        title = "確認";
        accept = "OK";
        cancel = "キャンセル";
        break;
    case QLocale::Russian:
        title = "Подтверждение";
        accept = "ОК";
        cancel = "Отменить";
        break;
    case QLocale::Chinese:
        title = "确认";
        accept = "确定";
        cancel = "取消";
        break;
    default:
        title = "Confirmation";
        accept = "OK";
        cancel = "Cancel";
        break;
    }
    EXPECT_EQ(offer.title, title);
    EXPECT_TRUE(offer.buttons.contains(accept)) << offer.buttons.join("|").toStdString();
    EXPECT_TRUE(offer.buttons.contains(cancel)) << offer.buttons.join("|").toStdString();
}

TEST(WizardInitFailures, AnAppletErrorAtAnyStepStopsBeforeTheOffer)
{
    using namespace inittest;
    // Each command of the initialization is refused in turn, on a new drive and a new wizard,
    // because a run that stopped halfway may have changed both.
    for (int op : {kGetIds, kTunnelling, kCreateAccount, kModifyPassword, kModifyAccount, kSetInfo, kGetInfo,
                   kCipherType, kLifecycle}) {
        AttachedDrive drive;
        WizardRun run(drive);
        drive.drive.script(failNth(op, 0x670B));
        // One answer is enough, for the error box. The offer to save the template must not appear
        // after a failed initialization.
        ModalAnswerer answerer({ModalAnswer::accept()});
        run.initialize();
        ASSERT_TRUE(answerer.finish()) << std::hex << op << answerer.report().toStdString();
        ASSERT_TRUE(inittest::idle(run.w));
        EXPECT_EQ(answerer.records().at(0).messageType, 3) << std::hex << op;
        EXPECT_TRUE(run.w.isVisible()) << std::hex << op;
        EXPECT_EQ(page(run.w), 6);
        EXPECT_FALSE(drive.chip().takeRebootRequest()) << std::hex << op;
        // The typed password stays for another attempt, unlike a password refused by the policy,
        // where both fields are emptied.
        EXPECT_EQ(child<QLineEdit>(&run.w, "approve_password_lE")->text(), kGoodPassword);
    }
}

// A refused initialization says that the device was not initialized, why,
// and what to do: a code without a text of its own as a refusal with
// advice, a named one by its text.
TEST(WizardInitFailures, ARefusalSaysTheDeviceWasNotInitializedAndWhatToDo)
{
    using namespace inittest;
    const QString notInitialized = QCoreApplication::translate("DeviceErrors", "The device was not initialized.");
    const struct {
        int code;
        QString reason;
    } cases[] = {
        {0x6A82, QCoreApplication::translate("DeviceErrors",
                                             "The drive refused the command. Remove the drive, insert it again and "
                                             "repeat the operation; if it is refused again, ask the administrator.") +
                     QLatin1Char('\n') + QCoreApplication::translate("DeviceErrors", "(Device error %1)").arg("6A82")},
        {0x670B, dlgtest::appletText(0x670B)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        AttachedDrive drive;
        WizardRun run(drive);
        drive.drive.script(failNth(kCreateAccount, c.code));
        ModalAnswerer answerer({ModalAnswer::accept()});
        run.initialize();
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        ASSERT_TRUE(inittest::idle(run.w));
        ASSERT_EQ(answerer.records().size(), 1) << answerer.report().toStdString();
        // Compared in full, so order and line breaks count. For 6A82 the text has three lines: the
        // device was not initialized, the refusal with its advice, and the error code in brackets.
        EXPECT_EQ(answerer.records().at(0).text, notInitialized + QLatin1Char('\n') + c.reason);
        EXPECT_TRUE(run.w.isVisible());
    }
}

// The drive leaves in the middle of its initialization: one box tells it,
// and the wizard closes (its watch does not tell it a second time), whether
// the drive was seen to leave before the missing answer was handled (the
// loss) or only after its box (the drive that did not answer).
TEST(WizardInitFailures, ADriveCutDuringTheInitializationIsToldOnce)
{
    using namespace inittest;
    // Both orders must end with a single box and a closed wizard, but the texts differ: the loss
    // text if the departure was noticed first, otherwise the one about a drive that did not
    // answer.
    for (const bool seenGoneFirst : {true, false}) {
        SCOPED_TRACE(seenGoneFirst ? "seen gone first" : "seen gone after the box");
        AttachedDrive drive;
        WizardRun run(drive);
        drive.drive.script([&drive, seenGoneFirst](const inittest::Bytes& c) -> std::optional<inittest::Bytes> {
            if (apptest::mainCode(c) == kModifyAccount) {
                // Gone from the controller before the work's answer is handled.
                if (seenGoneFirst)
                    QMetaObject::invokeMethod(
                        qApp, [&drive] { drive.detach(); }, Qt::QueuedConnection);
                // Pulling out makes the answer to this command fail, while detaching is what
                // removes the drive from the controller. Keeping the two apart lets the test
                // choose which of them the wizard notices first.
                drive.drive.pullOut();
            }
            return std::nullopt;
        });
        ModalAnswerer answerer({ModalAnswer::accept()});
        run.initialize();
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        if (!seenGoneFirst) {
            // Waiting until the wizard is idle means that the box about the missing answer has
            // been handled before the drive disappears from the controller.
            ASSERT_TRUE(inittest::idle(run.w));
            drive.detach();
        }
        // The departure is noticed from the event loop some time after the detaching, so the
        // closing is awaited for up to ten seconds instead of being checked at once.
        ASSERT_TRUE(QTest::qWaitFor([&run] { return !run.w.isVisible(); }, 10000));
        ASSERT_EQ(answerer.records().size(), 1) << answerer.report().toStdString();
        EXPECT_EQ(answerer.records().at(0).messageType, MessageFBox::Error);
        EXPECT_EQ(answerer.records().at(0).text,
                  seenGoneFirst
                      ? DeviceErrors::driveLossText()
                      : QCoreApplication::translate("DeviceErrors", "The device was not initialized.") +
                            QLatin1Char('\n') +
                            QCoreApplication::translate(
                                "DeviceErrors", "The drive did not answer. Check that it is connected and try again"));
        // The initialization did not finish, so the dialog ends as rejected even though its box
        // was closed with accept.
        EXPECT_EQ(run.w.result(), QDialog::Rejected);
    }
}

TEST(WizardInitFailures, ARecordOfUnfinishedWorkThatCannotBeWrittenStartsNothing)
{
    using namespace inittest;
    AttachedDrive drive;
    WizardRun run(drive);
    // The record's folder is a regular file.
    const QString folder = QString::fromStdString(PendingInits::folderPath());
    // The path has to be free before a file can take its place, and its parent must exist for the
    // file to be created. With a file there, nothing can be written below that path.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ModalAnswerer answerer({ModalAnswer::accept()});
    run.initialize();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_TRUE(inittest::idle(run.w));
    // Removed before the checks that follow, because a file left at this path would keep other
    // tests in the same environment from writing their record.
    QFile::remove(folder);
    ASSERT_EQ(answerer.records().size(), 1);
    EXPECT_EQ(answerer.records().at(0).messageType, 3);
    // Naming the folder (a long one shown with its middle elided).
    const QString text = answerer.records().at(0).text;
    EXPECT_TRUE(text.contains(QStringLiteral("/.local/share/Stolvex"))) << text.toStdString();
    // No command at all was sent: the record is written first, and without it the initialization
    // does not touch the drive. That is also why just the administrator's account is found.
    EXPECT_TRUE(drive.drive.codes().empty());
    EXPECT_EQ(drive.chip().state().accounts.size(), 1u);
    EXPECT_TRUE(run.w.isVisible());
    EXPECT_FALSE(drive.chip().takeRebootRequest());
}

// The disk fills at the end of the initialization, so that this computer's
// record cannot be updated: the user is told, the wizard goes on, and the
// record keeps its line, which a new start reads by the chip: a drive whose
// life cycle shows that this initialization finished reads initialized; one
// that held the same life cycle before cannot show it, as the box says.
TEST(WizardInitFailures, ARecordThatCannotBeUpdatedAtTheEndIsToldAndReadByTheChip)
{
    const QString file = QString::fromStdString(PendingInits::filePath());
    const QString notUpdated = QCoreApplication::translate(
        "DeviceOperations", "The device was initialized; this computer's record could not be updated: its folder %1 "
                            "cannot be written.");
    // unfinishedAfter is what a new start should conclude from the line that was left behind, and
    // consequence is the sentence with which the box announces that same outcome.
    struct Case {
        const char* drive;
        bool initializedBefore;
        bool unfinishedAfter;
        QString consequence;
    };
    const Case cases[] = {
        {"factory-fresh", false, false,
         QCoreApplication::translate(
             "DeviceOperations",
             "The device shows that its initialization finished: it reads as initialized all the same.")},
        {"initialized, read-only", true, true,
         QCoreApplication::translate("DeviceOperations",
                                     "Until the line that begins with %1 is removed from the file %2, the device "
                                     "reads as not initialized on this computer once the program is started again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        // Puts the line of a different drive into the record first. It has to be there unchanged
        // at the end, which shows that this drive's initialization leaves the lines of others
        // alone.
        inittest::recordAnotherUnfinishedDrive();
        AttachedDrive drive;
        if (c.initializedBefore)
            drive.drive.initializeWithUser();
        WizardRun run(drive);
        QList<apptest::ModalRecord> boxes;
        {
            inittest::FullDiskAtTheEnd disk;
            drive.drive.script(disk.filling(true));
            // The first answer closes the warning about the record, the second declines the offer
            // to save the template.
            ModalAnswerer answerer({ModalAnswer::accept(), ModalAnswer::reject()});
            run.initialize();
            // Checks inside this block only note a failure and go on, so the script is still taken
            // off below and the boxes are still copied.
            EXPECT_TRUE(answerer.finish()) << answerer.report().toStdString();
            EXPECT_TRUE(inittest::idle(run.w));
            // Taken off while disk still lives: the script came from that object, and the drive
            // keeps going after the block has ended.
            drive.drive.script({});
            EXPECT_TRUE(disk.struck());
            // Copied out because the answerer ends with the block, while the checks on the boxes
            // come after the disk has been released.
            boxes = answerer.records();
        }
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes.at(0).messageType, 4);
        const QString text = boxes.at(0).text;
        EXPECT_TRUE(inittest::showsSentence(text, notUpdated)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("/.local/share/Stolvex"))) << text.toStdString();
        EXPECT_TRUE(inittest::showsSentence(text, c.consequence)) << text.toStdString();
        // The serial number appears in the text only where the user has to find and remove the
        // line that begins with it. For the factory-fresh drive no action is needed, so it is not
        // named.
        EXPECT_EQ(text.contains(QStringLiteral("STX10001")), c.unfinishedAfter) << text.toStdString();
        EXPECT_EQ(boxes.at(1).className, "MessageDialog"); // the template's offer
        EXPECT_EQ(run.w.result(), QDialog::Accepted);
        EXPECT_EQ(drive.chip().state().lifecycle, 1);

        // The line as it was written before the first command, in its format.
        const uint32_t time = run.w.additionalInitInformation()._unix_time_of_device_initialized;
        QFile record(file);
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        // The file starts with the other drive's line, followed by this drive's serial number, a
        // space, the time of the initialization and another space. The time is the one in the
        // wizard's descriptive record, so the two can be matched.
        EXPECT_TRUE(record.readAll().startsWith(inittest::kAnotherUnfinishedDrive + "STX10001 " +
                                                QByteArray::number(time) + ' '));
        // The line left behind has the same form in both cases, yet the verdict differs: the fresh
        // drive counts as finished, while the one initialized earlier still counts as unfinished.
        EXPECT_EQ(inittest::unfinishedOnANewStart("STX10001", time, 1), c.unfinishedAfter);
    }
    // Clears the lines that both passes left, so that a later test does not start with unfinished
    // drives in its record.
    QFile::remove(file);
}

TEST(WizardInitFailures, AnInitializationTheDeviceRevertedIsReported)
{
    using namespace inittest;
    AttachedDrive drive;
    WizardRun run(drive);
    // The descriptive record reads back differently from what was written.
    drive.drive.script(corruptBeforeReadBack(drive.chip(), 6, kInfoOffset + 1, {'X'}));
    ModalAnswerer answerer({ModalAnswer::accept()});
    run.initialize();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_TRUE(inittest::idle(run.w));
    EXPECT_EQ(answerer.records().size(), 1);
    EXPECT_EQ(answerer.records().at(0).messageType, 3);
    EXPECT_TRUE(answerer.records().at(0).text.contains("reverted"));
    EXPECT_TRUE(run.w.isVisible());
    EXPECT_FALSE(drive.chip().takeRebootRequest());
    // Back to one account: the user created during the run is gone again and only the
    // administrator remains, which is what the box means by reverted.
    EXPECT_EQ(drive.chip().state().accounts.size(), 1u);
}

TEST(WizardInitFailures, ATemplateThatDoesNotReadBackIsNotReportedAsSaved)
{
    using namespace inittest;
    AttachedDrive drive;
    WizardRun run(drive);
    // Changes one byte of the template to 99 before it is read back, so writing succeeds and only
    // the comparison can notice the difference.
    drive.drive.script(corruptBeforeReadBack(drive.chip(), 7, kTemplateOffset + 5, {99}));
    ModalAnswerer answerer({ModalAnswer::accept(), ModalAnswer::accept()});
    run.initialize();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_TRUE(inittest::idle(run.w));
    ASSERT_EQ(answerer.records().size(), 2);
    EXPECT_EQ(answerer.records().at(1).messageType, 4);
    EXPECT_FALSE(answerer.records().at(1).text.contains("saved successfully"));
    // The template is an extra after the initialization, so failing to save it changes neither the
    // result nor the restart.
    EXPECT_EQ(run.w.result(), QDialog::Accepted);
    EXPECT_TRUE(drive.chip().takeRebootRequest());
    // The altered template does not stay on the drive: all 20 bytes are zero afterwards.
    EXPECT_EQ(storage(drive.chip(), kTemplateOffset, 20), Bytes(20, 0));
}

TEST(WizardInitFailures, ARebootFailureIsShownAndTheWizardStillCloses)
{
    using namespace inittest;
    AttachedDrive drive;
    WizardRun run(drive);
    drive.drive.script(failNth(kReboot, 0x670B));
    // The first answer declines the offer, the second closes the box about the failed restart,
    // which tells the user to plug the drive in again.
    ModalAnswerer answerer({ModalAnswer::reject(), ModalAnswer::accept()});
    run.initialize();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_TRUE(inittest::idle(run.w));
    ASSERT_EQ(answerer.records().size(), 2);
    EXPECT_EQ(answerer.records().at(1).messageType, 3);
    EXPECT_TRUE(answerer.records().at(1).text.contains("plug it in again")) << answerer.report().toStdString();
    EXPECT_EQ(run.w.result(), QDialog::Accepted);
    EXPECT_FALSE(run.w.isVisible());
}

// The wizard's drive leaves before Initialize, alone or coming back (a new
// device without the session) while another drive became the primary one:
// the user is told, the wizard closes, and no drive gets a command.
TEST(WizardInitFailures, ADriveThatLeftGetsNothingNorDoesTheNewPrimary)
{
    for (const bool comesBack : {false, true}) {
        SCOPED_TRACE(comesBack ? "comes back" : "stays away");
        AttachedDrive drive("STX10002", "Stolvex Virtual Drive 00 01");
        WizardRun run(drive);
        // Attached only after the wizard was opened for the first drive, so it takes over as
        // primary when that one leaves. A wizard that asked for the current primary drive at the
        // click would reach this one.
        AttachedDrive other("STX10001", "Stolvex Virtual Drive 00 00");
        drive.detach();
        std::unique_ptr<AttachedDrive> back;
        if (comesBack)
            back = std::make_unique<AttachedDrive>("STX10002", "Stolvex Virtual Drive 00 01");
        // Makes sure that the situation under test really exists: with another primary drive, or
        // none, the empty command list below would say little.
        ASSERT_EQ(app_global_state::instance()->primaryDevice(), other.device());
        other.drive.clearCodes();
        ModalAnswerer answerer({ModalAnswer::accept()});
        run.initialize();
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        ASSERT_TRUE(inittest::idle(run.w));
        EXPECT_EQ(answerer.records().at(0).messageType, 3);
        EXPECT_TRUE(answerer.records().at(0).text.contains(DeviceErrors::driveLossText()));
        EXPECT_TRUE(drive.drive.codes().empty());
        EXPECT_TRUE(other.drive.codes().empty());
        if (back) {
            EXPECT_TRUE(back->drive.codes().empty());
        }
        // Closing and rejecting hold in both passes, as a drive that came back is not taken for
        // the one the wizard was opened on.
        EXPECT_FALSE(run.w.isVisible());
        EXPECT_EQ(run.w.result(), QDialog::Rejected);
    }
}

TEST(WizardInitFailures, ADriveRemovedDuringTheOfferIsNotRebooted)
{
    AttachedDrive drive;
    WizardRun run(drive);
    // The offer is declined after the drive left: no reboot, the user is told.
    ModalAnswerer answerer({ModalAnswer::reject(), ModalAnswer::accept()});
    leaveAfterTheLifeCycle(drive);
    run.initialize();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_TRUE(inittest::idle(run.w));
    ASSERT_EQ(answerer.records().size(), 2);
    EXPECT_EQ(answerer.records().at(1).messageType, 3);
    EXPECT_FALSE(drive.chip().takeRebootRequest());
}

// The departure watch's look can fall as the offer closes, before the
// wizard's next step: the loss it tells there is the only one.
TEST(WizardInitFailures, ALossToldAsTheOfferClosesIsToldOnce)
{
    AttachedDrive drive;
    WizardRun run(drive);
    ModalAnswerer answerer({ModalAnswer::reject(), ModalAnswer::accept()});
    leaveAfterTheLifeCycle(drive);
    // As the offer closes, the wizard's own watch is let look.
    bool watched = false;
    // Connects to the offer at the moment it is shown, since the wizard creates it during the run.
    // The cast picks it out from the other widgets that appear.
    ShowHook hook([&run, &watched](QWidget* shown) {
        if (auto* offer = qobject_cast<MessageDialog*>(shown))
            QObject::connect(offer, &QDialog::finished, &run.w, [&run, &watched] {
                // Waiting inside the finished handler runs the event loop before the wizard gets
                // to continue after its offer, which gives the watch time to tell the loss there.
                // The box it opens is closed by the second queued answer.
                watched = QTest::qWaitFor([&run] { return run.w.driveLossTold(); }, 10000);
            });
    });
    run.initialize();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_TRUE(inittest::idle(run.w));
    // Without this the test could pass although the watch had not looked in that moment, and the
    // single box would have come from the wizard's next step instead.
    EXPECT_TRUE(watched);
    ASSERT_EQ(answerer.records().size(), 2) << answerer.report().toStdString();
    EXPECT_EQ(answerer.records().at(1).messageType, 3);
    EXPECT_FALSE(run.w.isVisible());
    EXPECT_FALSE(drive.chip().takeRebootRequest());
}

// The drive refuses the template after a successful initialization: the
// user reads that the template was not saved and the drive's reason, and the
// wizard still goes on to the restart and closes.
TEST(WizardInitFailures, ARefusedTemplateSaysItWasNotSavedAndWhy)
{
    using namespace inittest;
    // Looks the texts up when called, in the same context as the program's messages, so the
    // comparison holds whichever translation is active.
    const auto errors = [](const char* source) { return QCoreApplication::translate("DeviceErrors", source); };
    // The refusal, then what to do about it: a named one with its advice, a
    // code without a text of its own as the drive's refusal.
    const struct {
        uint16_t code;
        QString why;
    } cases[] = {
        {0x670F, dlgtest::appletText(0x670F) + QLatin1Char('\n') +
                     errors("Sign in again with an account that may do this, such as the administrator's, and repeat "
                            "the operation.")},
        {0x6A82, errors("The drive refused the command. Remove the drive, insert it again and repeat the operation; "
                        "if it is refused again, ask the administrator.") +
                     QLatin1Char('\n') + errors("(Device error %1)").arg(QStringLiteral("6A82"))},
    };
    // An empty text would reduce the expected message to the advice alone, and the comparison
    // would no longer show that the drive's reason is named.
    ASSERT_FALSE(dlgtest::appletText(0x670F).isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        AttachedDrive drive;
        const Bytes templateBefore = storage(drive.chip(), kTemplateOffset, 20);
        WizardRun run(drive);
        // The initialization writes the storage six times; the seventh write
        // is the template's. The refusal is the script's, not the chip's, so
        // the secure channel is out of step afterwards and the restart fails
        // too.
        drive.drive.script(failNth(kSetInfo, c.code, 6));
        // Three answers for the offer, the warning about the template and the box about the failed
        // restart. The checks below look at the second box.
        ModalAnswerer answerer({ModalAnswer::accept(), ModalAnswer::accept(), ModalAnswer::accept()});
        run.initialize();
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        ASSERT_TRUE(inittest::idle(run.w));
        ASSERT_GE(answerer.records().size(), 2) << answerer.report().toStdString();
        const apptest::ModalRecord& box = answerer.records().at(1);
        EXPECT_EQ(box.messageType, MessageFBox::Warning);
        EXPECT_EQ(box.text,
                  QCoreApplication::translate("InitStickDialog",
                                              "The device was initialized, but the template was not saved on it: %1")
                      .arg(c.why));
        // The user created by the initialization is kept, so refusing the template undoes nothing
        // that was finished before it.
        EXPECT_EQ(drive.chip().state().accounts.size(), 2u);
        EXPECT_EQ(storage(drive.chip(), kTemplateOffset, 20), templateBefore);
        EXPECT_EQ(run.w.result(), QDialog::Accepted);
    }
}

TEST(InitTexts, TheEnglishTranslationMendsTheFormsSourceTexts)
{
    QTranslator english;
    ASSERT_TRUE(english.load(Resourses[Translations::StolvexEn]));
    // Installed before the dialogs are created, because their texts are looked up during
    // construction. The inner block destroys them before the translator is taken off again.
    QCoreApplication::installTranslator(&english);
    {
        InitStickDialog w;
        EXPECT_EQ(child<QPushButton>(&w, "cancle_btn_7")->text(), "Cancel");
        EXPECT_EQ(child<QCheckBox>(&w, "digits_cB")->text(), "Digits (0-9)");
        EditTemplateDialog e(nullptr);
        EXPECT_EQ(child<QPushButton>(&e, "cancle_btn_5")->text(), "Cancel");
        BioDlg b;
        EXPECT_EQ(child<QLabel>(&b, "title_label")->text(), "Enter the symbol");
        EXPECT_EQ(child<QPushButton>(&b, "cancel_btn")->text(), "Cancel");
        // This policy asks for no character class, so "abc" breaks only the length rule with 3 of
        // 8 characters, and one message is expected.
        const QStringList messages = InitPages::passwordViolations(
            "InitStickDialog", PasswordPolicy::make(false, false, false, false, false, 8, 1, 0), QStringLiteral("abc"));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].endsWith("8 symbols"));
    }
    // Other tests compare with the source texts, such as a message ending in "8 characters" where
    // the English translation says "8 symbols", so the translator must not stay installed.
    QCoreApplication::removeTranslator(&english);
}
