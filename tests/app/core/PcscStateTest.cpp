// The application state and a worker with a drive behind the real PC/SC
// stack: the private pcscd, the virtual reader and the chip emulator.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <memory>

#include "core/app_settings.h"
#include "core/checkadminpassword.h"
#include "core/geteventlog.h"
#include "core/global_state.h"
#include "core/integrity_control.h"
#include "stolvex/Device.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

namespace {

// Runs the real device, controller and state objects against an emulated card reached through a
// private pcscd. SetUp starts the emulator, opens the drive once the reader sees it, and wires the
// controller's signals to the application state. Each test then attaches the drive, checks the
// state, and runs a worker whose signals it spies on. The state and controller are process-wide,
// so TearDown detaches the drive and cuts the connections before the next test.
class PcscStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::insidePcscd())
            GTEST_SKIP() << "not run under with-pcscd";
        testsupport::EmulatorOptions o;
        o.vpcdPort = testsupport::vpcdPort(0);
        m_emulator = std::make_unique<testsupport::EmulatorProcess>(o);
        ASSERT_TRUE(m_emulator->start());
        // The reader sees the card a moment after the emulator is ready.
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                // The constructor throws while the reader has no card, so a throw means "try
                // again", up to the ten seconds below.
                try {
                    device = std::make_shared<Device>(BaseApplet::CCID, testsupport::readerName(0), "");
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            },
            std::chrono::seconds(10), std::chrono::milliseconds(100)));

        state = app_global_state::instance();
        controller = DeviceControllerNoDubles::instance();
        QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevChoised, state,
                         &app_global_state::slot_on_choisedToken);
        QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevDisconnected, state,
                         &app_global_state::slot_on_disconnectedToken);
    }
    void TearDown() override
    {
        // TearDown also runs after a skip or a failed SetUp, when these pointers may still be
        // null. Detaching comes before disconnecting, so that the state still hears of the
        // departure and no chosen drive leaks into the next test.
        if (controller) {
            controller->detachDevice(testsupport::readerName(0));
            QObject::disconnect(controller, nullptr, state, nullptr);
        }
        device.reset();
        if (m_emulator)
            m_emulator->stop();
    }

    std::unique_ptr<testsupport::EmulatorProcess> m_emulator;
    std::shared_ptr<Device> device;
    app_global_state* state = nullptr;
    DeviceControllerNoDubles* controller = nullptr;
};

TEST_F(PcscStateTest, DriveBehindTheReaderIsReadAndSignsIn)
{
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    controller->attachDevice(device, device->getSerialNumber());
    // Nothing waits here: the state must have changed, once, by the time attachDevice returns.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state->getStatus(), DeviceChosen);
    ASSERT_NE(state->getCurrentDeviceInformation(), nullptr);
    EXPECT_EQ(state->getCurrentDeviceInformation()->serial, "STX10001");
    EXPECT_TRUE(integrity_control::instance().isOk());

    auto* worker = new DeviceWorker_CheckAdminPassword(device, AppSettings::defaultAdminPassword());
    QSignalSpy checked(worker, &DeviceWorker_CheckAdminPassword::passwordChecked);
    QSignalSpy failed(worker, &DeviceWorker_CheckAdminPassword::errorOccurred);
    worker->start();
    // wait() counts only signals that arrive after it is called, so an answer already in would
    // otherwise cost the full 20 seconds and fail.
    ASSERT_TRUE(checked.count() > 0 || checked.wait(20000));
    EXPECT_TRUE(checked.at(0).at(0).toBool());
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(PcscStateTest, DriveRemovedDuringAJournalReadEndsInTheErrorSignal)
{
    controller->attachDevice(device, device->getSerialNumber());
    ASSERT_EQ(state->getStatus(), DeviceChosen);
    DeviceWorker_GetEventLog worker;
    QSignalSpy read(&worker, &DeviceWorker_GetEventLog::commandExecuted);
    QSignalSpy failed(&worker, &DeviceWorker_GetEventLog::errorOccurred);
    // Set before the worker starts, so that the slowed answers keep the journal read from
    // finishing before the card is removed.
    ASSERT_TRUE(m_emulator->control("delay 1500"));
    worker.setDevice(device);
    worker.start();
    ASSERT_TRUE(m_emulator->control("remove"));
    // The spy counts from the worker's thread: the error may already be in.
    ASSERT_TRUE(failed.count() > 0 || failed.wait(20000));
    EXPECT_EQ(read.count(), 0);
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith(QStringLiteral("Error where read event log: ")))
        << failed.at(0).at(0).toString().toStdString();

    // The departure returns the state to no device.
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    // The state learns of the departure from the controller, so the test reports it by hand; the
    // new spy counts this change alone.
    controller->detachDevice(testsupport::readerName(0));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state->getStatus(), NoDevice);
}

} // namespace
