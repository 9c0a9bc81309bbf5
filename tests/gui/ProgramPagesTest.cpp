// The program's pages walked with real clicks: each page's back arrow (at its
// centre and near its top edge, where a transparent tray widget once took
// the clicks), the sign-in cancelled by its title bar's close button, the
// journal read, exported and erased, and the private pcscd restarted under
// the running program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <signal.h>

#include "ChipProvisioning.h"
#include "CloseWindow.h"
#include "Desk.h"
#include "ProgramFixture.h"
#include "core/global_state.h"
#include "dialogs/journal_erase_dialog.h"
#include "dialogs/journal_export_dialog.h"
#include "dialogs/signin_dialog.h"
#include "mainwindow/MainWindow.h"

using namespace desk;

namespace {

class ProgramPages : public ProgramFixture {};

TEST_F(ProgramPages, EveryBackArrowLeadsBackWhereverItIsClicked)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();

    struct Case {
        Spot where;
        const char* name;
    };
    for (const Case& c :
         {Case{Spot::Centre, "centre"}, Case{Spot::NearTop, "top-edge"}, Case{Spot::NearLeft, "left-edge"}}) {
        SCOPED_TRACE(c.name);
        // About and back.
        clickWidget(main, kMainPage, "about_app_btn");
        ASSERT_TRUE(waitForPage(main, kAboutPage)) << c.name;
        clickWidget(main, kAboutPage, "back_btn", c.where);
        ASSERT_TRUE(waitForPage(main, kMainPage)) << c.name;

        // Administration, its journal, and back twice.
        ASSERT_TRUE(openAdministrationPage(program)) << c.name;
        screenshot(main, QStringLiteral("admin-page"));
        clickWidget(main, kAdminPage, "journal_btn");
        ASSERT_TRUE(waitForPage(main, kJournalPage)) << c.name;
        clickWidget(main, kJournalPage, "back_btn_3", c.where);
        ASSERT_TRUE(waitForPage(main, kAdminPage)) << c.name;
        clickWidget(main, kAdminPage, "back_btn_2", c.where);
        ASSERT_TRUE(waitForPage(main, kMainPage)) << c.name;
    }
    ASSERT_TRUE(program.end());
}

// The sign-in dialog closed by its title bar's close button, the right
// password typed but not sent: the dialog is cancelled and the window stays
// on the device page; the dialog opens again and signs in.
TEST_F(ProgramPages, TheCloseButtonCancelsTheSignIn)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();

    clickWidget(main, kMainPage, "settings_btn");
    ASSERT_TRUE(program.waitForWindow(5000, kSignInTitle));
    const unsigned long dialog = program.window(kSignInTitle);
    {
        const FormRects rects(std::make_unique<SigninDialog>(SigninDialog::Administrator), windowSize(dialog));
        clickAt(dialog, spot(rects["lineEdit"], Spot::Centre));
        type(QString::fromLatin1(kChangedAdminPassword));
    }
    ASSERT_TRUE(clickCloseButton(dialog));
    ASSERT_TRUE(program.waitForNoWindow(5000, kSignInTitle)) << "the close button closes the dialog";
    EXPECT_TRUE(showsPage(main, kMainPage)) << "closing cancels: no administration page";
    EXPECT_NE(program.window(), 0u) << "the main window stays";

    ASSERT_TRUE(openAdministrationPage(program));
    // Only the second dialog sent the password to the drive (the log lines
    // of both would be in the pipe by now).
    const QString sent = QStringLiteral("command CHECK PASSWORD");
    ASSERT_TRUE(program.waitForEvent(sent, 5000)) << program.out().toStdString();
    EXPECT_EQ(program.eventCount(sent), 1) << program.out().toStdString();
    ASSERT_TRUE(program.end());
}

// Rows of a journal CSV file, the header line not counted; -1 when the file
// is not a journal export.
int journalRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != "ID,Date/Time,Event,Result,NSD,Event data" || !lines.last().isEmpty())
        return -1;
    return lines.size() - 2;
}

QStringList exports(const QDir& folder)
{
    return folder.entryList({QStringLiteral("stolvex_event_log_*.csv")}, QDir::Files, QDir::Name);
}

TEST_F(ProgramPages, TheJournalIsReadExportedAndErased)
{
    Program program;
    // The exports go to the Documents folder of the program's home.
    const QDir folder(giveHome(program) + QStringLiteral("/Documents/stolvex/event logs"));
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();

    ASSERT_TRUE(openAdministrationPage(program));
    clickWidget(main, kAdminPage, "journal_btn");
    ASSERT_TRUE(waitForPage(main, kJournalPage));
    // The read ends off the GUI thread: the export is offered once it is in
    // (the form starts both buttons greyed).
    const auto offered = [&](const QImage& shot, const char* button) {
        return drawsEnabled(shot, kJournalPage, button);
    };
    const auto greyed = [&](const QImage& shot, const char* button) {
        return drawsDisabled(shot, kJournalPage, button);
    };
    QImage readShot;
    EXPECT_TRUE(waitFor(
        [&] {
            readShot = screenshot(main, QStringLiteral("journal-read"));
            return offered(readShot, "journal_export_btn");
        },
        15000));

    // Export: the file holds what the drive logged (initialization, sign-ins).
    const std::vector<EventItem> none;
    clickWidget(main, kJournalPage, "journal_export_btn");
    ASSERT_TRUE(answerDialog(
        program, QStringLiteral("^Export of event log$"),
        [&] { return std::make_unique<JournalExportDialog>(nullptr, &none); }, "pushButton"));
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Success$")));
    ASSERT_EQ(exports(folder).size(), 1) << folder.path().toStdString();
    const int before = journalRows(folder.filePath(exports(folder).first()));
    EXPECT_GT(before, 0);

    // Erase: exported first once more, then emptied on the drive.
    QThread::msleep(1100); // a new file name (it carries the second)
    clickWidget(main, kJournalPage, "journal_clear_btn");
    ASSERT_TRUE(answerDialog(
        program, QStringLiteral("^Erase event log$"),
        [&] { return std::make_unique<JournalEraseDialog>(nullptr, &none); }, "pushButton"));
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Success$")));
    ASSERT_EQ(exports(folder).size(), 2);
    EXPECT_GE(journalRows(folder.filePath(exports(folder).last())), before);
    QThread::msleep(500);
    screenshot(main, QStringLiteral("journal-erased"));

    // Read again, the drive holds only the erase's own record: a journal of
    // one record offers neither export nor erase (both greyed, as the form
    // starts them).
    clickWidget(main, kJournalPage, "back_btn_3");
    ASSERT_TRUE(waitForPage(main, kAdminPage));
    clickWidget(main, kAdminPage, "journal_btn");
    ASSERT_TRUE(waitForPage(main, kJournalPage));
    QImage shot;
    const auto neitherOffered = [&] {
        shot = screenshot(main, QStringLiteral("journal-read-after-erase"));
        return greyed(shot, "journal_export_btn") && greyed(shot, "journal_clear_btn");
    };
    EXPECT_TRUE(waitFor(neitherOffered, 15000));
    for (const char* button : {"journal_export_btn", "journal_clear_btn"}) {
        EXPECT_TRUE(greyed(shot, button)) << button;
        EXPECT_TRUE(offered(readShot, button)) << button << " was not offered while the journal held records";
    }
    ASSERT_TRUE(program.end());
}

// The generator self-test on a drive that answers late: the window stays
// drawn while the drive thinks, a click meanwhile starts nothing, and the
// result comes once.
TEST_F(ProgramPages, TheSelfTestOnALateDriveKeepsTheWindowAndReportsOnce)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();
    ASSERT_TRUE(openAdministrationPage(program));

    ASSERT_TRUE(m_drive->control("delay 2000"));
    clickWidget(main, kAdminPage, "regulatory_ctrl_of_pdsch");
    QThread::msleep(400);
    clickWidget(main, kAdminPage, "regulatory_ctrl_of_pdsch"); // refused while busy
    screenshot(main, QStringLiteral("self-test-busy"));
    const QString result = QStringLiteral("^Success$");
    ASSERT_TRUE(program.waitForWindow(15000, result));
    screenshot(program.window(result), QStringLiteral("self-test-passed"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForNoWindow(5000, result));
    // One run, one answer.
    QThread::msleep(1500);
    EXPECT_FALSE(program.window(result));
    EXPECT_TRUE(showsPage(main, kAdminPage));
    ASSERT_TRUE(program.end());
}

// The private pcscd killed and started again under the running program: the
// drive is shown again within two passes of the reader monitor.
TEST_F(ProgramPages, TheDriveIsBackSoonAfterPcscdRestarts)
{
    const QString tool = qEnvironmentVariable("STOLVEX_WITH_PCSCD");
    ASSERT_FALSE(tool.isEmpty()) << "with-pcscd exports its path for --restart";
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));

    int code = -1;
    run(tool, {"--restart", "--kill", "--down", "1"}, &code);
    ASSERT_EQ(code, 0);
    QElapsedTimer since;
    since.start();
    // A monitor that kept the dead daemon's context never shows the drive
    // again; one that comes back does within two of its passes, a second
    // each, however long a loaded machine then takes (the figure says).
    ASSERT_TRUE(program.waitForEvent(kChosen, 20000, 2)) << program.out().toStdString();
    RecordProperty("back_after_ms", static_cast<int>(since.elapsed()));
    QThread::msleep(500);
    screenshot(program.window(), QStringLiteral("after-pcscd-restart"));
    ASSERT_TRUE(program.end());
}

} // namespace
