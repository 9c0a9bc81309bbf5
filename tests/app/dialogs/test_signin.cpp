// The sign-in dialog against the in-process chip.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

#include "MessageBoxes.h"
#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/TestSettings.h"
#include "apptestsupport/ModalAnswerer.h"
#include "core/app_settings.h"
#include "core/global_state.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/factory_reset_select_dialog.h"
#include "dialogs/signin_dialog.h"
#include "stolvex/Device.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using dlgtest::PrimaryDrive;
using namespace dlgtest;

// The password check goes on after the click, so the test waits for the dialog to finish before it
// reads the result. Acceptance alone is not enough: the device's own session must be authenticated
// too.
TEST(SigninDialog, RightAdministratorPasswordAccepts)
{
    // Declared before the drive, so it is built first and destroyed last, and is in place both
    // when the drive appears and when it goes. The other tests keep the same order.
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    // Capturing begins before the dialog exists, so whatever the dialog logs while it opens,
    // checks the password and closes is covered by the search for the password at the end.
    dlgtest::LogCapture log;
    SigninDialog dialog(SigninDialog::Administrator);
    dialog.show();
    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kAdminPassword);
    dlgtest::clickOn(&dialog, "signin_btn");
    // An ASSERT, because a QDialog that has not finished reports the result 0, which equals
    // Rejected. Going on would show a misleading second failure instead of the timeout.
    ASSERT_TRUE(waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(drive.device()->currentSessionIsAuthenticated());
    EXPECT_FALSE(log.containsSecret(PrimaryDrive::kAdminPassword));
}

namespace {

// The default administrator password as a user types it (the setting's text).
QString typedFactoryPassword()
{
    // Reads the setting at the moment of the call, so a caller that wants the original default
    // must call this before it changes the setting.
    const SecureBuffer factory = AppSettings::defaultAdminPassword();
    // The length leaves out the buffer's last byte, which is no part of what a user types. With a
    // buffer of 11 bytes the text is made of the first 10.
    return QString::fromUtf8(reinterpret_cast<const char*>(factory.data()), static_cast<int>(factory.size()) - 1);
}

// The program's settings in a folder of this test's own while it exists, so
// that test programs running beside it never see the value it sets.
class PrivateSettingsFolder {
public:
    // Members are built before the constructor's body runs, so the folder exists when its path is
    // handed to QSettings. The path is process-wide, and QSettings objects that already exist keep
    // the one they were created with.
    PrivateSettingsFolder() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path()); }
    ~PrivateSettingsFolder()
    {
        // Puts back the usual user folder: XDG_CONFIG_HOME when it is set, otherwise .config under
        // the home folder. The body runs before m_dir is destroyed, so QSettings no longer points
        // at the temporary folder when that is deleted.
        const QString standard = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, standard);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

// Types the same text in both cases and changes only the setting, so the difference in outcome
// comes from whether the typed text still equals the program's default password.
TEST(SigninDialog, FactoryPasswordAsTypedSignsInToAFreshDrive)
{
    struct Case {
        const char* name;
        const char* setting; // null: the program's default
        bool accepted;
    };
    const Case cases[] = {
        {"the default setting", nullptr, true},
        // Another drive family's default: the typed digits are no longer the
        // default password, so they go as typed and the drive refuses them.
        {"another default", "5550001234", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew in each round, so the value stored by the second case goes away with its
        // folder. It is also undone when an ASSERT leaves the test early, since the destructor
        // still runs.
        PrivateSettingsFolder settings;
        // Must come before the setting is changed. In the second case the field then gets the old
        // default while the program already holds 5550001234 as its default; read afterwards, the
        // two would match and the case would test nothing new.
        const QString typed = typedFactoryPassword();
        if (c.setting)
            apptest::setSetting(AppSettings::kDefaultAdminPassword, QString::fromLatin1(c.setting));
        dlgtest::FollowPrimaryDevice follow;
        PrimaryDrive drive(PrimaryDrive::Setup::Untouched);
        dlgtest::LogCapture log;
        SigninDialog dialog(SigninDialog::Administrator);
        dialog.show();
        // Set up for both cases, before the click that could open the box. In the accepted case it
        // has nothing to answer, and its empty record list proves that no box appeared on the way.
        ModalAnswerer refusal({ModalAnswer::accept()});
        dlgtest::typeInto(&dialog, "lineEdit", typed);
        dlgtest::clickOn(&dialog, "signin_btn");
        if (c.accepted) {
            ASSERT_TRUE(waitFinished(dialog));
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(drive.device()->currentSessionIsAuthenticated());
            EXPECT_TRUE(refusal.records().isEmpty());
        } else {
            ASSERT_TRUE(refusal.finish(10000)) << refusal.report().toStdString();
            EXPECT_EQ(refusal.records().at(0).text, QStringLiteral("Incorrect password of administrator"));
            EXPECT_FALSE(drive.device()->currentSessionIsAuthenticated());
        }
        EXPECT_FALSE(log.containsSecret(typed));
    }
}

// Runs every failure through one dialog that stays open, so each step also shows that the dialog
// recovered from the one before. The silent drive comes last because the drive does not return
// after it.
TEST(SigninDialog, WrongPasswordIsRefusedAndOtherFailuresShowTheirOwnReason)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    dlgtest::LogCapture log;
    SigninDialog dialog(SigninDialog::Administrator);
    dialog.show();
    const QString refusal = QStringLiteral("Incorrect password of administrator");

    // A wrong password: the channel's key exchange fails, and that reads as
    // the refusal, not as the exchange's own status word.
    const uint8_t totalBefore = drive.chip().state().accounts.at(0).attemptsLeftTotal;
    ModalAnswerer wrong({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("Wrong2024"));
    dlgtest::clickOn(&dialog, "signin_btn");
    ASSERT_TRUE(wrong.finish(10000)) << wrong.report().toStdString();
    EXPECT_EQ(wrong.records().at(0).messageType, MessageFBox::Error);
    EXPECT_EQ(wrong.records().at(0).text, refusal);
    EXPECT_EQ(wrong.records().at(0).parentClass, QStringLiteral("SigninDialog"));
    EXPECT_EQ(drive.chip().state().accounts.at(0).attemptsLeftTotal, totalBefore - 1);
    EXPECT_TRUE(dialog.isVisible());
    // The refused text stays in the field, so the user can correct it. A step that needs other
    // input therefore has to clear the field first.
    EXPECT_EQ(field(&dialog, "lineEdit")->text(), QStringLiteral("Wrong2024"));
    // A disabled button ignores clicks, so the next step may begin only when it is enabled again.
    // qWaitFor keeps the event loop running meanwhile, which lets queued results reach the dialog.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button(&dialog, "signin_btn")->isEnabled(); }, 10000));

    // An empty field goes to the device as well, and is refused the same way.
    field(&dialog, "lineEdit")->clear();
    ModalAnswerer again({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "signin_btn");
    ASSERT_TRUE(again.finish(10000)) << again.report().toStdString();
    EXPECT_EQ(again.records().at(0).text, refusal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button(&dialog, "signin_btn")->isEnabled(); }, 10000));

    // Failures that are no wrong password: their own texts.
    struct Case {
        const char* name;
        uint16_t sw;
    };
    const Case refusedByChip[] = {
        {"channel counters used up", 0x6727},
        {"full journal", 0x6760},
        {"status word without a text", 0x6A82},
    };
    for (const Case& c : refusedByChip) {
        SCOPED_TRACE(c.name);
        // Set anew in every round, just before the click, so that the chip's answer to this
        // sign-in carries the chosen word. The field is still empty from the step above, yet the
        // box must show the word's own reason and not the password refusal.
        drive.chip().setNextStatusWord(c.sw);
        ModalAnswerer refused({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "signin_btn");
        ASSERT_TRUE(refused.finish(10000)) << refused.report().toStdString();
        const QString shown = refused.records().at(0).text;
        // Of the three words only 0x6A82 is expected to have no text, so the fallback spells out
        // that number. Another word without a text would need its own number here.
        const QString expected =
            appletText(c.sw).isEmpty() ? QStringLiteral("The device reported error 6A82") : appletText(c.sw);
        // Only the beginning is compared, because advice may follow the reason. For 0x6760 the box
        // goes on with what to ask the administrator, which is checked separately below.
        EXPECT_TRUE(shown.startsWith(expected)) << shown.toStdString();
        if (c.sw == 0x6760) {
            EXPECT_TRUE(shown.contains(QStringLiteral("Ask the administrator to export the event log and clear it")))
                << shown.toStdString();
        }
        EXPECT_EQ(refused.records().at(0).parentClass, QStringLiteral("SigninDialog"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return button(&dialog, "signin_btn")->isEnabled(); }, 10000));
    }

    // A silent drive: an error that says so, the dialog still usable.
    drive.drive().pullOut();
    ModalAnswerer silent({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "signin_btn");
    ASSERT_TRUE(silent.finish(20000)) << silent.report().toStdString();
    EXPECT_TRUE(silent.records().at(0).text.contains(QStringLiteral("did not answer")))
        << silent.records().at(0).text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return button(&dialog, "signin_btn")->isEnabled(); }, 10000));

    EXPECT_FALSE(log.containsSecret(QStringLiteral("Wrong2024")));
}

// Gives the administrator two attempts per session, so the second wrong password uses up the last
// one. The first refusal must leave the application state alone, and the second must make it
// announce a change.
TEST(SigninDialog, RefusalThatBlocksTheAdministratorRereadsTheDrive)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    // A copy of the chip's present account, so that provisioning it again changes nothing but the
    // session limit. The password is passed along once more with it.
    chipemu::Account admin = drive.chip().state().accounts.at(0);
    admin.attemptsPerSession = 2;
    const QByteArray password = PrimaryDrive::kAdminPassword.toUtf8();
    ASSERT_TRUE(drive.chip().provisionAccount(admin, dlgtest::Bytes(password.begin(), password.end())));
    SigninDialog dialog(SigninDialog::Administrator);
    dialog.show();
    // The spy starts after the drive has arrived and the dialog is shown, so the signals of that
    // setup are not counted.
    QSignalSpy redrawn(app_global_state::instance(), &app_global_state::sig_app_status_changed);
    // The first refusal leaves an attempt: nothing to read again. The second
    // blocks the administrator, and the state follows the drive.
    for (int expected : {0, 1}) {
        SCOPED_TRACE(expected);
        ModalAnswerer refusal({ModalAnswer::accept()});
        field(&dialog, "lineEdit")->clear();
        dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("Wrong2024"));
        dlgtest::clickOn(&dialog, "signin_btn");
        ASSERT_TRUE(refusal.finish(10000)) << refusal.report().toStdString();
        EXPECT_EQ(refusal.records().at(0).text, QStringLiteral("Incorrect password of administrator"));
        // Checked without a wait of its own once the box has been answered, so a reread that came
        // only some time later would fail here.
        EXPECT_EQ(redrawn.count(), expected);
        EXPECT_TRUE(QTest::qWaitFor([&] { return button(&dialog, "signin_btn")->isEnabled(); }, 10000));
    }
    EXPECT_EQ(drive.chip().state().accounts.at(0).attemptsLeftSession, 0);
}

TEST(SigninDialog, CheckEndingFalseWithoutAnErrorIsTheRefusal)
{
    // The device may answer CHECK PASSWORD with data instead of a status word;
    // the worker then reports false, which the dialog hears as any result.
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    SigninDialog dialog(SigninDialog::Administrator);
    dialog.show();
    ModalAnswerer refusal({ModalAnswer::accept()});
    // The slot is found by its name and argument type at run time, so renaming it still compiles
    // and shows up only as a false return here. The queued call runs when the event loop next
    // turns, which happens inside finish(), after the answerer is ready.
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "onPasswordChecked", Qt::QueuedConnection, Q_ARG(bool, false)));
    ASSERT_TRUE(refusal.finish()) << refusal.report().toStdString();
    EXPECT_EQ(refusal.records().size(), 1);
    EXPECT_EQ(refusal.records().at(0).messageType, MessageFBox::Error);
    EXPECT_EQ(refusal.records().at(0).text, QStringLiteral("Incorrect password of administrator"));
    EXPECT_TRUE(dialog.isVisible());
    // The dialog is still open at this point, so this only shows that a false result was not taken
    // for a sign-in.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// The user's variant (the disconnect after an administrator's visit) signs
// the first user in with the connection's sign-in: a wrong password is the
// user's refusal with the attempts left, and no factory reset is offered.
TEST(SigninDialog, UserTypeSignsTheUserInAndAMissingDeviceClosesIt)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    {
        // The inner block ends the life of the user's dialog before the drive is removed, so only
        // the administrator's dialog below meets the missing device.
        SigninDialog user(SigninDialog::User);
        user.show();
        EXPECT_FALSE(button(&user, "factory_reset_pwd_btn")->isVisible());
        ModalAnswerer wrong({ModalAnswer::accept()});
        dlgtest::typeInto(&user, "lineEdit", QStringLiteral("Wrong2024"));
        dlgtest::clickOn(&user, "signin_btn");
        ASSERT_TRUE(wrong.finish(10000)) << wrong.report().toStdString();
        // With the attempts left, as the connection dialog counts them.
        EXPECT_EQ(wrong.records().at(0).text,
                  QStringLiteral("Incorrect password of user\nAuthentication attempts remaining 4\n"
                                 "Block password attempts remaining 9"));
        EXPECT_FALSE(drive.chip().sessionAccount());
        EXPECT_TRUE(QTest::qWaitFor([&] { return button(&user, "signin_btn")->isEnabled(); }, 10000));

        field(&user, "lineEdit")->clear();
        dlgtest::typeInto(&user, "lineEdit", PrimaryDrive::kUserPassword);
        dlgtest::clickOn(&user, "signin_btn");
        ASSERT_TRUE(waitFinished(user));
        EXPECT_EQ(user.result(), QDialog::Accepted);
        // Compared by value, because an optional that holds account 0, the administrator, would
        // also count as true. Only the number 1 shows that the user was signed in.
        EXPECT_EQ(drive.chip().sessionAccount(), std::optional<uint32_t>(1));
    }
    drive.remove();
    SigninDialog admin(SigninDialog::Administrator);
    admin.show();
    ModalAnswerer why({ModalAnswer::accept()});
    dlgtest::typeInto(&admin, "lineEdit", PrimaryDrive::kAdminPassword);
    dlgtest::clickOn(&admin, "signin_btn");
    ASSERT_TRUE(why.finish()) << why.report().toStdString();
    EXPECT_EQ(why.records().at(0).text, QStringLiteral("The device is not connected"));
    // Opened without a drive, it can do nothing: it closes.
    EXPECT_FALSE(admin.isVisible());
}

TEST(SigninDialog, FilteredFieldEyeButtonAndEnter)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    SigninDialog dialog(SigninDialog::Administrator);
    dialog.show();
    QLineEdit* edit = field(&dialog, "lineEdit");
    // The space and the two Cyrillic letters are dropped as they are typed, while the Latin
    // letters and the digit stay: seven characters go in and four, abc1, remain.
    dlgtest::typeInto(&dialog, "lineEdit", QString::fromUtf8("ab cПд1"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc1"));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    dlgtest::clickOn(&dialog, "toolButton");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    dlgtest::clickOn(&dialog, "toolButton");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);

    edit->clear();
    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kAdminPassword);
    // Return in the field has to do the same as the sign-in button, which is not clicked in this
    // test.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(SigninDialog, FactoryResetLinkResetsRereadsAndCloses)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    SigninDialog dialog(SigninDialog::Administrator);
    dialog.show();
    // Each handler is registered before the click that opens its dialog, because that click does
    // not return while a modal dialog runs. The handler for the reset dialog is therefore set
    // inside the first one, ahead of the click on run_reset_btn.
    dlgtest::whenModal<FactoryResetSelectDialog>([](FactoryResetSelectDialog* select) {
        dlgtest::whenModal<FactoryResetDialog>([](FactoryResetDialog* reset) {
            dlgtest::typeInto(reset, "lineEdit", PrimaryDrive::kFactoryResetPassword);
            dlgtest::clickOn(reset, "ok_btn");
        });
        dlgtest::clickOn(select, "run_reset_btn");
    });
    // Only the boxes are answered: the dialogs under them close by themselves.
    dlgtest::MessageBoxes boxes;
    // The checks follow without a wait, so the whole chain of selection, reset and success box
    // must be over when this click returns.
    dlgtest::clickOn(&dialog, "factory_reset_pwd_btn");
    ASSERT_EQ(boxes.boxes().size(), 1) << boxes.report().toStdString();
    EXPECT_EQ(boxes.boxes().at(0).messageType, MessageFBox::Success);
    EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("The device has been reset to factory settings"));
    EXPECT_FALSE(dialog.isVisible());
    // The reset closes the sign-in dialog, but nobody has signed in, so a caller must not see
    // Accepted.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The user's account is gone from the chip and one account remains. The same number is then
    // expected from the application state, which shows that it does not keep the list from before
    // the reset.
    EXPECT_EQ(drive.chip().state().accounts.size(), 1u);
    // The application state read the reset drive afresh.
    const DeviceInformation* info = app_global_state::instance()->getCurrentDeviceInformation();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->accountIds.size(), 1u);
}
