// Quitting the whole program while a drive does not answer: SIGTERM (or the
// tray's "Close application") during a command that the drive answers only 30 s later, on a pool thread, on a
// dialog's worker thread and in the reader monitor's probe. The program ends
// within the quit's 1.2 s (1.5 s when the GUI thread waits for the worker)
// and not the drive's 30 s (5 s allows for a loaded machine), sends no
// command after the signal, and holds the single-instance guard until it is
// gone.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>

#include "CloseWindow.h"
#include "Desk.h"
#include "ProgramFixture.h"
#include "core/application_manager.h"
#include "dialogs/signin_dialog.h"

using namespace desk;

namespace {

constexpr int kSilentMs = 30000;
constexpr int kQuitBoundMs = 5000;

const QString kCommand = QStringLiteral("capdu: ");

class ProgramQuit : public ProgramFixture {};

// Up to the tray's question: the window closed to the tray, the menu's
// "Close application"; the question's accepting button has the focus.
bool askToCloseFromTheTray(Program& program)
{
    if (!requestWindowClose(program.window()))
        return false;
    unsigned long icon = 0;
    if (!waitFor([&] { return (icon = trayIconWindow()) != 0; }, 5000))
        return false;
    clickAt(icon, QPoint(5, 5), 3);
    QThread::msleep(300); // the menu opens
    key(QStringLiteral("Up"));
    key(QStringLiteral("Return"));
    return program.waitForWindow(5000, QStringLiteral("^Attention$"));
}

TEST_F(ProgramQuit, QuitDuringASilentDrivesCommandEndsTheProgramAtOnce)
{
    using SilentCommand = std::function<bool(Program&, testsupport::EmulatorProcess&)>;
    const SilentCommand probe = [](Program& program, testsupport::EmulatorProcess& drive) {
        return drive.control("delay " + std::to_string(kSilentMs)) && program.start() && program.waitForWindow(10000) &&
               program.waitForOutput(kCommand, 10000);
    };
    struct Case {
        const char* name;
        const char* figure; // the exit's delay, recorded under this name
        // Brings the program to a command that the drive answers late; false
        // when it could not.
        SilentCommand silentCommand;
        bool byTray; // else SIGTERM
    };
    const Case cases[] = {
        {"a pool thread's command (generator self-test)", "exit_after_sigterm_ms_pool",
         [this](Program& program, testsupport::EmulatorProcess& drive) {
             if (!startAndWaitForDrive(program) ||
                 !signInAsAdministrator(program, QString::fromLatin1(kChangedAdminPassword)) ||
                 !waitForPage(program.window(), kAdminPage))
                 return false;
             const int sent = program.out().count(kCommand);
             if (!drive.control("delay " + std::to_string(kSilentMs)))
                 return false;
             clickWidget(program.window(), kAdminPage, "regulatory_ctrl_of_pdsch");
             return program.waitForOutput(kCommand, 10000, sent + 1);
         },
         false},
        {"a dialog's worker thread (sign-in)", "exit_after_sigterm_ms_signin",
         [this](Program& program, testsupport::EmulatorProcess& drive) {
             if (!startAndWaitForDrive(program))
                 return false;
             clickWidget(program.window(), kMainPage, "settings_btn");
             if (!program.waitForWindow(5000, kSignInTitle))
                 return false;
             const unsigned long dialog = program.window(kSignInTitle);
             const FormRects rects(std::make_unique<SigninDialog>(SigninDialog::Administrator), windowSize(dialog));
             const int sent = program.out().count(kCommand);
             return drive.control("delay " + std::to_string(kSilentMs)) &&
                    enterPassword(dialog, rects, "lineEdit", "signin_btn",
                                  QString::fromLatin1(kChangedAdminPassword)) &&
                    program.waitForOutput(kCommand, 10000, sent + 1);
         },
         false},
        {"the reader monitor's probe of a new drive", "exit_after_sigterm_ms_probe", probe, false},
        {"the tray's close during the probe", "exit_after_tray_close_ms_probe", probe, true},
    };
    const std::string state = provisionedState("STX10001", {"--user", "--admin-changed"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drive = startDrive(0, "STX10001", state);
        ASSERT_NE(drive, nullptr);
        Program program;
        ASSERT_TRUE(c.silentCommand(program, *drive)) << program.out().toStdString();

        if (c.byTray) {
            ASSERT_TRUE(askToCloseFromTheTray(program));
        }

        QElapsedTimer since;
        since.start();
        if (c.byTray)
            key(QStringLiteral("Return"));
        else
            program.terminate();
        {
            // What a second start checks first: refused while this copy ends.
            proc::RunGuard second(QStringLiteral("stolvex-app"));
            EXPECT_TRUE(second.isAnotherRunning());
        }
        applicationManager.cleanup(); // in case the check above took the guard
        ASSERT_TRUE(program.waitForExit(kSilentMs));
        const qint64 exitMs = since.elapsed();
        RecordProperty(c.figure, static_cast<int>(exitMs));
        EXPECT_LT(exitMs, kQuitBoundMs);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);

        const QString out = program.out();
        const int signalAt = out.indexOf(c.byTray ? QStringLiteral("Quitting: no further command is sent to a device")
                                                  : QStringLiteral("[handleSignalStatic] Received hard signal 15."));
        ASSERT_GE(signalAt, 0) << out.toStdString();
        EXPECT_EQ(out.indexOf(kCommand, signalAt), -1) << out.mid(signalAt).toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("the program ends without waiting for the drive")))
            << out.mid(signalAt > 2000 ? signalAt - 2000 : 0).toStdString();
    }
}

} // namespace
