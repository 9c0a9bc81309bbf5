// What a long wait for a slow drive shows, in the whole program: the quit's
// lock of a drive that answers each command 1.5 s late (its seven commands
// take ten seconds) is told on the main window while the window shows
// (SIGTERM), and on the tray icon's message while the window is hidden (the
// tray's "Close application"), naming the drive and the step, until the
// program has ended. The GUI thread waits inside the quit then: what the
// screen shows is judged on screenshots.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <csignal>

#include <memory>

#include "CloseWindow.h"
#include "Desk.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"
#include "ui/framework/BusyNote.h"

using namespace desk;

namespace {

class ProgramWaitNote : public ProgramFixture {};

constexpr int kLateMs = 1500;
// How near the icon a message beside it opens: its arrow points at the icon.
constexpr int kBesideIcon = 32;
// How long the tray is held after the quit began to tell its wait: the note
// is told again every tenth of a second meanwhile.
constexpr int kTrayHeldMs = 1000;
const QString kToldSlow = QStringLiteral("Waiting for the drive STX10001 to answer its lock at the quit");

// The main window's note with TEXT, drawn offscreen at the window's size.
FormRects noteAt(QSize size, const QString& text)
{
    auto form = std::make_unique<QWidget>();
    form->resize(size);
    return FormRects(std::move(form), size, [text](QWidget& w) {
        w.resize(w.size());
        BusyNote note(&w);
        note.showLasting(text);
    });
}

const QString kDisconnectNote =
    QStringLiteral("Waiting for the drive STX10001 to answer: disconnecting the secured partition before the program "
                   "closes.\n"
                   "Do not remove the drive until the program has closed.");
const QString kSignOutNote =
    QStringLiteral("Waiting for the drive STX10001 to answer: closing the session before the program closes.\n"
                   "Do not remove the drive until the program has closed.");

TEST_F(ProgramWaitNote, TheQuitsLockOfASlowDriveIsShownOnTheWindowUntilTheEnd)
{
    auto drive = startUsersDrive();
    ASSERT_NE(drive, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    ASSERT_TRUE(connectAsUser(program)) << program.out().toStdString();
    const unsigned long main = program.window();
    ASSERT_NE(main, 0u);
    ASSERT_FALSE(showsBusyNote(screenshot(main, QStringLiteral("wait-note-before"))));
    ASSERT_TRUE(drive->control("delay " + std::to_string(kLateMs) + " each"));
    program.terminate();
    // The note comes once the lock has waited a second, and stays while it
    // runs, each step in its own words: the partition's disconnection (its
    // commands take seconds), then its last step, the sign-out.
    const FormRects disconnecting = noteAt(windowSize(main), kDisconnectNote);
    const FormRects signingOut = noteAt(windowSize(main), kSignOutNote);
    const QRect note = disconnecting["busy_note_lbl"].adjusted(6, 6, -6, -6);
    ASSERT_FALSE(note.isEmpty());
    QImage shot;
    EXPECT_TRUE(waitFor(
        [&] {
            shot = screenshot(main, QStringLiteral("wait-note-disconnect"));
            return showsRather(shot, disconnecting.image(), signingOut.image(), note) &&
                   readsLike(shot, disconnecting.image(), note);
        },
        20 * kLateMs))
        << "no note of the disconnection's wait on the window";
    EXPECT_TRUE(waitFor(
        [&] {
            shot = screenshot(main, QStringLiteral("wait-note-sign-out"));
            return readsLike(shot, signingOut.image(), signingOut["busy_note_lbl"].adjusted(6, 6, -6, -6));
        },
        20 * kLateMs))
        << "no note of the sign-out's wait on the window";
    EXPECT_TRUE(program.waitForExit(30000));
    drive->control("delay 0 each");
    EXPECT_EQ(program.exitCode(), 0) << program.out().toStdString();
    const QString out = program.out();
    EXPECT_TRUE(out.contains(QStringLiteral("Waiting for the drive STX10001 to answer its lock at the quit")));
}

TEST_F(ProgramWaitNote, TheQuitsLockOfASlowDriveIsShownOnTheTrayWhileTheWindowIsHidden)
{
    auto drive = startUsersDrive();
    ASSERT_NE(drive, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    ASSERT_TRUE(connectAsUser(program)) << program.out().toStdString();
    const unsigned long main = program.window();
    ASSERT_TRUE(main && requestWindowClose(main));
    ASSERT_TRUE(program.waitForNoWindow(5000, kMainTitle));
    ASSERT_TRUE(askToQuitFromTheTray(program));
    ASSERT_TRUE(drive->control("delay " + std::to_string(kLateMs) + " each"));
    // The tray is slow to take the icon in: it takes nothing in while the
    // test holds it stopped, from before the quit until a second after the
    // quit began to tell its wait.
    const pid_t trayer = static_cast<pid_t>(qEnvironmentVariableIntValue("STOLVEX_TRAYER_PID"));
    ASSERT_GT(trayer, 0);
    ::kill(trayer, SIGSTOP);
    key(QStringLiteral("Return"));
    const bool quitting = program.waitForOutput(kQuitting, 10000);
    const bool told = program.waitForOutput(kToldSlow, 20 * kLateMs);
    QTest::qWait(kTrayHeldMs);
    ::kill(trayer, SIGCONT);
    ASSERT_TRUE(quitting);
    EXPECT_TRUE(told) << program.out().right(3000).toStdString();
    // The close hid the icon; it comes back, and its message tells the wait
    // while the lock runs.
    unsigned long message = 0;
    EXPECT_TRUE(waitFor([&] { return (message = program.tooltip()) != 0; }, 20 * kLateMs)) << "no message";
    if (message) {
        // The first message opens beside the icon, not where the icon was
        // before the tray took it in.
        const QRect shown = windowRect(message);
        const unsigned long icon = trayIconWindow();
        const QRect beside =
            icon ? windowRect(icon).adjusted(-kBesideIcon, -kBesideIcon, kBesideIcon, kBesideIcon) : QRect();
        EXPECT_TRUE(beside.intersects(shown))
            << "the message at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
            << ", the icon at " << beside.x() + kBesideIcon << "," << beside.y() + kBesideIcon;
        const QImage shot = screenshot(message, QStringLiteral("wait-note-tray"));
        EXPECT_GT(shot.width(), 100);
        EXPECT_NE(icon, 0u) << "the tray icon went before the lock ended";
        EXPECT_FALSE(program.window()) << "the hidden window came back";
    }
    EXPECT_TRUE(program.waitForExit(30000));
    drive->control("delay 0 each");
    EXPECT_EQ(program.exitCode(), 0) << program.out().toStdString();
}

} // namespace
