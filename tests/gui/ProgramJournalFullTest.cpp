// A journal that fills up, walked with real clicks: the user's connection
// takes its last room and the window warns that the log is full; the
// administrator still signs in, opens the journal and erases it, and back on
// the device page, the partition still connected, the window has no warning.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>

#include <memory>

#include "Desk.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"
#include "dialogs/journal_erase_dialog.h"

using namespace desk;

namespace {

// Pixels of the accent colour (#E74117) that a warning line's text and
// triangle are drawn in; the area shows none while no warning is listed.
int accentPixels(const QImage& shot, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 170 && c.green() < 130 && c.blue() < 100 && c.red() - c.green() > 90)
                ++n;
        }
    return n;
}

bool warns(unsigned long window, const QString& shotName)
{
    return accentPixels(screenshot(window, shotName), notificationArea()) > 20;
}

// Green pixels along the device page's status row: the drive's, the
// secured partition's (green only while connected) and the integrity
// image. The row is taken whole, since the images' places along it follow
// the fonts.
int statusRowGreen(unsigned long window)
{
    const QImage shot = screenshot(window, QStringLiteral("journal-full-state"));
    const QRect image = mainRects(kMainPage)["state_of_sp_dyn_imgarea"];
    const QRect r = QRect(0, image.top() - 6, shot.width(), image.height() + 12).intersected(shot.rect());
    int green = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.green() > 100 && c.green() - c.red() > 50 && c.green() - c.blue() > 30)
                ++green;
        }
    return green;
}

class ProgramJournalFull : public TwoDriveFixture {};

TEST_F(ProgramJournalFull, TheAdministratorClearsAFullJournalAndTheWarningGoes)
{
    Program program;
    // The erase exports first, into the Documents folder of the program's home.
    giveHome(program);
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();
    EXPECT_FALSE(warns(main, QStringLiteral("journal-full-before")));
    // The partition's image turns green when it is connected.
    const int disconnectedGreen = statusRowGreen(main);
    const auto showsConnected = [&] { return statusRowGreen(main) > disconnectedGreen + 40; };

    // Room for the two events of a connection (the sign-in and the switch).
    ASSERT_TRUE(m_drive->control("fill-journal 2"));
    ASSERT_TRUE(connectAsUser(program)) << program.out().toStdString();
    ASSERT_TRUE(waitFor(showsConnected, 10000));
    EXPECT_TRUE(waitFor([&] { return warns(main, QStringLiteral("journal-full-shown")); }, 5000))
        << "the window says the log is full";

    // Nothing else logs now, but the administrator gets in and erases it.
    ASSERT_TRUE(openAdministrationPage(program)) << program.out().toStdString();
    clickWidget(main, kAdminPage, "journal_btn");
    ASSERT_TRUE(waitForPage(main, kJournalPage));
    // A fresh read starts the erase button greyed; it is offered once read.
    ASSERT_TRUE(waitFor(
        [&] {
            return drawsEnabled(screenshot(main, QStringLiteral("journal-full-read")), kJournalPage,
                                "journal_clear_btn");
        },
        10000))
        << "the full journal is read and can be erased";
    const std::vector<EventItem> none;
    clickWidget(main, kJournalPage, "journal_clear_btn");
    ASSERT_TRUE(answerDialog(
        program, QStringLiteral("^Erase event log$"),
        [&] { return std::make_unique<JournalEraseDialog>(nullptr, &none); }, "pushButton"));
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Success$"))) << program.out().toStdString();
    clickWidget(main, kJournalPage, "back_btn_3");
    ASSERT_TRUE(waitForPage(main, kAdminPage));
    clickWidget(main, kAdminPage, "back_btn_2");
    ASSERT_TRUE(waitForPage(main, kMainPage));

    // The user's partition stayed connected through the administrator's
    // session, and the device page shows it so; the journal has room again,
    // so the warning is gone.
    ASSERT_TRUE(waitFor(showsConnected, 10000));
    EXPECT_FALSE(warns(main, QStringLiteral("journal-full-gone"))) << "the warning is gone once the journal has room";
    ASSERT_TRUE(program.end());
}

// Room for the user's connection and one event more: the user's "Clear
// secured partition" takes the last room, and the window says at once that
// the log is full. The drive then refuses the Disconnect (a full journal
// takes no event; the chip's rule) and the box says so; the quit cannot
// disconnect either, names the drive left unlocked and ends with status 2.
// The chip holds what the line says; the second drive, in all along, is
// locked.
TEST_F(ProgramJournalFull, TheLastEventFillsTheJournalAndTheQuitTellsTheDriveLeftUnlocked)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();
    ASSERT_TRUE(addSecondDrive(program)) << program.out().toStdString();
    const int disconnectedGreen = statusRowGreen(main);
    ASSERT_TRUE(m_drive->control("fill-journal 3"));
    ASSERT_TRUE(connectAsUser(program)) << program.out().toStdString();
    ASSERT_TRUE(waitFor([&] { return statusRowGreen(main) > disconnectedGreen + 40; }, 10000));
    EXPECT_FALSE(warns(main, QStringLiteral("journal-last-room"))) << "one record is still free";

    clickWidget(main, kMainPage, "clear_secured_part_btn_1");
    ASSERT_TRUE(answerDialog(
        program, QStringLiteral("^Confirmation$"),
        [] {
            return confirmation("Confirmation", "This operation will completely clear the memory card.\nAre you sure?",
                                "", MessageDialog::Question, "Yes", "Cancel");
        },
        "text:Yes"));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("| CLEAR SD CARD"), 10000)) << program.out().toStdString();
    EXPECT_TRUE(waitFor([&] { return warns(main, QStringLiteral("journal-full-after-clear")); }, 5000))
        << "the window says the log is full after the clear's event";

    clickWidget(main, kMainPage, "connect_btn");
    if (program.waitForWindow(2000, QStringLiteral("^Warning$")))
        key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("SW: 6760"), 10000)) << program.out().toStdString();
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Error$"))) << program.out().toStdString();

    ASSERT_TRUE(program.end());
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.out().contains(QStringLiteral(
        "The drive STX10001 did not disconnect its secured partition (EVENT_LOG_UPDATE_REQUIRED): left unlocked")))
        << program.out().toStdString();
    EXPECT_EQ(program.out().count(QStringLiteral("left unlocked")), 1) << program.out().right(3000).toStdString();
    EXPECT_TRUE(askTheChip(kFirstSlot).partitionConnected);
    EXPECT_TRUE(driveLocked(kSecondSlot, "STX10002"));
}

} // namespace
