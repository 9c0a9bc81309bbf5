#include "stolvex/Device.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>
#include <string>

#include "apptestsupport/Heartbeat.h"
#include "stolvex/TunnelFileTransport.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "tokenmonitor/DeviceFileWriterThread.h"
#include "tokenmonitor/DeviceState.h"
#include "MonitorTestUtil.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/TempVolume.h"

using testutil::waitFor;

namespace {

// A drive's open volume: a temporary directory whose tunnel file is served
// by the chip emulator.
struct EmulatedVolume {
    explicit EmulatedVolume(const std::string& serial) { options.serial = serial; }
    bool start()
    {
        if (!volume.valid() || !volume.createTunnelFile())
            return false;
        options.tunnelDir = volume.path();
        emulator = std::make_unique<testsupport::EmulatorProcess>(options);
        return emulator->start();
    }
    QString path() const { return QString::fromStdString(volume.path()); }

    testsupport::TempVolume volume;
    testsupport::EmulatorOptions options;
    std::unique_ptr<testsupport::EmulatorProcess> emulator;
};

class ControllerTest : public ::testing::Test {
protected:
    DeviceControllerNoDubles controller;
    QSignalSpy chosen{&controller, &DeviceControllerNoDubles::sig_currDevChoised};
    QSignalSpy disconnected{&controller, &DeviceControllerNoDubles::sig_currDevDisconnected};

    void volumeEvent(TokenMonitorThread::Event event, const QString& path, const QString& serial)
    {
        controller.on_TokenMonitorThreadEvent(event, TokenMonitorThread::MOD_STANDALONE, path, serial);
    }
    // The arrival of a volume and the wait for its Device, which is made off
    // this thread.
    bool volumeConnects(const QString& path, const std::string& serial, const QString& reported)
    {
        volumeEvent(TokenMonitorThread::EVENT_CONNECTED, path, reported);
        return waitFor([&] { return controller.getDeviceBySerialNumber(serial) != nullptr; }, 10000);
    }
};

using apptest::Heartbeat;
using apptest::stalledLessThanTheDrive;

// What one exchange with a silent drive costs the probe at the least: every
// poll of the tunnel file is followed by its pause. A slot or a thread that
// waited for such a drive stalls for all of it, however loaded the machine.
int probeMs()
{
    const TunnelFileTransport::Settings s = TunnelFileTransport::probeSettings();
    return static_cast<int>(s.maxPolls * s.pollIntervalMs);
}

// The host's request frame in the tunnel file's command sector.
bool requestWaiting(const std::string& tunnelFile)
{
    const std::string data = testsupport::readFile(tunnelFile);
    return data.size() >= 0x9400 + 10 && data.compare(0x9400, 9, "CCID2MSCD") == 0;
}

TEST_F(ControllerTest, EmptyControllerAnswersNothing)
{
    EXPECT_FALSE(controller.deviceIsConnected());
    EXPECT_EQ(controller.getPrimaryDevice(), nullptr);
    EXPECT_EQ(controller.getPrimaryDeviceName(), "");
    EXPECT_EQ(controller.getPrimaryDeviceSerialNumber(), "");
    EXPECT_EQ(controller.getDeviceBySerialNumber(""), nullptr);
    EXPECT_EQ(controller.getDeviceBySerialNumber("STX10001"), nullptr);
    EXPECT_FALSE(controller.isValid(nullptr));
    EXPECT_TRUE(controller.getConnectedDevices().empty());
    // A departure of something never stored is spurious and silent.
    volumeEvent(TokenMonitorThread::EVENT_REMOVED, "/media/nothing", "X");
    EXPECT_EQ(disconnected.count(), 0);
}

TEST_F(ControllerTest, VolumeConnectsOnceAndBecomesPrimary)
{
    EmulatedVolume drive("STX10001");
    ASSERT_TRUE(drive.start());
    ASSERT_TRUE(volumeConnects(drive.path(), "STX10001", "STX10001"));
    ASSERT_EQ(chosen.count(), 1);
    std::shared_ptr<Device> primary = controller.getPrimaryDevice();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->transmitBy, BaseApplet::MSCD2CCID);
    EXPECT_EQ(primary->name, drive.volume.path());
    EXPECT_EQ(controller.getPrimaryDeviceName(), drive.volume.path());
    EXPECT_EQ(controller.getPrimaryDeviceSerialNumber(), "STX10001");
    EXPECT_EQ(controller.getDeviceBySerialNumber("STX10001"), primary);
    EXPECT_TRUE(controller.isValid(primary));

    // The same drive again, by another route: ignored, nothing announced.
    volumeEvent(TokenMonitorThread::EVENT_CONNECTED, "/media/elsewhere", "STX10001");
    EXPECT_EQ(controller.getConnectedDevices(), std::list<std::string>{"STX10001"});
    EXPECT_EQ(controller.getPrimaryDevice(), primary);
    EXPECT_EQ(chosen.count(), 1);

    // The serial is asked of the drive when the event has none.
    volumeEvent(TokenMonitorThread::EVENT_REMOVED, drive.path(), "STX10001");
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_FALSE(controller.deviceIsConnected());
    EXPECT_FALSE(controller.isValid(primary)); // a kept pointer outlives the store entry
    // ... and its door refuses it from now on, even once the drive is back.
    EXPECT_TRUE(primary->isRetired());
    ASSERT_TRUE(volumeConnects(drive.path(), "STX10001", ""));
    EXPECT_EQ(controller.getConnectedDevices(), std::list<std::string>{"STX10001"});
    EXPECT_EQ(chosen.count(), 2);
    std::shared_ptr<Device> back = controller.getPrimaryDevice();
    ASSERT_NE(back, primary);
    EXPECT_FALSE(back->isRetired());
    EXPECT_THROW(primary->getAccountIds(), DeviceRetired);
    EXPECT_EQ(back->getAccountIds(), std::vector<uint32_t>{0});

    // The device state of a drive in its factory state: only the administrator.
    DeviceState state(controller.getPrimaryDevice());
    EXPECT_FALSE(state.isInitialized({}));
    EXPECT_FALSE(state.isBlocked());
}

TEST_F(ControllerTest, VolumeWithoutTheDrivesFilesIsNotConnected)
{
    testutil::TempDir dir;
    volumeEvent(TokenMonitorThread::EVENT_CONNECTED, QString::fromStdString(dir.path()), "STX10009");
    EXPECT_TRUE(controller.getConnectedDevices().empty());
    EXPECT_EQ(chosen.count(), 0);
}

// A volume whose drive stays silent: the slot returns at once, and its
// departure ends the arrival's retries.
TEST_F(ControllerTest, SilentVolumeIsGivenUp)
{
    testsupport::TempVolume volume;
    ASSERT_TRUE(volume.valid() && volume.createTunnelFile());
    QElapsedTimer slot;
    slot.start();
    volumeEvent(TokenMonitorThread::EVENT_CONNECTED, QString::fromStdString(volume.path()), "STX10009");
    EXPECT_TRUE(stalledLessThanTheDrive(slot.elapsed(), probeMs())) << "the slot probed the drive itself";
    QTest::qWait(2 * DeviceControllerNoDubles::kArrivalRetryMs);
    EXPECT_EQ(controller.getDeviceBySerialNumber("STX10009"), nullptr);
    EXPECT_EQ(chosen.count(), 0);
    // Its departure ends the retries: nothing is probed any more.
    volumeEvent(TokenMonitorThread::EVENT_REMOVED, QString::fromStdString(volume.path()), "STX10009");
    QTest::qWait(2 * DeviceControllerNoDubles::kArrivalRetryMs);
    EXPECT_EQ(chosen.count(), 0);
}

// An arrival whose drive answers only a moment later (re-plugged, still
// starting) is tried again and then reported.
TEST_F(ControllerTest, ArrivalBeforeTheDriveAnswersIsRetried)
{
    EmulatedVolume drive("STX10002");
    ASSERT_TRUE(drive.volume.valid() && drive.volume.createTunnelFile());
    volumeEvent(TokenMonitorThread::EVENT_CONNECTED, drive.path(), "STX10002");
    EXPECT_EQ(chosen.count(), 0);
    ASSERT_TRUE(drive.start());
    EXPECT_TRUE(waitFor([&] { return chosen.count() == 1; }, 20000));
    EXPECT_NE(controller.getDeviceBySerialNumber("STX10002"), nullptr);
}

// The drive answers the probe's SELECT and falls silent before the Device's
// own: the GUI thread keeps processing events, and the arrival is given up
// within the probe's time, so that the drive is connected by the retry that
// follows once it answers again.
TEST_F(ControllerTest, DriveFallingSilentOnArrivalLeavesTheGuiThreadFree)
{
    // Late, but within the probe's time.
    constexpr int kLateMs = 600;
    EmulatedVolume drive("STX10004");
    ASSERT_TRUE(drive.start());
    ASSERT_TRUE(drive.emulator->control("delay " + std::to_string(kLateMs))); // the probe's answer comes late...
    QElapsedTimer slot;
    slot.start();
    volumeEvent(TokenMonitorThread::EVENT_CONNECTED, drive.path(), "STX10004");
    EXPECT_TRUE(stalledLessThanTheDrive(slot.elapsed(), kLateMs)) << "the slot waited for the drive";
    ASSERT_TRUE(waitFor([&] { return requestWaiting(drive.volume.tunnelFile()); }));
    // ...and nothing after it: "remove" waits for the delayed answer.
    ASSERT_TRUE(drive.emulator->control("remove"));
    Heartbeat beat;
    QTest::qWait(probeMs() * 3 / 2); // silent for longer than the probe's time
    EXPECT_TRUE(beat.keptRunning(probeMs()));
    // Whether the drive is stored by now depends on timing: a tunnel frame
    // names only the command it answers, so the retried SELECT can take the
    // late answer of the first one. What must hold is the GUI thread above
    // and the drive found once it answers again.
    ASSERT_TRUE(drive.emulator->control("insert"));
    EXPECT_TRUE(waitFor([&] { return chosen.count() == 1; }, 6000));
    EXPECT_NE(controller.getDeviceBySerialNumber("STX10004"), nullptr);
    EXPECT_TRUE(stalledLessThanTheDrive(beat.longestGapMs(), probeMs()));
}

// A volume reported without a serial number whose drive does not answer: the
// query runs off the GUI thread, and is given up within the probe's time, so
// the next arrival is served soon after.
TEST_F(ControllerTest, SerialQueryOfASilentDriveLeavesTheGuiThreadFree)
{
    EmulatedVolume silent("STX10005");
    EmulatedVolume other("STX10006");
    ASSERT_TRUE(silent.start() && other.start());
    ASSERT_TRUE(silent.emulator->control("remove"));
    Heartbeat beat;
    QElapsedTimer slots;
    slots.start();
    volumeEvent(TokenMonitorThread::EVENT_CONNECTED, silent.path(), "");
    volumeEvent(TokenMonitorThread::EVENT_CONNECTED, other.path(), "STX10006");
    EXPECT_TRUE(stalledLessThanTheDrive(slots.elapsed(), probeMs())) << "the slot asked the drive itself";
    ASSERT_TRUE(waitFor([&] { return chosen.count() == 1; }, 6000));
    EXPECT_EQ(controller.getPrimaryDeviceSerialNumber(), "STX10006");
    EXPECT_EQ(controller.getConnectedDevices().size(), 1u);
    EXPECT_TRUE(stalledLessThanTheDrive(beat.longestGapMs(), probeMs()));
}

// A drive that leaves while its arrival is on the worker is not stored when
// the result comes back.
TEST_F(ControllerTest, DepartureDuringTheArrivalDropsIt)
{
    struct Case {
        const char* phase;
        QString reported; // empty: the serial number is asked first
    };
    for (const Case& c : {Case{"serial query", ""}, Case{"making the Device", "STX10007"}}) {
        SCOPED_TRACE(c.phase);
        EmulatedVolume drive("STX10007");
        ASSERT_TRUE(drive.start());
        ASSERT_TRUE(drive.emulator->control("delay 400"));
        volumeEvent(TokenMonitorThread::EVENT_CONNECTED, drive.path(), c.reported);
        ASSERT_TRUE(waitFor([&] { return requestWaiting(drive.volume.tunnelFile()); }));
        volumeEvent(TokenMonitorThread::EVENT_REMOVED, drive.path(), c.reported);
        QTest::qWait(1500);
        EXPECT_TRUE(controller.getConnectedDevices().empty());
        EXPECT_EQ(chosen.count(), 0);
    }
}

TEST_F(ControllerTest, ReaderWithoutAnySerialNumberIsRefused)
{
    // No parentheses in the name, and the reader cannot be asked: logged,
    // never thrown out of the slot.
    EXPECT_NO_THROW(controller.on_TokenMonitorThreadEvent(TokenMonitorThread::EVENT_CONNECTED,
                                                          TokenMonitorThread::MOD_CCID, "Stolvex Drive", ""));
    QTest::qWait(500);
    EXPECT_TRUE(controller.getConnectedDevices().empty());
    EXPECT_EQ(chosen.count(), 0);
}

TEST_F(ControllerTest, VolumeWithinTheGraceTimeWinsOverTheReader)
{
    EmulatedVolume drive("STX10001");
    ASSERT_TRUE(drive.start());
    // The reader is only pending; if it were ever connected it would fail
    // loudly, as no PC/SC service runs for this executable.
    controller.on_TokenMonitorThreadEvent(TokenMonitorThread::EVENT_CONNECTED, TokenMonitorThread::MOD_CCID,
                                          "Stolvex Virtual Drive (STX10001) 00 00", "");
    ASSERT_TRUE(volumeConnects(drive.path(), "STX10001", "STX10001"));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(controller.getPrimaryDevice()->transmitBy, BaseApplet::MSCD2CCID);
    // Gone again before the reader's time is up: a reader entry still
    // pending would now be connected (and fail, having no reader).
    volumeEvent(TokenMonitorThread::EVENT_REMOVED, drive.path(), "STX10001");
    QTest::qWait(3 * DeviceControllerNoDubles::kReaderGraceMs);
    EXPECT_TRUE(controller.getConnectedDevices().empty());
}

TEST_F(ControllerTest, RemovalOfAPendingReaderDropsIt)
{
    controller.on_TokenMonitorThreadEvent(TokenMonitorThread::EVENT_CONNECTED, TokenMonitorThread::MOD_CCID,
                                          "Stolvex Virtual Drive (STX10001) 00 00", "");
    controller.on_TokenMonitorThreadEvent(TokenMonitorThread::EVENT_REMOVED, TokenMonitorThread::MOD_CCID,
                                          "Stolvex Virtual Drive (STX10001) 00 00", "");
    // Were it still pending, its timer would try to open the reader and throw.
    QTest::qWait(3 * DeviceControllerNoDubles::kReaderGraceMs);
    EXPECT_TRUE(controller.getConnectedDevices().empty());
}

TEST_F(ControllerTest, PrimaryHandOverWhenThePrimaryLeaves)
{
    EmulatedVolume first("STX10001");
    EmulatedVolume second("STX10002");
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(volumeConnects(first.path(), "STX10001", "STX10001"));
    ASSERT_TRUE(volumeConnects(second.path(), "STX10002", "STX10002"));
    EXPECT_EQ(chosen.count(), 1); // a later arrival never takes the primary's place
    EXPECT_EQ(controller.getPrimaryDeviceSerialNumber(), "STX10001");
    EXPECT_EQ(controller.getConnectedDevices().size(), 2u);

    std::vector<std::string> order;
    QObject::connect(&controller, &DeviceControllerNoDubles::sig_currDevDisconnected,
                     [&] { order.push_back("disconnected:" + controller.getPrimaryDeviceName()); });
    QObject::connect(&controller, &DeviceControllerNoDubles::sig_currDevChoised,
                     [&] { order.push_back("chosen:" + controller.getPrimaryDeviceSerialNumber()); });
    volumeEvent(TokenMonitorThread::EVENT_REMOVED, first.path(), "STX10001");
    EXPECT_EQ(order, (std::vector<std::string>{"disconnected:", "chosen:STX10002"}));
    EXPECT_EQ(controller.getPrimaryDevice(), controller.getDeviceBySerialNumber("STX10002"));

    // A reader departure whose name matches no stored device changes nothing.
    controller.on_TokenMonitorThreadEvent(TokenMonitorThread::EVENT_REMOVED, TokenMonitorThread::MOD_CCID,
                                          "Stolvex Virtual Drive (STX10002) 00 00", "");
    EXPECT_EQ(controller.getConnectedDevices(), std::list<std::string>{"STX10002"});
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(ControllerTest, NonPrimaryDepartureSendsNothing)
{
    EmulatedVolume first("STX10001");
    EmulatedVolume second("STX10002");
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(volumeConnects(first.path(), "STX10001", "STX10001"));
    ASSERT_TRUE(volumeConnects(second.path(), "STX10002", "STX10002"));
    std::shared_ptr<Device> primary = controller.getPrimaryDevice();
    std::shared_ptr<Device> leaving = controller.getDeviceBySerialNumber("STX10002");
    volumeEvent(TokenMonitorThread::EVENT_REMOVED, second.path(), "STX10002");
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(disconnected.count(), 0);
    EXPECT_EQ(controller.getPrimaryDeviceSerialNumber(), "STX10001");
    // Only the device that left is retired.
    EXPECT_TRUE(leaving->isRetired());
    EXPECT_FALSE(primary->isRetired());
}

} // namespace

namespace {

// An initialized drive: administrator and one user whose session attempts
// run out after wrong passwords.
TEST(DeviceStateTest, InitializedDriveAndItsBlockedUser)
{
    EmulatedVolume drive("STX10003");
    ASSERT_TRUE(drive.start());
    auto device = std::make_shared<Device>(BaseApplet::MSCD2CCID, drive.volume.path(), "");
    Device::Bytes admin = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0};
    ASSERT_TRUE(device->signIn(0, admin));
    AdminTemplate tmpl;
    tmpl.upper_case = 1;
    tmpl.digits = 1;
    tmpl.min_pwd_len = 8;
    tmpl.number_of_uspwd_attempts_in_one_session = 2;
    tmpl.number_of_uspwd_attempts = 10;
    tmpl.mscd_radio_btn = 1;
    AdditionalInitInformation info;
    info._number_of_user = 1;
    info._unix_time_of_device_initialized = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_TRUE(device->initDevice(tmpl, info, {'U', 's', 'e', 'r', 'P', 'a', 's', 's', '2', '0', '2', '4'}));
    device->signOut();

    {
        DeviceState state(device);
        EXPECT_TRUE(state.isInitialized({}));
        EXPECT_FALSE(state.isBlocked());
    }
    for (int i = 0; i < 2; ++i) {
        Device::Bytes wrong = {'W', 'r', 'o', 'n', 'g', 'P', 'a', 's', 's', '1'};
        EXPECT_ANY_THROW(device->signIn(1, wrong));
    }
    DeviceState blocked(device);
    EXPECT_TRUE(blocked.isBlocked());
}

} // namespace

// The singletons are statics: a parent given to instance() must not own them,
// or its destruction would delete a static.
TEST(Singletons, AParentNeverOwnsTheInstance)
{
    auto* parent = new QObject;
    DeviceControllerNoDubles* controller = DeviceControllerNoDubles::instance(parent);
    DeviceFile::WriterThread* writer = DeviceFile::WriterThread::instance(parent);
    ASSERT_EQ(controller->parent(), nullptr);
    ASSERT_EQ(writer->parent(), nullptr);
    delete parent;
    EXPECT_EQ(DeviceControllerNoDubles::instance(), controller);
    EXPECT_FALSE(controller->deviceIsConnected());
    EXPECT_TRUE(writer->getSerialNumbers().empty());
}
