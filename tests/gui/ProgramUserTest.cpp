// A user at the program, with real clicks: the secured partition connected
// and disconnected with the user's password; wrong passwords counted down in
// the connection dialog until the account is blocked, then unlocked by the
// administrator with a new password that connects.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>

#include <memory>
#include <vector>

#include "BoxReads.h"
#include "ChipProvisioning.h"
#include "Desk.h"
#include "PasswordForms.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/dialog_helpers.h"
#include "dialogs/signin_dialog.h"
#include "mainwindow/MainWindow.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"

using namespace desk;

namespace {

// The connection dialog after a failure, showing the attempts left in this
// session and, once few are left, before the password is blocked.
std::unique_ptr<QWidget> connectionAfterFailure(int left, int beforeBlocking)
{
    auto dialog = std::make_unique<ConnectSecurePartDialog>(1);
    dialog->findChild<QWidget*>(QStringLiteral("attempts_frame"))->show();
    dialog->findChild<QLabel*>(QStringLiteral("attempt_label"))->setText(QString::number(left));
    if (beforeBlocking <= 9) {
        dialog->findChild<QWidget*>(QStringLiteral("pwd_block_frame"))->show();
        dialog->findChild<QLabel*>(QStringLiteral("attempt_label_2"))->setText(QString::number(beforeBlocking));
    }
    // The size the dialog takes once it shows its counters.
    dialogs::fixSizeToFit(dialog.get(), QSize(400, 299));
    return dialog;
}

// Waits for the error box, sees that it reads TEXT as the program's box
// draws it, then clicks its OK.
::testing::AssertionResult errorBoxReads(Program& program, const QString& text, const QString& shotName)
{
    return messageBoxReads(program, text, MessageFBox::Error, shotName);
}

class ProgramUser : public TwoDriveFixture {
protected:
    // A partition that is still mounted is first warned about before it is
    // disconnected; the warning, when it comes, is confirmed.
    static void answerUnmountQuestionIfAsked(Program& program)
    {
        if (!program.waitForWindow(2000, QStringLiteral("^Warning$")))
            return;
        ASSERT_TRUE(answerDialog(program, QStringLiteral("^Warning$"), unmountQuestion, "text:Yes"));
    }
};

TEST_F(ProgramUser, ConnectsAndDisconnectsWithTheUserPassword)
{
    Program program;
    ASSERT_TRUE(startConnected(program));
    const unsigned long main = program.window();
    EXPECT_EQ(program.eventCount(kSwitched), 1);
    ASSERT_TRUE(waitForButtonText(main, kMainPage, "connect_btn", Text4Button[ButtonText::Disconnect]));
    screenshot(main, QStringLiteral("user-connected"));

    // Disconnect. A partition that is still mounted is first warned about;
    // this one never was (no volume of it exists here).
    clickWidget(main, kMainPage, "connect_btn");
    answerUnmountQuestionIfAsked(program);
    ASSERT_TRUE(program.waitForEvent(kSwitched, 10000, 2)) << program.out().toStdString();
    answerMessageBox(program, QStringLiteral("^Success$"), 2000);
    ASSERT_TRUE(waitForButtonText(main, kMainPage, "connect_btn", Text4Button[ButtonText::Connect]));
    screenshot(main, QStringLiteral("user-disconnected"));

    // Connected again: the password still works, the session was closed.
    ASSERT_NE(enterUserPassword(program, QString::fromLatin1(kUserPassword)), 0u);
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Success$"), 15000));
    EXPECT_EQ(program.eventCount(kSwitched), 3);
    ASSERT_TRUE(program.end());
}

// A chip that ended its session on its own (standing for it here: CHECK
// PASSWORD answered 9000 with no session opened) refuses the connection with
// 6708. The box's advice holds: the same connection again signs in, CHECK
// PASSWORD goes to the chip, and the partition connects.
TEST_F(ProgramUser, AfterTheChipEndedItsSessionTheNextConnectionSignsInAgain)
{
    const QString checkPassword = QStringLiteral("command CHECK PASSWORD");
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    ASSERT_TRUE(m_drive->control("sw 9000 on 4000"));
    ASSERT_NE(enterUserPassword(program, QString::fromLatin1(kUserPassword)), 0u);
    EXPECT_TRUE(errorBoxReads(program,
                              QStringLiteral("Pre-authentication required\nThe drive's session has ended. Sign in "
                                             "again and repeat the operation."),
                              QStringLiteral("session-ended")));
    ASSERT_TRUE(program.window(kConnectTitle)) << "the dialog stays open for the next try";
    EXPECT_EQ(program.eventCount(kSwitched), 1);
    const int checks = program.eventCount(checkPassword);
    ASSERT_GE(checks, 1);

    ASSERT_TRUE(connectAsUser(program)) << program.out().right(3000).toStdString();
    EXPECT_EQ(program.eventCount(checkPassword), checks + 1) << "the connection trusted the ended session";
    EXPECT_EQ(program.eventCount(kSwitched), 2);
    ASSERT_TRUE(program.end());
}

// The main window moved to the screen's left edge: the clear's question
// opens over it, not at the screen's centre, and Cancel sends nothing.
TEST_F(ProgramUser, TheClearsQuestionOpensOverTheMovedWindow)
{
    Program program;
    ASSERT_TRUE(startConnected(program));
    const unsigned long main = program.window();
    const QRect before = windowRect(main);
    ASSERT_FALSE(before.isEmpty());
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), QString::number(main), QStringLiteral("0"), QString::number(before.y())});
    ASSERT_TRUE(waitFor([&] { return windowRect(main).x() < 20; }, 5000)) << "the window was not moved";
    clickWidget(main, kMainPage, "clear_secured_part_btn_1");
    const QString title = QStringLiteral("^Confirmation$");
    ASSERT_TRUE(program.waitForWindow(10000, title));
    const QRect window = windowRect(main);
    const QRect box = windowRect(program.window(title));
    const QPoint off = box.center() - window.center();
    // Their centres meet, but for the window manager's title bars (their
    // client areas are measured).
    EXPECT_LE(off.manhattanLength(), 24) << "the question is off its window by " << off.x() << "," << off.y();
    ASSERT_TRUE(answerDialog(
        program, title,
        [] {
            return confirmation("Confirmation", "This operation will completely clear the memory card.\nAre you sure?",
                                "", MessageDialog::Question, "Yes", "Cancel");
        },
        "text:Cancel"));
    EXPECT_FALSE(program.out().contains(QStringLiteral("| CLEAR SD CARD")));
    ASSERT_TRUE(program.end());
}

// The user's partition connected, then the administrator signs in and
// leaves by the back arrow, whose sign-out ends the only session. The
// partition stays the user's to disconnect: the device page still offers
// Disconnect, which asks for the user's password (not the administrator's,
// and not the connection dialog), signs the user in and disconnects. Once
// the program is gone neither this chip nor the second drive's, in all
// along, holds the partition or a session.
TEST_F(ProgramUser, AfterTheAdministratorLeftTheUserDisconnectsWithTheUserPassword)
{
    Program program;
    ASSERT_TRUE(startConnected(program));
    const unsigned long main = program.window();
    ASSERT_TRUE(addSecondDrive(program)) << program.out().toStdString();
    ASSERT_TRUE(openAdministrationPage(program));
    clickWidget(main, kAdminPage, "back_btn_2");
    ASSERT_TRUE(waitForPage(main, kMainPage));
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("signed-out"), 10000)) << program.out().toStdString();
    screenshot(main, QStringLiteral("user-connected-after-administration"));

    clickWidget(main, kMainPage, "connect_btn");
    answerUnmountQuestionIfAsked(program);
    const QString title = QStringLiteral("^Disconnect secured partition$");
    ASSERT_TRUE(program.waitForWindow(5000, title)) << "the disconnect asks for the user's password\n"
                                                    << program.out().toStdString();
    EXPECT_FALSE(program.window(kConnectTitle)) << "the click opened the connection dialog instead";
    const unsigned long dialog = program.window(title);
    const FormRects rects(std::make_unique<SigninDialog>(SigninDialog::User), windowSize(dialog));
    ASSERT_TRUE(enterPassword(dialog, rects, "lineEdit", "signin_btn", QString::fromLatin1(kUserPassword)));
    ASSERT_TRUE(program.waitForNoWindow(15000, title)) << program.out().toStdString();
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("command REBOOT DEVICE"), 10000)) << program.out().toStdString();
    EXPECT_EQ(program.eventCount(kSwitched), 2);
    EXPECT_FALSE(program.out().contains(QStringLiteral("SW: 6708"))) << program.out().toStdString();
    // The quit once the restarted drive is back, a new device for the
    // program.
    ASSERT_TRUE(program.waitForEvent(kAdded, 10000, 3)) << program.events().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(program.end());
    expectBothLocked(program);
}

// After an administrator's visit the Disconnect asks for the user's
// password: each wrong one reads the attempts left as the connection dialog
// counts them; the third blocks the account, says who can unblock it and
// closes the box, and the right password is then refused with the same
// advice. The partition stays connected, so the quit reports the drive as
// left unlocked.
TEST_F(ProgramUser, TheDisconnectsPasswordBoxCountsTheAttemptsLeftAndSaysWhoUnblocks)
{
    Program program;
    ASSERT_NO_FATAL_FAILURE(startConnected(program));
    const unsigned long main = program.window();
    ASSERT_TRUE(signInAsAdministrator(program, QString::fromLatin1(kChangedAdminPassword)));
    ASSERT_TRUE(waitForPage(main, kAdminPage));
    clickWidget(main, kAdminPage, "back_btn_2");
    ASSERT_TRUE(waitForPage(main, kMainPage));
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("signed-out"), 10000)) << program.out().toStdString();

    const QString title = QStringLiteral("^Disconnect secured partition$");
    const QString wrong = QStringLiteral("Incorrect password of user\nAuthentication attempts remaining %1\n"
                                         "Block password attempts remaining %2");
    const QString unblock = QStringLiteral("\nOnly the administrator can unblock the account.");
    struct Attempt {
        QString password;
        QString reads;
        bool closes;
    };
    const std::vector<Attempt> attempts = {
        {QStringLiteral("Wrong1pass"), wrong.arg(2).arg(9), false},
        {QStringLiteral("Wrong2pass"), wrong.arg(1).arg(8), false},
        {QStringLiteral("Wrong3pass"), wrong.arg(0).arg(7) + unblock, true},
        {QString::fromLatin1(kUserPassword), QStringLiteral("Account blocked") + unblock, true},
    };
    int shot = 0;
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.password.toStdString());
        if (!program.window(title)) {
            clickWidget(main, kMainPage, "connect_btn");
            answerUnmountQuestionIfAsked(program);
            ASSERT_TRUE(program.waitForWindow(5000, title)) << program.out().right(3000).toStdString();
        }
        const unsigned long dialog = program.window(title);
        {
            const FormRects rects(std::make_unique<SigninDialog>(SigninDialog::User), windowSize(dialog));
            ASSERT_TRUE(enterPassword(dialog, rects, "lineEdit", "signin_btn", a.password));
        }
        EXPECT_TRUE(errorBoxReads(program, a.reads, QStringLiteral("disconnect-refused-%1").arg(++shot)));
        if (a.closes) {
            EXPECT_TRUE(program.waitForNoWindow(5000, title)) << "a blocked user's box closes";
        } else {
            EXPECT_NE(program.window(title), 0u) << "the box stays for another try";
        }
    }
    EXPECT_EQ(program.eventCount(kSwitched), 1) << "only the connection switched the partition";
    program.terminate();
    ASSERT_TRUE(program.waitForExit(15000));
    EXPECT_EQ(program.exitCode(), 2) << program.out().right(3000).toStdString();
    EXPECT_TRUE(program.out().contains(QStringLiteral("left unlocked"))) << program.out().right(3000).toStdString();
}

TEST_F(ProgramUser, WrongPasswordsCountDownUntilBlockedThenTheAdministratorUnlocks)
{
    // Three attempts per session for the user.
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();

    // Ten attempts in all before the password is blocked.
    for (int left : {2, 1}) {
        SCOPED_TRACE(left);
        const unsigned long dialog = enterUserPassword(program, QStringLiteral("Wrong%1pass").arg(left));
        ASSERT_NE(dialog, 0u);
        ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Error$"), 15000)) << program.out().toStdString();
        const FormRects shown(connectionAfterFailure(left, 7 + left), windowSize(dialog));
        const FormRects other(connectionAfterFailure(left + 1, 8 + left), windowSize(dialog));
        ASSERT_TRUE(waitFor(
            [&] {
                const QImage shot = screenshot(dialog, QStringLiteral("attempts-left-%1").arg(left));
                for (const char* number : {"attempt_label", "attempt_label_2"})
                    if (!looksLike(shot, shown.image(), shown[number]) || looksLike(shot, other.image(), other[number]))
                        return false;
                return true;
            },
            5000))
            << "the dialog shows " << left << " attempts left and " << 7 + left << " before blocking";
    }
    // The third blocks the account: the box says who can unblock it, and
    // the dialog closes, since no password can open the account now.
    ASSERT_NE(enterUserPassword(program, QStringLiteral("Wrong0pass")), 0u);
    EXPECT_TRUE(errorBoxReads(
        program, QStringLiteral("Incorrect password entered\nOnly the administrator can unblock the account."),
        QStringLiteral("attempts-left-0")));
    ASSERT_TRUE(program.waitForNoWindow(5000, kConnectTitle)) << "the dialog stays open to a blocked account";

    // Blocked: Connect says so in the same words, and asks for no password.
    clickWidget(main, kMainPage, "connect_btn");
    EXPECT_TRUE(errorBoxReads(program,
                              QStringLiteral("Account blocked\nOnly the administrator can unblock the account."),
                              QStringLiteral("blocked-refused")));
    EXPECT_FALSE(program.window(kConnectTitle)) << "a password dialog opened for the blocked account";
    EXPECT_EQ(program.eventCount(kSwitched), 0);

    // The administrator unlocks the account with a new password.
    ASSERT_TRUE(openAdministrationPage(program));
    clickWidget(main, kAdminPage, "unlock_device_btn");
    ASSERT_TRUE(answerDialog(
        program, QStringLiteral("^Confirmation$"),
        [] {
            return confirmation("Confirmation", "Unlock the device?",
                                "Performing this operation will result\nto the user unlocking the\ndrive.\nThe user "
                                "password will be set again,\nthe data on the protected\npartition will not be "
                                "changed.\nAre you sure?",
                                MessageDialog::Warning, "Unlock", "Cancel");
        },
        "text:Unlock"));
    const QString newPasswordTitle = QStringLiteral("^Set a new user password$");
    ASSERT_TRUE(program.waitForWindow(5000, newPasswordTitle));
    const unsigned long change = program.window(newPasswordTitle);
    {
        const FormRects rects(userPasswordLayout(), windowSize(change));
        ASSERT_TRUE(typeNewPassword(change, rects, QStringLiteral("UserPass2027"), QStringLiteral("unlock-password")));
        clickAt(change, spot(rects["change_btn"], Spot::Centre));
    }
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Success$"), 15000)) << program.out().toStdString();
    ASSERT_TRUE(program.waitForNoWindow(5000, newPasswordTitle));
    clickWidget(main, kAdminPage, "back_btn_2");
    ASSERT_TRUE(waitForPage(main, kMainPage));

    ASSERT_NE(enterUserPassword(program, QStringLiteral("UserPass2027")), 0u);
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Success$"), 15000)) << program.out().toStdString();
    EXPECT_EQ(program.eventCount(kSwitched), 1);
    ASSERT_TRUE(program.end());
}

} // namespace
