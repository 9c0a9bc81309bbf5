// Closing windows never ends the program, and never hides a window whose
// action still waits. With two drives in, the user's Disconnect of the
// first waits for it, 5 s late: the title bar's close is refused with the
// busy note and the window stays. Its box closed by the title bar, the
// window closed to the tray, the tray's question closed by the window
// manager: the program runs on. A box that comes while the window is hidden
// (the drive now primary fails its firmware check), closed, leaves it
// running too. Its "Close application" then ends it, and neither chip holds
// a connected partition or a session.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "CloseWindow.h"
#include "Desk.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"
#include "testsupport/PcscEnv.h"

using namespace desk;

namespace {

class ProgramCloseWindow : public TwoDriveFixture {};

TEST_F(ProgramCloseWindow, ClosesAreRefusedWhileAnActionWaitsAndNoClosedBoxEndsTheProgram)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    ASSERT_TRUE(addSecondDrive(program)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(connectAsUser(program)) << program.out().right(3000).toStdString();
    const unsigned long main = program.window();
    ASSERT_NO_FATAL_FAILURE(closeWhileTheDisconnectWaits(program, *m_drive, QStringLiteral("close-window")));
    ASSERT_TRUE(program.waitForEvent(kSwitched, 15000, 2)) << program.out().right(3000).toStdString();
    // A box the Disconnect shows, closed by its title bar.
    if (program.waitForWindow(3000, QStringLiteral("^Success$"))) {
        ASSERT_TRUE(clickCloseButton(program.window(QStringLiteral("^Success$"))));
        ASSERT_TRUE(program.waitForNoWindow(5000, QStringLiteral("^Success$")));
    }
    EXPECT_FALSE(program.waitForExit(2000)) << "the program ended with the box";
    EXPECT_NE(program.window(), 0u);

    // Connected again (the drive restarted after the Disconnect), so that
    // the quit has a partition to lock.
    ASSERT_TRUE(program.waitForEvent(kAdded, 10000, 3)) << program.events().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(connectAsUser(program)) << program.out().right(3000).toStdString();

    // Nothing waits now: the close hides the window into the tray.
    ASSERT_TRUE(clickCloseButton(main));
    ASSERT_TRUE(program.waitForNoWindow(5000, kMainTitle));
    // The tray's question, closed by the window manager, is a refusal.
    ASSERT_TRUE(askToQuitFromTheTray(program));
    ASSERT_TRUE(requestWindowClose(program.window(kQuitQuestion)));
    ASSERT_TRUE(program.waitForNoWindow(5000, kQuitQuestion));
    EXPECT_FALSE(program.waitForExit(3000)) << "the program ended with the question";
    EXPECT_EQ(program.window(), 0u) << "the window came back with the closed question";

    ASSERT_TRUE(askToQuitFromTheTray(program));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForExit(15000));
    expectBothLocked(program);
}

// The window hidden in the tray, the primary drive leaves and the other,
// whose firmware's checksum is not the one the program knows, takes its
// place: its error box comes up alone on the desktop. Closed by the window
// manager, it leaves the program running.
TEST_F(ProgramCloseWindow, ABoxClosedWhileTheWindowIsHiddenLeavesTheProgramRunning)
{
    Program program;
    ASSERT_TRUE(startWithUsersDrive(program));
    const QString config = QDir(m_dir.path()).filePath(QStringLiteral("foreign-firmware.conf"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("checksum=" + QByteArray(32, '\x5a').toHex() + "\n");
    }
    testsupport::EmulatorOptions options;
    options.serial = "STX10002";
    options.vpcdPort = testsupport::vpcdPort(kSecondSlot);
    options.stateFile = provisionedState("STX10002", {"--user", "--admin-changed"});
    options.extraArgs = {"--config", config.toStdString()};
    testsupport::EmulatorProcess second(options);
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(program.waitForEvent(kAdded, 10000, 2)) << program.out().right(3000).toStdString();

    ASSERT_TRUE(clickCloseButton(program.window()));
    ASSERT_TRUE(program.waitForNoWindow(5000, kMainTitle));
    ASSERT_TRUE(m_drive->control("remove"));
    ASSERT_TRUE(program.waitForEvent(kGone, 10000)) << program.out().right(3000).toStdString();
    const QString alarm = QStringLiteral("^Error$");
    ASSERT_TRUE(program.waitForWindow(10000, alarm)) << program.out().right(3000).toStdString();
    EXPECT_EQ(program.window(), 0u) << "the window stays hidden under the box";
    ASSERT_TRUE(requestWindowClose(program.window(alarm)));
    ASSERT_TRUE(program.waitForNoWindow(5000, alarm));
    EXPECT_FALSE(program.waitForExit(3000)) << "the program ended with the box";

    ASSERT_TRUE(askToQuitFromTheTray(program));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForExit(15000));
    EXPECT_EQ(program.exitCode(), 0) << program.out().right(3000).toStdString();
    ASSERT_TRUE(m_drive->control("insert"));
    EXPECT_TRUE(driveLocked(kFirstSlot, "STX10001"));
    EXPECT_TRUE(driveLocked(kSecondSlot, "STX10002"));
}

} // namespace
