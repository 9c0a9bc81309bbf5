// What a user reads after a refusal, in the running program, by real clicks
// and typing, in the language of the test's environment (the suite runs in
// English and in Russian): a refused step names itself and the way on, the
// export whose clear is refused tells both halves in one box, and a blocked
// account says who unblocks it and offers no other try. The drive refuses
// by the emulator's control lines.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <memory>
#include <vector>

#include "BoxReads.h"
#include "Desk.h"
#include "PasswordForms.h"
#include "ProgramFixture.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/journal_export_dialog.h"
#include "dialogs/signin_dialog.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"
#include "ui/messages/UserLanguage.h"

using namespace desk;

namespace {

QString errorText(const char* text)
{
    return QCoreApplication::translate("DeviceErrors", text);
}

// What a status word without a text of its own reads as, after the step.
QString refusedWithAdvice(const char* code)
{
    return errorText("The drive refused the command. Remove the drive, insert it again and repeat the operation; if "
                     "it is refused again, ask the administrator.") +
           QLatin1Char('\n') + errorText("(Device error %1)").arg(QLatin1String(code));
}

QString inLanguage(const char* english, const char* russian)
{
    return QString::fromUtf8(UserLanguage::system() == UserLanguage::Language::Russian ? russian : english);
}

// The connection dialog's title as the program shows it in this language.
QString connectionTitle()
{
    return ConnectSecurePartDialog(1).windowTitle();
}

class ProgramRefusals : public ProgramFixture {
protected:
    // The connection dialog, opened from the device page unless it is open,
    // with the password typed and Connect clicked; its window, 0 if none.
    static unsigned long connectWith(Program& program, const QString& password)
    {
        if (!windowTitled(program, connectionTitle())) {
            clickWidget(program.window(), kMainPage, "connect_btn");
            if (!waitForWindowTitled(program, connectionTitle(), 5000))
                return 0;
        }
        const unsigned long dialog = windowTitled(program, connectionTitle());
        const FormRects rects(std::make_unique<ConnectSecurePartDialog>(1), windowSize(dialog));
        return enterPassword(dialog, rects, "lineEdit", "connect_btn", password) ? dialog : 0;
    }

    // Three wrong passwords in the connection dialog: the user's account is
    // blocked; the last box is left to the caller.
    static ::testing::AssertionResult blockTheUser(Program& program)
    {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            if (connectWith(program, QStringLiteral("Wrong%1pass").arg(attempt)) == 0)
                return ::testing::AssertionFailure() << "no connection dialog for try " << attempt;
            if (!answerBox(program, MessageFBox::Error))
                return ::testing::AssertionFailure() << "no refusal of try " << attempt;
        }
        if (connectWith(program, QStringLiteral("Wrong3pass")) == 0)
            return ::testing::AssertionFailure() << "no connection dialog for the last try";
        return ::testing::AssertionSuccess();
    }

    // The administrator signed in from the device page, on the
    // administration page.
    static bool openAdministration(Program& program)
    {
        const QString title = QCoreApplication::translate("MainWindow", "Enter administration mode");
        clickWidget(program.window(), kMainPage, "settings_btn");
        if (!waitForWindowTitled(program, title, 5000))
            return false;
        const unsigned long dialog = windowTitled(program, title);
        const FormRects rects(std::make_unique<SigninDialog>(SigninDialog::Administrator), windowSize(dialog));
        return enterPassword(dialog, rects, "lineEdit", "signin_btn", QString::fromLatin1(kChangedAdminPassword)) &&
               waitForNoWindowTitled(program, title, 15000) && waitForPage(program.window(), kAdminPage);
    }
};

// The user's clear of the secured partition and its disconnection, each
// refused with a status word the program has no text for: the box says
// which step did not happen and what to do, the code only as a detail; the
// partition stays connected.
TEST_F(ProgramRefusals, ARefusedClearOrDisconnectNamesTheStepAndTheWayOn)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();
    ASSERT_NE(connectWith(program, QString::fromLatin1(kUserPassword)), 0u);
    ASSERT_TRUE(answerBox(program, MessageFBox::Success));
    ASSERT_TRUE(waitForNoWindowTitled(program, connectionTitle(), 10000));
    ASSERT_TRUE(waitForButtonText(main, kMainPage, "connect_btn", Text4Button[ButtonText::Disconnect]));

    ASSERT_TRUE(m_drive->control("sw 6A82 on 1006")); // CLEAR MEMORY CARD
    clickWidget(main, kMainPage, "clear_secured_part_btn_1");
    {
        const QString title = inLanguage("Confirmation", "Подтверждение");
        ASSERT_TRUE(waitForWindowTitled(program, title, 10000));
        const unsigned long question = windowTitled(program, title);
        const QString yes = inLanguage("Yes", "Да");
        const FormRects rects(
            std::make_unique<MessageDialog>(
                title,
                inLanguage("This operation will completely clear the memory card.\nAre you sure?",
                           "Данная операция полностью очистит\nкарту памяти.\nВы уверены?"),
                QString(), MessageDialog::Question,
                std::vector<MessageDialogButton*>{MessageDialogButton::confirming(yes),
                                                  MessageDialogButton::cancelling(inLanguage("Cancel", "Отмена"))}),
            windowSize(question));
        clickAt(question, spot(rects[("text:" + yes.toStdString()).c_str()], Spot::Centre));
    }
    EXPECT_TRUE(messageBoxReads(
        program, errorText("The secured partition was not cleared.") + QLatin1Char('\n') + refusedWithAdvice("6A82"),
        MessageFBox::Error, QStringLiteral("clear-refused")));

    ASSERT_TRUE(m_drive->control("sw 6A82 on 3001")); // UPDATE DISK CONNECTION STATUS
    clickWidget(main, kMainPage, "connect_btn");
    EXPECT_TRUE(messageBoxReads(program,
                                errorText("The secured partition was not disconnected.") + QLatin1Char('\n') +
                                    refusedWithAdvice("6A82"),
                                MessageFBox::Error, QStringLiteral("disconnect-refused")));
    EXPECT_TRUE(waitForButtonText(main, kMainPage, "connect_btn", Text4Button[ButtonText::Disconnect]));
    EXPECT_EQ(program.eventCount(kSwitched), 2) << "the connection and the refused disconnection, nothing more";
    ASSERT_TRUE(program.end());
}

// Export with the journal's delete, the delete refused: one box says that
// the file was written and the journal stays, and why; no success box
// follows it.
TEST_F(ProgramRefusals, AnExportWhoseClearIsRefusedIsOneBoxWithBothHalves)
{
    Program program;
    const QDir folder(giveHome(program) + QStringLiteral("/Documents/stolvex/event logs"));
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();
    ASSERT_TRUE(openAdministration(program));
    clickWidget(main, kAdminPage, "journal_btn");
    ASSERT_TRUE(waitForPage(main, kJournalPage));
    // The read ends off the GUI thread: the export is offered once it is in.
    ASSERT_TRUE(waitFor(
        [&] {
            return !looksLike(screenshot(main, QStringLiteral("refusals-journal-read")),
                              mainRects(kJournalPage).image(), mainRects(kJournalPage)["journal_export_btn"]);
        },
        15000));

    ASSERT_TRUE(m_drive->control("sw 6A82 on 1005")); // UPDATE JOURNAL
    clickWidget(main, kJournalPage, "journal_export_btn");
    const std::vector<EventItem> none;
    const QString exportTitle = JournalExportDialog(nullptr, &none).windowTitle();
    ASSERT_TRUE(waitForWindowTitled(program, exportTitle, 10000));
    {
        const unsigned long dialog = windowTitled(program, exportTitle);
        const FormRects rects(std::make_unique<JournalExportDialog>(nullptr, &none), windowSize(dialog));
        clickAt(dialog, spot(rects["checkBox"], Spot::NearLeft));
        clickAt(dialog, spot(rects["pushButton"], Spot::Centre));
    }
    EXPECT_TRUE(messageBoxReads(
        program,
        QCoreApplication::translate(
            "JournalTransfer", "The event log was written to the file, but the journal on the device was not cleared") +
            QLatin1Char('\n') + refusedWithAdvice("6A82"),
        MessageFBox::Error, QStringLiteral("export-clear-refused")));
    EXPECT_TRUE(waitForNoWindowTitled(program, exportTitle, 10000));
    const QString success = MessageFBox(QString(), nullptr, MessageFBox::Success).windowTitle();
    EXPECT_FALSE(waitForWindowTitled(program, success, 2000)) << "a success box contradicts it";
    EXPECT_EQ(folder.entryList({QStringLiteral("stolvex_event_log_*.csv")}, QDir::Files).size(), 1)
        << folder.path().toStdString();
    ASSERT_TRUE(program.end());
}

// The third wrong password blocks the user's account: the box says who can
// unblock it and the connection dialog closes; the device page's Connect
// then says the same, and no password dialog opens for the blocked account.
TEST_F(ProgramRefusals, ABlockedAccountSaysWhoUnblocksItAndOffersNoOtherTry)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();
    const QString unblock = QLatin1Char('\n') + errorText("Only the administrator can unblock the account.");
    ASSERT_TRUE(blockTheUser(program));
    EXPECT_TRUE(messageBoxReads(program, AppletExceptionToUser::errorsInstance[INVALID_PASSWORD] + unblock,
                                MessageFBox::Error, QStringLiteral("connect-blocked")));
    EXPECT_TRUE(waitForNoWindowTitled(program, connectionTitle(), 5000))
        << "the dialog stays open to a blocked account";

    clickWidget(main, kMainPage, "connect_btn");
    EXPECT_TRUE(messageBoxReads(program, AppletExceptionToUser::errorsInstance[ACCOUNT_BLOCKED] + unblock,
                                MessageFBox::Error, QStringLiteral("connect-while-blocked")));
    EXPECT_FALSE(windowTitled(program, connectionTitle())) << "a password dialog opened for the blocked account";
    EXPECT_EQ(program.eventCount(kSwitched), 0);
    ASSERT_TRUE(program.end());
}

// The administrator unlocks the blocked user with a new password and the
// drive refuses the unlock: the one box is the unlock's refusal, with no
// success box for the password before it.
TEST_F(ProgramRefusals, ARefusedUnlockIsToldByItsOwnBoxAlone)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();
    ASSERT_TRUE(blockTheUser(program));
    ASSERT_TRUE(answerBox(program, MessageFBox::Error));
    ASSERT_TRUE(waitForNoWindowTitled(program, connectionTitle(), 5000));
    ASSERT_TRUE(openAdministration(program));

    clickWidget(main, kAdminPage, "unlock_device_btn");
    {
        const LocalizedMessage& t = SharedMessages::kUnlockConfirmation;
        ASSERT_TRUE(waitForWindowTitled(program, t.title.text(), 10000));
        const unsigned long question = windowTitled(program, t.title.text());
        const FormRects rects(std::make_unique<MessageDialog>(
                                  t.title.text(), t.header.text(), t.details.text(), MessageDialog::Warning,
                                  std::vector<MessageDialogButton*>{MessageDialogButton::confirming(t.accept.text()),
                                                                    MessageDialogButton::cancelling(t.refuse.text())}),
                              windowSize(question));
        clickAt(question, spot(rects[("text:" + t.accept.text().toStdString()).c_str()], Spot::Centre));
    }
    const QString passwordTitle = userPasswordLayout()->windowTitle();
    ASSERT_TRUE(waitForWindowTitled(program, passwordTitle, 10000));
    ASSERT_TRUE(m_drive->control("sw 6A82 on 1001")); // MODIFY ACCOUNT: the counters' reset
    {
        const unsigned long change = windowTitled(program, passwordTitle);
        const FormRects rects(userPasswordLayout(), windowSize(change));
        ASSERT_TRUE(typeNewPassword(change, rects, QStringLiteral("UserPass2027"), QStringLiteral("unlock-password")));
        clickAt(change, spot(rects["change_btn"], Spot::Centre));
    }
    EXPECT_TRUE(messageBoxReads(
        program, errorText("The account was not unlocked.") + QLatin1Char('\n') + refusedWithAdvice("6A82"),
        MessageFBox::Error, QStringLiteral("unlock-refused")));
    EXPECT_FALSE(windowTitled(program, MessageFBox(QString(), nullptr, MessageFBox::Success).windowTitle()));
    ASSERT_TRUE(program.end());
}

} // namespace
