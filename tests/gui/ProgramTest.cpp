// The whole program as a process on a private X display with a tray host,
// its drives played by chip emulators through a private pcscd: start-up and
// the single instance, the window and the tray, signals, drives coming and
// going. A screenshot of each window state goes under the build tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QPushButton>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "ChipProvisioning.h"
#include "Desk.h"
#include "ProgramFixture.h"
#include "core/global_state.h"
#include "mainwindow/MainWindow.h"
#include "ui/framework/ResoursesWrapper.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"

namespace {

using desk::kMainTitle;
using desk::Program;
using desk::run;
using desk::waitFor;

using desk::trayIconWindow;

// The pointer is moved first because xdotool's click names no window here and lands wherever the
// pointer is. The offset 5,5 is relative to the window's top left corner, so the window must be
// larger than that.
void click(unsigned long window, int button = 1)
{
    run(QStringLiteral("xdotool"), {"mousemove", "--window", QString::number(window), "5", "5"});
    run(QStringLiteral("xdotool"), {"click", QString::number(button)});
}

using desk::key;
using desk::screenshot;

// Where a widget lies in the window: the same form laid out offscreen.
QRect widgetRect(const char* name)
{
    // The layout is done once per process, on the first call, and kept by object name. Only
    // rectangles are stored, since the form they came from is destroyed when the block ends.
    // Widgets that share a name, or have none, overwrite each other, so only a unique name gives a
    // dependable place.
    static std::map<std::string, QRect> rects;
    if (rects.empty()) {
        MainWindow window;
        // With this attribute show() still runs the layout, so the sizes read below are final, but
        // no window is mapped.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        for (QWidget* w : window.findChildren<QWidget*>())
            rects[w->objectName().toStdString()] = QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
    }
    // The name has to be an object name of the form: operator[] answers an unknown one with a null
    // rectangle at the origin instead of failing.
    return rects[name];
}

QColor connectButtonColour(const QImage& shot)
{
    const QRect r = widgetRect("connect_btn");
    // One pixel stands for the whole button, 8 to the right of its left edge at half its height: a
    // button whose left edge is at x 100 is read at x 108. The callers pass the colour to accent()
    // or grey().
    return shot.pixelColor(r.left() + 8, r.center().y());
}

// The status image label shows the resource's picture: its most saturated
// opaque pixel appears at the same place in the screenshot.
bool showsIcon(const QImage& shot, const char* label, const QString& resource)
{
    const QRect r = widgetRect(label);
    const QImage icon = QImage(resource)
                            .convertToFormat(QImage::Format_ARGB32)
                            .scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The search keeps the strongest colour because it is the one least likely to match another
    // icon or the background. Partly transparent pixels are left out, as they blend with what lies
    // beneath. On a tie the first pixel in row order stays, and starting from -1 lets even a
    // colourless icon, whose saturation is 0, yield a pixel.
    QPoint best(-1, -1);
    int bestSaturation = -1;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QColor c = icon.pixelColor(x, y);
            if (c.alpha() == 255 && c.hsvSaturation() > bestSaturation) {
                bestSaturation = c.hsvSaturation();
                best = QPoint(x, y);
            }
        }
    // Reached when the resource could not be loaded, which leaves a null image and an empty loop,
    // or when the picture has no fully opaque pixel.
    if (best.x() < 0)
        return false;
    const QColor want = icon.pixelColor(best);
    const QColor got = shot.pixelColor(r.topLeft() + best);
    // Each channel may be off by up to 39, which leaves room for differences in scaling: a wanted
    // red of 200 accepts 161 to 239.
    return std::abs(want.red() - got.red()) < 40 && std::abs(want.green() - got.green()) < 40 &&
           std::abs(want.blue() - got.blue()) < 40;
}

// True within 15 of the colour on each channel: red 216 to 246, green 50 to 80, blue 8 to 38. Red
// and green are then at least 136 apart, so no colour passes both this test and grey().
bool accent(const QColor& c)
{
    return std::abs(c.red() - 0xE7) < 16 && std::abs(c.green() - 0x41) < 16 && std::abs(c.blue() - 0x17) < 16;
}

// Red and blue are each compared with green only, so they may differ by up to 14 from one another:
// 200, 207, 214 still counts as grey. Black and white count as well.
bool grey(const QColor& c)
{
    return std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 8;
}

// On Linux a POSIX shared memory object appears under /dev/shm by its name, and a named semaphore
// with "sem." before it. Either one is enough for true, so a false result means that both are
// gone.
bool markerPresent()
{
    struct stat st {};
    return ::stat("/dev/shm/stolvek_23_", &st) == 0 || ::stat("/dev/shm/sem.stolvek_23_", &st) == 0;
}

class ProgramTest : public ProgramFixture {};

} // namespace

TEST_F(ProgramTest, StartsOnceAndEndsOnSigterm)
{
    Program program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("started"), 10000)) << program.out().toStdString();
    ASSERT_TRUE(program.waitForWindow(10000)) << program.out().toStdString();
    EXPECT_TRUE(markerPresent());

    // Started while the first instance is still running, so it meets the marker checked above and
    // has to end by itself.
    Program second;
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.err().contains(QStringLiteral("Application already running\n"))) << second.err().toStdString();
    EXPECT_NE(program.window(), 0u) << "the first instance is undisturbed";

    const QImage shot = screenshot(program.window(), QStringLiteral("no-device"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(grey(connectButtonColour(shot))) << connectButtonColour(shot).name().toStdString();

    ASSERT_TRUE(program.end());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Signal 15 is SIGTERM. This line together with the normal exit and code 0 shows that the
    // program handled the signal and shut down itself, rather than being killed by it.
    EXPECT_TRUE(program.out().contains(QStringLiteral("[handleSignalStatic] Received hard signal 15.")));
    EXPECT_FALSE(markerPresent());
}

TEST_F(ProgramTest, CloseHidesTheTrayBringsItBackAndQuitsAfterAsking)
{
    Program program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForWindow(10000));
    EXPECT_EQ(trayIconWindow(), 0u) << "no tray icon before the window was closed";

    // The title bar's close button, as a user closes it.
    ASSERT_TRUE(desk::clickCloseButton(program.window()));
    ASSERT_TRUE(waitFor([&] { return program.window() == 0; }, 5000)) << "closing hides the window";
    EXPECT_NE(program.pid(), 0) << "closing does not end the program";
    unsigned long icon = 0;
    // The id is assigned inside the condition, so the window found by the last poll is the one
    // clicked below and used again for the menu.
    ASSERT_TRUE(waitFor([&] { return (icon = trayIconWindow()) != 0; }, 5000));
    click(icon);
    ASSERT_TRUE(program.waitForWindow(5000)) << "a click on the tray icon brings the window back";

    // The menu's close action asks first; the accepting button is focused.
    ASSERT_TRUE(desk::openTrayMenu(program, icon));
    // In a menu with nothing highlighted, Up wraps round to the last entry, which is the close
    // action.
    key(QStringLiteral("Up"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForWindow(5000, QStringLiteral("^Attention$")));
    screenshot(program.window(QStringLiteral("^Attention$")), QStringLiteral("close-question"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(ProgramTest, DrivesComeGoAndHandOver)
{
    const std::string firstState = usersState("STX10001");
    // The drive is inserted before the program starts, so the first choice tests a drive found at
    // start-up, not one that arrives later.
    auto first = startDrive(kFirstSlot, "STX10001", firstState);
    ASSERT_NE(first, nullptr);

    Program program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForWindow(10000));
    ASSERT_TRUE(program.waitForEvent(kChosen, 10000)) << program.out().toStdString();
    // The window redraws after the drive was read: shots until it shows the
    // drive, or for a few seconds.
    QImage shot;
    // The outcome of the wait is dropped on purpose of the checks that follow each call: the last
    // screenshot stays in shot, and they judge it one property at a time, so a timeout shows up as
    // the particular check that failed.
    const auto shows = [&](const char* name, const std::function<bool(const QImage&)>& expected) {
        waitFor(
            [&] {
                shot = screenshot(program.window(), QString::fromLatin1(name));
                return expected(shot);
            },
            5000);
    };
    shows("initialized", [](const QImage& s) {
        return accent(connectButtonColour(s)) && showsIcon(s, "stick_status_dyn_imgarea", Resourses[TokenICO::Green]);
    });
    EXPECT_TRUE(accent(connectButtonColour(shot))) << connectButtonColour(shot).name().toStdString();
    EXPECT_TRUE(showsIcon(shot, "stick_status_dyn_imgarea", Resourses[TokenICO::Green]));
    // Guards the colour tolerance in showsIcon(): the green picture must not pass for the red one
    // too.
    EXPECT_FALSE(showsIcon(shot, "stick_status_dyn_imgarea", Resourses[TokenICO::Red]));

    // Out and in again: each seen within a few passes of the reader monitor.
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(first->control("remove"));
    ASSERT_TRUE(program.waitForEvent(kGone, 5000)) << program.out().toStdString();
    shows("removed", [](const QImage& s) {
        return grey(connectButtonColour(s)) && showsIcon(s, "stick_status_dyn_imgarea", Resourses[TokenICO::Gray]);
    });
    EXPECT_TRUE(grey(connectButtonColour(shot)));
    EXPECT_TRUE(showsIcon(shot, "stick_status_dyn_imgarea", Resourses[TokenICO::Gray]));
    EXPECT_FALSE(showsIcon(shot, "stick_status_dyn_imgarea", Resourses[TokenICO::Green]));
    timer.restart();
    ASSERT_TRUE(first->control("insert"));
    // The last argument counts events since the program started: the choice at start-up was the
    // first, so the reinserted drive makes the second.
    ASSERT_TRUE(program.waitForEvent(kChosen, 5000, 2)) << program.out().toStdString();

    // A second, factory-fresh drive: the first stays primary until it goes.
    auto second = startDrive(kSecondSlot, "STX10002", "");
    ASSERT_NE(second, nullptr);
    // The third addition, after the first drive at start-up and its return. The count of choices
    // must still be 2 afterwards, which shows that the newcomer did not take over.
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("device-added"), 5000, 3));
    EXPECT_EQ(program.eventCount(kChosen), 2);
    ASSERT_TRUE(first->control("remove"));
    ASSERT_TRUE(program.waitForEvent(kChosen, 5000, 3)) << program.out().toStdString();
    const QString out = program.out();
    // The output still holds the earlier choices of the first drive, so only the text from the
    // last choice onwards is searched.
    EXPECT_TRUE(out.mid(out.lastIndexOf(QStringLiteral("choised device:"))).contains(QStringLiteral("STX10002")));
    // The button is grey without a drive as well, so the colour alone would not prove the
    // handover; the serial in the output does that.
    shows("uninitialized", [](const QImage& s) { return grey(connectButtonColour(s)); });
    EXPECT_TRUE(grey(connectButtonColour(shot)));

    ASSERT_TRUE(program.end());
    EXPECT_EQ(program.exitCode(), 0);
}

// A second X display without a tray host, on a number no server of this
// machine uses (abstract X sockets are shared across mount namespaces).
class DisplayWithoutTray {
public:
    // Tries numbers upwards from 900 plus the process id modulo 50, so parallel runs tend to start
    // apart: process 1234 begins at 934. At least 50 numbers are available up to 999. If none
    // works the name stays empty, which the caller has to check.
    DisplayWithoutTray()
    {
        QFile unixSockets(QStringLiteral("/proc/net/unix"));
        const QString taken =
            unixSockets.open(QIODevice::ReadOnly) ? QString::fromLatin1(unixSockets.readAll()) : QString();
        for (int n = 900 + static_cast<int>(QCoreApplication::applicationPid() % 50); n < 1000; ++n) {
            // The newline in the pattern ends the number, so that display 9001 does not make 900
            // look taken.
            if (taken.contains(QStringLiteral("@/tmp/.X11-unix/X%1\n").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            // The server writes its display number to standard output, because of -displayfd 1,
            // and its complaints to standard error. Merging them lets one buffer show both
            // readiness and failure.
            m_xvfb.setProcessChannelMode(QProcess::MergedChannels);
            m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), "-displayfd", "1", "-screen", "0",
                                                  "1024x768x24", "-nolisten", "tcp"});
            QString output;
            const bool ready = m_xvfb.waitForStarted(5000) && waitFor(
                                                                  [&] {
                                                                      m_xvfb.waitForReadyRead(20);
                                                                      output += QString::fromLatin1(m_xvfb.readAll());
                                                                      return output.contains(QLatin1Char('\n')) ||
                                                                             m_xvfb.state() == QProcess::NotRunning;
                                                                  },
                                                                  5000);
            // A newline may also come from an error message, and the wait ends early if the server
            // exits, so readiness alone is not enough: the process must still run and must not
            // have reported a failed listener.
            if (ready && m_xvfb.state() == QProcess::Running &&
                !output.contains(QLatin1String("SocketCreateListener() failed"))) {
                m_display = QStringLiteral(":%1").arg(n);
                return;
            }
            // The same QProcess is started again for the next number, which it refuses while the
            // previous server is running, hence the wait after the kill.
            m_xvfb.kill();
            m_xvfb.waitForFinished(5000);
        }
    }
    ~DisplayWithoutTray()
    {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }
    const QString& name() const { return m_display; }

private:
    QProcess m_xvfb;
    QString m_display;
};

TEST_F(ProgramTest, WithoutATrayItSaysSoAndEndsBeforeAnyMonitor)
{
    // Declared before the program so that it is destroyed after it: the X server outlives its
    // client even when an assertion returns early.
    DisplayWithoutTray display;
    ASSERT_FALSE(display.name().isEmpty());
    Program program;
    program.setEnv(QStringLiteral("DISPLAY"), display.name());
    ASSERT_TRUE(program.start());
    QString box;
    // The diagnostics streamed after the assertion, including the debugger's backtrace, are
    // evaluated only if the wait fails, so they cost nothing in a passing run.
    ASSERT_TRUE(waitFor(
        [&] {
            box =
                run(QStringLiteral("xdotool"),
                    {"search", "--all", "--onlyvisible", "--pid", QString::number(program.pid()), "--name", "^Error$"},
                    nullptr, display.name());
            return !box.isEmpty();
        },
        20000))
        << display.name().toStdString() << "\n"
        << run(QStringLiteral("xwininfo"), {"-root", "-tree"}, nullptr, display.name()).toStdString() << "\n"
        << program.out().toStdString() << program.err().toStdString()
        << run(QStringLiteral("gdb"), {"-p", QString::number(program.pid()), "-batch", "-ex", "thread apply all bt"})
               .toStdString();
    // The search prints one window id per line, and only the first is sent the key.
    run(QStringLiteral("xdotool"), {"key", "--window", box.section(QLatin1Char('\n'), 0, 0), "Return"}, nullptr,
        display.name());
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(program.exitCode(), 255);
    EXPECT_FALSE(program.out().contains(QStringLiteral("DFW::Starting monitor"))) << program.out().toStdString();
    EXPECT_FALSE(program.out().contains(QStringLiteral("CCID was created")));
}

TEST_F(ProgramTest, WithoutThePcscServiceItStartsAndSaysSoOnce)
{
    Program program;
    // The PC/SC client library looks for the service at this socket.
    program.setEnv(QStringLiteral("PCSCLITE_CSOCK_NAME"), QStringLiteral("/nonexistent/pcscd.comm"));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForWindow(10000));
    // The handler's line carries the monitor's text alone (the monitor
    // thread's own line prefixes it).
    const QString message = QStringLiteral("]: Service 'pcscd' didn't run");
    ASSERT_TRUE(program.waitForOutput(message, 5000)) << program.out().toStdString();
    // Time for a repeated message to appear; without the pause the count of 1 could be taken
    // before a second one was printed.
    QThread::msleep(2500);
    EXPECT_EQ(program.out().count(message), 1);
    const QImage shot = screenshot(program.window(), QStringLiteral("no-pcscd"));
    EXPECT_TRUE(grey(connectButtonColour(shot)));
    ASSERT_TRUE(program.end());
    EXPECT_EQ(program.exitCode(), 0);
}

int main(int argc, char* argv[])
{
    // Widgets only lay the form out here, offscreen; the program itself runs
    // on the X display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_global_state::instance()->setApplicationPath(argv[0]);
    // Has to exist before any test calls widgetRect(), which builds a real MainWindow in this
    // process.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
