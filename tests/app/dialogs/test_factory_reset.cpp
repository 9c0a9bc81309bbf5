// The factory reset dialogs and the factory-reset password change against
// the in-process chip.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "dialogs/change_factory_reset_pwd.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/factory_reset_select_dialog.h"
#include "stolvex/Device.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using dlgtest::PrimaryDrive;
using namespace dlgtest;

// The refusal arrives from the reset's worker thread, so the test waits up to ten seconds for the
// box instead of reading the dialog right after the click.
TEST(FactoryResetDialog, WrongPasswordKeepsTheDialogAndTheField)
{
    PrimaryDrive drive;
    FactoryResetDialog dialog;
    dialog.show();
    // Has to exist before the click: the box is modal, and the answerer is what closes it.
    ModalAnswerer answerer({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("NotTheOne"));
    dlgtest::clickOn(&dialog, "ok_btn");
    ASSERT_TRUE(answerer.finish(10000)) << answerer.report().toStdString();
    EXPECT_EQ(answerer.records().at(0).messageType, MessageFBox::Error);
    EXPECT_EQ(answerer.records().at(0).text, appletText(0x6703));
    // Told over the dialog, so it opens centred on it.
    EXPECT_EQ(answerer.records().at(0).parentClass, QStringLiteral("FactoryResetDialog"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(field(&dialog, "lineEdit")->text(), QStringLiteral("NotTheOne"));
    // A finished reset leaves exactly one account, so more than one shows that the refused attempt
    // erased nothing.
    EXPECT_GT(drive.chip().state().accounts.size(), 1u);
}

TEST(FactoryResetDialog, CannotBeLeftWhileTheResetRuns)
{
    PrimaryDrive drive;
    // Every answer takes a while, so the reset is still running below.
    drive.drive().script([](const dlgtest::Bytes&) -> std::optional<dlgtest::Bytes> {
        // The delay applies to each command, so the whole reset takes at least 40 ms times the
        // number of commands it sends.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        // An empty optional gives no answer in the chip's place; the command still takes effect,
        // which is why the reset below can end in Accepted.
        return std::nullopt;
    });
    FactoryResetDialog dialog;
    dialog.show();
    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kFactoryResetPassword);
    dlgtest::clickOn(&dialog, "ok_btn");
    // An assertion, not an expectation: if the reset were already over, the attempts to leave
    // below would prove nothing.
    ASSERT_TRUE(dialog.resetRunning());
    EXPECT_FALSE(button(&dialog, "exit_btn")->isEnabled());
    EXPECT_FALSE(button(&dialog, "ok_btn")->isEnabled());
    // Tries three ways out in turn: the window's close, a direct reject and the Escape key. Each
    // has to be ignored while the worker is still talking to the drive.
    dialog.close();
    dialog.reject();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // No further click is made: the dialog closes itself when the reset ends, and the result it
    // gives must not be the Rejected of the ignored attempts.
    ASSERT_TRUE(waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(drive.chip().state().accounts.size(), 1u);
}

TEST(FactoryResetSelectDialog, LeavingTheResetOrChangingThePasswordEmitsNothing)
{
    PrimaryDrive drive;
    dlgtest::LogCapture log;
    FactoryResetSelectDialog select;
    QSignalSpy resets(&select, &FactoryResetSelectDialog::FactoryResetSuccessfulExecuted_sig);
    select.show();

    // The handler is registered ahead of the click that opens the dialog it waits for. Leaving by
    // exit_btn must bring the user back to a visible selection dialog.
    dlgtest::whenModal<FactoryResetDialog>([](FactoryResetDialog* reset) { dlgtest::clickOn(reset, "exit_btn"); });
    dlgtest::clickOn(&select, "run_reset_btn");
    EXPECT_TRUE(select.isVisible());
    EXPECT_EQ(resets.count(), 0);

    dlgtest::whenModal<ChangeFactoryResetPassword>([](ChangeFactoryResetPassword* change) {
        // The password policy is read after the dialog opens, so the fields are filled once that
        // read is over.
        ASSERT_TRUE(dlgtest::waitIdle(*change));
        dlgtest::submitPasswordChange(change, PrimaryDrive::kFactoryResetPassword, QStringLiteral("Reset2026"),
                                      QStringLiteral("Reset2026"));
    });
    auto boxes = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    dlgtest::clickOn(&select, "change_pwd_btn");
    // Stays empty if no box was ever shown, so it is tested before it is dereferenced.
    ASSERT_TRUE(*boxes);
    ASSERT_TRUE((*boxes)->finish()) << (*boxes)->report().toStdString();
    EXPECT_EQ((*boxes)->records().at(0).text, QStringLiteral("The factory reset password was changed"));
    // Accepted alone doesn't tell a caller that a reset took place: a password change ends the
    // same way, with the signal count still at 0.
    EXPECT_EQ(select.result(), QDialog::Accepted);
    EXPECT_EQ(resets.count(), 0);

    // The new factory-reset password is the one the device now wants.
    const QByteArray fresh = QByteArrayLiteral("Reset2026");
    std::vector<uint8_t> password(fresh.begin(), fresh.end());
    // Asks the device itself instead of relying on the success box. It comes after the dialog
    // checks because it resets the drive.
    EXPECT_NO_THROW(drive.device()->resetToFactorySettings(password));
    // The capture began before the first dialog opened, so it covers the change and the reset just
    // made, for the old password and the new one.
    EXPECT_FALSE(log.containsSecret(PrimaryDrive::kFactoryResetPassword));
    EXPECT_FALSE(log.containsSecret(QStringLiteral("Reset2026")));
}

TEST(FactoryReset4OtherDevDialog, ResetsTheGivenDeviceAndEmptiesTheFieldOnRefusal)
{
    PrimaryDrive primary;
    apptest::EmulatedDrive other("STX10002", "Stolvex Virtual Drive 00 01");
    // Gives this drive more than one account, without which the counts below could not tell a
    // reset drive from an untouched one.
    other.initializeWithUser();
    FactoryReset4OtherDevDialog dialog(other.device);
    dialog.show();
    // Not the drive the main window shows: the dialog names its own.
    EXPECT_EQ(dialog.windowTitle(),
              QCoreApplication::translate("BaseDialog", "%1 (drive %2)")
                  .arg(QCoreApplication::translate("FactoryResetDialog", "Dialog"), QStringLiteral("STX10002")));

    ModalAnswerer refusal({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("NotTheOne"));
    dlgtest::clickOn(&dialog, "ok_btn");
    ASSERT_TRUE(refusal.finish()) << refusal.report().toStdString();
    EXPECT_EQ(refusal.records().at(0).text, appletText(0x6703));
    EXPECT_TRUE(dialog.isVisible());
    // Differs from FactoryResetDialog, which keeps the refused text; here the second attempt
    // starts from an empty field.
    EXPECT_TRUE(field(&dialog, "lineEdit")->text().isEmpty());
    EXPECT_GT(other.chip().state().accounts.size(), 1u);

    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kFactoryResetPassword);
    dlgtest::clickOn(&dialog, "ok_btn");
    ASSERT_TRUE(dlgtest::waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(other.chip().state().accounts.size(), 1u);
    // Both drives are present during the reset, so this shows it went to the device handed to the
    // constructor and left the primary one alone.
    EXPECT_GT(primary.chip().state().accounts.size(), 1u);
}

// One dialog goes through three refusals in a row, and each leaves it in a different state: a
// mismatch empties the new password, a password that is too short stays in place, and a refusal by
// the device empties the fields and the policy frame.
TEST(ChangeFactoryResetPassword, HostChecksAndDeviceRefusal)
{
    PrimaryDrive drive(PrimaryDrive::Setup::FactoryFresh);
    ChangeFactoryResetPassword dialog;
    dialog.show();
    // Without this wait, the frame's text could be taken before the policy has been read, and the
    // later comparison with fullPolicy would mean nothing.
    ASSERT_TRUE(dlgtest::waitIdle(dialog));
    auto* frame = dialog.findChild<QLabel*>(QStringLiteral("pwd_must_be_dyn_textarea"));
    const QString fullPolicy = frame->text();
    EXPECT_TRUE(fullPolicy.contains(QStringLiteral("6")));

    // Change waits for a password in each of the three fields.
    QPushButton* change = button(&dialog, "change_btn");
    EXPECT_FALSE(change->isEnabled());
    const char* const fields[] = {"current_pwd_le", "new_pwd_le", "approve_new_pwd_le"};
    // The button is checked before each typing, so it is seen disabled with 0, 1 and 2 fields
    // filled, and enabled after the loop with all 3.
    for (const char* name : fields) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(change->isEnabled());
        dlgtest::typeInto(&dialog, name, QStringLiteral("Reset2026"));
    }
    EXPECT_TRUE(change->isEnabled());
    // Emptying one field of the three must disable the button again, so its state follows every
    // edit and not just the first complete entry.
    field(&dialog, "new_pwd_le")->clear();
    EXPECT_FALSE(change->isEnabled());
    for (const char* name : fields)
        field(&dialog, name)->clear();

    // A confirmation that differs only in case.
    ModalAnswerer mismatch({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "current_pwd_le", PrimaryDrive::kFactoryResetPassword);
    dlgtest::typeInto(&dialog, "new_pwd_le", QStringLiteral("Reset2026"));
    dlgtest::typeInto(&dialog, "approve_new_pwd_le", QStringLiteral("reset2026"));
    dlgtest::clickOn(&dialog, "change_btn");
    ASSERT_TRUE(mismatch.finish()) << mismatch.report().toStdString();
    EXPECT_EQ(mismatch.records().at(0).text, QStringLiteral("The new password and its confirmation don't match"));
    EXPECT_TRUE(field(&dialog, "new_pwd_le")->text().isEmpty());
    EXPECT_EQ(frame->text(), fullPolicy);

    // Too short for the administrator's policy: checked on the host.
    drive.drive().clearCodes();
    ModalAnswerer tooShort({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "current_pwd_le", PrimaryDrive::kFactoryResetPassword);
    dlgtest::typeInto(&dialog, "new_pwd_le", QStringLiteral("abc"));
    dlgtest::typeInto(&dialog, "approve_new_pwd_le", QStringLiteral("abc"));
    dlgtest::clickOn(&dialog, "change_btn");
    ASSERT_TRUE(tooShort.finish()) << tooShort.report().toStdString();
    EXPECT_EQ(tooShort.records().at(0).text, appletText(0x671E));
    EXPECT_EQ(field(&dialog, "new_pwd_le")->text(), QStringLiteral("abc"));
    EXPECT_TRUE(frame->text().contains(QStringLiteral("6")));
    // The record of commands was emptied just before this attempt, so an empty list means that the
    // length check sent nothing to the drive.
    EXPECT_TRUE(drive.drive().codes().empty());

    // The device refuses a wrong current password: fields and frame empty.
    for (const char* name : {"current_pwd_le", "new_pwd_le", "approve_new_pwd_le"})
        field(&dialog, name)->clear();
    ModalAnswerer refusal({ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "current_pwd_le", QStringLiteral("NotTheOne"));
    dlgtest::typeInto(&dialog, "new_pwd_le", QStringLiteral("Reset2026"));
    dlgtest::typeInto(&dialog, "approve_new_pwd_le", QStringLiteral("Reset2026"));
    dlgtest::clickOn(&dialog, "change_btn");
    ASSERT_TRUE(refusal.finish()) << refusal.report().toStdString();
    EXPECT_EQ(refusal.records().at(0).text, appletText(0x6703));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(field(&dialog, "current_pwd_le")->text().isEmpty());
    EXPECT_TRUE(frame->text().isEmpty());
}

// Sends nine status words through both paths, the worker and the direct call. The same two dialogs
// serve every round, so one left stuck by a word fails in the next round.
TEST(DeviceRefusals, EveryStatusWordEndsInItsTextAndAUsableDialog)
{
    const uint16_t words[] = {0x6700, 0x6702, 0x6704, 0x6708, 0x670B, 0x670F, 0x6710, 0x6721, 0x6761};
    PrimaryDrive drive;
    // On a worker thread: the reset of the primary device.
    FactoryResetDialog reset;
    reset.show();
    // Typed once for all rounds: this dialog keeps its field after a refusal, so each round needs
    // just the click on ok_btn.
    dlgtest::typeInto(&reset, "lineEdit", PrimaryDrive::kFactoryResetPassword);
    // Synchronously: the factory-reset password change.
    ChangeFactoryResetPassword change;
    change.show();
    // The policy read has to be over before the first status word is prepared, or a command of
    // that read could take the word meant for the reset.
    ASSERT_TRUE(dlgtest::waitIdle(change));
    for (uint16_t sw : words) {
        SCOPED_TRACE(QString::number(sw, 16).toStdString());
        drive.chip().setNextStatusWord(sw);
        ModalAnswerer viaWorker({ModalAnswer::accept()});
        dlgtest::clickOn(&reset, "ok_btn");
        ASSERT_TRUE(viaWorker.finish(10000)) << viaWorker.report().toStdString();
        // The status word's text leads; a refusal may add what to do.
        EXPECT_TRUE(viaWorker.records().at(0).text.startsWith(appletText(sw)))
            << viaWorker.records().at(0).text.toStdString();
        // The box can be answered before the worker has wound down. The next round's click needs
        // ok_btn, which is disabled while a reset runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !reset.resetRunning(); }, 5000));
        EXPECT_TRUE(reset.isVisible());

        // Filled in again each round, because a refusal by the device empties these fields.
        dlgtest::typeInto(&change, "current_pwd_le", PrimaryDrive::kFactoryResetPassword);
        dlgtest::typeInto(&change, "new_pwd_le", QStringLiteral("Reset2026"));
        dlgtest::typeInto(&change, "approve_new_pwd_le", QStringLiteral("Reset2026"));
        // Prepared a second time, as the reset above has already used up the first one.
        drive.chip().setNextStatusWord(sw);
        ModalAnswerer direct({ModalAnswer::accept()});
        dlgtest::clickOn(&change, "change_btn");
        ASSERT_TRUE(direct.finish()) << direct.report().toStdString();
        // Compares the beginning only: for 0x670F, for example, the box shows the status text, a
        // line break and then advice on signing in again.
        EXPECT_TRUE(direct.records().at(0).text.startsWith(appletText(sw)))
            << direct.records().at(0).text.toStdString();
        EXPECT_TRUE(change.isVisible());
    }
    // After 18 refusals, two for each word, the accounts are still there.
    EXPECT_GT(drive.chip().state().accounts.size(), 1u);
}

TEST(FactoryResetDialog, DrivePulledDuringTheResetEndsInAMessage)
{
    PrimaryDrive drive;
    drive.drive().script([](const dlgtest::Bytes&) -> std::optional<dlgtest::Bytes> {
        // Slows each command so that the drive is pulled while the reset is still under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::nullopt;
    });
    FactoryResetDialog dialog;
    dialog.show();
    dlgtest::typeInto(&dialog, "lineEdit", PrimaryDrive::kFactoryResetPassword);
    ModalAnswerer error({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "ok_btn");
    drive.remove();
    ASSERT_TRUE(error.finish(20000)) << error.report().toStdString();
    EXPECT_EQ(error.records().at(0).messageType, MessageFBox::Error);
    // Which command the pull interrupts depends on timing, so some text is required but no
    // particular wording.
    EXPECT_FALSE(error.records().at(0).text.isEmpty());
    EXPECT_EQ(error.records().at(0).parentClass, QStringLiteral("FactoryResetDialog"));
    EXPECT_FALSE(dialog.resetRunning());
    // The button is disabled during a reset; if it stayed so, the user could not leave by it once
    // the drive is gone.
    EXPECT_TRUE(button(&dialog, "exit_btn")->isEnabled());
    EXPECT_TRUE(dialog.isVisible());
}

// The policy is read after the window opened; a refusal is shown over the
// dialog, which then does not stay, since no new password could be checked.
TEST(ChangeFactoryResetPassword, AnUnreadablePolicyIsShownAndTheDialogLeaves)
{
    PrimaryDrive drive(PrimaryDrive::Setup::FactoryFresh);
    // Refuses the command with main code 0x03 and lets the others through. It is set before the
    // dialog exists, since the policy read starts without a click.
    drive.drive().script([](const dlgtest::Bytes& command) -> std::optional<dlgtest::Bytes> {
        if (apptest::mainCode(command) == 0x03) // GET INFO PARAMS BY ID
            return apptest::statusWord(0x670F);
        return std::nullopt;
    });
    ModalAnswerer box({ModalAnswer::accept()});
    ChangeFactoryResetPassword dialog;
    dialog.show();
    EXPECT_FALSE(button(&dialog, "change_btn")->isEnabled());
    ASSERT_TRUE(box.finish(10000)) << box.report().toStdString();
    EXPECT_EQ(box.records().at(0).messageType, MessageFBox::Error);
    // The refusal, then what to do about it.
    EXPECT_EQ(box.records().at(0).text,
              appletText(0x670F) + QLatin1Char('\n') +
                  QCoreApplication::translate("DeviceErrors",
                                              "Sign in again with an account that may do this, such as the "
                                              "administrator's, and repeat the operation."));
    // Nothing is clicked in the dialog: it ends by itself as Rejected once the box is answered,
    // and the failed read must not leave it busy.
    ASSERT_TRUE(waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isBusy());
}
