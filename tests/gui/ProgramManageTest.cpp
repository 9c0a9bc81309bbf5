// The administration of other drives, reached from the running program with
// two drives: the master's generator seeded through the keystroke dialog
// (which also stores the master key the administration needs), the master's
// volumes mounted and announced as run-app announces them, the master's
// secured partition connected, then the administration dialog listing the
// other drive.
#include <gtest/gtest.h>

#include <memory>

#include "ManageProgram.h"
#include "dialogs/manage_devices_dialog.h"

using namespace desk;

namespace {

using manageprogram::listsAnInitializedDrive;
using manageprogram::ProgramManage;

TEST_F(ProgramManage, TheAdministrationDialogShowsTheOtherDrive)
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
    ASSERT_TRUE(program.end());
}

} // namespace
