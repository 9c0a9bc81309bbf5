// Initialization of a slave drive from the master's template, with two
// emulated drives and the master's volumes in temporary folders.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <functional>

#include "InitTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "apptestsupport/SampleSettings.h"
#include "core/app_settings.h"
#include "core/global_libstolvex_helper.h"
#include "core/master_partition.h"
#include "core/pending_inits.h"
#include "init/init_stick_by_template_dialog.h"
#include "init/slave_init_record.h"
#include "stolvex/DeviceUtils.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"
#include "ui/messages/device_error_text.h"
#include "tokenmonitor/DeviceFileWriterThread.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using inittest::AttachedDrive;
using inittest::Bytes;
using inittest::child;
using inittest::click;

namespace {

const Bytes kMasterKey(32, 0x5A);

AdminTemplate slaveTemplate()
{
    AdminTemplate t = apptest::sampleTemplate();
    t._DataExist = 1;
    t.limit_exp_pwd_date = 90;
    t.log_notify_percent_full = 85;
    t.encription_radio_btn = 1;
    return t;
}

// The emulated drive's volumes: the open one (LUN 0) and the secured
// partition (LUN 1), told apart by their sizes.
constexpr uint64_t kOpenBytes = uint64_t(0x10000) * 512;
constexpr uint64_t kSecuredBytes = uint64_t(0x20000) * 512;

MountPoint::DeviceDetails volume(const std::string& serial, const QString& mountPoint, uint64_t bytes = 0)
{
    MountPoint::DeviceDetails d;
    d.serial = serial;
    d.mount_point = mountPoint.toStdString();
    d.syspath = "/sys/fake" + d.mount_point;
    d.sector_size = 512;
    d.size_bytes = bytes;
    d.sector_count = d.size_bytes / 512;
    return d;
}

// A master with a user, a master key, the user's partition connected and
// both volumes mounted, the open one last; and a factory-fresh slave, both
// in the controller.
struct TwoDrives {
    TwoDrives(uint32_t keyTime = static_cast<uint32_t>(std::time(nullptr)) - 60)
        : master("STX10001", "Stolvex Virtual Drive 00 00"), slave("STX20002", "Stolvex Virtual Drive 01 00")
    {
        master.drive.initializeWithUser();
        if (keyTime)
            master.drive.storeMasterKeys({{kMasterKey, keyTime}});
        EXPECT_TRUE(master.drive.signInAdmin());
        master.device()->connectPrivateDisk(1, false);
        mount(securedVolume.path(), kSecuredBytes);
        mount(openVolume.path(), kOpenBytes);
    }
    ~TwoDrives()
    {
        for (const QString& m : mounted)
            DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED,
                                                                          volume("STX10001", m));
    }
    void mount(const QString& path, uint64_t bytes)
    {
        DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::ADDED,
                                                                      volume("STX10001", path, bytes));
        mounted << path;
    }
    void unmount(const QString& path)
    {
        DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED,
                                                                      volume("STX10001", path));
        mounted.removeAll(path);
    }
    QString recordFolder() const { return securedVolume.path() + "/STX20002_init"; }

    AttachedDrive master;
    AttachedDrive slave;
    QTemporaryDir openVolume;
    QTemporaryDir securedVolume;
    QStringList mounted;
};

void fillAndGoToPassword(InitStickByTemplateDialog& d, const QString& password = QStringLiteral("Slave2024"))
{
    child<QLineEdit>(&d, "department_lE")->setText(QStringLiteral("Sales, North"));
    child<QLineEdit>(&d, "position_lE")->setText(QStringLiteral("He said \"hi\""));
    child<QLineEdit>(&d, "full_name_lE")->setText(QStringLiteral("Пётр Петров"));
    child<QLineEdit>(&d, "account_number_of_skzi_lE")->setText(QStringLiteral("A-17"));
    click(&d, "next_btn");
    QTest::keyClicks(child<QLineEdit>(&d, "password_lE"), password);
    QTest::keyClicks(child<QLineEdit>(&d, "approve_password_lE"), password);
    // Initialize follows the typing on the next turn of the event loop.
    QCoreApplication::processEvents();
}

void initialize(InitStickByTemplateDialog& d)
{
    QTest::mouseClick(child<QPushButton>(&d, "init_btn"), Qt::LeftButton);
}

// Shows and fills the dialog, presses Initialize and answers the expected
// number of boxes with OK; the boxes it saw.
QList<apptest::ModalRecord> fillAndInitialize(InitStickByTemplateDialog& d, int boxes)
{
    d.show();
    fillAndGoToPassword(d);
    QList<ModalAnswer> answers;
    for (int i = 0; i < boxes; ++i)
        answers << ModalAnswer::accept();
    ModalAnswerer answerer(answers);
    initialize(d);
    EXPECT_TRUE(inittest::idle(d));
    EXPECT_TRUE(answerer.finish()) << answerer.report().toStdString();
    return answerer.records();
}

Bytes derivedPassword(const std::string& serial)
{
    return getPasswordFromMasterKey(SecureBuffer(kMasterKey), Bytes(serial.begin(), serial.end())).toVector();
}

QString slaveText(const char* text)
{
    return QCoreApplication::translate("InitStickByTemplateDialog", text);
}

QString keyHeldAdvice()
{
    return slaveText("The device to initialize already holds its new administrator key. Press Initialize to try "
                     "again; once this window is closed, reset the device to its factory settings before "
                     "initializing it again.");
}

// What a slave cut after it took its new key reads.
QString cutAfterKey()
{
    return slaveText("The device %1 was disconnected or stopped answering during its initialization, after it took "
                     "its new administrator key. Connect it again, reset it to its factory settings (the command "
                     "\"%2\"), then initialize it again.")
        .arg(QStringLiteral("STX20002"), Text4CommandList[ListCommand::FactoryReset]);
}

QString kNoAnswer()
{
    return QCoreApplication::translate("DeviceErrors",
                                       "The drive did not answer. Check that it is connected and try again");
}

QStringList recordFiles(const TwoDrives& t)
{
    return QDir(t.recordFolder()).entryList(QDir::Files);
}

} // namespace

TEST(SlaveRecord, FieldsAreQuotedAsCsvWants)
{
    const struct {
        const char *field, *written;
    } cases[] = {{"plain", "plain"},
                 {"", ""},
                 {"Sales, North", "\"Sales, North\""},
                 {"say \"hi\"", "\"say \"\"hi\"\"\""},
                 {"two\nlines", "\"two\nlines\""},
                 {"carriage\rreturn", "\"carriage\rreturn\""}};
    for (const auto& c : cases)
        EXPECT_EQ(SlaveInitRecord::csvField(c.field), c.written) << c.field;

    for (const char* ok : {"STX20002", "ab-c_9"})
        EXPECT_TRUE(MasterPartition::isSafeFileNameComponent(ok)) << ok;
    for (const char* bad : {"", ".", "..", "a/b", "a b", "a.b", "Ж"})
        EXPECT_FALSE(MasterPartition::isSafeFileNameComponent(bad)) << bad;

    AdditionalInitInformation info;
    AdditionalInitInformation::setText(info._department, "D");
    AdditionalInitInformation::setText(info._full_name, "F");
    info._unix_time_of_device_initialized = 1709647629; // 2024-03-05 14:07:09 UTC
    info._allow_change_user_pwd_by_admin = 1;
    EXPECT_EQ(SlaveInitRecord::line(info), "D,,F,,,2024-03-05 14:07:09,Yes\n");
    const DeviceFile::FilePath p = SlaveInitRecord::path("STX2", info);
    EXPECT_EQ(p.directory, "STX2_init");
    EXPECT_EQ(p.fileName, "STX2_2024-03-05 14-07-09.csv");
}

TEST(SlaveInit, FactoryFreshSlaveIsInitializedFromTheTemplate)
{
    TwoDrives t;
    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // The seed's MAC was accepted by the slave, which was rebooted.
    const std::vector<int> codes = t.slave.drive.codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), inittest::kUpdatePrng), codes.end());
    EXPECT_TRUE(t.slave.chip().takeRebootRequest());

    // The administrator password is now the key derived from the master's.
    Bytes factory = AppSettings::defaultAdminPassword().toVector();
    EXPECT_THROW(t.slave.device()->signIn(0, factory), std::exception);
    Bytes derived = derivedPassword("STX20002");
    EXPECT_TRUE(t.slave.device()->signIn(0, derived));
    t.slave.device()->signOut();

    const chipemu::ChipState state = t.slave.chip().state();
    ASSERT_EQ(state.accounts.size(), 2u);
    EXPECT_EQ(state.accounts[1].labelText(), "Пётр Петров");
    AdditionalInitInformation info = d.additionalInitInformation();
    info._DataExist = 1;
    EXPECT_EQ(inittest::storage(t.slave.chip(), inittest::kInfoOffset, AdditionalInitInformation::kSize),
              info.serialize());

    // One quoted CSV line under <serial>_init on the secured partition.
    const QStringList files = recordFiles(t);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].toStdString(), SlaveInitRecord::path("STX20002", info).fileName);
    QFile file(t.recordFolder() + "/" + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string time = DeviceUtils::unixTimeUTCToString(info._unix_time_of_device_initialized, '-', ' ', ':');
    EXPECT_EQ(file.readAll().toStdString(),
              "\"Sales, North\",\"He said \"\"hi\"\"\",Пётр Петров,,A-17," + time + ",Yes\n");
    EXPECT_TRUE(QDir(t.openVolume.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The record carries the user's name and numbers: it goes to the secured
// partition however the master's volumes are mounted, and only the secured
// partition is needed.
TEST(SlaveInit, TheRecordGoesToTheSecuredPartitionOnly)
{
    for (const bool openMounted : {true, false}) {
        TwoDrives t;
        if (!openMounted)
            t.unmount(t.openVolume.path());
        InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
        const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 0);
        EXPECT_TRUE(boxes.isEmpty()) << openMounted;
        EXPECT_EQ(d.result(), QDialog::Accepted) << openMounted;
        EXPECT_EQ(recordFiles(t).size(), 1) << openMounted;
        EXPECT_TRUE(QDir(t.openVolume.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

TEST(SlaveInit, APreconditionThatFailsLeavesTheSlaveUntouched)
{
    struct Case {
        const char* what;
        uint32_t keyTime;
        std::function<void(TwoDrives&)> change;
        bool slaveIsMaster;
    };
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    const std::vector<Case> cases = {
        {"no master key", 0, [](TwoDrives&) {}, false},
        {"expired master key", now - 366u * 86400u, [](TwoDrives&) {}, false},
        {"secured partition not mounted", now - 60, [](TwoDrives& t) { t.unmount(t.securedVolume.path()); }, false},
        {"secured partition disconnected", now - 60, [](TwoDrives& t) { t.master.device()->disconnectPrivateDisk(1); },
         false},
        {"slave is the master", now - 60, [](TwoDrives&) {}, true},
    };
    for (const Case& c : cases) {
        TwoDrives t(c.keyTime);
        c.change(t);
        t.slave.drive.clearCodes();
        InitStickByTemplateDialog d(t.master.device(), c.slaveIsMaster ? t.master.device() : t.slave.device(),
                                    slaveTemplate());
        d.show();
        fillAndGoToPassword(d);
        ModalAnswerer answerer({ModalAnswer::accept()});
        initialize(d);
        ASSERT_TRUE(answerer.finish()) << c.what << answerer.report().toStdString();
        EXPECT_EQ(answerer.records().at(0).messageType, 4) << c.what;
        EXPECT_TRUE(t.slave.drive.codes().empty()) << c.what;
        EXPECT_TRUE(d.isVisible()) << c.what;
        EXPECT_TRUE(recordFiles(t).isEmpty()) << c.what;
    }
}

TEST(SlaveInit, ASerialThatCannotNameAFileLeavesTheSlaveUntouched)
{
    TwoDrives t;
    AttachedDrive odd("ST../X1", "Stolvex Virtual Drive 02 00");
    odd.drive.clearCodes();
    InitStickByTemplateDialog d(t.master.device(), odd.device(), slaveTemplate());
    const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).messageType, 4);
    EXPECT_TRUE(odd.drive.codes().empty());
}

TEST(SlaveInit, ASlaveAlreadyHoldingTheMastersKeyIsEnteredWithIt)
{
    TwoDrives t;
    // An earlier attempt stopped after installing the administrator key.
    ASSERT_TRUE(t.slave.drive.signInAdmin());
    Bytes key = derivedPassword("STX20002");
    ASSERT_TRUE(t.slave.device()->setAdministratorKey(key));
    t.slave.device()->signOut();

    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 0);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(recordFiles(t).size(), 1);
}

TEST(SlaveInit, ASlaveOfAnotherMasterNeedsAFactoryReset)
{
    TwoDrives t;
    ASSERT_TRUE(t.slave.drive.signInAdmin());
    Bytes other(32, 0x11);
    ASSERT_TRUE(t.slave.device()->setAdministratorKey(other));
    t.slave.device()->signOut();

    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).messageType, 4);
    EXPECT_TRUE(boxes.at(0).text.contains("factory"));
    EXPECT_FALSE(t.slave.device()->currentSessionIsAuthenticated());
    EXPECT_EQ(t.slave.chip().state().accounts.size(), 1u);
    EXPECT_TRUE(recordFiles(t).isEmpty());
}

TEST(SlaveInit, ARecordThatCannotBeWrittenIsShown)
{
    TwoDrives t;
    // The secured partition's folder cannot hold the record's directory.
    QFile blocker(t.recordFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).messageType, 3);
    EXPECT_TRUE(boxes.at(0).text.contains(slaveText("The device was initialized, but its initialization record "
                                                    "could not be written to the secured partition of the master "
                                                    "device.")));
    // The slave is initialized: nothing is left to try here.
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
}

// The slave is cut after its last set-up command, before its restart: it
// is initialized, so its record is written, and the box says what was done
// and what to do; the dialog offers no second try, which the administration
// dialog would refuse for an initialized drive.
TEST(SlaveInit, ASlaveCutBeforeItsRestartIsRecordedAndToldSo)
{
    TwoDrives t;
    // The restart gets no answer, and nothing after it does.
    t.slave.drive.script([&t](const Bytes& c) -> std::optional<Bytes> {
        if (apptest::mainCode(c) != inittest::kReboot)
            return std::nullopt;
        t.slave.drive.pullOut();
        return Bytes{};
    });
    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 1);
    ASSERT_EQ(boxes.size(), 1);
    const QString text = boxes.at(0).text;
    EXPECT_EQ(boxes.at(0).messageType, 4);
    EXPECT_TRUE(text.contains(slaveText("The device was initialized and its initialization record was written to "
                                        "the secured partition of the master device.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        slaveText("The device could not be restarted. Unplug it and plug it in again before it is used.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("try again"))) << text.toStdString();
    EXPECT_EQ(recordFiles(t).size(), 1);
    EXPECT_EQ(t.slave.chip().state().lifecycle, 1);
    EXPECT_FALSE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
}

// The record of unfinished initializations cannot be written: nothing is
// sent to the slave, and the warning names the folder and what stands in
// the record's way, with the remedy for that (never the advice to free
// space for a file that stands where a folder should be).
TEST(SlaveInit, ARecordOfUnfinishedWorkThatCannotBeWrittenLeavesTheSlaveUntouched)
{
    const QString file = QString::fromStdString(PendingInits::filePath());
    const QString folder = QString::fromStdString(PendingInits::folderPath());
    const struct {
        const char* what;
        std::function<void()> block;
        std::function<void()> unblock;
        const char* remedy;
    } cases[] = {
        {"a directory where the record goes",
         [&] {
             QFile::remove(file);
             ASSERT_TRUE(QDir().mkpath(file));
         },
         [&] { QDir(file).removeRecursively(); }, "Move or remove it, and try again."},
        {"a file where its folder goes",
         [&] {
             QDir(folder).removeRecursively();
             QFile blocker(folder);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         [&] { QFile::remove(folder); }, "Move or remove that file, and try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDrives t;
        c.block();
        t.slave.drive.clearCodes();
        InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
        const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 1);
        c.unblock();
        ASSERT_EQ(boxes.size(), 1);
        const QString text = boxes.at(0).text;
        EXPECT_EQ(boxes.at(0).messageType, 4);
        // The folder named (a long one shown with its middle elided).
        EXPECT_TRUE(text.contains(QStringLiteral("/.local/share/Stolvex"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QCoreApplication::translate("DeviceOperations", c.remedy))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Free space"))) << text.toStdString();
        EXPECT_TRUE(t.slave.drive.codes().empty());
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(recordFiles(t).isEmpty());
    }
}

// The disk fills after the slave's life cycle, so that this computer's
// record cannot be updated at the end: the user is told instead of the
// success, and a new start reads the slave as initialized, its life cycle
// showing that this initialization finished.
TEST(SlaveInit, ARecordOfUnfinishedWorkThatCannotBeUpdatedAtTheEndIsToldAndReadsInitialized)
{
    const QString file = QString::fromStdString(PendingInits::filePath());
    inittest::recordAnotherUnfinishedDrive();
    TwoDrives t;
    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    QList<apptest::ModalRecord> boxes;
    {
        inittest::FullDiskAtTheEnd disk;
        t.slave.drive.script(disk.filling(false));
        // The master is asked again for its secured partition once the slave is done.
        t.master.drive.script(disk.freeing());
        boxes = fillAndInitialize(d, 1);
        t.slave.drive.script({});
        t.master.drive.script({});
        EXPECT_TRUE(disk.struck());
    }
    ASSERT_EQ(boxes.size(), 1);
    const QString text = boxes.at(0).text;
    EXPECT_EQ(boxes.at(0).messageType, 4);
    EXPECT_TRUE(inittest::showsSentence(
        text,
        QCoreApplication::translate("DeviceOperations", "The device was initialized; this computer's record "
                                                        "could not be updated: its folder %1 cannot be written.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("/.local/share/Stolvex"))) << text.toStdString();
    EXPECT_TRUE(inittest::showsSentence(
        text, QCoreApplication::translate("DeviceOperations", "The device shows that its initialization finished: it "
                                                              "reads as initialized all the same.")))
        << text.toStdString();
    EXPECT_NE(d.result(), QDialog::Accepted); // no success box follows
    EXPECT_EQ(recordFiles(t).size(), 1);
    EXPECT_TRUE(t.slave.chip().takeRebootRequest());

    const uint32_t time = d.additionalInitInformation()._unix_time_of_device_initialized;
    QFile record(file);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll(), inittest::kAnotherUnfinishedDrive + "STX20002 " + QByteArray::number(time) + " 0 0\n");
    EXPECT_FALSE(inittest::unfinishedOnANewStart("STX20002", time, t.slave.chip().state().lifecycle));
    QFile::remove(file);
}

TEST(SlaveInit, AMasterPartitionRemovedMidwayIsShownAndNothingIsWritten)
{
    TwoDrives t;
    const QString secured = t.securedVolume.path();
    // Gone while the slave takes its last set-up command.
    t.slave.drive.script([&t, secured](const Bytes& c) -> std::optional<Bytes> {
        if (apptest::mainCode(c) == inittest::kLifecycle)
            t.unmount(secured);
        return std::nullopt;
    });
    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).messageType, 3);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(recordFiles(t).isEmpty());
}

TEST(SlaveInit, ASlaveRemovedMidwayEndsInAMessageAndSignedOut)
{
    TwoDrives t;
    t.slave.drive.script([&t](const Bytes& c) -> std::optional<Bytes> {
        if (apptest::mainCode(c) == inittest::kUpdatePrng)
            t.slave.drive.pullOut();
        return std::nullopt;
    });
    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).messageType, 3);
    // Silent past its new key, as a slave that is leaving: the way on is
    // its factory reset, and the dialog has nothing left to try.
    EXPECT_EQ(boxes.at(0).text, cutAfterKey());
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(t.slave.device()->currentSessionIsAuthenticated());
    EXPECT_TRUE(recordFiles(t).isEmpty());
}

// A step that fails before the slave is initialized is told with its own
// sentence and the reason; only a refused default password advises the
// factory reset, and a slave that already took its new key is said to hold
// it, and a second Initialize then goes through.
TEST(SlaveInit, AFailedStepSaysWhyAndWhatToDo)
{
    using Target = chipemu::Chip::Target;
    struct Case {
        const char* what;
        std::function<void(TwoDrives&)> arm;
        const char* step;
        QString reason;
        bool keyHeld;
    };
    // A code without a text of its own reads as a refusal with its code.
    const QString unknown6A82 = QCoreApplication::translate("DeviceErrors", "(Device error %1)").arg("6A82");
    const QString refusedData = DeviceErrors::userText(StolvexAppletException(0x670B));
    const std::vector<Case> cases = {
        {"the master refuses the seed",
         [](TwoDrives& t) {
             t.master.chip().setStatusWordFor({Target::Operation, 0x0005}, 0x6A82);
         },
         "Failed to get new init sequense for DSCh", unknown6A82, true},
        {"the slave is silent", [](TwoDrives& t) { t.slave.drive.pullOut(); },
         "Failed to chack default password on slave device", kNoAnswer(), false},
        {"a one-off error at the slave's sign-in",
         [](TwoDrives& t) {
             t.slave.chip().setStatusWordFor({Target::Operation, 0x4000}, 0x670B);
         },
         "Failed to chack default password on slave device", refusedData, false},
    };
    const QString resetAdvice =
        slaveText("Reset the device to its factory settings before initializing it from the template.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDrives t;
        c.arm(t);
        InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
        const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 1);
        ASSERT_EQ(boxes.size(), 1);
        const QString text = boxes.at(0).text;
        EXPECT_EQ(boxes.at(0).messageType, 4);
        EXPECT_TRUE(text.contains(slaveText(c.step))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_FALSE(text.contains(resetAdvice)) << text.toStdString();
        EXPECT_EQ(text.contains(keyHeldAdvice()), c.keyHeld) << text.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(recordFiles(t).isEmpty());
        if (!c.keyHeld)
            continue;
        ModalAnswerer none({});
        initialize(d);
        ASSERT_TRUE(inittest::idle(d));
        ASSERT_TRUE(none.finish()) << none.report().toStdString();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(recordFiles(t).size(), 1);
    }
}

// The slave refuses its initialization after it took its new key: the box
// says it was not initialized, why, and the way on that still works.
TEST(SlaveInit, ARefusedInitializationSaysItWasNotAndTheWayOn)
{
    TwoDrives t;
    t.slave.drive.script(apptest::failNth(inittest::kCreateAccount, 0x6A82));
    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    const QList<apptest::ModalRecord> boxes = fillAndInitialize(d, 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).messageType, MessageFBox::Error);
    const auto text = [](const char* source) { return QCoreApplication::translate("DeviceErrors", source); };
    EXPECT_EQ(boxes.at(0).text, text("The device was not initialized.") + QLatin1Char('\n') +
                                    text("The drive refused the command.") + QLatin1Char(' ') + keyHeldAdvice() +
                                    QLatin1Char('\n') + text("(Device error %1)").arg("6A82"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(recordFiles(t).isEmpty());
}

// The slave leaves once it holds its new key: one box, which tells the way
// that works (a factory reset first), and the dialog closes; before that key
// the loss is told as every dialog tells it.
TEST(SlaveInit, ASlaveCutDuringItsInitializationIsToldOnceWithTheWayOn)
{
    for (const bool afterKey : {true, false}) {
        SCOPED_TRACE(afterKey ? "after its new key" : "before it");
        TwoDrives t;
        const int op = afterKey ? inittest::kUpdatePrng : inittest::kCheckPassword; // the seed, or the sign-in
        t.slave.drive.script([&t, op](const Bytes& c) -> std::optional<Bytes> {
            if (apptest::mainCode(c) == op) {
                QMetaObject::invokeMethod(
                    qApp, [&t] { t.slave.detach(); }, Qt::QueuedConnection);
                t.slave.drive.pullOut();
            }
            return std::nullopt;
        });
        InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
        d.show();
        fillAndGoToPassword(d);
        ModalAnswerer answerer({ModalAnswer::accept()});
        initialize(d);
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&d] { return !d.isVisible(); }, 10000));
        ASSERT_EQ(answerer.records().size(), 1) << answerer.report().toStdString();
        const QString text = answerer.records().at(0).text;
        EXPECT_EQ(answerer.records().at(0).messageType, MessageFBox::Error);
        if (afterKey)
            EXPECT_EQ(text, cutAfterKey());
        else
            EXPECT_EQ(text, BaseDialog::otherDriveLossText(QStringLiteral("STX20002")));
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(recordFiles(t).isEmpty());
    }
}

// The slave (or the master) leaves while the dialog is open: the dialog
// closes with the loss sentence at once, while the drive is away, and never
// speaks of it after it came back (as a new device, its session gone);
// neither drive is sent anything.
TEST(SlaveInit, ADriveThatLeavesClosesTheDialogWhileItIsAway)
{
    for (const bool slaveLeaves : {true, false}) {
        SCOPED_TRACE(slaveLeaves ? "the slave" : "the master");
        TwoDrives t;
        InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
        d.show();
        fillAndGoToPassword(d);
        t.master.drive.clearCodes();
        t.slave.drive.clearCodes();
        ModalAnswerer answerer({ModalAnswer::accept()});
        AttachedDrive& leaving = slaveLeaves ? t.slave : t.master;
        leaving.detach();
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&d] { return !d.isVisible(); }, 10000));
        EXPECT_EQ(answerer.records().at(0).messageType, 3);
        // Nobody signs in to the slave: the slave that left is named; the
        // administrator signs in again on a master that left.
        const QString told =
            slaveLeaves ? BaseDialog::otherDriveLossText(QStringLiteral("STX20002")) : DeviceErrors::driveLossText();
        EXPECT_EQ(answerer.records().at(0).text, told);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        AttachedDrive back(slaveLeaves ? "STX20002" : "STX10001",
                           slaveLeaves ? "Stolvex Virtual Drive 01 00" : "Stolvex Virtual Drive 00 00");
        QCoreApplication::processEvents();
        EXPECT_TRUE(t.master.drive.codes().empty());
        EXPECT_TRUE(t.slave.drive.codes().empty());
        EXPECT_TRUE(back.drive.codes().empty());
    }
}

TEST(SlaveInit, PasswordChecksAndCancelTouchNoDevice)
{
    TwoDrives t;
    t.slave.drive.clearCodes();
    InitStickByTemplateDialog d(t.master.device(), t.slave.device(), slaveTemplate());
    d.show();
    // The dialog names the drive it initializes.
    EXPECT_EQ(d.windowTitle(), QCoreApplication::translate("BaseDialog", "%1 (drive %2)")
                                   .arg(QCoreApplication::translate("InitStickByTmpDialog", "Device Initialization"),
                                        QStringLiteral("STX20002")));
    ModalAnswerer warnings({ModalAnswer::accept()});
    click(&d, "next_btn");
    ASSERT_TRUE(warnings.finish());
    EXPECT_EQ(child<QStackedWidget>(&d, "stackedWidget")->currentIndex(), 0);

    fillAndGoToPassword(d, QStringLiteral("abc"));
    initialize(d);
    EXPECT_TRUE(child<QLineEdit>(&d, "password_lE")->text().isEmpty());
    // Initialize follows the two fields as the wizard's does: nothing to
    // send while both are empty or while they differ.
    QPushButton* init = child<QPushButton>(&d, "init_btn");
    EXPECT_FALSE(init->isEnabled());
    QTest::keyClicks(child<QLineEdit>(&d, "password_lE"), QStringLiteral("Slave2024"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(init->isEnabled());
    QTest::keyClicks(child<QLineEdit>(&d, "approve_password_lE"), QStringLiteral("Slave2024"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(init->isEnabled());
    QTest::keyClick(child<QLineEdit>(&d, "approve_password_lE"), Qt::Key_Backspace);
    QTest::keyClicks(child<QLineEdit>(&d, "approve_password_lE"), QStringLiteral("5"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(init->isEnabled());
    const QStringList rows = [&d] {
        QStringList texts;
        for (const QLabel* label : child<QFrame>(&d, "pwd_policy_warn_msg_frame")->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }();
    EXPECT_TRUE(rows.contains(slaveText("Entered the passwords of user aren't equals")))
        << rows.join(QLatin1Char('|')).toStdString();
    initialize(d);
    click(&d, "back_btn_2");
    EXPECT_EQ(child<QStackedWidget>(&d, "stackedWidget")->currentIndex(), 0);
    click(&d, "cancle_btn");
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(t.slave.drive.codes().empty());
}
