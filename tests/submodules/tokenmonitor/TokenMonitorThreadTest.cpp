#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "MonitorTestUtil.h"
#include "tokenmonitor/MountPointMonitor.h"
#include "tokenmonitor/TokenMonitorThread.h"

using testutil::TempDir;
using testutil::waitFor;

namespace {

TEST(TokenMonitorThread, VolumeModeReportsMountsWithTheUsbSerial)
{
    TempDir dir;
    testutil::MountTable table(dir.sub("mounts"));
    MountPoint::MountPointObserver observer("test", table.path(), std::chrono::milliseconds(20));
    auto bus = std::make_shared<fakeudev::Bus>();
    testutil::makeDrive(*bus, dir.sub("sys"), "SN0042", "sdm", true);
    MountPoint::Monitor::setDefaultObserver(&observer);
    MountPoint::Monitor::setDefaultSourceFactory([bus] { return std::make_unique<fakeudev::Source>(bus); });

    // Mode 3 is taken as the volume monitor.
    TokenMonitorThread thread(nullptr, static_cast<TokenMonitorThread::Mod>(3));
    QSignalSpy events(&thread, &TokenMonitorThread::sendEvent_sig);
    thread.start();
    table.mount("/dev/sdm1", dir.sub("with\\040blank"));
    // The spy counts from the monitor's thread: the event may already be in.
    ASSERT_TRUE(events.count() > 0 || events.wait(5000));
    table.unmount("/dev/sdm1");
    ASSERT_TRUE(waitFor([&] { return events.count() == 2; }));
    thread.shutdown();
    EXPECT_TRUE(thread.isFinished());

    const QList<QVariant> added = events.at(0);
    EXPECT_EQ(added.at(0).value<TokenMonitorThread::Event>(), TokenMonitorThread::EVENT_CONNECTED);
    EXPECT_EQ(added.at(1).value<TokenMonitorThread::Mod>(), TokenMonitorThread::MOD_STANDALONE);
    // The mount-table reader decodes the escaped blank.
    EXPECT_EQ(added.at(2).toString().toStdString(), dir.sub("with blank"));
    EXPECT_EQ(added.at(3).toString(), "SN0042");
    EXPECT_EQ(events.at(1).at(0).value<TokenMonitorThread::Event>(), TokenMonitorThread::EVENT_REMOVED);
    EXPECT_EQ(events.at(1).at(3).toString(), "SN0042");

    MountPoint::Monitor::setDefaultObserver(nullptr);
    MountPoint::Monitor::setDefaultSourceFactory(nullptr);
}

TEST(TokenMonitorThread, FileSystemVolumeModeEndsAtOnce)
{
    TokenMonitorThread thread(nullptr, TokenMonitorThread::MOD_FILE_SYSTEM_VOLUME);
    thread.start();
    ASSERT_TRUE(thread.wait(2000));
    thread.shutdown(); // returns at once for an ended thread
}

TEST(TokenMonitorThread, StopBeforeTheMonitorStartsSkipsIt)
{
    TempDir dir;
    testutil::MountTable table(dir.sub("mounts"));
    MountPoint::MountPointObserver observer("test", table.path(), std::chrono::milliseconds(20));
    auto bus = std::make_shared<fakeudev::Bus>();
    MountPoint::Monitor::setDefaultObserver(&observer);
    MountPoint::Monitor::setDefaultSourceFactory([bus] { return std::make_unique<fakeudev::Source>(bus); });
    TokenMonitorThread thread(nullptr, TokenMonitorThread::MOD_STANDALONE);
    QMetaObject::invokeMethod(&thread, "stop", Qt::DirectConnection);
    thread.start();
    EXPECT_TRUE(thread.wait(2000));
    EXPECT_EQ(bus->waits, 0); // the udev loop never ran
    MountPoint::Monitor::setDefaultObserver(nullptr);
    MountPoint::Monitor::setDefaultSourceFactory(nullptr);
}

// main() points PCSCLITE_CSOCK_NAME at a socket that does not exist. The
// service may still be started later: the thread reports once and waits.
TEST(TokenMonitorThread, ReaderModeWithoutThePcscServiceReportsOnceAndWaits)
{
    TokenMonitorThread thread(nullptr, TokenMonitorThread::MOD_CCID);
    QSignalSpy errors(&thread, &TokenMonitorThread::send_error_sig);
    QSignalSpy events(&thread, &TokenMonitorThread::sendEvent_sig);
    thread.start();
    ASSERT_TRUE(waitFor([&] { return errors.count() >= 1; }, 5000));
    // Three more tries of the service, a second apart.
    QTest::qWait(3 * 1000 + 500);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "Service 'pcscd' didn't run");
    EXPECT_EQ(events.count(), 0);
    // The wait for the service ends with the thread at once.
    EXPECT_TRUE(thread.shutdown(2000));
}

// Without the PC/SC service volumes are monitored as usual.
TEST(TokenMonitorThread, VolumeMonitoringGoesOnWhenThePcscServiceIsMissing)
{
    TempDir dir;
    testutil::MountTable table(dir.sub("mounts"));
    MountPoint::MountPointObserver observer("test", table.path(), std::chrono::milliseconds(20));
    auto bus = std::make_shared<fakeudev::Bus>();
    testutil::makeDrive(*bus, dir.sub("sys"), "SN0043", "sdn", false);
    MountPoint::Monitor::setDefaultObserver(&observer);
    MountPoint::Monitor::setDefaultSourceFactory([bus] { return std::make_unique<fakeudev::Source>(bus); });

    TokenMonitorThread volumes(nullptr, TokenMonitorThread::MOD_STANDALONE);
    TokenMonitorThread readers(nullptr, TokenMonitorThread::MOD_CCID);
    QSignalSpy volumeEvents(&volumes, &TokenMonitorThread::sendEvent_sig);
    QSignalSpy readerErrors(&readers, &TokenMonitorThread::send_error_sig);
    volumes.start();
    readers.start();
    ASSERT_TRUE(waitFor([&] { return readerErrors.count() == 1; }));
    table.mount("/dev/sdn", dir.sub("vol"));
    ASSERT_TRUE(waitFor([&] { return volumeEvents.count() == 1; }));
    EXPECT_EQ(volumeEvents.at(0).at(3).toString(), "SN0043");
    readers.shutdown();
    volumes.shutdown();

    MountPoint::Monitor::setDefaultObserver(nullptr);
    MountPoint::Monitor::setDefaultSourceFactory(nullptr);
}

} // namespace
