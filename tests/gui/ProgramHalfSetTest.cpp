// An initialization cut between two of its commands, in the running
// program: the drive leaves, or falls silent, right after one command and
// the program is sent SIGTERM, or killed outright. The chip's state file
// tells what was written; the next start of the program reads the drive as
// not initialized and offers its initialization again by the page's button.
// And one that ran to its end while this computer's record of it could not
// be updated.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>

#include <signal.h>

#include <memory>
#include <string>

#include "BoxReads.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"
#include "RecordLock.h"
#include "WizardWalk.h"
#include "ChipStateFile.h"
#include "core/pending_inits.h"
#include "mainwindow/MainWindow.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/TextTables.h"
#include "stolvex/Device.h"
#include "testsupport/PcscEnv.h"

using namespace desk;

namespace {

class ProgramHalfSet : public ProgramFixture {
protected:
    // The program started on its drive and the wizard walked to its
    // passwords (WIZARD its window); the page's rectangles, null when a page
    // did not show.
    std::unique_ptr<FormRects> wizardAtItsPasswords(Program& program, unsigned long& wizard, const QString& shots)
    {
        if (!startAndWaitForDrive(program) || !openAdministrationPage(program))
            return nullptr;
        return openWizardToPasswords(program, wizard, QStringLiteral("SKZI-0001"), shots);
    }
};

// The main window's device status reads TEXT, as the offscreen form shows it.
bool statusReads(unsigned long window, DeviceStatus text)
{
    const FormRects form(std::make_unique<MainWindow>(), windowSize(window), [text](QWidget& w) {
        w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(kMainPage);
        w.findChild<QLabel*>(QStringLiteral("stick_status_dyn_textarea"))->setText(Text4DeviceStatus[text]);
    });
    return waitFor(
        [&] {
            return looksLike(screenshot(window, QStringLiteral("half-set-status")), form.image(),
                             form["stick_status_dyn_textarea"]);
        },
        5000);
}

} // namespace

TEST_F(ProgramHalfSet, NoCutOfTheWizardLeavesADriveThatReadsInitialized)
{
    // The command after which the drive is cut off, as the program logs it
    // (the secure channel's bit set in P1). The record goes out in three
    // pieces after three that clear it. After the cipher type the chip holds
    // what a finished drive with its open partition switched to read/write
    // holds; only this computer knows the life cycle never came.
    const struct {
        const char* what;
        const char* op;
        const char* logged;
        unsigned nth;
        bool bySignal;
        bool killed;
        bool cipherTypeSet;
        bool initializeAgain;
    } cases[] = {
        {"pulled after the user account", "1000", "A6 11 00[secure]", 1, false, false, false, false},
        {"silent after the user's password, SIGTERM", "4001", "A6 41 01[secure]", 1, true, false, false, false},
        {"pulled after the whole record", "100A", "A6 11 0A[secure]", 6, false, false, false, false},
        {"silent after the whole record, SIGTERM", "100A", "A6 11 0A[secure]", 6, true, false, false, true},
        {"pulled after the cipher type, SIGKILL", "1008", "A6 11 08[secure]", 1, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh chip for every cut, and a computer that never saw it.
        QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("STX10001.state")));
        QFile::remove(QString::fromStdString(PendingInits::filePath()));
        auto drive = startDrive(0, "STX10001", provisionedState("STX10001", {"--admin-changed"}));
        ASSERT_NE(drive, nullptr);
        {
            Program program;
            unsigned long wizard = 0;
            const auto password = wizardAtItsPasswords(program, wizard, QStringLiteral("half-set-page-"));
            ASSERT_NE(password, nullptr);
            const QString logged = QString::fromLatin1(c.logged);
            const int before = program.out().count(logged);
            ASSERT_TRUE(drive->control(std::string(c.bySignal ? "silent" : "leave") + " after " + c.op + " " +
                                       std::to_string(c.nth)));
            clickAt(wizard, spot((*password)["init_btn"], Spot::Centre));
            ASSERT_TRUE(program.waitForOutput(logged, 30000, before + static_cast<int>(c.nth)))
                << program.out().right(3000).toStdString();
            if (c.bySignal) {
                // The command after the cut is sent and goes unanswered.
                const auto sentAfterTheCut = [&] {
                    const QString out = program.out();
                    int at = -1;
                    for (int i = 0; i < before + static_cast<int>(c.nth); ++i)
                        at = out.indexOf(logged, at + 1);
                    return at >= 0 && out.indexOf(QStringLiteral("capdu: "), at + logged.size()) >= 0;
                };
                ASSERT_TRUE(waitFor(sentAfterTheCut, 10000)) << program.out().right(3000).toStdString();
            } else {
                ASSERT_TRUE(program.waitForOutput(QStringLiteral("][Removed]["), 10000))
                    << program.out().right(3000).toStdString();
            }
            if (c.killed)
                ::kill(static_cast<pid_t>(program.pid()), SIGKILL);
            else
                program.terminate();
            ASSERT_TRUE(program.waitForExit(60000));
        }
        ASSERT_TRUE(drive->control("remove"));
        ASSERT_TRUE(drive->control("insert"));
        // The drive answers a host again before the next start. A virtual
        // reader can stay stuck in the transmission the quit left unanswered,
        // where a real drive plugged in again comes back as a new reader: the
        // daemon is then restarted, as the system would find the drive anew.
        if (!reachTheChip(0)) {
            ASSERT_TRUE(testsupport::restartPcscd());
        }
        ASSERT_NE(reachTheChip(0, 30000), nullptr);

        // The chip kept the user account (and the record), not the life cycle.
        const chipemu::ChipState chip = chipState(*drive);
        EXPECT_EQ(chip.accounts.size(), 2u);
        EXPECT_EQ(chip.lifecycle, 0);
        EXPECT_EQ((chip.partitions.at(1).flags[1] & 7u) != 1u, c.cipherTypeSet) << "1 is the factory cipher type";

        // The next start reads it as not initialized and offers the
        // initialization again.
        Program program;
        ASSERT_TRUE(startAndWaitForDrive(program)) << program.out().right(3000).toStdString();
        EXPECT_TRUE(statusReads(program.window(), DeviceStatus::Uninitialized));
        ASSERT_TRUE(openAdministrationPage(program));
        unsigned long wizard = 0;
        const auto password =
            openWizardToPasswords(program, wizard, QStringLiteral("SKZI-0001"), QStringLiteral("half-set-page-"));
        ASSERT_NE(password, nullptr) << "Initialize of device is offered";
        if (c.initializeAgain) {
            clickAt(wizard, spot((*password)["init_btn"], Spot::Centre));
            ASSERT_TRUE(answerDialog(program, QStringLiteral("^Confirmation$"), templateOffer, "text:Cancel", 30000))
                << program.out().right(3000).toStdString();
            ASSERT_TRUE(program.waitForNoWindow(20000, kWizardTitle)) << program.out().right(3000).toStdString();
            ASSERT_TRUE(program.waitForEvent(kChosen, 20000, 2)) << program.out().right(3000).toStdString();
            ASSERT_TRUE(waitForPage(program.window(), kMainPage));
            EXPECT_TRUE(statusReads(program.window(), DeviceStatus::Initialized));
            const chipemu::ChipState done = chipState(*drive);
            EXPECT_EQ(done.accounts.size(), 2u);
            EXPECT_EQ(done.lifecycle, 1);
        }
        ASSERT_TRUE(program.end(60000));
    }
}

// This computer's record of unfinished initializations cannot be updated at
// the end of the wizard's initialization: another process takes its lock
// once the first command that changes the drive has gone, and keeps it until
// the program has given up on it. The user reads it at once, the wizard goes
// on, and the next start reads the drive, whose life cycle shows that this
// initialization finished, as initialized, whatever the record still holds.
TEST_F(ProgramHalfSet, ARecordNotUpdatedAtTheEndIsToldAndTheDriveReadsInitialized)
{
    const QString record = QString::fromStdString(PendingInits::filePath());
    QFile::remove(record);
    auto drive = startDrive(0, "STX10001", provisionedState("STX10001", {"--admin-changed"}));
    ASSERT_NE(drive, nullptr);
    {
        Program program;
        unsigned long wizard = 0;
        const auto password = wizardAtItsPasswords(program, wizard, QStringLiteral("record-end-page-"));
        ASSERT_NE(password, nullptr);
        RecordLockHeld lock;
        ASSERT_TRUE(lock.takeAfter(program, *drive, QStringLiteral("A6 11 00[secure]"), [&] {
            clickAt(wizard, spot((*password)["init_btn"], Spot::Centre));
            return true;
        }));
        EXPECT_TRUE(messageBoxReads(program, recordNotUpdatedText(), MessageFBox::Warning,
                                    QStringLiteral("record-end-box"), 40000))
            << program.out().right(3000).toStdString();
        lock.release();
        ASSERT_TRUE(answerDialog(program, QStringLiteral("^Confirmation$"), templateOffer, "text:Cancel", 30000))
            << program.out().right(3000).toStdString();
        ASSERT_TRUE(program.waitForNoWindow(20000, kWizardTitle)) << program.out().right(3000).toStdString();
        ASSERT_TRUE(program.end(60000));
    }
    // The line stays as it was written before the first command.
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("STX10001 "));
    EXPECT_EQ(chipState(*drive).lifecycle, 1);

    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program)) << program.out().right(3000).toStdString();
    EXPECT_TRUE(statusReads(program.window(), DeviceStatus::Initialized));
    ASSERT_TRUE(program.end(60000));
}
