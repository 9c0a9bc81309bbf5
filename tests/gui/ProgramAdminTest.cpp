// The administrator at a factory-fresh drive, with real clicks: first
// sign-in with the factory password, the administration page restricted
// until the password is changed, signed out by the change, signed in with
// the new one, then the initialization wizard page by page to a drive with a
// user who is asked to change the password at the first connection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStackedWidget>

#include <memory>
#include <vector>

#include "BoxReads.h"
#include "ChipStateFile.h"
#include "Desk.h"
#include "ProgramFixture.h"
#include "WizardWalk.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "init/init_stick_dialog.h"
#include "mainwindow/MainWindow.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"

using namespace desk;

namespace {

struct LayoutOnlyChangePwd : ChangePwdDialog {
    LayoutOnlyChangePwd(Mode mode, IAM iam, Change change) : ChangePwdDialog(mode, iam, change, nullptr, NoPolicyRead{})
    {
    }
};

// The administration page's controls, and which of them an administrator
// who still has the factory password may use.
struct Control {
    const char* name;
    bool beforeChange;
    bool withoutUser; // once changed, on a drive without a user
};
const Control kAdminControls[] = {
    {"more_info_btn", true, true},       {"change_admin_pwd_btn", true, true},
    {"journal_btn", true, true},         {"factory_reset_btn", true, true},
    {"init_pdsch_btn", false, true},     {"init_dev_btn", false, true},
    {"admin_devices_btn", false, false}, {"change_user_pwd_btn", false, false},
    {"unlock_device_btn", false, false}, {"connecting_secrd_part_btn", false, false},
};

// A white button is drawn white while enabled and grey while disabled: the
// colour just inside its left edge, away from its text.
bool drawnEnabled(const QImage& shot, const QRect& r)
{
    int sum = 0, n = 0;
    for (int y = r.center().y() - 4; y <= r.center().y() + 4; ++y)
        for (int x = r.left() + 4; x <= r.left() + 8; ++x, ++n)
            sum += qGray(shot.pixel(x, y));
    return n > 0 && sum / n >= 248;
}

// The administration page's buttons drawn other than expected.
std::vector<std::string> controlsUnlike(unsigned long window, bool (*expected)(const Control&), const char* shotName)
{
    // The pointer off the window, so that no button shows its hover look.
    run(QStringLiteral("xdotool"), {"mousemove", "1270", "790"});
    // The page redraws after the pointer left: shots until it shows what is
    // expected, or for a few seconds.
    std::vector<std::string> unlike;
    waitFor(
        [&] {
            const QImage shot = screenshot(window, QString::fromLatin1(shotName));
            unlike.clear();
            for (const Control& c : kAdminControls)
                if (drawnEnabled(shot, mainRects(kAdminPage)[c.name]) != expected(c))
                    unlike.push_back(c.name);
            return unlike.empty();
        },
        5000);
    return unlike;
}

class ProgramAdmin : public ProgramFixture {};

TEST_F(ProgramAdmin, FactoryFreshDriveFromFirstSignInToInitializedWithAUser)
{
    auto drive = startDrive(0, "STX10001", "");
    ASSERT_NE(drive, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    const unsigned long main = program.window();

    // The factory password lets the administrator in, to a restricted page.
    ASSERT_TRUE(signInAsAdministrator(program, QString::fromLatin1(kFactoryAdminPassword)))
        << program.out().toStdString();
    ASSERT_TRUE(waitForPage(main, kAdminPage)) << "the factory password is accepted";
    EXPECT_EQ(controlsUnlike(
                  main, [](const Control& c) { return c.beforeChange; }, "admin-factory-password"),
              std::vector<std::string>{});

    // A new administrator password; the change signs the administrator out.
    clickWidget(main, kAdminPage, "change_admin_pwd_btn");
    const QString changeTitle = QStringLiteral("^Set a new administrator password$");
    ASSERT_TRUE(program.waitForWindow(5000, changeTitle));
    const unsigned long change = program.window(changeTitle);
    {
        const FormRects rects(std::make_unique<LayoutOnlyChangePwd>(ChangePwdDialog::Authenticated,
                                                                    ChangePwdDialog::IamAdmin,
                                                                    ChangePwdDialog::ChangeAdmin),
                              windowSize(change));
        clickAt(change, spot(rects["new_pwd_le"], Spot::Centre));
        type(QString::fromLatin1(kChangedAdminPassword));
        clickAt(change, spot(rects["approve_new_pwd_le"], Spot::Centre));
        type(QString::fromLatin1(kChangedAdminPassword));
        clickAt(change, spot(rects["change_btn"], Spot::Centre));
    }
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Success$"), 15000)) << program.out().toStdString();
    ASSERT_TRUE(waitForPage(main, kMainPage)) << "signed out after the change";

    // The old password is refused now, the new one opens the whole page.
    ASSERT_NE(enterAdministratorPassword(program, QString::fromLatin1(kFactoryAdminPassword)), 0u);
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Error$"), 15000)) << "the old password is refused";
    ASSERT_TRUE(cancelSignIn(program));
    ASSERT_TRUE(openAdministrationPage(program));
    // No user yet: what needs one stays off.
    EXPECT_EQ(controlsUnlike(
                  main, [](const Control& c) { return c.beforeChange || c.withoutUser; }, "admin-changed-password"),
              std::vector<std::string>{});

    // The wizard: general information, five pages of defaults, the user's
    // password.
    unsigned long wizard = 0;
    const auto password =
        openWizardToPasswords(program, wizard, QStringLiteral("SKZI-0001"), QStringLiteral("wizard-page-"));
    ASSERT_NE(password, nullptr);
    screenshot(wizard, QStringLiteral("wizard-user-password"));
    clickAt(wizard, spot((*password)["init_btn"], Spot::Centre));
    ASSERT_TRUE(answerDialog(program, QStringLiteral("^Confirmation$"), templateOffer, "text:Cancel", 30000))
        << program.out().toStdString();
    ASSERT_TRUE(program.waitForNoWindow(20000, kWizardTitle)) << program.out().toStdString();

    // Rebooted and read again: a drive with a user, who must change the
    // password the administrator gave before the first connection.
    ASSERT_TRUE(program.waitForEvent(kChosen, 20000, 2)) << program.out().toStdString();
    ASSERT_TRUE(waitForPage(main, kMainPage));
    // Drawn for the drive read again: its user can connect.
    ASSERT_TRUE(waitForEnabled(main, kMainPage, "connect_btn")) << program.out().toStdString();
    screenshot(main, QStringLiteral("initialized-by-wizard"));
    const unsigned long dialog = enterUserPassword(program, kNewUserPassword);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Warning$"), 15000)) << program.out().toStdString();
    const FormRects rects(std::make_unique<ConnectSecurePartDialog>(1), windowSize(dialog));
    clickAt(dialog, spot(rects["cancle_btn"], Spot::Centre));
    ASSERT_TRUE(program.waitForNoWindow(5000, kConnectTitle));
    ASSERT_TRUE(program.end());
}

// The drive leaves while the initialization wizard is open: the wizard
// closes at once with the loss sentence, while the drive is away; once the
// drive is back nothing speaks of it, and nothing was initialized.
TEST_F(ProgramAdmin, TheWizardClosesWhenItsDriveLeaves)
{
    m_drive = startDrive(kFirstSlot, "STX10001", provisionedState("STX10001", {"--admin-changed"}));
    ASSERT_NE(m_drive, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    ASSERT_TRUE(openAdministrationPage(program));
    clickWidget(program.window(), kAdminPage, "init_dev_btn");
    ASSERT_TRUE(program.waitForWindow(5000, kWizardTitle)) << program.out().right(3000).toStdString();

    ASSERT_TRUE(m_drive->control("remove"));
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("drive-removed"), 10000))
        << program.out().right(3000).toStdString();
    EXPECT_TRUE(messageBoxReads(
        program, QCoreApplication::translate("DeviceErrors", "The drive was disconnected: sign in again"),
        MessageFBox::Error, QStringLiteral("wizard-drive-gone")));
    ASSERT_TRUE(program.waitForNoWindow(10000, kWizardTitle)) << "the wizard stayed over a drive that left";

    const int added = program.eventCount(kAdded);
    ASSERT_TRUE(m_drive->control("insert"));
    ASSERT_TRUE(program.waitForEvent(kAdded, 15000, added + 1));
    EXPECT_FALSE(program.window(QStringLiteral("^Error$"))) << "a box speaks of the drive that is back";
    EXPECT_FALSE(program.window(kWizardTitle));
    {
        const chipemu::ChipState chip = chipState(*m_drive);
        EXPECT_EQ(chip.accounts.size(), 1u);
        EXPECT_EQ(chip.lifecycle, 0);
    }
    ASSERT_TRUE(program.end());
}

} // namespace
