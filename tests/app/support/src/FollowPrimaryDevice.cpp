/*
 * Connects the device controller's signals to the global state for as long as a
 * FollowPrimaryDevice lives, so the current device there follows what the controller reports. The
 * destructor cuts the connections before it clears the device and user information.
 */
#include "apptestsupport/DialogTestSupport.h"

#include <QCoreApplication>

#include "core/global_state.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

namespace dlgtest {

namespace {
// Kept so the destructor can cut exactly these connections and leave others between the same two
// objects alone.
QList<QMetaObject::Connection> g_connections;
} // namespace

FollowPrimaryDevice::FollowPrimaryDevice()
{
    app_global_state* state = app_global_state::instance();
    state->setApplicationPath(QCoreApplication::applicationFilePath().toStdString());
    auto* controller = DeviceControllerNoDubles::instance();
    g_connections << QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevChoised, state,
                                      &app_global_state::slot_on_choisedToken)
                  << QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevDisconnected, state,
                                      &app_global_state::slot_on_disconnectedToken);
}

FollowPrimaryDevice::~FollowPrimaryDevice()
{
    for (const auto& c : g_connections)
        QObject::disconnect(c);
    g_connections.clear();
    app_global_state* state = app_global_state::instance();
    state->clear_current_device_information();
    state->clear_current_user_information();
}

} // namespace dlgtest
