/*
 * Ends the program in the ways a user can, then judges from the chips themselves what the quit
 * left behind. After the exit, `driveLocked` asks through `askTheChip`, which opens a connection
 * of its own with `reachTheChip`, so its verdict doesn't rest on the program's report.
 * `expectBothLocked` joins that verdict for both slots with the exit code and the output.
 * `PipeReader` stands apart: it gives the output a reader that can be made to vanish.
 */
#include "QuitChecks.h"

#include <QFile>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProgramFixture.h"
#include "stolvex/Device.h"
#include "stolvex/StolvexAppletException.h"
#include "testsupport/PcscEnv.h"

using namespace desk;

const QString kQuitting = QStringLiteral("Quitting: no further command is sent to a device");

bool TwoDriveFixture::addSecondDrive(Program& program)
{
    m_second = startUsersDrive(kSecondSlot, "STX10002");
    return m_second && program.waitForEvent(kAdded, 10000, program.eventCount(kAdded) + 1);
}

std::shared_ptr<Device> reachTheChip(int slot, int timeoutMs)
{
    std::shared_ptr<Device> device;
    // An exception from the constructor counts as not there yet and leads to another attempt. The
    // wait's own result isn't needed: `device` stays null unless an attempt succeeded.
    waitFor(
        [&] {
            try {
                device = std::make_shared<Device>(BaseApplet::CCID, testsupport::readerName(slot), "");
                return true;
            } catch (const std::exception&) {
                return false;
            }
        },
        timeoutMs);
    return device;
}

ChipAfterQuit askTheChip(int slot)
{
    ChipAfterQuit chip;
    // A disconnection ends with the drive's restart: it is away for a moment.
    const std::shared_ptr<Device> device = reachTheChip(slot);
    // Both fields start as true, so a chip that can't be reached fails the check instead of
    // passing as locked.
    if (!device)
        return chip;
    chip.partitionConnected = device->diskIsConnected(1);
    // Reading the journal is the probe for a session: the applet's refusal means none is open.
    // Other exceptions pass through to the test.
    try {
        device->readEventLog();
    } catch (const StolvexAppletException&) {
        chip.sessionOpen = false;
    }
    return chip;
}

::testing::AssertionResult driveLocked(int slot, const char* serial)
{
    const ChipAfterQuit chip = askTheChip(slot);
    if (!chip.partitionConnected && !chip.sessionOpen)
        return ::testing::AssertionSuccess();
    const char* held = chip.partitionConnected && chip.sessionOpen
                           ? "its secured partition connected and a session open"
                       : chip.partitionConnected ? "its secured partition connected"
                                                 : "a session open";
    return ::testing::AssertionFailure() << "the drive " << serial << " holds " << held;
}

void expectBothLocked(Program& program)
{
    EXPECT_EQ(program.exitCode(), 0) << program.out().right(3000).toStdString();
    EXPECT_FALSE(program.out().contains(QStringLiteral("left unlocked"))) << program.out().right(3000).toStdString();
    EXPECT_TRUE(driveLocked(kFirstSlot, "STX10001"));
    EXPECT_TRUE(driveLocked(kSecondSlot, "STX10002"));
}

const QString kQuitQuestion = QStringLiteral("^Attention$");

::testing::AssertionResult askToQuitFromTheTray(Program& program)
{
    unsigned long icon = 0;
    if (!waitFor([&] { return (icon = trayIconWindow()) != 0; }, 5000))
        return ::testing::AssertionFailure() << "no tray icon";
    if (!openTrayMenu(program, icon))
        return ::testing::AssertionFailure() << "no tray menu";
    key(QStringLiteral("Up"));
    key(QStringLiteral("Return"));
    if (!program.waitForWindow(5000, kQuitQuestion))
        return ::testing::AssertionFailure() << "no question after \"Close application\"";
    return ::testing::AssertionSuccess();
}

QRect notificationArea()
{
    const QRect heading = mainRects(kMainPage)["label_13"];
    const QRect rule = mainRects(kMainPage)["line_5"];
    // Both corner points lie inside a QRect, so with the heading's bottom at 100 the area covers
    // rows 101 to 190.
    return QRect(QPoint(heading.left(), heading.bottom() + 1), QPoint(rule.right(), heading.bottom() + 90));
}

bool showsBusyNote(const QImage& shot)
{
    // Samples six rows in the middle half of the width: for an 800 by 600 shot, x 200 to 599 and y
    // 576 to 581. A null picture, or one under 24 rows high, fails the `contains` test and shows
    // no note.
    const QRect note(shot.width() / 4, shot.height() - 24, shot.width() / 2, 6);
    if (!shot.rect().contains(note))
        return false;
    double sum = 0;
    for (int y = note.top(); y <= note.bottom(); ++y)
        for (int x = note.left(); x <= note.right(); ++x)
            sum += qGray(shot.pixel(x, y));
    return sum / (note.width() * note.height()) < 60;
}

void closeWhileTheDisconnectWaits(Program& program, testsupport::EmulatorProcess& drive, const QString& shots)
{
    const unsigned long main = program.window();
    // A picture not taken shows no note either.
    const QImage before = screenshot(main, shots + QStringLiteral("-before"));
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(showsBusyNote(before));
    // The delay must be in place before the click, so that the disconnection is still waiting for
    // the drive when the close button is pressed.
    ASSERT_TRUE(drive.control("delay 5000"));
    clickWidget(main, kMainPage, "connect_btn");
    ASSERT_TRUE(clickCloseButton(main));
    EXPECT_TRUE(waitFor([&] { return showsBusyNote(screenshot(main, shots + QStringLiteral("-note"))); }, 3000))
        << "no busy note";
    EXPECT_FALSE(program.waitForNoWindow(2000, kMainTitle)) << "the window hid while its action ran";
}

PipeReader::PipeReader(const QString& dir) : m_path(dir + QStringLiteral("/output-pipe"))
{
    const QByteArray path = QFile::encodeName(m_path);
    ::unlink(path.constData()); // a reader before this one left its pipe
    if (::mkfifo(path.constData(), 0600) != 0)
        return;
    // Open before the program's side, which would otherwise wait for a reader.
    m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // The thread closes the descriptor as it ends, so nothing else may close it. Its steady
    // reading keeps the pipe from filling up, which would block the program's writes. The 50 ms
    // poll limit lets it notice `leave` soon even when no output comes.
    m_thread = std::thread([this] {
        char buffer[4096];
        while (!m_leave.load()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1 && (p.revents & POLLIN)) {
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                (void)n;
            } else if (p.revents & POLLHUP)
                QThread::msleep(20); // no writer yet, or none any more
        }
        ::close(m_fd);
    });
}

PipeReader::~PipeReader()
{
    leave();
}

QString PipeReader::redirections() const
{
    return QStringLiteral("1>'%1' 2>&1").arg(m_path);
}

void PipeReader::leave()
{
    // Joining means the read end is closed on return. A second call, such as the destructor's,
    // finds nothing to join.
    m_leave.store(true);
    if (m_thread.joinable())
        m_thread.join();
}
