// The program's entry point: builds the singletons, the application object,
// the windows and the monitors in a fixed order, runs the event loop and
// shuts everything down in the reverse order.
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <cstdio>
#include <exception>
#include <memory>

#include "core/application_manager.h"
#include "core/core_dumps.h"
#include "core/program_quit.h"
#include "core/emulated_volume_source.h"
#include "core/global_state.h"
#include "core/integrity_control.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/QuitWaitNote.h"
#include "mainwindow/StartupTranslations.h"
#include "mainwindow/TrayAction.h"
#include "ui/framework/app_log.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "tokenmonitor/DeviceFileWriterThread.h"
#include "tokenmonitor/TokenMonitorThread.h"
#include "ui/framework/ErrorAwareApplication.h"
#include "ui/framework/ResoursesWrapper.h"

namespace {

const char* const kMenuStyle =
    "QMenu { background-color: #2e2e2e; color: black; border: 1px solid #5a5a5a; }"
    "QMenu::item { padding: 5px 20px; background-color: transparent; }"
    "QMenu::item:selected { background-color: #33333333; }"
    "QMenu::separator { height: 1px; background: gray; margin-left: 10px; margin-right: 10px; }";

// MainWindow connects these slots itself, since their widgets carry other
// names; the form's connection by name would report each as unmatched at
// every start, which reads as an error to a user.
QtMessageHandler g_nextMessageHandler = nullptr;

void dropUnmatchedSlotWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const char* const kConnectedByHand[] = {"on_unlock_sec_part_btn_clicked()",
                                                   "on_clear_sd_card_btn_1_clicked()", "on_integr_contr_btn_clicked()",
                                                   "on_open_part_status_switchBox_2_clicked(SwitchBoxState)"};
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QMetaObject::connectSlotsByName: No matching signal for "))) {
        for (const char* slot : kConnectedByHand)
            if (message.endsWith(QLatin1String(slot)))
                return;
    }
    if (g_nextMessageHandler)
        g_nextMessageHandler(type, context, message);
}

struct Monitors {
    std::shared_ptr<TokenMonitorThread> volumes;
    std::shared_ptr<TokenMonitorThread> readers;

    // Stops the drive table's monitor and both threads, joining them before
    // the objects go. False when a thread did not end within what is left of
    // the quit's time (a probe waiting for a silent drive): the objects are
    // then kept, for the process to end around them.
    bool shutdown()
    {
        DeviceFile::WriterThread::instance()->stopMonitor();
        for (const auto& thread : {volumes, readers})
            if (thread && !proc::ProgramQuit::waitWithinWorkTime(
                              [&thread](int ms) { return thread->shutdown(static_cast<unsigned long>(ms)); }))
                return false;
        readers.reset();
        volumes.reset();
        return true;
    }
};

// The windows that show the quit's wait. The quit ends inside whatever event
// loop read it, on the GUI thread, with the display still there; an end from
// exit() may have neither, and shows nothing.
QuitWaitNote* g_quitWaitNote = nullptr;

// After the event loop, whatever ended it (or at exit(), which the toolkit
// calls when its display went away): the sources of new work stopped, the
// device work given what is left of the quit's time, the drives locked, then
// the process ends with the single-instance guard released last
// (proc::ProgramQuit::finish). Nothing is destroyed on the way: work still
// waiting for a drive may use any of it.
proc::ProgramQuit::Steps quitSteps(Monitors& monitors)
{
    proc::ProgramQuit::Steps steps;
    steps.stopSources = [&monitors](int) {
        return monitors.shutdown() && proc::ProgramQuit::waitWithinWorkTime([](int ms) {
                   return DeviceControllerNoDubles::instance()->finishArrivals(ms);
               });
    };
    steps.lockDrives = [](int silentMs, int timeLeftMs) {
        using Controller = DeviceControllerNoDubles;
        return Controller::instance()->lockStoredDevices(
            silentMs, timeLeftMs, [](const std::vector<Controller::LockWait>& waited) {
                if (!g_quitWaitNote || proc::ProgramQuit::endsAtExit())
                    return;
                std::vector<QuitWaitNote::Waited> shown;
                for (const Controller::LockWait& w : waited)
                    shown.push_back({QString::fromStdString(w.serial), static_cast<QuitWaitNote::Step>(w.step)});
                g_quitWaitNote->show(shown);
            });
    };
    steps.storedDrives = [] { return DeviceControllerNoDubles::instance()->getConnectedDevices(); };
    steps.nameDrivesOutOfReach = [] { DeviceControllerNoDubles::instance()->nameDrivesOutOfReach(); };
    return steps;
}

int run(int argc, char* argv[])
{
    proc::ProgramQuit::installSignalHandlers();
    appLogToolkitMessages();
    g_nextMessageHandler = qInstallMessageHandler(dropUnmatchedSlotWarnings);
    app_global_state::instance()->setApplicationPath(argv[0]);
    integrity_control::instance();
    APP_LOG(APP_LOG_INFO, "Application Stolvex is running...");
    appEvent("started");

    proc::limitToolkitToWhatIsUsed();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    ErrorAwareApplication app(argc, argv);

    // Never destroyed: the program ends through proc::ProgramQuit::finish, which
    // releases the guard as its very last act.
    proc::RunGuard guard(QStringLiteral("stolvex-app"));
    if (guard.isAnotherRunning()) {
        guard.tellRefusal();
        return 1;
    }
    proc::ProgramQuit::arm();

    app.setStyleSheet(QString::fromLatin1(kMenuStyle));

    // A file that does not load leaves its texts untranslated.
    const TranslationFiles files = translationFiles();
    QTranslator toolkitTranslator;
    (void)toolkitTranslator.load(Resourses[files.first]);
    QApplication::installTranslator(&toolkitTranslator);
    QTranslator programTranslator;
    (void)programTranslator.load(Resourses[files.second]);
    QApplication::installTranslator(&programTranslator);

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        QMessageBox::critical(nullptr, QObject::tr("Error"),
                              QObject::tr("System tray doesn't support on this platform."));
        proc::endProcessNow(proc::ProgramQuit::kExitNoTray);
    }

    // The application state opens the connection dialog through this hook.
    ConnectSecurePartDialog::registerWithApplicationState();

    MainWindow window;
    TrayAction tray(&window);
    QObject::connect(&window, &MainWindow::hasHidden_sig, &tray, &TrayAction::showTrayIcon_sig);
    QObject::connect(app_global_state::instance(), &app_global_state::sig_app_status_changed, &window,
                     &MainWindow::proc_on_new_app_state);

    // Emulated drives (scripts/run-app) send no udev events: their volumes
    // are announced through a control file instead (logged as a warning).
    EmulatedVolumeSource::installFromEnvironment();
    DeviceFile::WriterThread::instance()->startMonitor();

    Monitors monitors;
    monitors.volumes = std::make_shared<TokenMonitorThread>(nullptr, TokenMonitorThread::MOD_STANDALONE);
    monitors.readers = std::make_shared<TokenMonitorThread>(nullptr, TokenMonitorThread::MOD_CCID);
    DeviceControllerNoDubles* controller = DeviceControllerNoDubles::instance();
    for (const auto& thread : {monitors.volumes, monitors.readers})
        QObject::connect(thread.get(), &TokenMonitorThread::sendEvent_sig, controller,
                         &DeviceControllerNoDubles::on_TokenMonitorThreadEvent);
    for (const auto& thread : {monitors.volumes, monitors.readers})
        QObject::connect(thread.get(), &TokenMonitorThread::send_error_sig, thread.get(), proc::handleMonitorError,
                         Qt::DirectConnection);
    monitors.volumes->start();
    monitors.readers->start();

    QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevChoised, app_global_state::instance(),
                     &app_global_state::slot_on_choisedToken);
    QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevDisconnected, app_global_state::instance(),
                     &app_global_state::slot_on_disconnectedToken);

    const proc::ProgramQuit::Steps steps = quitSteps(monitors);
    proc::ProgramQuit::finishOnExit(steps);
    window.show();
    int code = 1;
    QuitWaitNote quitWaitNote(&window, &tray);
    g_quitWaitNote = &quitWaitNote;
    try {
        code = QApplication::exec();
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_ERROR, "CRIT: Unhandled exception reached main function: %s", e.what());
        code = 1;
    } catch (...) {
        APP_LOG(APP_LOG_ERROR, "CRIT: Unknown unhandled exception reached main function. Terminating.");
        code = 1;
    }
    proc::ProgramQuit::finish(code, steps);
}

// The executable's earliest code, and its only pre-initializer (the order
// of several would be the link's): once the loader has mapped the
// libraries and before any initializer of theirs or of the program, the
// process stops being dumpable (its memory will hold passwords), the
// closed standard descriptors get /dev/null, then a signal that would end
// the process waits from here for the quit's handler, which main installs
// first of all.
void atProcessStart()
{
    proc::forbidCoreDumps();
    proc::ProgramQuit::atProcessStart();
}
__attribute__((section(".preinit_array"), used)) void (*const g_atProcessStart)() = atProcessStart;

} // namespace

int main(int argc, char* argv[])
{
    return run(argc, argv);
}
