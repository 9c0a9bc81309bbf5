// The administration of other drives, reached from the running program with
// two drives: the master's generator seeded through the keystroke dialog
// (which also stores the master key the administration needs), the master's
// volumes mounted and announced as run-app announces them, the master's
// secured partition connected, then the administration dialog listing the
// other drive and running the command chosen on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "ManageProgram.h"
#include "dialogs/manage_devices_dialog.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"

using namespace desk;

namespace {

using manageprogram::clickApply;
using manageprogram::kPolled;
using manageprogram::listsAnInitializedDrive;
using manageprogram::listsRow;
using manageprogram::ProgramManage;
using manageprogram::showsCommand;

// The other drive is listed; "Update PDSCh" chosen in the list and applied
// (refused: that drive was not initialized by this master) leaves the
// command chosen and the row as they were, so a second Apply updates again
// and never runs the export the row would offer by itself.
TEST_F(ProgramManage, TheAdministrationDialogShowsTheOtherDriveAndKeepsTheChosenCommand)
{
    std::unique_ptr<testsupport::EmulatorProcess> master, other;
    Program program;
    unsigned long main = 0, dialog = 0;
    openAdministration(program, master, other, {"--user", "--admin-changed"}, main, dialog);
    if (HasFatalFailure())
        return;
    screenshot(main, QStringLiteral("administration-two-drives-main"));

    // The other drive is listed with its state: a green "Initialized" tag in
    // the table (the master itself is not listed).
    EXPECT_TRUE(listsAnInitializedDrive(dialog, QStringLiteral("administration-two-drives"))) << "no drive listed";

    ASSERT_TRUE(chooseCommand(program, dialog, ListCommand::UpdatePDSCh)) << program.out().right(3000).toStdString();
    const auto refusal = [] {
        return std::make_unique<MessageDialog>(
            QStringLiteral("Attention"), QStringLiteral("It is impossible to update the PDSh"),
            QStringLiteral("The administrator device is not a child for\nthe selected"), MessageDialog::Warning,
            std::vector<MessageDialogButton*>{MessageDialogButton::confirming(QString::fromUtf8("\u041E\u041A"))});
    };
    const QString refusalTitle = QStringLiteral("^Attention$");
    const QString journalRead = QStringLiteral("command GET EVENT JOURNAL");
    const QString journalCleared = QStringLiteral("command UPDATE JOURNAL");
    const int readBefore = program.eventCount(journalRead), clearedBefore = program.eventCount(journalCleared);
    for (int apply = 1; apply <= 2; ++apply) {
        SCOPED_TRACE(apply);
        ASSERT_TRUE(clickApply(dialog, DeviceRowStatus::Initialized, QStringLiteral("update-chosen-%1").arg(apply),
                               ListCommand::UpdatePDSCh));
        ASSERT_TRUE(answerDialog(program, refusalTitle, refusal, "text:\u041E\u041A", 30000))
            << "the update was not run\n"
            << program.out().right(3000).toStdString();
        // Two passes of the poller after the refusal: a row marked to be
        // read again would be read, and its table drawn, by then.
        const int polled = program.eventCount(kPolled);
        ASSERT_TRUE(program.waitForEvent(kPolled, 10000, polled + 2)) << program.out().right(3000).toStdString();
        EXPECT_TRUE(listsRow(dialog, DeviceRowStatus::Initialized, QStringLiteral("update-kept-%1").arg(apply),
                             ListCommand::UpdatePDSCh))
            << "the command chosen fell back";
        EXPECT_FALSE(showsCommand(dialog, ListCommand::ExportEventLogs, QStringLiteral("update-kept-%1").arg(apply)));
    }
    // Nothing of the export reached a drive: no journal read, none cleared.
    EXPECT_EQ(program.eventCount(journalRead), readBefore);
    EXPECT_EQ(program.eventCount(journalCleared), clearedBefore);
    ASSERT_TRUE(program.end());
}

// The template cannot be read (the drive refuses GET ADDITIONAL DEVICE INFO
// DATA): the warning opens over the editor, once the window manager has
// placed the editor, not where the editor was before.
TEST_F(ProgramManage, TheTemplateEditorsReadFailureOpensOverTheEditor)
{
    std::unique_ptr<testsupport::EmulatorProcess> master, other;
    Program program;
    unsigned long main = 0, dialog = 0;
    // A fresh other drive: "Initialize by template" is its command, whose
    // row holds the editor's button.
    openAdministration(program, master, other, {}, main, dialog, {"--template"});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(master->control("sw 670B on 000A"));
    {
        const auto rects = manageprogram::administrationDrawn(windowSize(dialog), DeviceRowStatus::Uninitialized,
                                                              ListCommand::InitializeByTemplate, true);
        clickAt(dialog, spot((*rects)["EditTmpBtn"], Spot::Centre));
    }
    const QString editorTitle = QStringLiteral("^Device Initialization$");
    const QString warningTitle = QStringLiteral("^Warning$");
    ASSERT_TRUE(program.waitForWindow(15000, editorTitle)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(program.waitForWindow(15000, warningTitle)) << program.out().right(3000).toStdString();
    const unsigned long editor = program.window(editorTitle);
    const unsigned long warning = program.window(warningTitle);
    // Both windows settled where the window manager keeps them.
    QRect editorRect, warningRect;
    ASSERT_TRUE(waitFor(
        [&] {
            const QRect e = windowRect(editor), w = windowRect(warning);
            const bool same = e == editorRect && w == warningRect;
            editorRect = e;
            warningRect = w;
            return same && !e.isNull() && !w.isNull() && e.contains(w);
        },
        10000))
        << "the warning at " << warningRect.x() << "," << warningRect.y() << " " << warningRect.width() << "x"
        << warningRect.height() << ", the editor at " << editorRect.x() << "," << editorRect.y() << " "
        << editorRect.width() << "x" << editorRect.height();
    screenshot(warning, QStringLiteral("template-unreadable"));
    EXPECT_LE(std::abs(warningRect.center().x() - editorRect.center().x()), editorRect.width() / 8);
    EXPECT_LE(std::abs(warningRect.center().y() - editorRect.center().y()), editorRect.height() / 8);
    ASSERT_TRUE(answerMessageBox(program, warningTitle, 10000));
    ASSERT_TRUE(program.end());
}

} // namespace
