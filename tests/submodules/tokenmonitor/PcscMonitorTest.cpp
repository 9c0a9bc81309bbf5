#include "stolvex/Device.h"

#include <gtest/gtest.h>

#include <winscard.h>

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "tokenmonitor/CcidMonitor.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "tokenmonitor/DeviceInfoBuilder.h"
#include "MonitorTestUtil.h"
#include "tokenmonitor/TokenMonitorThread.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"
#include "testsupport/TempVolume.h"

using testutil::waitFor;

namespace {

// One pass a second: "within two polls" leaves room for a pass in progress.
constexpr int kTwoPollsMs = 2 * 1000 + 700;

// The first vpcd slot whose reader name begins with `prefix`.
int slotOf(const std::string& prefix)
{
    const std::vector<std::string> names = testsupport::readerNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

// pcscd's view of the reader: a card (PRESENT) or none (EMPTY).
bool readerState(const std::string& reader, DWORD bit)
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    SCARD_READERSTATE state{};
    state.szReader = reader.c_str();
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    const bool result = SCardGetStatusChange(context, 0, &state, 1) == SCARD_S_SUCCESS && (state.dwEventState & bit);
    SCardReleaseContext(context);
    return result;
}

bool cardPresent(const std::string& reader)
{
    return readerState(reader, SCARD_STATE_PRESENT);
}

std::unique_ptr<testsupport::EmulatorProcess> cardIn(int slot, const std::string& serial)
{
    testsupport::EmulatorOptions options;
    options.serial = serial;
    options.vpcdPort = testsupport::vpcdPort(static_cast<size_t>(slot));
    // The card of an earlier test must be gone from pcscd's view first.
    const std::string reader = testsupport::readerName(static_cast<size_t>(slot));
    if (!waitFor([&] { return readerState(reader, SCARD_STATE_EMPTY); }))
        return nullptr;
    auto emulator = std::make_unique<testsupport::EmulatorProcess>(options);
    if (!emulator->start())
        return nullptr;
    return emulator;
}

// Reader names reported by a running CCID::Monitor.
class ReaderMonitor {
public:
    explicit ReaderMonitor(long passPauseMs = CCID::Monitor::kPassPauseMs)
        : m_monitor([this](const CCID::DeviceDetails& d) { record("added " + d.name); },
                    [this](const CCID::DeviceDetails& d) {
                        record((d.withService ? "gone with the service " : "removed ") + d.name);
                    },
                    [this](const std::string& e) { record("error " + e); }, passPauseMs)
    {
        m_thread = std::thread([this] { m_monitor.start(); });
    }
    ~ReaderMonitor()
    {
        m_monitor.shutdown();
        m_thread.join();
    }
    bool saw(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
    }
    size_t count(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_events.begin(), m_events.end(), [&](const std::string& e) {
            return e.compare(0, prefix.size(), prefix) == 0;
        }));
    }

private:
    void record(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_events;
    CCID::Monitor m_monitor;
    std::thread m_thread;
};

class PcscTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::insidePcscd());
        withSerial = slotOf("Stolvex Virtual Drive (STX10001)");
        withoutSerial = slotOf("Stolvex Virtual Drive 00");
        foreign = slotOf("Acme Card Reader");
        ASSERT_GE(withSerial, 0);
        ASSERT_GE(withoutSerial, 0);
        ASSERT_GE(foreign, 0);
    }
    std::string reader(int slot) { return testsupport::readerName(static_cast<size_t>(slot)); }
    int withSerial = -1, withoutSerial = -1, foreign = -1;
};

TEST_F(PcscTest, CardInsertedAndRemovedIsReportedWithinTwoPolls)
{
    ReaderMonitor monitor;
    auto card = cardIn(withSerial, "STX10001");
    ASSERT_TRUE(card);
    EXPECT_TRUE(waitFor([&] { return monitor.saw("added " + reader(withSerial)); }, kTwoPollsMs));
    ASSERT_TRUE(card->control("remove"));
    EXPECT_TRUE(waitFor([&] { return monitor.saw("removed " + reader(withSerial)); }, kTwoPollsMs));
    // In again: a new arrival.
    ASSERT_TRUE(card->control("insert"));
    EXPECT_TRUE(waitFor([&] { return monitor.count("added ") == 2; }, kTwoPollsMs));
}

// Between passes the monitor waits for pcscd's report, not for its pause.
TEST_F(PcscTest, ArrivalAndDepartureAreSeenLongBeforeThePassPause)
{
    constexpr long kLongPauseMs = 20000;
    const auto quickly = std::chrono::milliseconds(3000);
    // A drive already in: its report tells that the first pass has run.
    auto first = cardIn(withoutSerial, "STX10003");
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitFor([&] { return cardPresent(reader(withoutSerial)); }));
    ReaderMonitor monitor(kLongPauseMs);
    ASSERT_TRUE(waitFor([&] { return monitor.saw("added " + reader(withoutSerial)); }));
    const std::string added = "added " + reader(withSerial);
    auto card = cardIn(withSerial, "STX10001");
    ASSERT_TRUE(card);
    EXPECT_TRUE(testsupport::waitFor([&] { return monitor.saw(added); }, quickly));
    ASSERT_TRUE(card->control("remove"));
    EXPECT_TRUE(testsupport::waitFor([&] { return monitor.saw("removed " + reader(withSerial)); }, quickly));
    ASSERT_TRUE(card->control("insert"));
    EXPECT_TRUE(testsupport::waitFor([&] { return monitor.count(added) == 2; }, quickly));
    // shutdown() ends the wait too (the destructor joins the loop).
}

// pcscd stopped (crashed, or restarted by the system) under a running
// monitor: the drives it served are reported gone with the service at once
// (not removed: a drive stays plugged in), and reported again within two
// passes once it is back; it is never an error.
TEST_F(PcscTest, DriveIsReportedAgainAfterPcscdRestarts)
{
    for (const bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "SIGKILL" : "SIGTERM");
        ReaderMonitor monitor;
        auto card = cardIn(withSerial, "STX10001");
        ASSERT_TRUE(card);
        ASSERT_TRUE(waitFor([&] { return monitor.saw("added " + reader(withSerial)); }, kTwoPollsMs));
        ASSERT_TRUE(testsupport::stopPcscd(crash));
        EXPECT_TRUE(waitFor([&] { return monitor.saw("gone with the service " + reader(withSerial)); }, kTwoPollsMs));
        QTest::qWait(1500); // down for more than a pass: the monitor keeps waiting
        ASSERT_TRUE(testsupport::startPcscd());
        EXPECT_TRUE(waitFor([&] { return monitor.count("added " + reader(withSerial)) == 2; }, kTwoPollsMs));
        EXPECT_EQ(monitor.count("error "), 0u);
        EXPECT_EQ(monitor.count("gone with the service "), 1u);
        EXPECT_EQ(monitor.count("removed "), 0u);
    }
}

// Starts the private pcscd again when a case that stopped it fails early.
struct PcscdBackAtEnd {
    bool stopped = false;
    ~PcscdBackAtEnd()
    {
        if (stopped)
            testsupport::startPcscd();
    }
};

// pcscd started after the monitor (the program started before the
// service): one report that it does not run, then the monitor waits for it
// as after a restart, and the drive is reported within two passes of its
// arrival once the service runs. Both the monitor and the program's thread.
TEST_F(PcscTest, DriveIsReportedWhenPcscdStartsAfterTheMonitor)
{
    PcscdBackAtEnd back;
    // With the monitor started on a machine without the service.
    const auto serviceComesLater = [&](const std::function<size_t()>& errors, const std::function<bool()>& added) {
        ASSERT_TRUE(waitFor([&] { return errors() == 1; }, kTwoPollsMs));
        QTest::qWait(2500); // more tries of the service: still one report
        EXPECT_EQ(errors(), 1u);
        ASSERT_TRUE(testsupport::startPcscd());
        back.stopped = false;
        auto card = cardIn(withSerial, "STX10001");
        ASSERT_TRUE(card);
        EXPECT_TRUE(waitFor(added, kTwoPollsMs));
        EXPECT_EQ(errors(), 1u);
    };
    {
        SCOPED_TRACE("CCID::Monitor");
        ASSERT_TRUE(testsupport::stopPcscd(false));
        back.stopped = true;
        ReaderMonitor monitor;
        serviceComesLater([&] { return monitor.count("error "); },
                          [&] { return monitor.saw("added " + reader(withSerial)); });
    }
    {
        SCOPED_TRACE("TokenMonitorThread");
        ASSERT_TRUE(testsupport::stopPcscd(false));
        back.stopped = true;
        TokenMonitorThread thread(nullptr, TokenMonitorThread::MOD_CCID);
        QSignalSpy events(&thread, &TokenMonitorThread::sendEvent_sig);
        QSignalSpy errors(&thread, &TokenMonitorThread::send_error_sig);
        thread.start();
        serviceComesLater([&] { return static_cast<size_t>(errors.count()); },
                          [&] {
                              return events.count() == 1 && events.at(0).at(0).value<TokenMonitorThread::Event>() ==
                                                                TokenMonitorThread::EVENT_CONNECTED;
                          });
        EXPECT_TRUE(thread.isRunning());
        thread.shutdown();
    }
}

// A card pulled and put back between two passes leaves the slot full at
// every pass; the reader's event counter shows it: removed, then added.
TEST_F(PcscTest, QuickReplugIsReportedAsRemovedThenAdded)
{
    ReaderMonitor monitor;
    auto card = cardIn(withSerial, "STX10001");
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitFor([&] { return monitor.saw("added " + reader(withSerial)); }, kTwoPollsMs));
    ASSERT_TRUE(card->control("remove"));
    // pcscd must have seen the slot empty, or there was no swap to report;
    // whether the monitor's pass fell into that moment does not matter.
    ASSERT_TRUE(waitFor([&] { return readerState(reader(withSerial), SCARD_STATE_EMPTY); }));
    ASSERT_TRUE(card->control("insert"));
    EXPECT_TRUE(waitFor([&] { return monitor.saw("removed " + reader(withSerial)); }, kTwoPollsMs));
    EXPECT_TRUE(waitFor([&] { return monitor.count("added " + reader(withSerial)) == 2; }, 2 * kTwoPollsMs));
}

TEST_F(PcscTest, ForeignReaderIsIgnoredAndAConnectedDriveIsNotDroppedByANewOne)
{
    auto foreignCard = cardIn(foreign, "STX19999");
    auto later = cardIn(withoutSerial, "STX10002");
    ASSERT_TRUE(foreignCard && later);
    ReaderMonitor monitor;
    ASSERT_TRUE(waitFor([&] { return monitor.saw("added " + reader(withoutSerial)); }, kTwoPollsMs));
    // A new drive listed before the connected one ends its pass early; the
    // connected one must still count as present.
    auto earlier = cardIn(withSerial, "STX10001");
    ASSERT_TRUE(earlier);
    ASSERT_TRUE(waitFor([&] { return monitor.saw("added " + reader(withSerial)); }, kTwoPollsMs));
    EXPECT_FALSE(waitFor([&] { return monitor.count("removed ") > 0; }, kTwoPollsMs));
    EXPECT_EQ(monitor.count("added "), 2u);
    EXPECT_EQ(monitor.count("added " + reader(foreign)), 0u);
}

TEST_F(PcscTest, AReaderWhoseProbeFailedIsProbedAgain)
{
    auto card = cardIn(withSerial, "STX10001");
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->control("remove"));
    ASSERT_TRUE(card->control("sw 6A82")); // the probe's first command fails
    ReaderMonitor monitor;
    ASSERT_TRUE(card->control("insert"));
    EXPECT_TRUE(waitFor([&] { return monitor.saw("added " + reader(withSerial)); }, 2 * kTwoPollsMs));
}

TEST_F(PcscTest, SerialNumberFromTheNameOrFromTheConfigurationApplet)
{
    auto named = cardIn(withSerial, "STX10001");
    auto unnamed = cardIn(withoutSerial, "STX10002");
    ASSERT_TRUE(named && unnamed);
    ASSERT_TRUE(waitFor([&] { return cardPresent(reader(withoutSerial)); }));
    // Parentheses: no device command at all, even with a different chip behind.
    EXPECT_EQ(DeviceInfoBuilder::serialNumberGet(
                  InfoBuilderDevObj(BaseApplet::CCID, QString::fromStdString(reader(withSerial)), "")),
              "STX10001");
    EXPECT_EQ(DeviceInfoBuilder::serialNumberGet(
                  InfoBuilderDevObj(BaseApplet::CCID, QString::fromStdString(reader(withoutSerial)), "")),
              "STX10002");
}

// The thread of the program: a restart of pcscd is no error, the drive is
// reported gone with the service (not removed), then again.
TEST_F(PcscTest, ReaderThreadOutlivesAPcscdRestart)
{
    TokenMonitorThread thread(nullptr, TokenMonitorThread::MOD_CCID);
    QSignalSpy events(&thread, &TokenMonitorThread::sendEvent_sig);
    QSignalSpy errors(&thread, &TokenMonitorThread::send_error_sig);
    thread.start();
    auto card = cardIn(withSerial, "STX10001");
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitFor([&] { return events.count() == 1; }, kTwoPollsMs));
    ASSERT_TRUE(testsupport::restartPcscd(true, std::chrono::milliseconds(1500)));
    ASSERT_TRUE(waitFor([&] { return events.count() == 3; }, kTwoPollsMs));
    EXPECT_EQ(events.at(1).at(0).value<TokenMonitorThread::Event>(), TokenMonitorThread::EVENT_SERVICE_ENDED);
    EXPECT_EQ(events.at(2).at(0).value<TokenMonitorThread::Event>(), TokenMonitorThread::EVENT_CONNECTED);
    EXPECT_EQ(events.at(2).at(2).toString().toStdString(), reader(withSerial));
    EXPECT_TRUE(thread.isRunning());
    thread.shutdown();
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(PcscTest, ReaderThreadSignalsArrivalsWithoutSerialNumber)
{
    TokenMonitorThread thread(nullptr, TokenMonitorThread::MOD_CCID);
    QSignalSpy events(&thread, &TokenMonitorThread::sendEvent_sig);
    QSignalSpy errors(&thread, &TokenMonitorThread::send_error_sig);
    thread.start();
    auto card = cardIn(withSerial, "STX10001");
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitFor([&] { return events.count() >= 1; }, kTwoPollsMs));
    EXPECT_EQ(events.at(0).at(0).value<TokenMonitorThread::Event>(), TokenMonitorThread::EVENT_CONNECTED);
    EXPECT_EQ(events.at(0).at(1).value<TokenMonitorThread::Mod>(), TokenMonitorThread::MOD_CCID);
    EXPECT_EQ(events.at(0).at(2).toString().toStdString(), reader(withSerial));
    EXPECT_TRUE(events.at(0).at(3).toString().isEmpty());
    thread.shutdown();
    EXPECT_EQ(errors.count(), 0);
}

// The same drive as a reader and as a volume.
class RaceTest : public PcscTest {
protected:
    void SetUp() override
    {
        PcscTest::SetUp();
        card = cardIn(withSerial, "STX10001");
        ASSERT_TRUE(card);
        ASSERT_TRUE(waitFor([&] { return cardPresent(reader(withSerial)); }));
        ASSERT_TRUE(volume.valid() && volume.createTunnelFile());
        testsupport::EmulatorOptions options;
        options.serial = "STX10001";
        options.tunnelDir = volume.path();
        tunnel = std::make_unique<testsupport::EmulatorProcess>(options);
        ASSERT_TRUE(tunnel->start());
    }
    void readerArrives()
    {
        controller.on_TokenMonitorThreadEvent(TokenMonitorThread::EVENT_CONNECTED, TokenMonitorThread::MOD_CCID,
                                              QString::fromStdString(reader(withSerial)), "");
    }
    void volumeArrives()
    {
        controller.on_TokenMonitorThreadEvent(TokenMonitorThread::EVENT_CONNECTED, TokenMonitorThread::MOD_STANDALONE,
                                              QString::fromStdString(volume.path()), "STX10001");
    }
    std::unique_ptr<testsupport::EmulatorProcess> card;
    testsupport::TempVolume volume;
    std::unique_ptr<testsupport::EmulatorProcess> tunnel;
    DeviceControllerNoDubles controller;
};

TEST_F(RaceTest, VolumeWithinTheGraceTimeTakesTheReadersPlace)
{
    QSignalSpy chosen(&controller, &DeviceControllerNoDubles::sig_currDevChoised);
    readerArrives();
    volumeArrives();
    ASSERT_TRUE(chosen.wait(5000)); // the Device is made off this thread
    QTest::qWait(3 * DeviceControllerNoDubles::kReaderGraceMs);
    ASSERT_EQ(controller.getConnectedDevices().size(), 1u);
    EXPECT_EQ(controller.getPrimaryDevice()->transmitBy, BaseApplet::MSCD2CCID);
    EXPECT_EQ(controller.getPrimaryDeviceName(), volume.path());
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(RaceTest, ReaderStoredFirstStaysWhenTheVolumeComesLate)
{
    QSignalSpy chosen(&controller, &DeviceControllerNoDubles::sig_currDevChoised);
    readerArrives();
    EXPECT_TRUE(controller.getConnectedDevices().empty()); // still pending
    ASSERT_TRUE(chosen.wait(2000));
    std::shared_ptr<Device> device = controller.getPrimaryDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->transmitBy, BaseApplet::CCID);
    EXPECT_EQ(controller.getPrimaryDeviceSerialNumber(), "STX10001");
    volumeArrives();
    EXPECT_EQ(controller.getPrimaryDevice(), device);
    EXPECT_EQ(controller.getConnectedDevices().size(), 1u);
    EXPECT_EQ(chosen.count(), 1);
    // The reader leaves: the stored reader device goes with it.
    QSignalSpy disconnected(&controller, &DeviceControllerNoDubles::sig_currDevDisconnected);
    controller.on_TokenMonitorThreadEvent(TokenMonitorThread::EVENT_REMOVED, TokenMonitorThread::MOD_CCID,
                                          QString::fromStdString(reader(withSerial)), "");
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_TRUE(controller.getConnectedDevices().empty());
}

} // namespace
