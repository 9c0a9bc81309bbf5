// The other drive in the administration, in the running program: its
// password dialog while the drive leaves and comes back, a slave cut
// during its initialization brought back by the dialog's own buttons, the
// initialization's dialog when its drive leaves, a slave cut between its
// last set-up command and its restart, and a slave initialized while this
// computer's record of it could not be updated at the end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStackedWidget>

#include <memory>
#include <vector>

#include "BoxReads.h"
#include "ChipProvisioning.h"
#include "ManageProgram.h"
#include "PasswordForms.h"
#include "RecordLock.h"
#include "ChipStateFile.h"
#include "core/emulated_volume_source.h"
#include "core/pending_inits.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/factory_reset_dialog.h"
#include "init/init_stick_by_template_dialog.h"
#include "dialogs/manage_devices_dialog.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/TextTables.h"

using namespace desk;

namespace {

using manageprogram::clickApply;
using manageprogram::kPolled;
using manageprogram::listsAnInitializedDrive;
using manageprogram::listsNoDrive;
using manageprogram::listsRow;
using manageprogram::ProgramManage;

bool initializeSlaveByTemplate(Program& program, unsigned long dialog);

class ProgramSlaveDrive : public ProgramManage {
protected:
    // Initialize by template, typed through, on a slave that leaves once the
    // command of the emulator's LEAVE line was answered; the program saw it
    // leave.
    static ::testing::AssertionResult initializeLeavingAfter(Program& program, testsupport::EmulatorProcess& other,
                                                             unsigned long dialog, const char* leave)
    {
        if (!other.control(leave))
            return ::testing::AssertionFailure() << "the emulator took no \"" << leave << "\"";
        if (!initializeSlaveByTemplate(program, dialog) ||
            !program.waitForEvent(QStringLiteral("drive-removed"), 30000))
            return ::testing::AssertionFailure() << program.out().right(3000).toStdString();
        return ::testing::AssertionSuccess();
    }
    // The slave put back: stored again, and its row read again by the dialog.
    static ::testing::AssertionResult bringBack(Program& program, testsupport::EmulatorProcess& other,
                                                unsigned long dialog, const QString& shotName)
    {
        // A pass of the poller begun after the drive was stored has read it
        // once the next one begins; then its row is drawn, Apply with it.
        const int added = program.eventCount(kAdded);
        if (!other.control("insert") || !program.waitForEvent(kAdded, 15000, added + 1))
            return ::testing::AssertionFailure() << program.out().right(3000).toStdString();
        const int polled = program.eventCount(kPolled);
        if (!program.waitForEvent(kPolled, 15000, polled + 2) ||
            !waitFor([&] { return manageprogram::listsARow(dialog, shotName); }, 15000))
            return ::testing::AssertionFailure() << program.out().right(3000).toStdString();
        return ::testing::AssertionSuccess();
    }
};

QByteArray contents(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kSlaveInitTitle = QStringLiteral("^Device Initialization");
const QString kSlaveResetTitle = QStringLiteral("^Factory Reset");
const QString kSlavePassword = QStringLiteral("Slave2026x");

// The slave's initialization dialog laid out on one of its pages.
std::unique_ptr<FormRects> slaveInitPage(QSize size, int index)
{
    return std::make_unique<FormRects>(
        std::make_unique<InitStickByTemplateDialog>(nullptr, nullptr, AdminTemplate{}), size,
        [index](QWidget& w) { w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(index); });
}

// The administration's one-button message with these English texts.
std::function<std::unique_ptr<QWidget>()> administrationMessage(const char* header, const char* details)
{
    return [header, details] {
        return std::make_unique<MessageDialog>(
            QStringLiteral("Confirmation"), QString::fromUtf8(header), QString::fromUtf8(details),
            MessageDialog::Success,
            std::vector<MessageDialogButton*>{MessageDialogButton::confirming(QString::fromUtf8("\u041E\u041A"))});
    };
}

// Apply with "Initialize by template" current: the owner and the password
// typed as a person types them, then Initialize. False when the dialog did
// not come.
bool initializeSlaveByTemplate(Program& program, unsigned long dialog)
{
    if (!clickApply(dialog, DeviceRowStatus::Uninitialized, QStringLiteral("slave-init-apply"),
                    ListCommand::InitializeByTemplate))
        return false;
    if (!program.waitForWindow(15000, kSlaveInitTitle))
        return false;
    const unsigned long init = program.window(kSlaveInitTitle);
    const QSize size = windowSize(init);
    {
        const auto general = slaveInitPage(size, 0);
        clickAt(init, spot((*general)["full_name_lE"], Spot::Centre));
        type(QStringLiteral("Slave Owner"));
        clickAt(init, spot((*general)["account_number_of_skzi_lE"], Spot::Centre));
        type(QStringLiteral("SKZI-0002"));
        clickAt(init, spot((*general)["next_btn"], Spot::Centre));
    }
    // The password page, told from the general page it replaces (a blank
    // field is drawn alike on both).
    const auto password = slaveInitPage(size, 1);
    const auto general = slaveInitPage(size, 0);
    if (!waitFor(
            [&] {
                const QImage shot = screenshot(init, QStringLiteral("slave-init-password"));
                return showsRather(shot, password->image(), general->image(), (*password)["stackedWidget"]) &&
                       looksLike(shot, password->image(), (*password)["password_lE"]);
            },
            5000))
        return false;
    clickAt(init, spot((*password)["password_lE"], Spot::Centre));
    type(kSlavePassword);
    clickAt(init, spot((*password)["approve_password_lE"], Spot::Centre));
    type(kSlavePassword);
    // Initialize turns on once both fields hold the same password.
    const FormRects typed(std::make_unique<InitStickByTemplateDialog>(nullptr, nullptr, AdminTemplate{}), size,
                          [](QWidget& w) {
                              w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
                              w.findChild<QWidget*>(QStringLiteral("init_btn"))->setEnabled(true);
                          });
    if (!waitFor(
            [&] {
                return looksLike(screenshot(init, QStringLiteral("slave-init-typed")), typed.image(),
                                 typed["init_btn"]);
            },
            5000))
        return false;
    clickAt(init, spot((*password)["init_btn"], Spot::Centre));
    return true;
}

TEST_F(ProgramSlaveDrive, ThePasswordOfADriveThatLeftAndCameBackGoesToNoDrive)
{
    std::unique_ptr<testsupport::EmulatorProcess> master, other;
    Program program;
    unsigned long main = 0, dialog = 0;
    // A blocked user: the dialog offers to unlock it first.
    openAdministration(program, master, other, {"--user", "--admin-changed", "--block"}, main, dialog);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(clickApply(dialog, DeviceRowStatus::Blocked, QStringLiteral("unlock-apply")));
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

TEST_F(ProgramSlaveDrive, ASlaveCutDuringItsInitializationIsInitializedAgainByTheDialogsButtons)
{
    std::unique_ptr<testsupport::EmulatorProcess> master, other;
    Program program;
    unsigned long main = 0, dialog = 0;
    // A factory-fresh slave, and a master holding the template.
    openAdministration(program, master, other, {}, main, dialog, {"--template"});
    if (HasFatalFailure())
        return;

    // Pulled right after SET DISK CIPHER TYPE: it holds every setting but
    // the life cycle, and its administrator key is this master's.
    ASSERT_TRUE(initializeLeavingAfter(program, *other, dialog, "leave after 1008 1"));
    // The cut is told in one box, whether its missing answer came before
    // the drive was seen to leave or after, with the way that works for a
    // drive that holds its new key: a factory reset first. The
    // initialization's window closes: nothing of it is left to run there.
    EXPECT_TRUE(messageBoxReads(
        program,
        QCoreApplication::translate("InitStickByTemplateDialog",
                                    "The device %1 was disconnected or stopped answering during its initialization, "
                                    "after it took its new administrator key. Connect it again, reset it to its "
                                    "factory settings (the command \"%2\"), then initialize it again.")
            .arg(QStringLiteral("STX10002"), Text4CommandList[ListCommand::FactoryReset]),
        MessageFBox::Error, QStringLiteral("half-set-slave-cut")))
        << program.out().right(3000).toStdString();
    ASSERT_TRUE(program.waitForNoWindow(15000, kSlaveInitTitle)) << program.out().right(3000).toStdString();
    {
        const chipemu::ChipState chip = chipState(*other);
        EXPECT_EQ(chip.accounts.size(), 2u);
        EXPECT_EQ(chip.lifecycle, 0);
        EXPECT_NE(chip.partitions.at(1).flags[1] & 7u, 1u) << "the cipher type was set";
    }
    // The dialog's table lets the drive go, then reads its row again once it
    // is back.
    ASSERT_TRUE(waitFor([&] { return listsNoDrive(dialog, QStringLiteral("half-set-slave-gone")); }, 15000));
    const int added = program.eventCount(kAdded);
    ASSERT_TRUE(other->control("insert"));
    ASSERT_TRUE(program.waitForEvent(kAdded, 15000, added + 1));
    // A pass of the poller begun after the drive was stored has read it once
    // the next one begins; then its row is drawn, Apply with it.
    const int polled = program.eventCount(kPolled);
    ASSERT_TRUE(program.waitForEvent(kPolled, 15000, polled + 2)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(waitFor(
        [&] { return listsRow(dialog, DeviceRowStatus::Uninitialized, QStringLiteral("half-set-slave-back")); }, 15000))
        << program.out().right(3000).toStdString();
    EXPECT_FALSE(listsAnInitializedDrive(dialog, QStringLiteral("half-set-slave-row")));

    // Initialize by template asks for a factory reset first ...
    ASSERT_TRUE(clickApply(dialog, DeviceRowStatus::Uninitialized, QStringLiteral("half-set-slave-apply"),
                           ListCommand::InitializeByTemplate));
    ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Warning$"), 15000))
        << program.out().right(3000).toStdString();
    // ... which the list offers beside it: the next command down.
    {
        const FormRects rects(std::make_unique<ManageDevicesDialog>(), windowSize(dialog));
        clickAt(dialog, spot(rects["comand_cBox"], Spot::Centre));
        ASSERT_TRUE(waitFor([&] { return program.comboList() != 0; }, 5000)) << "the command list did not open";
        key(QStringLiteral("Down"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(clickApply(dialog, DeviceRowStatus::Uninitialized, QStringLiteral("reset-chosen"),
                               ListCommand::FactoryReset));
    }
    ASSERT_TRUE(program.waitForWindow(15000, kSlaveResetTitle)) << program.out().right(3000).toStdString();
    {
        const unsigned long reset = program.window(kSlaveResetTitle);
        const FormRects rects(std::make_unique<FactoryReset4OtherDevDialog>(nullptr), windowSize(reset));
        clickAt(reset, spot(rects["lineEdit"], Spot::Centre));
        type(QStringLiteral("FactoryReset"));
        clickAt(reset, spot(rects["ok_btn"], Spot::Centre));
    }
    ASSERT_TRUE(answerDialog(program, QStringLiteral("^Confirmation$"),
                             administrationMessage("Device has been reset to factory settings.",
                                                   "The device has been successfully reset to\nits factory "
                                                   "settings.\nPlease connect the next device to continue."),
                             "text:\u041E\u041A", 30000))
        << program.out().right(3000).toStdString();
    ASSERT_TRUE(program.waitForNoWindow(15000, kSlaveResetTitle));
    // The slave's row read again after its reset: a fresh drive, whose
    // first command is the initialization.
    ASSERT_TRUE(waitFor(
        [&] {
            return listsRow(dialog, DeviceRowStatus::Uninitialized, QStringLiteral("slave-reset-row"),
                            ListCommand::InitializeByTemplate);
        },
        15000))
        << program.out().right(3000).toStdString();

    // Fresh again, the slave is initialized from the template to its end.
    ASSERT_TRUE(initializeSlaveByTemplate(program, dialog)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(answerDialog(program, QStringLiteral("^Confirmation$"),
                             administrationMessage("The device was successfully\ninitialized",
                                                   "This device has been successfully initialized.\nTo continue "
                                                   "working, connect\nthe next device."),
                             "text:\u041E\u041A", 60000))
        << program.out().right(3000).toStdString();
    {
        const chipemu::ChipState chip = chipState(*other);
        EXPECT_EQ(chip.accounts.size(), 2u);
        EXPECT_EQ(chip.lifecycle, 1);
    }
    EXPECT_TRUE(
        waitFor([&] { return listsAnInitializedDrive(dialog, QStringLiteral("slave-initialized-row")); }, 20000));
    ASSERT_TRUE(program.end());
}

// The slave leaves while its initialization's dialog is open: the dialog
// closes at once with the one loss sentence, while the drive is away, and
// nothing speaks of the drive once it is back.
TEST_F(ProgramSlaveDrive, ASlaveThatLeavesClosesItsInitializationAtOnce)
{
    std::unique_ptr<testsupport::EmulatorProcess> master, other;
    Program program;
    unsigned long main = 0, dialog = 0;
    openAdministration(program, master, other, {}, main, dialog, {"--template"});
    if (HasFatalFailure())
        return;
    {
        const FormRects rects(std::make_unique<ManageDevicesDialog>(), windowSize(dialog));
        clickAt(dialog, spot(rects["exec_btn"], Spot::Centre));
    }
    ASSERT_TRUE(program.waitForWindow(15000, kSlaveInitTitle)) << program.out().right(3000).toStdString();

    ASSERT_TRUE(other->control("remove"));
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("drive-removed"), 10000))
        << program.out().right(3000).toStdString();
    EXPECT_TRUE(messageBoxReads(program, BaseDialog::otherDriveLossText(QStringLiteral("STX10002")), MessageFBox::Error,
                                QStringLiteral("slave-init-drive-gone")));
    ASSERT_TRUE(program.waitForNoWindow(10000, kSlaveInitTitle)) << "the dialog stayed over a drive that left";

    ASSERT_TRUE(bringBack(program, *other, dialog, QStringLiteral("slave-back-row")));
    EXPECT_FALSE(program.window(QStringLiteral("^Error$"))) << "a box speaks of the drive that is back";
    EXPECT_FALSE(program.window(kSlaveInitTitle));
    ASSERT_TRUE(program.end());
}

// The slave leaves right after its last set-up command (its administrator
// key), before its restart: it is initialized, so the master's record of it
// is written, and the box says what was done and what to do, not to try
// again; the dialog closes.
TEST_F(ProgramSlaveDrive, ASlaveCutBeforeItsRestartIsRecordedAndToldWhatToDo)
{
    std::unique_ptr<testsupport::EmulatorProcess> master, other;
    Program program;
    unsigned long main = 0, dialog = 0;
    openAdministration(program, master, other, {}, main, dialog, {"--template"});
    if (HasFatalFailure())
        return;

    // The first SET ADMIN KEY installs the key, the second is the last of
    // the set-up.
    ASSERT_TRUE(initializeLeavingAfter(program, *other, dialog, "leave after 4005 2"));
    const auto slaveText = [](const char* text) {
        return QCoreApplication::translate("InitStickByTemplateDialog", text);
    };
    EXPECT_TRUE(messageBoxReads(program,
                                slaveText("The device was initialized and its initialization record was written to "
                                          "the secured partition of the master device.") +
                                    QLatin1Char('\n') +
                                    slaveText("The device could not be restarted. Unplug it and plug it in again "
                                              "before it is used."),
                                MessageFBox::Warning, QStringLiteral("slave-cut-before-restart"), 30000));
    ASSERT_TRUE(program.waitForNoWindow(10000, kSlaveInitTitle)) << program.out().right(3000).toStdString();
    {
        const chipemu::ChipState chip = chipState(*other);
        EXPECT_EQ(chip.accounts.size(), 2u);
        EXPECT_EQ(chip.lifecycle, 1);
    }
    const QDir records(QDir(m_dir.path()).filePath(QStringLiteral("STX10001-secured/STX10002_init")));
    EXPECT_EQ(records.entryList(QDir::Files).size(), 1) << records.path().toStdString();
    ASSERT_TRUE(program.end());
}

// This computer's record of unfinished initializations cannot be updated at
// the end of the slave's initialization: another process takes its lock
// once the slave has its administrator key, and keeps it until the program
// has given up on it. The user reads it instead of the success, and the next
// start lists the slave, whose life cycle shows that this initialization
// finished, as initialized.
TEST_F(ProgramSlaveDrive, ARecordNotUpdatedAtTheEndIsToldAndTheSlaveReadsInitialized)
{
    QFile::remove(QString::fromStdString(PendingInits::filePath()));
    std::unique_ptr<testsupport::EmulatorProcess> master, other;
    {
        Program program;
        unsigned long main = 0, dialog = 0;
        openAdministration(program, master, other, {}, main, dialog, {"--template"});
        if (HasFatalFailure())
            return;
        // The key installed first: the slave's first change.
        RecordLockHeld lock;
        ASSERT_TRUE(lock.takeAfter(program, *other, QStringLiteral("A6 41 05"),
                                   [&] { return initializeSlaveByTemplate(program, dialog); }));
        EXPECT_TRUE(messageBoxReads(program, recordNotUpdatedText(), MessageFBox::Warning,
                                    QStringLiteral("slave-record-end"), 40000))
            << program.out().right(3000).toStdString();
        lock.release();
        ASSERT_TRUE(program.waitForNoWindow(10000, kSlaveInitTitle)) << program.out().right(3000).toStdString();
        EXPECT_EQ(chipState(*other).lifecycle, 1);
        ASSERT_TRUE(program.end());
    }
    // The slave comes second again, so that the master is the primary drive.
    ASSERT_TRUE(other->control("remove"));
    Program program;
    // The master's secured partition is still connected, its volumes mounted.
    program.setEnv(QString::fromLatin1(EmulatedVolumeSource::kEnvironmentVariable), volumeList());
    ASSERT_TRUE(startAndWaitForDrive(program)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(other->control("insert"));
    ASSERT_TRUE(program.waitForEvent(kAdded, 10000, 2));
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("drive-table-added"), 10000, 2)) << program.out().toStdString();
    unsigned long dialog = 0;
    openDeviceAdministration(program, program.window(), dialog);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(listsAnInitializedDrive(dialog, QStringLiteral("slave-record-end-row")));
    ASSERT_TRUE(program.end());
}

} // namespace
