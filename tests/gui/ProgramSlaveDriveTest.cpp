// The other drive's password dialog of the administration, in the running
// program: the drive leaves and comes back while the dialog is open, and
// the password then typed reaches no drive.
#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <vector>

#include "ChipProvisioning.h"
#include "ManageProgram.h"
#include "PasswordForms.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/manage_devices_dialog.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/TextTables.h"

using namespace desk;

namespace {

using manageprogram::ProgramManage;

QByteArray contents(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ProgramManage, ThePasswordOfADriveThatLeftAndCameBackGoesToNoDrive)
{
    std::unique_ptr<testsupport::EmulatorProcess> master, other;
    Program program;
    unsigned long main = 0, dialog = 0;
    // A blocked user: the dialog offers to unlock it first.
    openAdministration(program, master, other, {"--user", "--admin-changed", "--block"}, main, dialog);
    if (HasFatalFailure())
        return;
    {
        const FormRects rects(std::make_unique<ManageDevicesDialog>(), windowSize(dialog));
        clickAt(dialog, spot(rects["exec_btn"], Spot::Centre));
    }
    const LocalizedMessage& t = SharedMessages::kUnlockConfirmation;
    const auto confirmation = [&t]() -> std::unique_ptr<QWidget> {
        return std::make_unique<MessageDialog>(
            t.title.text(), t.header.text(), t.details.text(), MessageDialog::Warning,
            std::vector<MessageDialogButton*>{MessageDialogButton::confirming(t.accept.text()),
                                              MessageDialogButton::cancelling(t.refuse.text())});
    };
    ASSERT_TRUE(answerDialog(program, QLatin1Char('^') + t.title.text() + QLatin1Char('$'), confirmation,
                             ("text:" + t.accept.text().toStdString()).c_str(), 15000))
        << program.out().right(3000).toStdString();
    // The dialog names the drive it acts on.
    const QString passwordTitle = QStringLiteral("^Set a new user password \\(drive STX10002\\)$");
    ASSERT_TRUE(program.waitForWindow(10000, passwordTitle)) << program.out().right(3000).toStdString();
    const unsigned long change = program.window(passwordTitle);

    // The drive leaves and comes back: a new drive for the program.
    const int added = program.eventCount(kAdded);
    ASSERT_TRUE(other->control("remove"));
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("drive-removed"), 10000))
        << program.out().right(3000).toStdString();
    ASSERT_TRUE(other->control("insert"));
    ASSERT_TRUE(program.waitForEvent(kAdded, 15000, added + 1));
    ASSERT_TRUE(other->control("save"));
    ASSERT_TRUE(master->control("save"));
    const QByteArray otherBefore = contents(other->stateFile());
    const QByteArray masterBefore = contents(master->stateFile());
    ASSERT_FALSE(otherBefore.isEmpty());

    {
        const FormRects rects(userPasswordLayout(), windowSize(change));
        ASSERT_TRUE(typeNewPassword(change, rects, QStringLiteral("Slave2026"), QStringLiteral("slave-password")));
        screenshot(change, QStringLiteral("slave-password-typed"));
        // A click that comes before the typing was taken is clicked again,
        // as a person would.
        const QString clicked = QStringLiteral("slave-password-change-asked");
        for (int tries = 0; tries < 3 && program.eventCount(clicked) == 0; ++tries) {
            clickAt(change, spot(rects["change_btn"], Spot::Centre));
            program.waitForEvent(clicked, 3000);
        }
        ASSERT_GT(program.eventCount(clicked), 0);
    }
    // The user reads that the drive is gone.
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Error$"), 15000)) << program.out().right(3000).toStdString();
    EXPECT_TRUE(program.waitForEvent(QStringLiteral("slave-password-not-changed STX10002 gone"), 5000))
        << program.out().right(6000).toStdString();
    ASSERT_TRUE(program.waitForNoWindow(10000, passwordTitle));
    // Neither drive changed: no password, no sign-in, nothing journalled.
    ASSERT_TRUE(other->control("save"));
    ASSERT_TRUE(master->control("save"));
    EXPECT_EQ(contents(other->stateFile()), otherBefore);
    EXPECT_EQ(contents(master->stateFile()), masterBefore);
    ASSERT_TRUE(program.end());
}

} // namespace
