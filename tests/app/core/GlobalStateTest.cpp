// The application state over the device controller, with drives on the
// in-process chip emulator and logical drives in temporary folders.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "apptestsupport/EmulatedDrive.h"
#include "QtPrinters.h"
#include "apptestsupport/ModalAnswerer.h"
#include "chipemu/Chip.h"
#include "core/app_settings.h"
#include "core/device_operations.h"
#include "core/global_state.h"
#include "core/integrity_control.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "tokenmonitor/DeviceFileWriterThread.h"
#include "tokenmonitor/MountPointDeviceDetails.h"

using apptest::Bytes;
using apptest::EmulatedDrive;
using apptest::ModalAnswer;
using apptest::ModalAnswerer;

namespace {

using namespace apptest::opcodes;

// Drives the process-wide application state by attaching and detaching emulated drives at the
// controller, then checks the resulting status, the number of status signals, the commands the
// drive received and the dialogs shown. An attach makes the controller signal its choice, the
// state's slot reads the drive, and one status signal tells the listeners. The state, the
// controller and the drive table outlive a test, so SetUp starts from an empty state and TearDown
// detaches and unmounts what the test added. A test that expects a dialog creates its
// ModalAnswerer before the call that opens it.
class GlobalStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = app_global_state::instance();
        controller = DeviceControllerNoDubles::instance();
        // Both objects live as long as the process, so the connections are made only once.
        // Connecting in each SetUp would run the slots several times per controller signal, and
        // tests that expect exactly one status signal would fail.
        static bool wired = false;
        if (!wired) {
            // As start-up wires them.
            QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevChoised, state,
                             &app_global_state::slot_on_choisedToken);
            QObject::connect(controller, &DeviceControllerNoDubles::sig_currDevDisconnected, state,
                             &app_global_state::slot_on_disconnectedToken);
            wired = true;
        }
        // A device left by an earlier test ends SetUp here, and the test body is then skipped, so
        // leftovers are reported at this point and not as odd counts later on.
        ASSERT_FALSE(controller->deviceIsConnected());
        state->clear_current_device_information();
        state->clear_current_user_information();
    }
    void TearDown() override
    {
        // The drives are locals of the test body and are already destroyed here, which is why
        // names are kept and not drives. A name may have been detached by the test itself, as with
        // the slave drive, and is then detached a second time.
        for (const std::string& name : m_attached)
            controller->detachDevice(name);
        // Drives in different tests share the serial STX10001, so a volume left in the table would
        // be counted as belonging to the next test's drive.
        for (const auto& m : m_mounts)
            DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED, m);
        QTest::qWait(10); // queued dialogs of the test go now
    }

    // The state has already reacted when this returns: tests read the status on the next line
    // without running an event loop. A signal spy or a drive script therefore has to be in place
    // before the call.
    void attach(EmulatedDrive& drive)
    {
        m_attached.push_back(drive.device->name);
        controller->attachDevice(drive.device, drive.device->getSerialNumber());
    }
    // A mounted volume of the drive with SERIAL, in a temporary folder.
    void mount(const std::string& serial, const std::string& folder)
    {
        // Two volumes of one drive have the same serial, so the system path is built from the
        // folder to keep their entries apart: /tmp/a becomes /sys/fake//tmp/a.
        MountPoint::DeviceDetails d;
        d.serial = serial;
        d.mount_point = folder;
        d.syspath = "/sys/fake/" + folder;
        m_mounts.push_back(d);
        DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::ADDED, d);
    }
    // Gives the administrator access to every LUN, as a drive's
    // administrator connecting a user's partition has.
    static void adminMaySwitchLuns(EmulatedDrive& drive)
    {
        // This is a copy of account 0, so the change reaches the chip only through
        // provisionAccount. Privileges take two bits per LUN, and 0xFFFF puts the value 3,
        // read/write, in all eight fields.
        chipemu::Account admin = drive.chip().state().accounts.at(0);
        admin.partitionPrivileges = 0xFFFF;
        ASSERT_TRUE(drive.chip().provisionAccount(admin, AppSettings::defaultAdminPassword().toVector()));
    }
    // An initialized drive, chosen, with an administrator session.
    void chooseInitialized(EmulatedDrive& drive)
    {
        // The accounts are prepared before the attach because attaching makes the state read them,
        // and the administrator signs in after that read. A failed ASSERT in this helper leaves
        // only the helper; the calling test goes on.
        drive.initializeWithUser();
        adminMaySwitchLuns(drive);
        attach(drive);
        ASSERT_EQ(state->getStatus(), DeviceChosen);
        ASSERT_TRUE(drive.signInAdmin());
    }
    // Gives the position of the first match, or -1 when the code is absent. Tests use both: -1
    // says a command was not sent, and a position lets them check what came after it.
    int indexOf(const std::vector<int>& codes, int code)
    {
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code)
                return static_cast<int>(i);
        return -1;
    }

    app_global_state* state = nullptr;
    DeviceControllerNoDubles* controller = nullptr;
    // Filled by attach() and emptied by TearDown's loop only in effect, not in content; a test
    // that has detached its drives itself may clear it.
    std::vector<std::string> m_attached;
    // The whole details are kept because the REMOVED event is sent with the same values as the
    // ADDED one.
    std::vector<MountPoint::DeviceDetails> m_mounts;
};

TEST_F(GlobalStateTest, ChosenDeviceIsReadAndForgottenWhenItGoes)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    // The spy exists before the attach, so the count of 1 below covers the whole first read:
    // several facts are read from the drive, but listeners are told once.
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    attach(drive);

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state->getStatus(), DeviceChosen);
    ASSERT_NE(state->getCurrentDeviceInformation(), nullptr);
    EXPECT_EQ(state->getCurrentDeviceInformation()->name, drive.device->name);
    EXPECT_EQ(state->getCurrentDeviceInformation()->serial, "STX10001");
    EXPECT_EQ(state->getCurrentDeviceInformation()->accountIds, (std::vector<uint32_t>{0, 1}));
    ASSERT_NE(state->getCurrentUserInformation(), nullptr);
    ASSERT_EQ(state->getCurrentUserInformation()->size(), 2u);
    EXPECT_EQ(state->getCurrentUserInformation()->at(1).params.id, 1u);
    // Both outputs start with values that differ from the expected ones, so the checks pass only
    // if the call writes them. Account 0 is the administrator; the first user is account 1.
    uint32_t id = 0;
    bool found = false;
    state->getUserAccountID(id, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(id, 1u);
    EXPECT_TRUE(integrity_control::instance().isOk());
    EXPECT_FALSE(state->PD_IsBlocked());

    controller->detachDevice(drive.device->name);
    // The drive is already detached, so TearDown has nothing left to do for it.
    m_attached.clear();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(state->getStatus(), NoDevice);
    // Pointers taken from these getters before the detach must not be used after it: the state now
    // gives null for both.
    EXPECT_EQ(state->getCurrentDeviceInformation(), nullptr);
    EXPECT_EQ(state->getCurrentUserInformation(), nullptr);
    EXPECT_FALSE(integrity_control::instance().InternalSoftIsOk());
    EXPECT_FALSE(state->PD_IsBlocked());
}

// Windows find their devices through the state: the primary one, and any
// connected one by its serial number while the controller still holds it.
TEST_F(GlobalStateTest, DevicesAreFoundByRoleAndBySerialNumber)
{
    EXPECT_EQ(state->primaryDevice(), nullptr);
    EXPECT_EQ(state->primarySerialNumber(), "");
    EmulatedDrive master("STX10001", "Stolvex Virtual Drive 00 00");
    EmulatedDrive slave("STX10002", "Stolvex Virtual Drive 01 00");
    // Only the first drive gets a user. The second one is attached as it comes, which is enough to
    // be found by its serial but does not make it primary.
    master.initializeWithUser();
    attach(master);
    attach(slave);

    EXPECT_EQ(state->primaryDevice(), master.device);
    EXPECT_EQ(state->primarySerialNumber(), "STX10001");
    EXPECT_EQ(state->deviceBySerial("STX10002"), slave.device);
    EXPECT_EQ(state->deviceBySerial("STX19999"), nullptr);
    std::vector<std::string> serials = state->connectedSerialNumbers();
    // Sorted first, so that the test does not depend on the order in which the controller lists
    // its devices.
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<std::string>{"STX10001", "STX10002"}));
    EXPECT_FALSE(slave.device->isRetired());

    // The dropped device is retired: its door refuses whoever still holds it.
    controller->detachDevice(slave.device->name);
    // The controller no longer finds the device, but the local drive still holds it, so its
    // retired flag can be read on the next line.
    EXPECT_EQ(state->deviceBySerial("STX10002"), nullptr);
    EXPECT_TRUE(slave.device->isRetired());
    EXPECT_FALSE(master.device->isRetired());
}

TEST_F(GlobalStateTest, FirmwareMismatchStopsTheRoadWithOneDialog)
{
    chipemu::ChipConfig config;
    // The chip is configured with a checksum of 32 bytes of 0x11, which the integrity check does
    // not accept.
    config.checksum = Bytes(32, 0x11);
    EmulatedDrive drive("STX10001", "Stolvex Virtual Drive 00 00", config);
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    ModalAnswerer answerer({ModalAnswer::accept()});
    attach(drive);
    // Drops the commands sent during the attach, so the empty list checked below covers what is
    // sent from here until the dialog has been answered.
    drive.clearCodes();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();

    // The status is DeviceChosen although there is no device information and no signal was sent.
    // Code that sees this status must still check the information pointer for null.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(state->getStatus(), DeviceChosen);
    EXPECT_EQ(state->getCurrentDeviceInformation(), nullptr);
    EXPECT_TRUE(drive.codes().empty()); // the device was not read
    EXPECT_FALSE(integrity_control::instance().isOk());
    ASSERT_EQ(answerer.records().size(), 1);
    EXPECT_EQ(answerer.records().at(0).className, QStringLiteral("MessageDialog"));
    EXPECT_TRUE(answerer.records().at(0).text.contains(QStringLiteral("Device integrity check failed")))
        << answerer.report().toStdString();
}

TEST_F(GlobalStateTest, DeviceThatNeverAnswersEndsAsNoDevice)
{
    EmulatedDrive drive;
    // A script sees each command first: a returned value is the answer, while nullopt passes the
    // command on to the chip. Only the version request fails here, with status word 0x6F00.
    drive.script([](const Bytes& c) -> std::optional<Bytes> {
        if (apptest::mainCode(c) == kGetVersion)
            return apptest::statusWord(0x6F00);
        return std::nullopt;
    });
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    attach(drive);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state->getStatus(), NoDevice);
    EXPECT_EQ(state->getCurrentDeviceInformation(), nullptr);
    // Each comparison adds 0 or 1, so this counts the version requests. The device is given up
    // after three failed ones, and the listeners get one signal for the whole attempt, not one per
    // try.
    int tries = 0;
    for (int c : drive.codes())
        tries += c == kGetVersion;
    EXPECT_EQ(tries, 3);
}

TEST_F(GlobalStateTest, AdministratorOnlyDeviceHasNoUserForPartitionOperations)
{
    EmulatedDrive drive;
    attach(drive);
    ASSERT_EQ(state->getStatus(), DeviceChosen);
    // An id of 7 and a found flag of true are wrong on purpose: a call that left the flag
    // untouched would fail the check.
    uint32_t id = 7;
    bool found = true;
    state->getUserAccountID(id, found);
    EXPECT_FALSE(found);

    // One answer for each of the four operations below, since each of them tells the user in a
    // dialog of its own that no user account exists.
    ModalAnswerer answerer(
        {ModalAnswer::accept(), ModalAnswer::accept(), ModalAnswer::accept(), ModalAnswer::accept()});
    EXPECT_FALSE(state->PD_connectSecuredPartitions());
    EXPECT_FALSE(state->PD_disconnectSecuredPartitons());
    EXPECT_FALSE(state->PD_unlockByAdmin());
    bool opened = false;
    // The state keeps this function beyond the call, and it refers to a local variable, so it is
    // replaced by an empty one before the test ends. It must not run here: without a user there is
    // no account to open the dialog for.
    state->setSecuredPartitionDialogOpener([&](uint32_t) { return opened = true; });
    state->connectSecuredPartition();
    state->setSecuredPartitionDialogOpener({});
    EXPECT_FALSE(opened);
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    for (const apptest::ModalRecord& r : answerer.records()) {
        EXPECT_EQ(r.messageType, 4);
        EXPECT_TRUE(r.text.contains(QStringLiteral("Unfound registred users")));
    }
}

TEST_F(GlobalStateTest, ConnectAndDisconnectTheUsersPartition)
{
    EmulatedDrive drive;
    chooseInitialized(drive);
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);

    // Connecting switches LUN 1 to state 3, read/write, and reports the new status with a single
    // signal.
    EXPECT_TRUE(state->PD_connectSecuredPartitions());
    EXPECT_EQ(drive.chip().lunState(1), 3u);
    EXPECT_EQ(state->getStatus(), PartitionConnected);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(state->PD_IsSPConnacted());

    // The status signal of the re-read comes before the reboot.
    std::vector<int> codesAtSignal;
    // The handler copies the command list at the moment of the signal. Comparing that copy with
    // the final list shows the order: the reboot is missing from the first and present in the
    // second.
    QObject::connect(state, &app_global_state::sig_app_status_changed, state, [&] { codesAtSignal = drive.codes(); });
    drive.clearCodes();
    EXPECT_TRUE(state->PD_disconnectSecuredPartitons());
    // Removes the handler before the vector it writes to goes out of scope. The null slot matches
    // every connection of this signal to the state object; the spy is a receiver of its own and
    // keeps counting.
    QObject::disconnect(state, &app_global_state::sig_app_status_changed, state, nullptr);
    EXPECT_EQ(state->getStatus(), DeviceChosen);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(indexOf(codesAtSignal, kReboot), -1);
    EXPECT_GE(indexOf(drive.codes(), kReboot), 0);
    EXPECT_TRUE(drive.chip().takeRebootRequest());
}

// A drive that refuses the restart after its partition was disconnected is
// read again (it holds what the program read before), then the failure is
// thrown to the window that asked.
TEST_F(GlobalStateTest, AFailedRestartAfterDisconnectingReadsTheDeviceAgain)
{
    EmulatedDrive drive;
    chooseInitialized(drive);
    ASSERT_TRUE(state->PD_connectSecuredPartitions());
    // The connection is made first, so only the restart inside the disconnect meets the scripted
    // refusal.
    drive.script(apptest::failNth(kReboot, 0x670B));
    drive.clearCodes();
    std::vector<int> codesAtReread;
    // Each signal overwrites the copy, so the last one is what remains. A signal from before the
    // restart would leave a list without a reboot, and the position check below would fail.
    QObject::connect(state, &app_global_state::sig_app_status_changed, state, [&] { codesAtReread = drive.codes(); });
    EXPECT_THROW(state->PD_disconnectSecuredPartitons(), DeviceOperations::RestartFailed);
    QObject::disconnect(state, &app_global_state::sig_app_status_changed, state, nullptr);
    // The partition stays disconnected although the call throws: state 1 was reached before the
    // restart was refused, and nothing connects it again.
    EXPECT_EQ(drive.chip().lunState(1), 1u);
    // The last signal comes from a read after the refused restart.
    const int reboot = indexOf(codesAtReread, kReboot);
    // The search for a read starts at the reboot. With the reboot at position 4, a read at 6
    // passes, while one at 2 alone does not.
    ASSERT_GE(reboot, 0);
    EXPECT_NE(std::find(codesAtReread.begin() + reboot, codesAtReread.end(), kGetIds), codesAtReread.end());
    EXPECT_EQ(state->getStatus(), DeviceChosen);
    ASSERT_NE(state->getCurrentDeviceInformation(), nullptr);
}

// Only the primary device is read again; any other leaves the state alone.
TEST_F(GlobalStateTest, RereadIfPrimaryReadsOnlyThePrimaryDevice)
{
    EmulatedDrive primary;
    EmulatedDrive other("STX10002", "Stolvex Virtual Drive 01 00");
    attach(primary);
    attach(other);
    ASSERT_EQ(state->primaryDevice(), primary.device);
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    // Kept to compare addresses: the same pointer afterwards means the information was not
    // replaced by a new read.
    const DeviceInformation* before = state->getCurrentDeviceInformation();
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(state->rereadIfPrimary(other.device));
    // Null is allowed and counts as a device that is not primary.
    EXPECT_FALSE(state->rereadIfPrimary(nullptr));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(state->getCurrentDeviceInformation(), before);
    primary.clearCodes();
    EXPECT_TRUE(state->rereadIfPrimary(primary.device));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GE(indexOf(primary.codes(), kGetIds), 0);
}

// The wait for the system to mount a connected partition ends at the first
// moment that settles it: the partition mounted (at once, or when the drive
// table changes), the device gone, or the longest wait over.
TEST_F(GlobalStateTest, WaitForTheMountEndsAtTheFirstMomentThatSettlesIt)
{
    // The four ways a wait can end. Each case below also says whether the partition must be seen
    // as mounted when the callback runs.
    enum class Then { AlreadyMounted, MountedLater, DeviceGone, NeverMounted };
    const struct {
        const char* name;
        Then then;
        bool mounted;
    } cases[] = {
        {"already mounted", Then::AlreadyMounted, true},
        {"mounted later", Then::MountedLater, true},
        {"device gone", Then::DeviceGone, false},
        {"never mounted", Then::NeverMounted, false},
    };
    // Long enough that an end by the deadline is told from an early one on
    // a loaded machine.
    constexpr int kWaitMs = 3000;
    // The state is shared by all tests, so this value stays until it is set again at the end of
    // the test.
    state->setMountWait(std::chrono::milliseconds(kWaitMs));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto drive = std::make_unique<EmulatedDrive>();
        chooseInitialized(*drive);
        ASSERT_TRUE(state->PD_connectSecuredPartitions());
        QTemporaryDir open, secured;
        // The open volume is in the table in each case and does not end the wait by itself. It
        // takes the second volume of the same serial for the partition to count as mounted.
        mount("STX10001", open.path().toStdString());
        if (c.then == Then::AlreadyMounted)
            mount("STX10001", secured.path().toStdString());

        QObject context;
        int ran = 0;
        bool mountedWhenRun = false;
        QElapsedTimer waited;
        waited.start();
        // The callback records the mount state at the moment it runs, because the table is changed
        // again later in the case.
        state->whenSecuredPartitionMounted(&context, [&] {
            ++ran;
            mountedWhenRun = state->securedPartitionIsMounted();
        });
        // For a partition that is already mounted the callback runs inside the call, before it
        // returns. In the other cases nothing may have run yet.
        EXPECT_EQ(ran, c.then == Then::AlreadyMounted ? 1 : 0);
        if (c.then == Then::MountedLater)
            mount("STX10001", secured.path().toStdString());
        if (c.then == Then::DeviceGone) {
            // The last entry of the list is the open volume here, as the secured one has not been
            // mounted in this case. Removing it is the table change that makes the wait notice the
            // missing device.
            controller->detachDevice(drive->device->name);
            // Only a change of the drive table is a moment to look again.
            DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED,
                                                                          m_mounts.back());
        }
        // Allows up to 9000 ms, three times the wait, so a slow machine is not mistaken for a
        // callback that never comes.
        ASSERT_TRUE(QTest::qWaitFor([&ran] { return ran > 0; }, 3 * kWaitMs));
        EXPECT_EQ(mountedWhenRun, c.mounted);
        if (c.then == Then::NeverMounted)
            EXPECT_GE(waited.elapsed(), kWaitMs);
        else
            EXPECT_LT(waited.elapsed(), kWaitMs);
        // It runs once, also when the table changes afterwards.
        mount("STX10001", secured.path().toStdString());
        // Gives a second, unwanted run of the callback time to show up before the count is
        // checked.
        QTest::qWait(20);
        EXPECT_EQ(ran, 1);
        // The next case uses the same serial, so its table must be empty before it starts.
        // TearDown would be too late for that.
        for (const auto& m : m_mounts)
            DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED, m);
        m_mounts.clear();
        controller->detachDevice(drive->device->name);
    }
    // A wait whose context is gone runs nothing.
    {
        EmulatedDrive drive;
        chooseInitialized(drive);
        ASSERT_TRUE(state->PD_connectSecuredPartitions());
        // Set before the wait starts. The 200 ms spent below are well past this deadline, so a
        // timer that ignored the destroyed context would have fired by then.
        state->setMountWait(std::chrono::milliseconds(50));
        bool ran = false;
        {
            QObject context;
            state->whenSecuredPartitionMounted(&context, [&ran] { ran = true; });
        }
        QTest::qWait(200);
        EXPECT_FALSE(ran);
    }
    // Later tests use the same state object and must not inherit the 50 ms wait.
    state->setMountWait(std::chrono::seconds(10));
}

TEST_F(GlobalStateTest, LunsAreSwitchedReadWriteFirstAndStayWhenOneFails)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    // LUN 1 read/write, LUN 2 read-only; the device refuses LUN 2.
    chipemu::Account user = drive.chip().state().accounts.at(1);
    // LUN n has its two bits at position 2n: 3 shifted by 2 is 12 and 2 shifted by 4 is 32,
    // together 44. The account is written before the attach, so that the state reads these rights.
    user.partitionPrivileges = (3u << 2) | (2u << 4);
    ASSERT_TRUE(drive.chip().provisionAccount(user, EmulatedDrive::kUserPassword));
    drive.chip().setPermissive(true); // commands in clear, so one answer can be scripted
    attach(drive);
    // The command's data starts at byte 9 with the LUN number, followed by the wanted state. The
    // size is tested first because shorter commands pass through here too.
    drive.script([](const Bytes& c) -> std::optional<Bytes> {
        if (apptest::mainCode(c) == kDiskConnection && c.size() > 9 && c[9] == 2)
            return apptest::statusWord(0x6761);
        return std::nullopt;
    });
    drive.clearCodes();
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    ModalAnswerer answerer({ModalAnswer::accept()});
    EXPECT_FALSE(state->connectLUNsBy(drive.device, 1));
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();

    // Collects the data of each switch command in the order sent. {1, 3} is LUN 1 to read/write
    // and {2, 2} is LUN 2 to read-only, so LUN 2 was tried once and not repeated.
    std::vector<Bytes> switches;
    for (const Bytes& c : drive.commands())
        if (apptest::mainCode(c) == kDiskConnection)
            switches.push_back(Bytes(c.begin() + 9, c.end()));
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0], (Bytes{1, 3}));
    EXPECT_EQ(switches[1], (Bytes{2, 2}));
    // There is no rollback: LUN 1 keeps its new state although the call returns false, and no
    // status signal tells of it.
    EXPECT_EQ(drive.chip().lunState(1), 3u); // stays connected
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(answerer.records().at(0).messageType, 3);
}

TEST_F(GlobalStateTest, NothingToSwitchIsToldAndChangesNothing)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    chipemu::Account user = drive.chip().state().accounts.at(1);
    // This gives 4: the field of LUN 1 holds 1 and that of LUN 2 holds 0. Neither value allows a
    // connected state, so there is nothing to switch in either direction.
    user.partitionPrivileges = (1u << 2) | (0u << 4); // disconnect only, not available
    ASSERT_TRUE(drive.chip().provisionAccount(user, EmulatedDrive::kUserPassword));
    attach(drive);
    ASSERT_TRUE(drive.signInAdmin());
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    // One answer per call: each tells the user that there is nothing to do and then returns false.
    ModalAnswerer answerer({ModalAnswer::accept(), ModalAnswer::accept()});
    EXPECT_FALSE(state->PD_connectSecuredPartitions());
    EXPECT_FALSE(state->PD_disconnectSecuredPartitons());
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(answerer.records().at(0).messageType, 2);
    EXPECT_TRUE(answerer.records().at(0).text.contains(QStringLiteral("Nothing for connection")));
    EXPECT_EQ(answerer.records().at(1).messageType, 2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(state->getStatus(), DeviceChosen);
    EXPECT_FALSE(drive.chip().takeRebootRequest());
}

TEST_F(GlobalStateTest, MountedPartitionAsksBeforeForcedDisconnect)
{
    EmulatedDrive drive;
    chooseInitialized(drive);
    QTemporaryDir open, secured;
    mount("STX10001", open.path().toStdString());

    // LUN 1 not connected: without asking true, with asking the warning.
    EXPECT_TRUE(state->PD_IsSPMounted(false));
    {
        // The answerer lives in a block of its own, so that each step has its own list of expected
        // dialogs and is finished before the next step begins.
        ModalAnswerer answerer({ModalAnswer::accept()});
        EXPECT_FALSE(state->PD_IsSPMounted(true));
        ASSERT_TRUE(answerer.finish());
        EXPECT_EQ(answerer.records().at(0).messageType, 4);
    }
    // While only the open volume is mounted, the silent form of the check still returns true,
    // before and after this connect. A true result without asking is therefore no proof that the
    // secured volume is there.
    ASSERT_TRUE(state->PD_connectSecuredPartitions());
    // Connected, but only the open volume is mounted.
    EXPECT_TRUE(state->PD_IsSPMounted(false));
    mount("STX10001", secured.path().toStdString());
    EXPECT_TRUE(state->PD_IsSPMounted(true));

    // Declining the question disconnects nothing and reboots nothing.
    drive.clearCodes();
    {
        ModalAnswerer answerer({ModalAnswer::reject()});
        EXPECT_FALSE(state->disconnectSecuredPartition());
        ASSERT_TRUE(answerer.finish());
        EXPECT_EQ(answerer.records().at(0).className, QStringLiteral("MessageDialog"));
        EXPECT_EQ(answerer.records().at(0).title, QStringLiteral("Warning"));
    }
    EXPECT_EQ(indexOf(drive.codes(), kDiskConnection), -1);
    EXPECT_EQ(indexOf(drive.codes(), kReboot), -1);
    EXPECT_EQ(drive.chip().lunState(1), 3u);

    // Confirming disconnects and reboots.
    {
        ModalAnswerer answerer({ModalAnswer::accept()});
        EXPECT_TRUE(state->disconnectSecuredPartition());
        ASSERT_TRUE(answerer.finish());
    }
    // State 1 is the disconnected one. The reboot request is read from the chip itself, which
    // shows that the command arrived and not only that it was sent.
    EXPECT_EQ(drive.chip().lunState(1), 1u);
    EXPECT_TRUE(drive.chip().takeRebootRequest());
}

TEST_F(GlobalStateTest, ReadOnlyMountedPartitionCountsAsNotMounted)
{
    EmulatedDrive drive;
    chooseInitialized(drive);
    QTemporaryDir open;
    mount("STX10001", open.path().toStdString());
    // The table now has two volumes for the drive, as in the mounted case, so only the lack of
    // write access makes the difference. The asking form warns and returns false, while the silent
    // one still returns true.
    mount("STX10001", "/proc"); // nothing can be written there
    ASSERT_TRUE(state->PD_connectSecuredPartitions());
    EXPECT_TRUE(state->PD_IsSPMounted(false));
    ModalAnswerer answerer({ModalAnswer::accept()});
    EXPECT_FALSE(state->PD_IsSPMounted(true));
    ASSERT_TRUE(answerer.finish());
    EXPECT_EQ(answerer.records().at(0).messageType, 4);
}

TEST_F(GlobalStateTest, ConnectedPartitionMissingFromTheDriveTable)
{
    // No volume is added to the table in this test. That is the case where even the silent form
    // returns false, unlike the one with only the open volume mounted.
    EmulatedDrive drive;
    chooseInitialized(drive);
    ASSERT_TRUE(state->PD_connectSecuredPartitions());
    // Asked, the refusal says why; not asked, it is silent.
    {
        ModalAnswerer answerer({ModalAnswer::accept()});
        EXPECT_FALSE(state->PD_IsSPMounted(true));
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        EXPECT_EQ(answerer.records().at(0).messageType, 4);
        EXPECT_TRUE(answerer.records().at(0).text.contains("has not mounted its volumes"));
    }
    // No answer is prepared, because no dialog may appear; the empty record list below confirms
    // it.
    ModalAnswerer answerer({});
    EXPECT_FALSE(state->PD_IsSPMounted(false));
    EXPECT_TRUE(answerer.finish(50));
    EXPECT_TRUE(answerer.records().isEmpty());
}

TEST_F(GlobalStateTest, BlockedUserAndUnlockByAdministrator)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    // The user's session attempts run out on wrong passwords.
    for (int i = 0; i < 5; ++i) {
        Bytes wrong = {'w', 'r', 'o', 'n', 'g', '1'};
        EXPECT_ANY_THROW(drive.device->signIn(1, wrong));
    }
    ASSERT_EQ(drive.chip().state().accounts.at(1).attemptsLeftSession, 0);
    attach(drive);
    EXPECT_TRUE(state->PD_IsBlocked());

    // The unlock writes the account back with its session attempts restored
    // (read in clear here: the emulator keeps its own counters on that write).
    drive.chip().setPermissive(true);
    drive.clearCodes();
    EXPECT_TRUE(state->PD_unlockByAdmin());
    // Holds the data of the last account write, without the nine bytes in front of it. It stays
    // empty if none was sent, so the size is asserted before single bytes are read.
    Bytes written;
    for (const Bytes& c : drive.commands())
        if (apptest::mainCode(c) == kModifyAccount)
            written = Bytes(c.begin() + 9, c.end());
    ASSERT_EQ(written.size(), 112u);
    // The two bytes must be equal and hold 5, the number of attempts used up above.
    EXPECT_EQ(written[96], written[97]);
    EXPECT_EQ(written[97], 5);
}

TEST_F(GlobalStateTest, ConnectionDialogOpensForTheFirstUserAccount)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    attach(drive);
    std::vector<uint32_t> opened;
    bool accept = false;
    // Stands in for the dialog: it notes the account it was opened for and returns the current
    // value of accept, so one function serves the refused and the accepted round.
    state->setSecuredPartitionDialogOpener([&](uint32_t id) {
        opened.push_back(id);
        return accept;
    });
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    state->connectSecuredPartition(); // refused: nothing follows
    EXPECT_EQ(changed.count(), 0);
    accept = true;
    // Created only after the refused round, which shows no message. The accepted round reports its
    // success in one dialog.
    ModalAnswerer answerer({ModalAnswer::accept()});
    state->connectSecuredPartition();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    state->setSecuredPartitionDialogOpener({});
    // Both rounds opened the dialog for account 1; the administrator's account 0 was passed over.
    EXPECT_EQ(opened, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(answerer.records().at(0).messageType, 2);
    EXPECT_TRUE(answerer.records().at(0).text.contains(QStringLiteral("Secured partition connected successfuly")));
    EXPECT_EQ(changed.count(), 1);
    // The opener switched no LUN, yet the status is PartitionConnected: the state takes the
    // accepted dialog as its word and does not read the drive for it.
    EXPECT_EQ(state->getStatus(), PartitionConnected);
}

TEST_F(GlobalStateTest, GuestModeSignsOutAndRereads)
{
    EmulatedDrive drive;
    chooseInitialized(drive);
    QSignalSpy changed(state, &app_global_state::sig_app_status_changed);
    // The administrator's session from chooseInitialized ends, and the state is read again with a
    // single signal. The drive stays chosen.
    state->PD_enterToGuestMode();
    EXPECT_FALSE(drive.device->currentSessionIsAuthenticated());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state->getStatus(), DeviceChosen);
}

} // namespace

namespace {

// Runs under every language the program speaks.
TEST(LangGlobalState, ConfirmationsSpeakTheSystemLanguage)
{
    struct Expected {
        QString title, confirm;
    } expected{QStringLiteral("Warning"), QStringLiteral("Yes")};
    // A language without a case keeps the English texts set above. Japanese and Chinese share the
    // same title, so only the button text tells these two apart.
    switch (QLocale::system().language()) {
    case QLocale::Japanese:
        expected = {QString::fromUtf8("警告"), QString::fromUtf8("はい")};
        break;
    case QLocale::Russian:
        expected = {QString::fromUtf8("«Предупреждение»"), QString::fromUtf8("Да")};
        break;
    case QLocale::Chinese:
        expected = {QString::fromUtf8("警告"), QString::fromUtf8("是")};
        break;
    default:
        break;
    }
    ModalAnswerer answerer({ModalAnswer::accept()});
    // Works without a parent window and returns true for the accepted question. The texts come
    // from the answerer's record, since the dialog is closed by then.
    EXPECT_TRUE(app_global_state::instance()->umount_question_dialog(nullptr));
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(answerer.records().at(0).title, expected.title);
    EXPECT_TRUE(answerer.records().at(0).buttons.contains(expected.confirm)) << answerer.report().toStdString();
}

} // namespace
