// A dialog's commands go to the drive it was opened for or to none: the
// wizard open for one drive, another drive arrives, the first leaves and
// comes back (the other is now the primary device), and Initialize tells the
// administrator to sign in again and closes, sending the other drive nothing.
#include <gtest/gtest.h>

#include <memory>

#include "Desk.h"
#include "ProgramFixture.h"
#include "WizardWalk.h"

using namespace desk;

namespace {

class ProgramDriveChoice : public ProgramFixture {};

TEST_F(ProgramDriveChoice, TheWizardsDriveLeftAndCameBackAndTheOtherDriveGetsNothing)
{
    auto chosen = startDrive(2, "STX10002", provisionedState("STX10002", {"--admin-changed"}));
    ASSERT_NE(chosen, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    const unsigned long main = program.window();
    ASSERT_TRUE(signInAsAdministrator(program, QString::fromLatin1(kChangedAdminPassword)));
    ASSERT_TRUE(waitForPage(main, kAdminPage));

    clickWidget(main, kAdminPage, "init_dev_btn");
    const QString wizardTitle = QStringLiteral("^Device Initialization$");
    ASSERT_TRUE(program.waitForWindow(5000, wizardTitle));
    const unsigned long wizard = program.window(wizardTitle);
    const auto password = walkWizardToPasswordPage(wizard, QStringLiteral("Demo User"), QStringLiteral("SKZI-0002"),
                                                   QStringLiteral("choice-wizard-page-"));
    ASSERT_NE(password, nullptr);
    clickAt(wizard, spot((*password)["password_lE"], Spot::Centre));
    type(QStringLiteral("NewUser#2026"));
    clickAt(wizard, spot((*password)["approve_password_lE"], Spot::Centre));
    type(QStringLiteral("NewUser#2026"));

    // Another drive arrives; the wizard's drive leaves and comes back, so the
    // other one is the primary device now. Its DELETE ACCOUNT, the first
    // change an initialization sends, would come back with a word of its own.
    const QString added = kAdded;
    auto other = startDrive(0, "STX10001", provisionedState("STX10001", {"--user", "--admin-changed"}));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(program.waitForEvent(added, 10000, 2)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(other->control("sw 6A88 on 1002"));
    const int chosenBefore = program.eventCount(kChosen);
    ASSERT_TRUE(chosen->control("remove"));
    ASSERT_TRUE(program.waitForEvent(kChosen, 10000, chosenBefore + 1)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(chosen->control("insert"));
    ASSERT_TRUE(program.waitForEvent(added, 10000, 3)) << program.out().right(3000).toStdString();

    const int before = program.out().size();
    clickAt(wizard, spot((*password)["init_btn"], Spot::Centre));
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Error$"), 15000)) << program.out().right(3000).toStdString();
    EXPECT_TRUE(program.waitForNoWindow(10000, wizardTitle)) << program.out().right(3000).toStdString();
    const QString after = program.out().mid(before);
    EXPECT_TRUE(after.contains(QStringLiteral("InitStickDialog: the drive STX10002 has gone; nothing is sent")))
        << after.toStdString();
    for (const char* command : {"DELETE ACCOUNT", "CREATE ACCOUNT", "ON/OFF TUNNELLING", "SW: 6a88"})
        EXPECT_FALSE(after.contains(QLatin1String(command))) << command << "\n" << after.toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForExit(10000));
}

} // namespace
