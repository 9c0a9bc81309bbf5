#include "QuitChecks.h"

#include <memory>

#include "ProgramFixture.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "stolvex/Device.h"
#include "stolvex/StolvexAppletException.h"
#include "testsupport/PcscEnv.h"

using namespace desk;

bool connectAsUser(Program& program)
{
    const QString title = QStringLiteral("^Connection secured partition$");
    clickWidget(program.window(), kMainPage, "connect_btn");
    if (!program.waitForWindow(5000, title))
        return false;
    const unsigned long dialog = program.window(title);
    const FormRects rects(std::make_unique<ConnectSecurePartDialog>(1), windowSize(dialog));
    // The dialog closes after its box: until then it is modal, and the main
    // window takes no close.
    return enterPassword(dialog, rects, "lineEdit", "connect_btn", QString::fromLatin1(kUserPassword)) &&
           answerMessageBox(program, QStringLiteral("^Success$"), 15000) && program.waitForNoWindow(10000, title);
}

bool TwoDriveFixture::addSecondDrive(Program& program)
{
    m_second = startDrive(kSecondSlot, "STX10002", provisionedState("STX10002", {"--user", "--admin-changed"}));
    return m_second && program.waitForEvent(kAdded, 10000, program.eventCount(kAdded) + 1);
}

ChipAfterQuit askTheChip(int slot)
{
    ChipAfterQuit chip;
    std::shared_ptr<Device> device;
    // A disconnection ends with the drive's restart: it is away for a moment.
    const bool here = waitFor(
        [&] {
            try {
                device = std::make_shared<Device>(BaseApplet::CCID, testsupport::readerName(slot), "");
                return true;
            } catch (const std::exception&) {
                return false;
            }
        },
        10000);
    if (!here)
        return chip;
    chip.partitionConnected = device->diskIsConnected(1);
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

QRect notificationArea()
{
    const QRect heading = mainRects(kMainPage)["label_13"];
    const QRect rule = mainRects(kMainPage)["line_5"];
    return QRect(QPoint(heading.left(), heading.bottom() + 1), QPoint(rule.right(), heading.bottom() + 90));
}

bool showsBusyNote(const QImage& shot)
{
    const QRect note(shot.width() / 4, shot.height() - 24, shot.width() / 2, 6);
    if (!shot.rect().contains(note))
        return false;
    double sum = 0;
    for (int y = note.top(); y <= note.bottom(); ++y)
        for (int x = note.left(); x <= note.right(); ++x)
            sum += qGray(shot.pixel(x, y));
    return sum / (note.width() * note.height()) < 60;
}
