// Password changes and the secured-partition connection against the
// in-process chip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "core/app_settings.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "dialogs/change_factory_reset_pwd.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "stolvex/Device.h"
#include "ui/framework/BaseDialog.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using dlgtest::Bytes;
using dlgtest::PrimaryDrive;
using namespace dlgtest;

namespace {

// UTF-8 without a terminating zero: "Fresh2025" gives 9 bytes. The device calls take a byte
// buffer, so callers keep the result in a named variable and pass that.
Bytes bytes(const QString& s)
{
    const QByteArray u = s.toUtf8();
    return Bytes(u.begin(), u.end());
}

// Tries a password by opening a session and closing it at once, so no session is left for the next
// check. A throw counts as false, so false does not tell a refused password from a failed
// exchange. A wrong password costs the account an attempt; the unlock test relies on this to use
// the session's attempts up.
bool signsIn(Device& device, uint32_t id, const QString& password)
{
    Bytes p = bytes(password);
    try {
        // Kept in a local so that the sign-out runs before the return.
        const bool ok = device.signIn(id, p);
        device.signOut();
        return ok;
    } catch (const std::exception&) {
        // A sign-in that threw may have got part of the way, so the session is closed here too.
        // This call is outside the try block: an exception from it would reach the test.
        device.signOut();
        return false;
    }
}

// The drive's user must change the password before connecting.
bool userMustChangeThePassword(PrimaryDrive& drive)
{
    // Edits a copy of account 1; the chip takes the new policy bit only through provisionAccount.
    // The password is given again unchanged, so tests can go on typing kUserPassword afterwards.
    chipemu::Account user = drive.chip().state().accounts.at(1);
    user.policy |= chipemu::policy::kMustChange;
    return drive.chip().provisionAccount(user, dlgtest::Bytes(apptest::EmulatedDrive::kUserPassword));
}

// Clears both fields before typing, because typeInto adds to the text already there. Without this,
// a second round after "Freshness" would give "FreshnessFresh2025". The current password field is
// left alone; tests that need it fill it themselves.
void fillNew(QWidget* d, const QString& fresh, const QString& confirmation)
{
    field(d, "new_pwd_le")->clear();
    field(d, "approve_new_pwd_le")->clear();
    dlgtest::typeInto(d, "new_pwd_le", fresh);
    dlgtest::typeInto(d, "approve_new_pwd_le", confirmation);
}

} // namespace

// Runs both changes in one administrator session opened directly on the device, which is why the
// dialogs are built as Authenticated and ask for no current password. The results are proved
// afterwards by signing in with the new passwords, not just by the dialogs' result codes.
TEST(ChangePwdDialog, AuthenticatedSessionChangesAdministratorAndUser)
{
    // Declared before the drive, so it is in place while the drive is set up and is destroyed
    // after it. The other tests keep the same order.
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    // Must start before the first password is typed, since the check at the end of the test covers
    // what was logged by both dialogs and the later sign-ins.
    dlgtest::LogCapture log;
    Bytes admin = bytes(PrimaryDrive::kAdminPassword);
    // Account 0 is the administrator and account 1 the user throughout these tests.
    ASSERT_TRUE(drive.device()->signIn(0, admin));
    {
        ChangePwdDialog dialog(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin, ChangePwdDialog::ChangeUser);
        dialog.show();
        ASSERT_TRUE(waitIdle(dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set a new user password"));
        EXPECT_FALSE(child(&dialog, "current_pwd_frame")->isVisible());
        EXPECT_EQ(dialog.size(), QSize(562, 230));
        // Six characters are the least that enables the button: "Fresh5" does, and after the
        // backspace "Fresh" with five does not. The confirmation field is still empty here, so the
        // button does not wait for it.
        dlgtest::typeInto(&dialog, "new_pwd_le", QStringLiteral("Fresh5"));
        EXPECT_TRUE(button(&dialog, "change_btn")->isEnabled());
        QTest::keyClick(field(&dialog, "new_pwd_le"), Qt::Key_Backspace);
        EXPECT_FALSE(button(&dialog, "change_btn")->isEnabled());
        // Replaces the "Fresh" left over from the button check.
        fillNew(&dialog, QStringLiteral("Fresh2025"), QStringLiteral("Fresh2025"));
        dlgtest::clickOn(&dialog, "change_btn");
        ASSERT_TRUE(waitFinished(dialog));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // The session from the start of the test is still open: changing the user's password did
        // not end it, and this dialog needs it.
        ChangePwdDialog dialog(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin, ChangePwdDialog::ChangeAdmin);
        dialog.show();
        ASSERT_TRUE(waitIdle(dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set a new administrator password"));
        fillNew(&dialog, QStringLiteral("Admin2025"), QStringLiteral("Admin2025"));
        dlgtest::clickOn(&dialog, "change_btn");
        ASSERT_TRUE(waitFinished(dialog));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The administrator's session has to end first, because signsIn opens sessions of its own on
    // the same device.
    drive.device()->signOut();
    EXPECT_TRUE(signsIn(*drive.device(), 1, QStringLiteral("Fresh2025")));
    EXPECT_TRUE(signsIn(*drive.device(), 0, QStringLiteral("Admin2025")));
    for (const char* secret : {"Fresh2025", "Admin2025"})
        EXPECT_FALSE(log.containsSecret(QString::fromLatin1(secret))) << secret;
}

// Uses a drive on which nothing was set up, so the administrator still has the factory password.
// The same text is tried first as the new password, which is refused, and then as the current one,
// which is accepted.
TEST(ChangePwdDialog, FactoryAdministratorPasswordAsTyped)
{
    const SecureBuffer factoryBytes = AppSettings::defaultAdminPassword();
    // The buffer's last byte is not part of the text to type: n bytes give n - 1 characters. With
    // that byte included, the typed password would be one character longer than the factory one.
    const QString factory = QString::fromLatin1(reinterpret_cast<const char*>(factoryBytes.data()),
                                                static_cast<int>(factoryBytes.size()) - 1);
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive(PrimaryDrive::Setup::Untouched);
    ChangePwdDialog dialog(ChangePwdDialog::Authenticate, ChangePwdDialog::IamAdmin, ChangePwdDialog::ChangeAdmin);
    dialog.show();
    ASSERT_TRUE(waitIdle(dialog));

    // The default one as the new password: refused on the host, nothing sent.
    drive.drive().clearCodes();
    // The answerer has to be in place before the submit, because the submit raises the box and
    // someone must be there to accept it. The same order holds in the other tests that expect a
    // box.
    ModalAnswerer refused({ModalAnswer::accept()});
    dlgtest::submitPasswordChange(&dialog, factory, factory, factory);
    ASSERT_TRUE(refused.finish()) << refused.report().toStdString();
    EXPECT_EQ(refused.records().at(0).messageType, MessageFBox::Warning);
    EXPECT_EQ(refused.records().at(0).text,
              QStringLiteral("The new administrator password must differ from the factory password"));
    EXPECT_TRUE(drive.drive().codes().empty());
    EXPECT_TRUE(dialog.isVisible());

    // The factory password typed as the current one opens the session; the
    // drive takes the new one.
    dlgtest::submitPasswordChange(&dialog, factory, QStringLiteral("Admin2025"), QStringLiteral("Admin2025"));
    ASSERT_TRUE(waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    drive.device()->signOut();
    EXPECT_TRUE(signsIn(*drive.device(), 0, QStringLiteral("Admin2025")));
}

// Provokes two refusals in one dialog and compares how they treat the form: a mismatch empties the
// new password and leaves the policy text as it was, while a policy miss keeps the password and
// cuts the text down to the rule that was missed.
TEST(ChangePwdDialog, MismatchAndPolicyMissesAreCheckedOnTheHost)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    Bytes admin = bytes(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(drive.device()->signIn(0, admin));
    ChangePwdDialog dialog(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin, ChangePwdDialog::ChangeUser);
    dialog.show();
    ASSERT_TRUE(waitIdle(dialog));
    // Taken before any refusal, as the text to compare with after the mismatch.
    const QString fullPolicy = labelText(&dialog, "pwd_must_be_dyn_textarea");
    drive.drive().clearCodes();

    ModalAnswerer mismatch({ModalAnswer::accept()});
    // The two differ in the last digit alone, and both would meet the policy, so the mismatch is
    // the one possible reason for the box.
    fillNew(&dialog, QStringLiteral("Fresh2025"), QStringLiteral("Fresh2026"));
    dlgtest::clickOn(&dialog, "change_btn");
    ASSERT_TRUE(mismatch.finish()) << mismatch.report().toStdString();
    EXPECT_EQ(mismatch.records().at(0).messageType, MessageFBox::Warning);
    EXPECT_EQ(mismatch.records().at(0).text, QStringLiteral("The new password and its confirmation don't match"));
    EXPECT_EQ(mismatch.records().at(0).parentClass, QStringLiteral("ChangePwdDialog"));
    EXPECT_TRUE(field(&dialog, "new_pwd_le")->text().isEmpty());
    EXPECT_EQ(labelText(&dialog, "pwd_must_be_dyn_textarea"), fullPolicy);

    // The user's policy wants digits: only that is listed.
    ModalAnswerer noDigits({ModalAnswer::accept()});
    // Nine letters, upper and lower case, without a digit: long enough to enable the button, so
    // the click reaches the policy check and misses just the digits rule.
    fillNew(&dialog, QStringLiteral("Freshness"), QStringLiteral("Freshness"));
    dlgtest::clickOn(&dialog, "change_btn");
    ASSERT_TRUE(noDigits.finish()) << noDigits.report().toStdString();
    // The box uses the text of a drive status word, although the check is made on the host and the
    // drive has answered nothing.
    EXPECT_EQ(noDigits.records().at(0).text, appletText(0x671E));
    EXPECT_EQ(labelText(&dialog, "pwd_must_be_dyn_textarea"),
              SXPasswordPolicies::Text4Policy[SXPasswordPolicies::Digits] + QLatin1Char('\n'));
    // The text stays so that the user can add a digit to it, unlike after the mismatch.
    EXPECT_EQ(field(&dialog, "new_pwd_le")->text(), QStringLiteral("Freshness"));
    EXPECT_TRUE(dialog.isVisible());
    // The codes were cleared before the first click, so this covers both refusals.
    EXPECT_TRUE(drive.drive().codes().empty());
}

// Goes through one wrong and one right attempt in the same dialog. The wrong one must leave the
// dialog open with the counters shown and the current password emptied, so that the second attempt
// can succeed without opening it again.
TEST(ChangePwdDialog, WrongCurrentPasswordShowsTheCounters)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ChangePwdDialog dialog(ChangePwdDialog::Authenticate, ChangePwdDialog::IamUser, ChangePwdDialog::ChangeUser);
    dialog.show();
    ASSERT_TRUE(waitIdle(dialog));
    EXPECT_EQ(dialog.size(), QSize(566, 270));
    EXPECT_FALSE(button(&dialog, "change_btn")->isEnabled());
    // Each eye button shows and hides only its own field.
    const char* const fields[] = {"current_pwd_le", "new_pwd_le", "approve_new_pwd_le"};
    // The buttons are looked up by object name, so the spelling here has to match the widget's own
    // name, "apprpve" included. The order follows the fields array, as the loop pairs them by
    // index.
    const char* const eyes[] = {"current_pwd_tbtn", "new_pwd_tbtn", "apprpve_new_pwd_tbtn"};
    // Nine checks: with i = 1, for instance, new_pwd_le must be readable and the other two masked.
    // The second click on the same button masks the field again, so the next round starts with
    // three masked fields.
    for (int i = 0; i < 3; ++i) {
        dlgtest::clickOn(&dialog, eyes[i]);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(field(&dialog, fields[j])->echoMode(), i == j ? QLineEdit::Normal : QLineEdit::Password)
                << eyes[i] << " " << fields[j];
        dlgtest::clickOn(&dialog, eyes[i]);
    }
    // Both new password fields are still empty when the button becomes enabled, so in this mode it
    // follows the current password.
    dlgtest::typeInto(&dialog, "current_pwd_le", QStringLiteral("Wrong2024"));
    EXPECT_TRUE(button(&dialog, "change_btn")->isEnabled());
    fillNew(&dialog, QStringLiteral("Fresh2025"), QStringLiteral("Fresh2025"));
    dlgtest::clickOn(&dialog, "change_btn");
    // The refusal, then the counters, each read off the GUI thread.
    EXPECT_TRUE(dialog.isBusy());
    ASSERT_TRUE(waitIdle(dialog));
    // An ASSERT, because the visibility checks below say nothing about the counters once the
    // dialog itself is hidden.
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(child(&dialog, "error_frame")->isVisible());
    EXPECT_TRUE(child(&dialog, "warning_frame")->isVisible());
    EXPECT_TRUE(child(&dialog, "attempts_counter_frame")->isVisible());
    // Five per session, ten in all: one used.
    EXPECT_EQ(labelText(&dialog, "attempts_frame_counter_lbl"), QStringLiteral("4"));
    EXPECT_TRUE(child(&dialog, "pwd_block_frame")->isVisible());
    EXPECT_EQ(labelText(&dialog, "attempts_frame_counter_lbl_2"), QStringLiteral("9"));
    // The wrong password must be gone, since the right one is typed next without clearing the
    // field and would otherwise be added to "Wrong2024".
    EXPECT_TRUE(field(&dialog, "current_pwd_le")->text().isEmpty());

    // The right one changes it.
    dlgtest::typeInto(&dialog, "current_pwd_le", PrimaryDrive::kUserPassword);
    fillNew(&dialog, QStringLiteral("Fresh2025"), QStringLiteral("Fresh2025"));
    dlgtest::clickOn(&dialog, "change_btn");
    ASSERT_TRUE(waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    drive.device()->signOut();
    EXPECT_TRUE(signsIn(*drive.device(), 1, QStringLiteral("Fresh2025")));
}

// Runs one change per case and expects an error box followed by a closed dialog. This differs from
// a wrong password, after which the dialog stays open for another try.
TEST(ChangePwdDialog, DeviceErrorsAreShownBeforeTheDialogCloses)
{
    // sw is the status word forced on the chip and shown is the one whose text the box must
    // contain. They differ in the first case, where nothing is injected and the refusal comes from
    // the missing session itself.
    struct Case {
        const char* name;
        ChangePwdDialog::Mode mode;
        uint16_t sw; // 0: none injected
        uint16_t shown;
    };
    // The first case opens an Authenticated dialog without any sign-in before it, which gives
    // 0x6708. The other two let the dialog sign in by itself and replace the chip's answer, so no
    // account has to be really blocked or uninitialized.
    const Case cases[] = {
        {"no session", ChangePwdDialog::Authenticated, 0, 0x6708},
        {"account blocked", ChangePwdDialog::Authenticate, 0x6704, 0x6704},
        {"not initialized", ChangePwdDialog::Authenticate, 0x6710, 0x6710},
    };
    // The drive, the opener and the dialog are built anew in each round, so a status word or
    // session of one case cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlgtest::FollowPrimaryDevice follow;
        PrimaryDrive drive;
        // The opener's window: a dialog that declines an error is closed
        // by the routing under its parent.
        BaseDialog opener;
        opener.show();
        ChangePwdDialog dialog(c.mode, ChangePwdDialog::IamUser, ChangePwdDialog::ChangeUser, &opener);
        dialog.show();
        ASSERT_TRUE(waitIdle(dialog));
        if (c.mode == ChangePwdDialog::Authenticate)
            dlgtest::typeInto(&dialog, "current_pwd_le", PrimaryDrive::kUserPassword);
        fillNew(&dialog, QStringLiteral("Fresh2025"), QStringLiteral("Fresh2025"));
        // Set as late as possible, after the dialog has become idle and the fields are filled. The
        // chip uses the word for its next answer, so a read made while the dialog opens would
        // otherwise take it.
        if (c.sw)
            drive.chip().setNextStatusWord(c.sw);
        ModalAnswerer shown({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "change_btn");
        ASSERT_TRUE(shown.finish()) << shown.report().toStdString();
        EXPECT_EQ(shown.records().at(0).messageType, MessageFBox::Error);
        // The step that did not happen leads, then the status word's text
        // (a refusal may add what to do).
        const QString stepNotDone = QCoreApplication::translate("DeviceErrors", "The password was not changed.");
        EXPECT_TRUE(shown.records().at(0).text.startsWith(stepNotDone + QLatin1Char('\n') + appletText(c.shown)))
            << shown.records().at(0).text.toStdString();
        EXPECT_EQ(shown.records().at(0).parentClass, QStringLiteral("ChangePwdDialog"));
        // The dialog closes some time after the box is accepted, so the test waits for it instead
        // of checking at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

// The factory-fresh setup has an administrator who can sign in but no user account. The dialog
// still opens for changing the user; the missing account is reported at the click, and the dialog
// stays open.
TEST(ChangePwdDialog, DriveWithoutUserSaysSoAndSendsNothing)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive(PrimaryDrive::Setup::FactoryFresh);
    Bytes admin = bytes(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(drive.device()->signIn(0, admin));
    ChangePwdDialog dialog(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin, ChangePwdDialog::ChangeUser);
    dialog.show();
    ASSERT_TRUE(waitIdle(dialog));
    // Cleared after the dialog is idle, so that commands sent while signing in and opening do not
    // count against the check at the end.
    drive.drive().clearCodes();
    ModalAnswerer noUsers({ModalAnswer::accept()});
    fillNew(&dialog, QStringLiteral("Fresh2025"), QStringLiteral("Fresh2025"));
    dlgtest::clickOn(&dialog, "change_btn");
    ASSERT_TRUE(noUsers.finish()) << noUsers.report().toStdString();
    EXPECT_EQ(noUsers.records().at(0).messageType, MessageFBox::Information);
    EXPECT_EQ(noUsers.records().at(0).text, QStringLiteral("No users found"));
    // Over the window that asked, wherever it was moved.
    EXPECT_EQ(noUsers.records().at(0).parentClass, QStringLiteral("ChangePwdDialog"));
    EXPECT_TRUE(drive.drive().codes().empty());
    EXPECT_TRUE(dialog.isVisible());
}

// Covers a slave with a user, whose password is changed, and one with only the administrator,
// where the dialog must refuse. In both cases the chip must hold no session for the slave once the
// dialog is done.
TEST(ChangePwd4OtherDevDialog, ChangesTheSlavesUserAndSignsTheSlaveOut)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive master;
    const Bytes key(32, 0x5A);
    // The key has to be in the master before genAdminPasswordForSlaveDev is called below, as the
    // slave's administrator password is derived from it.
    master.drive().storeMasterKeys({{key, static_cast<uint32_t>(QDateTime::currentSecsSinceEpoch())}});
    // The administration page works with the master signed in.
    Bytes admin = bytes(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(master.device()->signIn(0, admin));

    // The master and its session last through both rounds, while each round gets a new slave that
    // goes away at the end of the loop body.
    for (bool withUser : {true, false}) {
        SCOPED_TRACE(withUser ? "slave with a user" : "slave with only the administrator");
        apptest::EmulatedDrive slave("STX10002", "Stolvex Virtual Drive 00 01");
        // A connected drive: the dialog sends nothing to one that left.
        slave.insert();
        if (withUser)
            slave.initializeWithUser();
        // The slave's administrator password comes from the master's key.
        ASSERT_TRUE(slave.signInAdmin());
        // Stands for a slave that was already bound to this master: its administrator password is
        // set to the derived one. The dialog is given the two devices and no password, so it can
        // sign in to the slave only if it derives the same value.
        SecureBuffer derived = genAdminPasswordForSlaveDev(master.device(), slave.device);
        // A copy for this one call. The derived value itself is kept, as the second round needs it
        // again to check the administrator's password.
        Bytes derivedBytes = derived.toVector();
        ASSERT_TRUE(slave.device->changePassword(0, derivedBytes));
        // The dialog has to open the slave's session by itself, so the one used for the
        // preparation is closed first.
        slave.device->signOut();

        BaseDialog opener;
        opener.show();
        ChangePwd4OtherDevDialog dialog(master.device(), slave.device, &opener);
        dialog.show();
        ASSERT_TRUE(waitIdle(dialog));
        fillNew(&dialog, QStringLiteral("Slave2025"), QStringLiteral("Slave2025"));
        if (withUser) {
            dlgtest::clickOn(&dialog, "change_btn");
            ASSERT_TRUE(waitFinished(dialog));
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            // Signed out by the dialog: the host holds no session and the
            // chip neither an account's session nor the channel.
            EXPECT_FALSE(slave.device->currentSessionIsAuthenticated());
            EXPECT_FALSE(slave.chip().sessionAccount().has_value());
            EXPECT_FALSE(slave.chip().channelOpen());
            EXPECT_TRUE(signsIn(*slave.device, 1, QStringLiteral("Slave2025")));
        } else {
            ModalAnswerer refused({ModalAnswer::accept()});
            dlgtest::clickOn(&dialog, "change_btn");
            ASSERT_TRUE(refused.finish()) << refused.report().toStdString();
            EXPECT_EQ(refused.records().at(0).text,
                      QStringLiteral("The slave device does not have other accounts insted of admin"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
            EXPECT_FALSE(slave.chip().sessionAccount().has_value());
            // The administrator's own password was not touched.
            Bytes again = derived.toVector();
            // Calls signIn directly, since the derived password is raw bytes and signsIn takes
            // text. The session this opens is closed by the sign-out at the end of the round.
            EXPECT_TRUE(slave.device->signIn(0, again));
        }
        slave.device->signOut();
    }
}

// The typing adds up: "abcde" has five characters and leaves the button disabled, "f" makes six
// and enables it, and the backspace takes it back to five. Only the length is tested here, so
// nothing is submitted.
TEST(ConnectSecurePartDialog, SixCharactersEnableConnect)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    // The design's size, taller only where a text needs it.
    EXPECT_EQ(dialog.width(), 400);
    EXPECT_GE(dialog.height(), 223);
    EXPECT_FALSE(child(&dialog, "attempts_frame")->isVisible());
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("abcde"));
    EXPECT_FALSE(button(&dialog, "connect_btn")->isEnabled());
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("f"));
    EXPECT_TRUE(button(&dialog, "connect_btn")->isEnabled());
    QTest::keyClick(field(&dialog, "lineEdit"), Qt::Key_Backspace);
    EXPECT_FALSE(button(&dialog, "connect_btn")->isEnabled());
}

// Connects once in each mode on a new drive and reads the outcome from the chip. On the way it
// also checks that closing the dialog during the connection does not cancel it.
TEST(ConnectSecurePartDialog, RightPasswordConnectsReadOnlyOrReadWrite)
{
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read/write");
        dlgtest::FollowPrimaryDevice follow;
        PrimaryDrive drive;
        dlgtest::LogCapture log;
        ConnectSecurePartDialog dialog(1);
        dialog.show();
        dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kUserPassword);
        // The box is unticked when the dialog opens, so the read/write round leaves it alone.
        if (readOnly)
            dlgtest::clickOn(&dialog, "checkBox");
        dlgtest::clickOn(&dialog, "connect_btn");
        // The click returns while the connection is still running in the background, so the dialog
        // must already report it here.
        EXPECT_TRUE(dialog.connecting());
        // What happens when the user presses Escape or closes the window at this moment. The
        // request must have no effect, as the worker is still busy with the drive.
        dialog.reject();
        // Two outcomes are right, depending on how fast the worker is: still open, or already
        // closed as accepted. A hidden dialog with the result Rejected fails.
        EXPECT_TRUE(dialog.isVisible() || dialog.result() == QDialog::Accepted);
        ASSERT_TRUE(waitFinished(dialog));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The chip's partition states in these tests: 1 is not connected, 2 connected read-only
        // and 3 connected read/write.
        EXPECT_EQ(drive.chip().lunState(1), readOnly ? 2 : 3);
        // The password must not stay in the field after a successful connection.
        EXPECT_TRUE(field(&dialog, "lineEdit")->text().isEmpty());
        EXPECT_FALSE(log.containsSecret(PrimaryDrive::kUserPassword));
    }
}

// The user has five attempts per session and ten in all. Four wrong ones leave the dialog open
// with falling counters, the fifth blocks the account and closes it, and a new dialog for the
// blocked account must refuse even the right password without sending it.
TEST(ConnectSecurePartDialog, WrongPasswordsCountDownToTheBlock)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        ModalAnswerer refusal({ModalAnswer::accept()});
        dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("Wrong2024"));
        dlgtest::clickOn(&dialog, "connect_btn");
        ASSERT_TRUE(refusal.finish(10000)) << refusal.report().toStdString();
        const QString shown = refusal.records().at(0).text;
        // The failed key exchange of a wrong password reads as the wrong password.
        EXPECT_EQ(shown, appletText(0x6703));
        EXPECT_EQ(refusal.records().at(0).parentClass, QStringLiteral("ConnectSecurePartDialog"));
        EXPECT_TRUE(child(&dialog, "attempts_frame")->isVisible());
        // Attempt 1 shows 4 here and 9 in the row below; attempt 4 shows 1 and 6.
        EXPECT_EQ(labelText(&dialog, "attempt_label"), QString::number(5 - attempt));
        EXPECT_TRUE(child(&dialog, "pwd_block_frame")->isVisible());
        EXPECT_EQ(labelText(&dialog, "attempt_label_2"), QString::number(10 - attempt));
        // The design's 400 x 299, taller where the counters' rows need it.
        EXPECT_EQ(dialog.width(), 400);
        EXPECT_GE(dialog.height(), 299);
        // The next round types without clearing first, so text left here would make its password
        // longer.
        EXPECT_TRUE(field(&dialog, "lineEdit")->text().isEmpty());
    }
    // The fifth uses the session's attempts up: the box says who can unblock
    // the account, in the words of every blocked account's box, and the
    // dialog closes, since no password can open the account now.
    {
        ModalAnswerer refusal({ModalAnswer::accept()});
        dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("Wrong2024"));
        dlgtest::clickOn(&dialog, "connect_btn");
        ASSERT_TRUE(refusal.finish(10000)) << refusal.report().toStdString();
        // The advice is added by this fifth refusal and must be absent from the four before, which
        // are compared with the bare status text. The block comes from the session's counter: of
        // the ten attempts in all, five are still left.
        EXPECT_EQ(refusal.records().at(0).text, appletText(0x6703) + QLatin1Char('\n') + DeviceErrors::unblockAdvice());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // The state was read again and shows the user blocked.
    EXPECT_TRUE(app_global_state::instance()->PD_IsBlocked());
    // Still 1, not connected, after five refused attempts.
    EXPECT_EQ(drive.chip().lunState(1), 1);

    // Opened again for the blocked account, the dialog sends no password:
    // Connect tells the blocked account and closes.
    ConnectSecurePartDialog again(1);
    again.show();
    // After show(), so that the codes recorded are those sent from the click on.
    drive.drive().clearCodes();
    ModalAnswerer blocked({ModalAnswer::accept()});
    dlgtest::typeInto(&again, "lineEdit", PrimaryDrive::kUserPassword);
    dlgtest::clickOn(&again, "connect_btn");
    ASSERT_TRUE(blocked.finish(10000)) << blocked.report().toStdString();
    EXPECT_EQ(blocked.records().at(0).text, DeviceErrors::accountBlockedText());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !again.isVisible(); }, 10000));
    // The list does not have to be empty, as the dialog may ask the drive for its state. What must
    // not appear are the two commands by which a password attempt would reach the chip.
    for (int code : drive.drive().codes()) {
        EXPECT_NE(code, apptest::opcodes::kInitSecureChannel);
        EXPECT_NE(code, apptest::opcodes::kCheckPassword);
    }
    EXPECT_EQ(drive.chip().lunState(1), 1);
}

// The row with the attempts before the block appears when nine or fewer are left. The default
// total of ten would already show it after the first wrong password, so the account gets a higher
// total to reach the values above the limit.
TEST(ConnectSecurePartDialog, BlockRowOnlyFromNineAttemptsDown)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    chipemu::Account user = drive.chip().state().accounts.at(1);
    // Twelve before the block: the first wrong passwords leave 11 and 10.
    user.attemptsTotal = 12;
    // Provisioning the account again starts its counter at the new total, so the first wrong
    // password leaves 11. The user's password stays the same.
    ASSERT_TRUE(drive.chip().provisionAccount(user, dlgtest::Bytes(apptest::EmulatedDrive::kUserPassword)));
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    // Three wrong passwords count 12 down to 11, 10 and 9. That is below the five allowed per
    // session, so the account is not blocked before the last step.
    const struct {
        int beforeBlock;
        bool rowShown;
    } steps[] = {{11, false}, {10, false}, {9, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.beforeBlock);
        ModalAnswerer refusal({ModalAnswer::accept()});
        dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("Wrong2024"));
        dlgtest::clickOn(&dialog, "connect_btn");
        ASSERT_TRUE(refusal.finish(10000)) << refusal.report().toStdString();
        // Compares the chip's own counter first: if it were off, the check of the row below would
        // be made against the wrong number of attempts.
        ASSERT_EQ(drive.chip().state().accounts.at(1).attemptsLeftTotal, step.beforeBlock);
        EXPECT_TRUE(child(&dialog, "attempts_frame")->isVisible());
        EXPECT_EQ(child(&dialog, "pwd_block_frame")->isVisible(), step.rowShown);
        // A hidden row's number has no meaning, so the label is read just in the last step.
        if (step.rowShown) {
            EXPECT_EQ(labelText(&dialog, "attempt_label_2"), QString::number(step.beforeBlock));
        }
    }
}

// With the event journal full, the drive refuses the connection although the password is right.
// The user must get the reason and the remedy, and the dialog must not look as it does after a
// wrong password.
TEST(ConnectSecurePartDialog, RightPasswordOnAFullJournalSaysWhatHappened)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    drive.chip().fillJournal();
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    // Kept to show later that the dialog did not grow, as it does when the rows with the counters
    // appear.
    const QSize first = dialog.size();
    ModalAnswerer refused({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kUserPassword);
    dlgtest::clickOn(&dialog, "connect_btn");
    ASSERT_TRUE(refused.finish(10000)) << refused.report().toStdString();
    EXPECT_EQ(refused.records().at(0).messageType, MessageFBox::Error);
    // The refusal, and who mends it.
    const QString text = refused.records().at(0).text;
    EXPECT_TRUE(text.startsWith(appletText(0x6760))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ask the administrator to export the event log and clear it")))
        << text.toStdString();
    // No "Incorrect Password" row for a password that was right.
    EXPECT_FALSE(child(&dialog, "attempts_frame")->isVisible());
    EXPECT_EQ(dialog.size(), first);
    // Unlike a blocked account, this refusal leaves the dialog open.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(drive.chip().lunState(1), 1);
}

// The account's policy is enough to refuse the connection, so the warning comes straight from the
// click and no connection is started in the background.
TEST(ConnectSecurePartDialog, MustChangeAccountIsRefusedWithoutAWorker)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ASSERT_TRUE(userMustChangeThePassword(drive));
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    ModalAnswerer warning({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kUserPassword);
    drive.drive().clearCodes();
    dlgtest::clickOn(&dialog, "connect_btn");
    ASSERT_TRUE(warning.finish()) << warning.report().toStdString();
    EXPECT_EQ(warning.records().at(0).messageType, MessageFBox::Warning);
    EXPECT_EQ(warning.records().at(0).text, QStringLiteral("This user must be change his password!"));
    EXPECT_EQ(warning.records().at(0).parentClass, QStringLiteral("ConnectSecurePartDialog"));
    // Checked right after the box, without waiting: a worker started by the click could still be
    // running here.
    EXPECT_FALSE(dialog.connecting());
    EXPECT_EQ(drive.chip().lunState(1), 1);
}

namespace {

// Changes the user's password through the connection dialog's link; the
// boxes shown afterwards, empty when none was.
QList<apptest::ModalRecord> changeFromTheDialog(ConnectSecurePartDialog& dialog, const QString& current,
                                                const QString& fresh)
{
    // Set up before the click, because the password dialog is modal and has to be filled in while
    // it is open. The texts are captured by value since the callback runs later. A failed ASSERT
    // inside leaves the callback alone and does not stop the calling test.
    dlgtest::whenModal<ChangePwdDialog>([current, fresh](ChangePwdDialog* change) {
        ASSERT_TRUE(waitIdle(*change));
        dlgtest::submitPasswordChange(change, current, fresh, fresh);
    });
    // A second watcher for the box that follows once the password dialog has closed. Its answerer
    // is created when a box turns up, so the pointer stays null if none does.
    auto boxes = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "change_pwd_btn");
    // The policy is read, the change runs, and the drive signs out.
    EXPECT_TRUE(waitIdle(dialog));
    // Null means that no box came, and a false finish that the box was not handled as planned.
    // Both are reported and give an empty list, so callers check the list before they use at(0).
    if (!*boxes || !(*boxes)->finish()) {
        // ASSERT macros work only in functions that return void, so the failure is added by hand
        // and an empty list returned.
        ADD_FAILURE() << (*boxes ? (*boxes)->report().toStdString() : std::string("no box"));
        return {};
    }
    return (*boxes)->records();
}

} // namespace

// First changes the password through the dialog's link and connects with the new one in the same
// dialog. Then it takes the right to change passwords away from the account and expects the link
// to give a warning instead.
TEST(ConnectSecurePartDialog, ChangingThePasswordFromTheDialog)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    const QList<apptest::ModalRecord> boxes =
        changeFromTheDialog(dialog, PrimaryDrive::kUserPassword, QStringLiteral("Fresh2025"));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.at(0).messageType, MessageFBox::Information);
    EXPECT_EQ(boxes.at(0).text, QStringLiteral("Password change successful"));
    EXPECT_EQ(boxes.at(0).parentClass, QStringLiteral("ConnectSecurePartDialog")) << "the box opens over its dialog";
    // Signed out afterwards: the next connection signs in with the new one.
    EXPECT_FALSE(drive.device()->currentSessionIsAuthenticated());
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("Fresh2025"));
    dlgtest::clickOn(&dialog, "connect_btn");
    ASSERT_TRUE(waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // A policy that forbids the change: the warning, no password dialog.
    chipemu::Account user = drive.chip().state().accounts.at(1);
    // Clears this one bit and keeps the rest of the policy. The copy is taken after the change
    // above, so it is provisioned with "Fresh2025", the password now in force.
    user.policy &= ~chipemu::policy::kMayChange;
    ASSERT_TRUE(drive.chip().provisionAccount(user, bytes(QStringLiteral("Fresh2025"))));
    // The first dialog has closed as accepted, so the link is tried from a new one.
    ConnectSecurePartDialog again(1);
    again.show();
    // The helper is not used here, as it expects a password dialog to open; this click must lead
    // to the box directly.
    ModalAnswerer forbidden({ModalAnswer::accept()});
    dlgtest::clickOn(&again, "change_pwd_btn");
    ASSERT_TRUE(forbidden.finish()) << forbidden.report().toStdString();
    EXPECT_EQ(forbidden.records().size(), 1);
    EXPECT_EQ(forbidden.records().at(0).messageType, MessageFBox::Warning);
    EXPECT_EQ(forbidden.records().at(0).text, QStringLiteral("This user can't change password by password policy"));
    EXPECT_EQ(forbidden.records().at(0).parentClass, QStringLiteral("ConnectSecurePartDialog"));
}

// Tells two failures apart. A drive that stops answering leaves the dialog open for another try,
// while one known to be removed closes it, since the user has to sign in again.
TEST(ConnectSecurePartDialog, DriveGoneOrSilent)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    // Silent while the worker runs: the failure is shown, the dialog usable.
    drive.drive().pullOut();
    ModalAnswerer silent({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kUserPassword);
    dlgtest::clickOn(&dialog, "connect_btn");
    // Three times the limit of the other connection tests, which leaves room for a drive that does
    // not answer at all.
    ASSERT_TRUE(silent.finish(30000)) << silent.report().toStdString();
    // The wording is left open here; it is enough that the box says something.
    EXPECT_FALSE(silent.records().at(0).text.isEmpty());
    // The box can be answered before the worker has ended, so the test waits for that before the
    // drive is removed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.connecting(); }, 10000));
    EXPECT_TRUE(dialog.isVisible());

    // Removed: nothing is sent, the user is told, and the dialog closes.
    drive.remove();
    ModalAnswerer gone({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kUserPassword);
    dlgtest::clickOn(&dialog, "connect_btn");
    ASSERT_TRUE(gone.finish()) << gone.report().toStdString();
    EXPECT_EQ(gone.records().at(0).text, QStringLiteral("The drive was disconnected: sign in again"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Starts from the application state, as the user's Connect command does, and not from a dialog
// built by the test. Without users a box says so; with one, the dialog opens and its success is
// announced.
TEST(ConnectSecurePartDialog, TheUsersConnectOpensTheDialogForTheFirstUser)
{
    {
        dlgtest::FollowPrimaryDevice follow;
        PrimaryDrive fresh(PrimaryDrive::Setup::FactoryFresh);
        // Lets the application state open this dialog by itself. The registration stays in force
        // after this block, and the second half of the test depends on it.
        ConnectSecurePartDialog::registerWithApplicationState();
        ModalAnswerer none({ModalAnswer::accept()});
        app_global_state::instance()->connectSecuredPartition();
        ASSERT_TRUE(none.finish()) << none.report().toStdString();
        EXPECT_EQ(none.records().at(0).text, QStringLiteral("Unfound registred users"));
    }
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    // Both watchers are set up before connectSecuredPartition is called: the dialog it opens must
    // be filled in while it is modal, and the success box comes after that dialog has closed.
    dlgtest::whenModal<ConnectSecurePartDialog>([](ConnectSecurePartDialog* dialog) {
        dlgtest::typeInto(dialog, "lineEdit", PrimaryDrive::kUserPassword);
        dlgtest::clickOn(dialog, "connect_btn");
    });
    auto boxes = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    app_global_state::instance()->connectSecuredPartition();
    // The pointer is null when no box was shown, so it is checked before it is used.
    ASSERT_TRUE(*boxes);
    ASSERT_TRUE((*boxes)->finish()) << (*boxes)->report().toStdString();
    EXPECT_EQ((*boxes)->records().at(0).messageType, MessageFBox::Success);
    EXPECT_EQ((*boxes)->records().at(0).text, QStringLiteral("Secured partition connected successfuly"));
    // The application's view and the chip's are compared separately, as either could be wrong
    // alone.
    EXPECT_EQ(app_global_state::instance()->getStatus(), PartitionConnected);
    EXPECT_EQ(drive.chip().lunState(1), 3);
}

// Blocks the user with five wrong sign-ins, then follows the administrator's way back: unlock, new
// password, and a sign-in by the user with it.
TEST(ChangePwdDialog, UnlockPathRestoresTheCountersAndSetsANewPassword)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(signsIn(*drive.device(), 1, QStringLiteral("Wrong2024")));
    ASSERT_EQ(drive.chip().state().accounts.at(1).attemptsLeftSession, 0);

    // The administrator unlocks the user and gives a new password.
    Bytes admin = bytes(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(drive.device()->signIn(0, admin));
    // Needs the administrator's session opened just above, and the dialog below uses the same
    // session to set the password.
    ASSERT_TRUE(app_global_state::instance()->PD_unlockByAdmin());
    ChangePwdDialog dialog(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin, ChangePwdDialog::ChangeUser);
    dialog.show();
    ASSERT_TRUE(waitIdle(dialog));
    fillNew(&dialog, QStringLiteral("Fresh2025"), QStringLiteral("Fresh2025"));
    dlgtest::clickOn(&dialog, "change_btn");
    ASSERT_TRUE(waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    drive.device()->signOut();

    // Read before the user's sign-in below, so the full counter comes from the unlocking and the
    // password change and not from a later right password.
    const chipemu::Account user = drive.chip().state().accounts.at(1);
    // Compared with the account's own limit, so the check holds for any number of attempts per
    // session.
    EXPECT_EQ(user.attemptsLeftSession, user.attemptsPerSession);
    EXPECT_TRUE(signsIn(*drive.device(), 1, QStringLiteral("Fresh2025")));
}

// A good answer to the connection command is not enough: the dialog must read the state afterwards
// and report an error when the partition is not connected.
TEST(ConnectSecurePartDialog, SuccessOnlyWhenTheDeviceShowsThePartitionConnected)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    // The chip answers the connection, then loses it (as a reset would).
    chipemu::Chip& chip = drive.chip();
    // Steps in for the disk connection command alone. An empty result leaves the command to the
    // drive's usual handling, so the sign-in before it works as on any drive.
    drive.drive().script([&chip](const Bytes& command) -> std::optional<Bytes> {
        constexpr int kDiskConnection = 0x31;
        if (apptest::mainCode(command) != kDiskConnection)
            return std::nullopt;
        // The order matters: the chip first carries the command out and gives its real answer,
        // then the reset drops the connection, and the host still receives that answer.
        Bytes answer = chip.transmit(command);
        chip.reset();
        return answer;
    });
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    ModalAnswerer error({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kUserPassword);
    dlgtest::clickOn(&dialog, "connect_btn");
    ASSERT_TRUE(error.finish(10000)) << error.report().toStdString();
    EXPECT_EQ(error.records().at(0).messageType, MessageFBox::Error);
    EXPECT_EQ(error.records().at(0).text, QStringLiteral("The secured partition was not connected"));
    EXPECT_EQ(error.records().at(0).parentClass, QStringLiteral("ConnectSecurePartDialog"));
    // The dialog stays open after this error, so the user can try again.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// An account that must change its password: the user is told, changes it
// from the dialog and types the new one into an empty field, so the first
// attempt with it connects and costs no attempt.
TEST(ConnectSecurePartDialog, ForcedChangeLeavesTheFieldEmptyForTheNewPassword)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ASSERT_TRUE(userMustChangeThePassword(drive));
    ConnectSecurePartDialog dialog(1);
    dialog.show();
    {
        // In a block of its own, so this answerer is gone before the helper sets up the watchers
        // for the next dialog and box.
        ModalAnswerer warning({ModalAnswer::accept()});
        dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kUserPassword);
        dlgtest::clickOn(&dialog, "connect_btn");
        ASSERT_TRUE(warning.finish()) << warning.report().toStdString();
        ASSERT_EQ(warning.records().at(0).text, QStringLiteral("This user must be change his password!"));
    }

    const QList<apptest::ModalRecord> boxes =
        changeFromTheDialog(dialog, PrimaryDrive::kUserPassword, QStringLiteral("Fresh2025"));
    ASSERT_FALSE(boxes.isEmpty());
    ASSERT_EQ(boxes.at(0).text, QStringLiteral("Password change successful"));
    // The old password was typed before the warning. If it were still there, the new one would be
    // added to it and the next attempt would be refused.
    EXPECT_TRUE(field(&dialog, "lineEdit")->text().isEmpty());

    // Read after the change, so that just the attempt below is measured.
    const int attemptsBefore = drive.chip().state().accounts.at(1).attemptsLeftTotal;
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("Fresh2025"));
    dlgtest::clickOn(&dialog, "connect_btn");
    ASSERT_TRUE(waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(drive.chip().lunState(1), 3);
    EXPECT_EQ(drive.chip().state().accounts.at(1).attemptsLeftTotal, attemptsBefore);
}

// After the mismatch warning every password dialog puts the cursor back
// into its first field, so the user types the passwords again from the top.
TEST(PasswordDialogs, MismatchReturnsTheFocusToTheFirstField)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    Bytes admin = bytes(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(drive.device()->signIn(0, admin));
    // Only gives the slave dialog a second device to hold. It is not inserted or set up, because
    // the mismatch is found before any drive is needed.
    apptest::EmulatedDrive slave("STX10002", "Stolvex Virtual Drive 00 01");
    // open builds the dialog when its turn comes, so the four do not exist at the same time. first
    // names the field that must get the focus, which is the current password where the dialog asks
    // for one.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BaseDialog>()> open;
        const char* first;
    };
    const Case cases[] = {
        {"current and new password",
         [] {
             return std::make_unique<ChangePwdDialog>(ChangePwdDialog::Authenticate, ChangePwdDialog::IamUser,
                                                      ChangePwdDialog::ChangeUser);
         },
         "current_pwd_le"},
        {"new password in the session",
         [] {
             return std::make_unique<ChangePwdDialog>(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin,
                                                      ChangePwdDialog::ChangeUser);
         },
         "new_pwd_le"},
        {"the slave's user", [&] { return std::make_unique<ChangePwd4OtherDevDialog>(drive.device(), slave.device); },
         "new_pwd_le"},
        {"factory-reset password", [] { return std::make_unique<ChangeFactoryResetPassword>(); }, "current_pwd_le"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseDialog> dialog = c.open();
        dialog->show();
        // Qt gives a widget the keyboard focus only in the active window, so the dialog is
        // activated before anything is typed.
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        ASSERT_TRUE(waitIdle(*dialog));
        // The dialogs for an open session and for the slave hide this field, and their first field
        // is the new password.
        if (field(dialog.get(), "current_pwd_le")->isVisible())
            dlgtest::typeInto(dialog.get(), "current_pwd_le", QStringLiteral("Current2025"));
        dlgtest::typeInto(dialog.get(), "new_pwd_le", QStringLiteral("Fresh2025"));
        dlgtest::typeInto(dialog.get(), "approve_new_pwd_le", QStringLiteral("Fresh2026"));
        // Cleared after the dialog is idle, so the check at the end of the round covers what the
        // click sends.
        drive.drive().clearCodes();
        ModalAnswerer mismatch({ModalAnswer::accept()});
        dlgtest::clickOn(dialog.get(), "change_btn");
        ASSERT_TRUE(mismatch.finish()) << mismatch.report().toStdString();
        EXPECT_EQ(mismatch.records().at(0).text, QStringLiteral("The new password and its confirmation don't match"));
        // The widget that takes the focus whenever the window is active.
        QWidget* first = field(dialog.get(), c.first);
        // focusWidget() names the field chosen inside the dialog even while the window is
        // inactive, as it can be after the box has closed. hasFocus() below needs the active
        // window, so the dialog is activated again in between.
        EXPECT_EQ(dialog->focusWidget(), first)
            << (dialog->focusWidget() ? dialog->focusWidget()->objectName().toStdString() : "none");
        QApplication::setActiveWindow(dialog.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        EXPECT_TRUE(first->hasFocus());
        EXPECT_TRUE(drive.drive().codes().empty());
    }
}
