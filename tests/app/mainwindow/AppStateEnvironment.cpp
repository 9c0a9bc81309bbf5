// Sets up the application state and integrity control as start-up does:
// the program path first (the checksum file beside this executable holds the
// emulator's firmware checksum), then the controller's signals.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/global_state.h"
#include "core/integrity_control.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

namespace {

class AppStateEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        app_global_state::instance()->setApplicationPath(QCoreApplication::applicationFilePath().toStdString());
        integrity_control::instance();
        DeviceControllerNoDubles* controller = DeviceControllerNoDubles::instance();
        QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevChoised, app_global_state::instance(),
                         &app_global_state::slot_on_choisedToken);
        QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevDisconnected, app_global_state::instance(),
                         &app_global_state::slot_on_disconnectedToken);
    }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AppStateEnvironment);

} // namespace
