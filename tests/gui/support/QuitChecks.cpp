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

ChipAfterQuit askTheChip()
{
    ChipAfterQuit chip;
    auto device = std::make_shared<Device>(BaseApplet::CCID, testsupport::readerName(0), "");
    chip.partitionConnected = device->diskIsConnected(1);
    try {
        device->readEventLog();
    } catch (const StolvexAppletException&) {
        chip.sessionOpen = false;
    }
    return chip;
}
