// Which drive the program works with when two are in. A dialog's commands
// go to the drive it was opened for or to none: the wizard open for one
// drive, another drive arrives, the first leaves and comes back (the other is
// now the primary device), and Initialize tells the administrator to sign in
// again and closes, sending the other drive nothing. The restart that ends
// the user's Disconnect takes the drive away for a moment: when it is back,
// the window shows it again, or says which drive it shows instead.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QStackedWidget>

#include <cstdlib>
#include <memory>

#include "Desk.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"
#include "WizardWalk.h"
#include "mainwindow/MainWindow.h"
#include "testsupport/PcscEnv.h"

using namespace desk;

namespace {

class ProgramDriveChoice : public TwoDriveFixture {};

// Dark pixels (text, the black warning sign) among the device page's
// notification lines.
int darkNotificationPixels(const QImage& shot)
{
    int n = 0;
    const QRect r = notificationArea().intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 90)
                ++n;
    return n;
}

// The device page laid out offscreen with that serial number in its field.
std::unique_ptr<FormRects> pageShowing(const QString& serial, QSize size)
{
    return std::make_unique<FormRects>(std::make_unique<MainWindow>(), size, [serial](QWidget& w) {
        w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(kMainPage);
        w.findChild<QLineEdit*>(QStringLiteral("sn_dyn_textarea"))->setText(serial);
    });
}

TEST_F(ProgramDriveChoice, TheWizardsDriveLeftAndCameBackAndTheOtherDriveGetsNothing)
{
    auto chosen = startDrive(2, "STX10002", provisionedState("STX10002", {"--admin-changed"}));
    ASSERT_NE(chosen, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    ASSERT_TRUE(openAdministrationPage(program));

    unsigned long wizard = 0;
    const auto password =
        openWizardToPasswords(program, wizard, QStringLiteral("SKZI-0002"), QStringLiteral("choice-wizard-page-"));
    ASSERT_NE(password, nullptr);

    // Another drive arrives; the wizard's drive leaves and comes back, so the
    // other one is the primary device now. Its DELETE ACCOUNT, the first
    // change an initialization sends, would come back with a word of its own.
    const QString added = kAdded;
    auto other = startUsersDrive();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(program.waitForEvent(added, 10000, 2)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(other->control("sw 6A88 on 1002"));
    const int chosenBefore = program.eventCount(kChosen);
    const int before = program.out().size();
    ASSERT_TRUE(chosen->control("remove"));
    // The wizard closes with the loss sentence while its drive is away, so
    // nothing of it can go to the drive that is primary now.
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Error$"), 15000)) << program.out().right(3000).toStdString();
    EXPECT_TRUE(program.waitForNoWindow(10000, kWizardTitle)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(program.waitForEvent(kChosen, 10000, chosenBefore + 1)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(chosen->control("insert"));
    ASSERT_TRUE(program.waitForEvent(added, 10000, 3)) << program.out().right(3000).toStdString();
    const QString after = program.out().mid(before);
    EXPECT_TRUE(after.contains(QStringLiteral("InitStickDialog: the drive STX10002 has gone; nothing is sent")))
        << after.toStdString();
    for (const char* command : {"DELETE ACCOUNT", "CREATE ACCOUNT", "ON/OFF TUNNELLING", "SW: 6a88"})
        EXPECT_FALSE(after.contains(QLatin1String(command))) << command << "\n" << after.toStdString();
    ASSERT_TRUE(program.end());
}

// With STX10001 and STX10002 in, the user connects and disconnects
// STX10001, which restarts: STX10002 is the primary device while it is away.
// Once STX10001 is back the window either shows it again, or shows STX10002
// and says so in a notification line. Then the quit leaves both locked.
TEST_F(ProgramDriveChoice, AfterTheRestartItSentTheWindowShowsTheDriveOrSaysWhichItShows)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const unsigned long main = program.window();
    ASSERT_TRUE(addSecondDrive(program)) << program.out().right(3000).toStdString();
    const QString firstChosen =
        kChosen + QLatin1Char(' ') + QString::fromStdString(testsupport::readerName(kFirstSlot));
    const QString secondChosen =
        kChosen + QLatin1Char(' ') + QString::fromStdString(testsupport::readerName(kSecondSlot));
    ASSERT_EQ(program.eventCount(firstChosen), 1) << program.events().join(QLatin1Char('\n')).toStdString();

    const QSize size = windowSize(main);
    const auto showsFirst = pageShowing(QStringLiteral("STX10001"), size);
    const auto showsSecond = pageShowing(QStringLiteral("STX10002"), size);
    const QRect field = (*showsFirst)["sn_dyn_textarea"];
    const QImage before = screenshot(main, QStringLiteral("restart-before"));
    ASSERT_TRUE(showsRather(before, showsFirst->image(), showsSecond->image(), field))
        << "the window shows STX10001 first";
    const int quietLines = darkNotificationPixels(before);

    ASSERT_TRUE(connectAsUser(program)) << program.out().right(3000).toStdString();
    // Disconnect: no volume of the drive is mounted here, so no question
    // about one comes first.
    clickWidget(main, kMainPage, "connect_btn");
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("command REBOOT DEVICE"), 15000))
        << program.out().right(3000).toStdString();
    answerMessageBox(program, QStringLiteral("^Success$"), 2000);
    // Away for a moment: the other drive is chosen; then it is back.
    ASSERT_TRUE(program.waitForEvent(secondChosen, 10000)) << program.events().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(program.waitForEvent(kAdded, 10000, 3)) << program.events().join(QLatin1Char('\n')).toStdString();

    // Chosen again, or kept out of the primary's place.
    const bool chosenAgain = program.waitForEvent(firstChosen, 3000, 2);
    if (chosenAgain) {
        EXPECT_TRUE(waitFor(
            [&] {
                return showsRather(screenshot(main, QStringLiteral("restart-back")), showsFirst->image(),
                                   showsSecond->image(), field);
            },
            5000))
            << "STX10001 is the primary device again, and the window shows it";
    } else {
        bool theSecond = false;
        int lines = 0;
        EXPECT_TRUE(waitFor(
            [&] {
                const QImage shot = screenshot(main, QStringLiteral("restart-other"));
                theSecond = showsRather(shot, showsSecond->image(), showsFirst->image(), field);
                lines = darkNotificationPixels(shot);
                return theSecond && lines > quietLines + 100;
            },
            5000))
            << "the window shows STX10002 (" << theSecond << ") and says that it does (" << lines
            << " dark pixels among the notifications, " << quietLines << " before)";
    }

    ASSERT_TRUE(program.end());
    expectBothLocked(program);
}

} // namespace
