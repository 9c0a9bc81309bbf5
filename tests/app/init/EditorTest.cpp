// The template editor against the template stored on an emulated drive.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <functional>

#include "InitTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "init/admin_template_editor.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/messages/device_error_text.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using inittest::AttachedDrive;
using inittest::Bytes;
using inittest::child;
using inittest::click;

namespace {

// The template of an editor opened on a drive without one.
AdminTemplate editorDefaults()
{
    return inittest::pageDefaults(3, 1);
}

// A stored template: the editor's defaults with one change.
AdminTemplate storedWith(const std::function<void(AdminTemplate&)>& change)
{
    // Starts from what the editor itself would show, so in a later byte comparison only the field
    // changed by the case can differ.
    AdminTemplate t = editorDefaults();
    change(t);
    // Set after the change, so no case can undo it: this mark makes the editor report a stored
    // template instead of opening with its defaults.
    t._DataExist = 1;
    return t;
}

// Puts the serialized template straight into the emulated chip's storage, without the editor, so a
// test can store values the editor's own pages would not produce.
void store(AttachedDrive& drive, const AdminTemplate& t)
{
    inittest::corruptStorage(drive.chip(), inittest::kTemplateOffset, t.serialize());
}

// Walks on from whichever page is showing and presses Save on the last one, index 4. After a
// refused save the editor is already there, so a second call presses Save at once. The loop ends
// only because each Next moves the stack by one page.
void save(EditTemplateDialog& e)
{
    auto* stack = child<QStackedWidget>(&e, "stackedWidget");
    const char* next[] = {"next_btn_1", "next_btn_2", "next_btn_3", "next_btn_4"};
    while (stack->currentIndex() < 4)
        click(&e, next[stack->currentIndex()]);
    click(&e, "save_btn_5");
}

// Reads the template's bytes back from the chip. The length has to equal that of serialize(),
// because the tests compare the two as a whole.
Bytes storedImage(AttachedDrive& drive)
{
    return inittest::storage(drive.chip(), inittest::kTemplateOffset, 20);
}

} // namespace

// Each case makes a full round: store a template, open an editor on it, check the widgets, save
// without touching anything, and compare the bytes on the chip. A value out of range is therefore
// corrected by opening and saving alone.
TEST(Editor, StoredValuesAreShownInRangeAndSavedAsShown)
{
    struct Case {
        const char* what;
        std::function<void(AdminTemplate&)> stored;
        std::function<void(EditTemplateDialog&)> check; // what the pages show
        std::function<void(AdminTemplate&)> saved;      // the stored template after Save
    };
    // These helpers return a check to be run later, so they capture by value; a reference to a
    // parameter would dangle once the helper returned.
    auto text = [](const char* name, const char* expected) {
        return [name, expected](EditTemplateDialog& e) { EXPECT_EQ(child<QLineEdit>(&e, name)->text(), expected); };
    };
    auto spin = [](const char* name, int expected) {
        return [name, expected](EditTemplateDialog& e) { EXPECT_EQ(child<QSpinBox>(&e, name)->value(), expected); };
    };
    // Takes the position in the list, not the minutes: 10 minutes is index 2, while index 0 is
    // saved as 1 minute.
    auto minutes = [](int index) {
        return [index](EditTemplateDialog& e) {
            EXPECT_EQ(child<QComboBox>(&e, "comboBox_no_activity_mins")->currentIndex(), index);
        };
    };
    auto radios = [](bool enc, bool mask, bool mscd, bool ccid) {
        return [=](EditTemplateDialog& e) {
            EXPECT_EQ(child<QRadioButton>(&e, "data_storage_encription_radio_btn")->isChecked(), enc);
            EXPECT_EQ(child<QRadioButton>(&e, "data_storage_masking_radio_btn")->isChecked(), mask);
            EXPECT_EQ(child<QRadioButton>(&e, "interaction_interface_mscd_radio_btn")->isChecked(), mscd);
            EXPECT_EQ(child<QRadioButton>(&e, "interaction_interface_ccid_radio_btn")->isChecked(), ccid);
        };
    };
    // Numbers out of range mostly go to the nearest limit: history 2 becomes 3 and 20 becomes 15,
    // length 6 becomes 8 and 40 becomes 31. Minutes that the list lacks go to its first entry
    // instead, so even 30 is saved as 1. A lifetime of 600 is cut to 511, but 1000 is expected as
    // 100, its first three digits, and not as 511.
    const std::vector<Case> cases = {
        {"history 2", [](AdminTemplate& t) { t.num4prew_pwd_nmatch = 2; }, spin("spinBox_num4prew_pwd_nmatch", 3),
         [](AdminTemplate& t) { t.num4prew_pwd_nmatch = 3; }},
        {"history 20", [](AdminTemplate& t) { t.num4prew_pwd_nmatch = 20; }, spin("spinBox_num4prew_pwd_nmatch", 15),
         [](AdminTemplate& t) { t.num4prew_pwd_nmatch = 15; }},
        {"minutes 0", [](AdminTemplate& t) { t.no_activity_mins = 0; }, minutes(0),
         [](AdminTemplate& t) { t.no_activity_mins = 1; }},
        {"minutes 7", [](AdminTemplate& t) { t.no_activity_mins = 7; }, minutes(0),
         [](AdminTemplate& t) { t.no_activity_mins = 1; }},
        {"minutes 30", [](AdminTemplate& t) { t.no_activity_mins = 30; }, minutes(0),
         [](AdminTemplate& t) { t.no_activity_mins = 1; }},
        {"minutes 10 with the lock on",
         [](AdminTemplate& t) {
             // The lock flag has no widget check in this case; it is the byte comparison after
             // Save that shows it survived beside the minutes.
             t.no_activity_mins = 10;
             t.no_dev_act = 1;
         },
         minutes(2),
         [](AdminTemplate& t) {
             t.no_activity_mins = 10;
             t.no_dev_act = 1;
         }},
        {"minimum length 6", [](AdminTemplate& t) { t.min_pwd_len = 6; }, text("min_pwd_len_lE", "8"),
         [](AdminTemplate& t) { t.min_pwd_len = 8; }},
        {"minimum length 40", [](AdminTemplate& t) { t.min_pwd_len = 40; }, text("min_pwd_len_lE", "31"),
         [](AdminTemplate& t) { t.min_pwd_len = 31; }},
        {"lifetime 0", [](AdminTemplate& t) { t.limit_exp_pwd_date = 0; }, text("limit_exp_pwd_date_lE", "1"),
         [](AdminTemplate& t) { t.limit_exp_pwd_date = 1; }},
        {"lifetime 600", [](AdminTemplate& t) { t.limit_exp_pwd_date = 600; }, text("limit_exp_pwd_date_lE", "511"),
         [](AdminTemplate& t) { t.limit_exp_pwd_date = 511; }},
        {"lifetime 1000", [](AdminTemplate& t) { t.limit_exp_pwd_date = 1000; }, text("limit_exp_pwd_date_lE", "100"),
         [](AdminTemplate& t) { t.limit_exp_pwd_date = 100; }},
        {"attempts 0",
         [](AdminTemplate& t) {
             // Both counters start at 0 and both must be saved as 1, though only one spin box is
             // checked. The next case raises just the second counter to 200 and expects 100 there,
             // with the session counter left at its default.
             t.number_of_uspwd_attempts_in_one_session = 0;
             t.number_of_uspwd_attempts = 0;
         },
         spin("spinBox_number_of_uspwd_attempts", 1),
         [](AdminTemplate& t) {
             t.number_of_uspwd_attempts_in_one_session = 1;
             t.number_of_uspwd_attempts = 1;
         }},
        {"attempts 200", [](AdminTemplate& t) { t.number_of_uspwd_attempts = 200; },
         spin("spinBox_number_of_uspwd_attempts", 100), [](AdminTemplate& t) { t.number_of_uspwd_attempts = 100; }},
        {"percent 50", [](AdminTemplate& t) { t.log_notify_percent_full = 50; },
         [](EditTemplateDialog& e) {
             // A percentage of 50 is not kept: the list shows 80, and 80 is what Save stores. The
             // case after it shows that 90 passes through unchanged.
             EXPECT_EQ(child<QComboBox>(&e, "comboBox_log_notify_percent_full")->currentText(), "80");
         },
         [](AdminTemplate& t) { t.log_notify_percent_full = 80; }},
        {"percent 90", [](AdminTemplate& t) { t.log_notify_percent_full = 90; },
         [](EditTemplateDialog& e) {
             EXPECT_EQ(child<QComboBox>(&e, "comboBox_log_notify_percent_full")->currentText(), "90");
         },
         [](AdminTemplate& t) { t.log_notify_percent_full = 90; }},
        {"classes off", [](AdminTemplate& t) { t.lower_case = t.special_ch = t.must_change_pwd = 0; },
         [](EditTemplateDialog& e) { EXPECT_FALSE(child<QCheckBox>(&e, "lower_case_cB")->isChecked()); },
         [](AdminTemplate& t) { t.lower_case = t.special_ch = t.must_change_pwd = 0; }},
        {"masking and CCID",
         [](AdminTemplate& t) {
             t.encription_radio_btn = 0;
             t.masking_radio_btn = 1;
             t.mscd_radio_btn = 0;
             t.ccid_radio_btn = 1;
         },
         radios(false, true, false, true),
         [](AdminTemplate& t) {
             t.encription_radio_btn = 0;
             t.masking_radio_btn = 1;
             t.mscd_radio_btn = 0;
             t.ccid_radio_btn = 1;
         }},
        {"both pairs all zero",
         [](AdminTemplate& t) {
             // With neither flag of a pair set, the editor picks encryption and MSCD. The expected
             // change after Save is empty because these are also the choices in the defaults.
             t.encription_radio_btn = t.masking_radio_btn = t.mscd_radio_btn = t.ccid_radio_btn = 0;
         },
         radios(true, false, true, false), [](AdminTemplate&) {}},
        {"both pairs all one",
         [](AdminTemplate& t) {
             // With both flags of a pair set, the second one wins, giving masking and CCID. Save
             // then writes a consistent pair, clearing the first flag of each.
             t.encription_radio_btn = t.masking_radio_btn = t.mscd_radio_btn = t.ccid_radio_btn = 1;
         },
         radios(false, true, false, true),
         [](AdminTemplate& t) {
             t.encription_radio_btn = 0;
             t.masking_radio_btn = 1;
             t.mscd_radio_btn = 0;
             t.ccid_radio_btn = 1;
         }},
    };
    // One drive and one administrator session serve every case. The cases stay independent because
    // each overwrites the whole template before its editor is opened.
    AttachedDrive drive;
    ASSERT_TRUE(drive.drive.signInAdmin());
    for (const Case& c : cases) {
        store(drive, storedWith(c.stored));
        EditTemplateDialog e(drive.device());
        e.show();
        // The widgets may be checked only once the editor's work with the device has come to rest;
        // the same wait follows Save, before the result and the storage are examined.
        ASSERT_TRUE(inittest::idle(e));
        EXPECT_EQ(e.loaded(), EditTemplateDialog::Loaded::Template) << c.what;
        c.check(e);
        save(e);
        ASSERT_TRUE(inittest::idle(e));
        EXPECT_EQ(e.result(), QDialog::Accepted) << c.what;
        // Comparing the whole image also catches a save that alters a field the case did not
        // mention.
        EXPECT_EQ(storedImage(drive), storedWith(c.saved).serialize()) << c.what;
    }
}

TEST(Editor, WithoutAStoredTemplateItShowsAndSavesTheDefaults)
{
    AttachedDrive drive;
    ASSERT_TRUE(drive.drive.signInAdmin());
    // A default-constructed template stands for a drive on which none was saved, which the editor
    // must report as NoTemplate and not as a failed read.
    store(drive, AdminTemplate());
    EditTemplateDialog e(drive.device());
    e.show();
    ASSERT_TRUE(inittest::idle(e));
    EXPECT_EQ(e.loaded(), EditTemplateDialog::Loaded::NoTemplate);
    EXPECT_TRUE(child<QLineEdit>(&e, "min_pwd_len_lE")->isReadOnly());
    // The arrows still move the read-only numbers within 8 to 31.
    click(&e, "left_arrow_pwd_len_label");
    // The length already stands at its lower limit of 8, so the left arrow must leave it there.
    EXPECT_EQ(child<QLineEdit>(&e, "min_pwd_len_lE")->text(), "8");
    save(e);
    ASSERT_TRUE(inittest::idle(e));
    EXPECT_EQ(e.result(), QDialog::Accepted);
    // The empty change still sets the existence mark, so this also checks that the first save
    // turns the defaults into a stored template.
    EXPECT_EQ(storedImage(drive), storedWith([](AdminTemplate&) {}).serialize());
}

TEST(Editor, AnUnreadableTemplateIsNeverOverwritten)
{
    AttachedDrive drive;
    ASSERT_TRUE(drive.drive.signInAdmin());
    // A length of 12 differs from the default 8, so the field's text further down tells whether
    // the editor fell back to its defaults or showed the stored value.
    store(drive, storedWith([](AdminTemplate& t) { t.min_pwd_len = 12; }));
    const Bytes before = storedImage(drive);
    // The failure has to be scripted before the editor opens, since the template is read then. The
    // answerer is also set up first, so that it is there to accept the message about the failed
    // read.
    drive.drive.script(inittest::failNth(inittest::kGetInfo, 0x670B));
    ModalAnswerer answerer({ModalAnswer::accept()});
    EditTemplateDialog e(drive.device());
    e.show();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(answerer.records().at(0).messageType, 4);
    EXPECT_EQ(e.loaded(), EditTemplateDialog::Loaded::ReadFailed);
    EXPECT_EQ(child<QLineEdit>(&e, "min_pwd_len_lE")->text(), "8");
    EXPECT_FALSE(child<QPushButton>(&e, "save_btn_5")->isEnabled());
    // Forgets the commands sent while opening, so the loop at the end judges only what the attempt
    // to save caused. Other commands are allowed there; only a write of the template is not.
    drive.drive.clearCodes();
    save(e);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(storedImage(drive), before);
    for (int op : drive.drive.codes())
        EXPECT_NE(op, inittest::kSetInfo);
}

// A refused save keeps the editor open with the administrator's edits and
// says why; a save once the device takes it stores what was edited. A status
// word without a text of its own reads as the refusal with advice.
TEST(Editor, AFailedSaveKeepsTheEditorAndItsEdits)
{
    const struct {
        uint16_t sw;
        QString reason;
    } cases[] = {
        {0x670B, DeviceErrors::userText(StolvexAppletException(0x670B))},
        {0x6A82, QCoreApplication::translate("DeviceErrors", "(Device error %1)").arg(QStringLiteral("6A82"))},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output. The status word is printed in decimal, so 0x670B
        // appears as 26379 and 0x6A82 as 27266.
        SCOPED_TRACE(c.sw);
        // A new drive for each status word keeps the starting length at 8. On a shared one the
        // second pass would open with the 9 saved by the first, and the arrow would move it to 10.
        AttachedDrive drive;
        ASSERT_TRUE(drive.drive.signInAdmin());
        EditTemplateDialog e(drive.device());
        e.show();
        ASSERT_TRUE(inittest::idle(e));
        click(&e, "right_arrow_pwd_len_label");
        ASSERT_EQ(child<QLineEdit>(&e, "min_pwd_len_lE")->text(), "9");
        // Set only after the editor has loaded, and for this one operation, so that opening
        // succeeds and the save is what gets refused.
        drive.chip().setStatusWordFor({chipemu::Chip::Target::Operation, 0x100A}, c.sw);
        ModalAnswerer answerer({ModalAnswer::accept()});
        save(e);
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        ASSERT_TRUE(inittest::idle(e));
        const QString text = answerer.records().at(0).text;
        EXPECT_EQ(answerer.records().at(0).messageType, 3);
        // Filling the placeholder with an empty string leaves the fixed beginning of the message.
        // This works as a prefix only while the reason stands at the end of the text, in
        // translations too.
        EXPECT_TRUE(text.startsWith(
            QCoreApplication::translate("EditTemplateDialog", "The template could not be saved on the device: %1")
                .arg(QString())))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("The device reported error"))) << text.toStdString();
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(child<QLineEdit>(&e, "min_pwd_len_lE")->text(), "9");

        // With the refusal lifted, the same editor saves again without any new input, so the 9
        // read back from the device can only come from the edit that was kept.
        drive.chip().clearStatusWords();
        save(e);
        ASSERT_TRUE(inittest::idle(e));
        EXPECT_EQ(e.result(), QDialog::Accepted);
        EXPECT_EQ(drive.device()->getAdminTemplate().min_pwd_len, 9);
    }
}

TEST(Editor, ADeviceNotHeldIsNeitherReadNorWritten)
{
    AttachedDrive drive;
    drive.detach();
    // Attaching and detaching may have left commands on record; once they are cleared, the two
    // empty checks cover opening the editor and pressing Save.
    drive.drive.clearCodes();
    EditTemplateDialog e(drive.device());
    e.show();
    EXPECT_EQ(e.loaded(), EditTemplateDialog::Loaded::NotRead);
    EXPECT_TRUE(drive.drive.codes().empty());
    ModalAnswerer answerer({ModalAnswer::accept()});
    save(e);
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(e.result(), QDialog::Rejected);
    EXPECT_TRUE(drive.drive.codes().empty());
}

// The editor's drive leaves after the template was read and comes back as a
// new device (its session gone) behind another drive that is now the primary
// one: Save tells the user, closes, and writes to no drive.
TEST(Editor, ADriveThatCameBackIsNotWrittenNorIsTheNewPrimary)
{
    AttachedDrive drive("STX10002", "Stolvex Virtual Drive 00 01");
    ASSERT_TRUE(drive.drive.signInAdmin());
    EditTemplateDialog e(drive.device());
    e.show();
    ASSERT_TRUE(inittest::idle(e));
    AttachedDrive other("STX10001", "Stolvex Virtual Drive 00 00");
    drive.detach();
    // Carries the same serial and reader name as the drive that left, so an editor that looked its
    // drive up by either would find this one and write to it.
    AttachedDrive back("STX10002", "Stolvex Virtual Drive 00 01");
    drive.drive.clearCodes();
    other.drive.clearCodes();
    ModalAnswerer answerer({ModalAnswer::accept()});
    save(e);
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(answerer.records().at(0).messageType, 3);
    EXPECT_TRUE(answerer.records().at(0).text.contains(DeviceErrors::driveLossText()));
    EXPECT_EQ(e.result(), QDialog::Rejected);
    EXPECT_TRUE(drive.drive.codes().empty());
    EXPECT_TRUE(other.drive.codes().empty());
    // This drive's record was not cleared, so the check reaches back to the moment it was
    // attached.
    EXPECT_TRUE(back.drive.codes().empty());
}

TEST(Editor, CancelEscapeAndCloseWriteNothing)
{
    AttachedDrive drive;
    ASSERT_TRUE(drive.drive.signInAdmin());
    // The second way leaves from the last page, after all the others were visited, to show that
    // moving through the pages stores nothing either.
    const std::vector<std::function<void(EditTemplateDialog&)>> ways = {
        [](EditTemplateDialog& e) { click(&e, "cancle_btn_1"); },
        [](EditTemplateDialog& e) {
            for (const char* n : {"next_btn_1", "next_btn_2", "next_btn_3", "next_btn_4"})
                click(&e, n);
            click(&e, "cancle_btn_5");
        },
        [](EditTemplateDialog& e) { QTest::keyClick(&e, Qt::Key_Escape); },
        [](EditTemplateDialog& e) { e.close(); },
    };
    for (const auto& way : ways) {
        EditTemplateDialog e(drive.device());
        e.show();
        ASSERT_TRUE(inittest::idle(e));
        // Cleared after loading, because reading the template sends commands of its own; what
        // remains to be counted is what leaving the editor sends.
        drive.drive.clearCodes();
        way(e);
        EXPECT_EQ(e.result(), QDialog::Rejected);
        EXPECT_TRUE(drive.drive.codes().empty());
    }
}

TEST(Editor, EachPageShowsItsOwnFixedProgress)
{
    EditTemplateDialog e(nullptr);
    // One row per page and one column per step. The object names follow no usable pattern, as the
    // last row shows, so they are listed by hand.
    const std::vector<std::vector<const char*>> steps = {
        {"pushButton_23", "pushButton_24", "pushButton_25", "pushButton_26", "pushButton_16"},
        {"pushButton_28", "pushButton_29", "pushButton_30", "pushButton_31", "pushButton_17"},
        {"pushButton_33", "pushButton_34", "pushButton_35", "pushButton_36", "pushButton_18"},
        {"pushButton_53", "pushButton_54", "pushButton_55", "pushButton_56", "pushButton_19"},
        {"pushButton_59", "pushButton_60", "pushButton_61", "pushButton_46", "pushButton_62"}};
    auto* stack = child<QStackedWidget>(&e, "stackedWidget");
    ASSERT_EQ(stack->count(), 5);
    EXPECT_EQ(stack->widget(4)->objectName(), "interaction_interface_page");
    for (int p = 0; p < 5; ++p)
        for (int s = 0; s < 5; ++s) {
            // Searching below the page, and not the whole dialog, makes a button that sits on
            // another page count as missing.
            auto* b = stack->widget(p)->findChild<QPushButton*>(QLatin1String(steps[p][s]));
            ASSERT_NE(b, nullptr) << p << " " << s;
            EXPECT_EQ(b->text(), InitPages::editorStepTexts().at(s));
            // Steps up to the current page are enabled and only the current one is checked: on
            // page 2, steps 0 to 2 are enabled and step 2 alone is checked.
            EXPECT_EQ(b->isEnabled(), s <= p) << p << " " << s;
            EXPECT_EQ(b->isChecked(), s == p) << p << " " << s;
        }
    // The same limits to which the stored histories 2 and 20 are brought in the first test.
    EXPECT_EQ(child<QSpinBox>(&e, "spinBox_num4prew_pwd_nmatch")->minimum(), 3);
    EXPECT_EQ(child<QSpinBox>(&e, "spinBox_num4prew_pwd_nmatch")->maximum(), 15);
}

// Back has nowhere to go on the first page: it is disabled there, as in the
// wizard, and takes one page back on every other.
TEST(Editor, BackIsDisabledOnTheFirstPageOnly)
{
    EditTemplateDialog e(nullptr);
    e.show();
    auto* stack = child<QStackedWidget>(&e, "stackedWidget");
    const char* back[] = {"back_btn_1", "back_btn_2", "back_btn_3", "back_btn_4", "back_btn_5"};
    const char* next[] = {"next_btn_1", "next_btn_2", "next_btn_3", "next_btn_4"};
    EXPECT_FALSE(child<QPushButton>(&e, back[0])->isEnabled());
    // Goes forward through all the pages before going back, so each Back button is examined while
    // its own page is showing.
    for (int p = 1; p < 5; ++p) {
        click(&e, next[p - 1]);
        ASSERT_EQ(stack->currentIndex(), p);
        EXPECT_TRUE(child<QPushButton>(&e, back[p])->isEnabled()) << back[p];
    }
    for (int p = 4; p > 0; --p) {
        click(&e, back[p]);
        EXPECT_EQ(stack->currentIndex(), p - 1);
    }
    // Checked again after the return, since moving through the pages must not have enabled it.
    EXPECT_FALSE(child<QPushButton>(&e, back[0])->isEnabled());
}
