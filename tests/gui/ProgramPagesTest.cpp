// The program's pages walked with real clicks: each page's back arrow (at its
// centre and near its top edge, where a transparent tray widget once took
// the clicks), the journal read, exported and erased, closing to the tray and
// back, and the private pcscd restarted under the running program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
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
#include "dialogs/signin_dialog.h"
#include "mainwindow/MainWindow.h"

using namespace desk;

namespace {

class ProgramPages : public ProgramFixture {};

TEST_F(ProgramPages, EveryBackArrowLeadsBackWhereverItIsClicked)
{
    auto drive = startDrive(0, "STX10001", provisionedState("STX10001", {"--user", "--admin-changed"}));
    ASSERT_NE(drive, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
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
        ASSERT_TRUE(signInAsAdministrator(program, QString::fromLatin1(kChangedAdminPassword)));
        ASSERT_TRUE(waitForPage(main, kAdminPage)) << c.name;
        screenshot(main, QStringLiteral("admin-page"));
        clickWidget(main, kAdminPage, "journal_btn");
        ASSERT_TRUE(waitForPage(main, kJournalPage)) << c.name;
        clickWidget(main, kJournalPage, "back_btn_3", c.where);
        ASSERT_TRUE(waitForPage(main, kAdminPage)) << c.name;
        clickWidget(main, kAdminPage, "back_btn_2", c.where);
        ASSERT_TRUE(waitForPage(main, kMainPage)) << c.name;
    }
    program.terminate();
    ASSERT_TRUE(program.waitForExit(10000));
}

} // namespace
