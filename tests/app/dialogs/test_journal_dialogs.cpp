// The journal export and erase dialogs against the in-process chip.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "apptestsupport/AdminBench.h"
#include "apptestsupport/DialogTestSupport.h"
#include "FullVolume.h"
#include "UnwritableFolder.h"
#include "apptestsupport/ModalAnswerer.h"
#include "apptestsupport/ProgramTranslation.h"
#include "core/sx_parsers.h"
#include "dialogs/journal_erase_dialog.h"
#include "dialogs/journal_export_dialog.h"
#include "stolvex/Device.h"
#include "ui/messages/MessageFBox.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using dlgtest::Bytes;
using dlgtest::PrimaryDrive;

namespace {

void signInAdmin(Device& device);

// The journal page reads the journal in the administrator's session.
std::vector<EventItem> pageJournal(Device& device)
{
    signInAdmin(device);
    return Parsers::EventItemParser::parseFromBytes(device.readEventLog());
}

// Returns the content of the single export in the folder. With no file or several it returns a
// marker such as "<0 files>" or "<2 files>", so a comparison fails and shows the count.
QByteArray fileBytes(const QString& folder)
{
    const QStringList files = QDir(folder).entryList({QStringLiteral("stolvex_event_log_*.csv")}, QDir::Files);
    if (files.size() != 1)
        return QByteArray("<") + QByteArray::number(files.size()) + " files>";
    QFile f(folder + QLatin1Char('/') + files.front());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Does nothing when the session is already authenticated, so the other helpers can call it first
// without causing a second sign-in.
void signInAdmin(Device& device)
{
    if (device.currentSessionIsAuthenticated())
        return;
    const QByteArray typed = PrimaryDrive::kAdminPassword.toUtf8();
    Bytes admin(typed.begin(), typed.end());
    device.signIn(0, admin);
}

// Clearing the secured partition's memory: the chip logs it.
void logDiskEvents(PrimaryDrive& drive)
{
    signInAdmin(*drive.device());
    // Counted after the sign-in, so the growth checked below comes from the clearing alone and not
    // from a record of the sign-in.
    const size_t before = drive.chip().state().journal.size();
    drive.device()->clearMemoryCard(1, false);
    EXPECT_GT(drive.chip().state().journal.size(), before);
}

// The export dialogs create their default folder under the user's
// Documents: a home of the test's own.
class TemporaryHome {
public:
    // The old values are saved by the initialisers, before the body overwrites them. Build this
    // before the dialog, which would otherwise create its default folder in the real home.
    TemporaryHome() : m_old(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", m_home.path().toUtf8());
        // XDG_CONFIG_HOME wins over HOME/.config, and Qt looks there for the user-dirs.dirs file
        // that can move the Documents folder, so both variables must point into the test's home.
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
    }
    ~TemporaryHome()
    {
        qputenv("HOME", m_old);
        // qgetenv gives an empty array for an unset variable, so an empty old value is restored by
        // unsetting it.
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    QString path() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QByteArray m_old;
    QByteArray m_oldConfig;
};

// Looks into the emulated chip directly. No command goes to the device, so the count neither
// appears among the recorded codes nor meets a scripted refusal.
size_t journalRecords(chipemu::Chip& chip)
{
    return chip.state().journal.size();
}

// The sentence for a full disk and for a slave of another master, as the user
// reads them in the system's language.
struct Sentences {
    QString diskFull;
    QString keyMismatch;
};

// Gives the texts as literals, independent of the translation files, so a missing translation
// shows up as a mismatch. A language without a case here expects the English text.
Sentences sentencesOfTheSystemLanguage()
{
    switch (QLocale::system().language()) {
    case QLocale::Russian:
        return {QStringLiteral("Диск заполнен"),
                QStringLiteral("Мастер-ключ не соответствует ключу подчинённого носителя")};
    case QLocale::Japanese:
        return {QStringLiteral("ディスクがいっぱいです"),
                QStringLiteral("マスターキーがスレーブデバイスのキーと一致しません")};
    case QLocale::Chinese:
        return {QStringLiteral("磁盘已满"), QStringLiteral("主密钥与从属设备的密钥不一致")};
    default:
        return {QStringLiteral("The disk is full"), QStringLiteral("Master key is not equal with slave key")};
    }
}

} // namespace

TEST(JournalExportDialog, WritesTheCsvByteForByte)
{
    PrimaryDrive drive;
    signInAdmin(*drive.device());
    drive.chip().fillJournal();
    const std::vector<EventItem> page = pageJournal(*drive.device());
    ASSERT_GT(page.size(), 200u);

    TemporaryHome home;
    JournalExportDialog dialog(nullptr, &page);
    dialog.show();
    // The default folder: under the desktop's Documents folder, created.
    const QString folder = home.path() + QStringLiteral("/Documents/stolvex/event logs");
    auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    EXPECT_EQ(path->text(), folder);
    EXPECT_TRUE(QDir(folder).exists());
    dlgtest::clickOn(&dialog, "pushButton");
    // Checked straight after the click: without the delete option the export needs no wait, unlike
    // the tests that call waitFinished.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Built from the page itself rather than with JournalCsv, so a change in the format is
    // noticed. Result, NSD and the ten data bytes are the same in each row: Non, No and zeros.
    QByteArray expected = "ID,Date/Time,Event,Result,NSD,Event data\n";
    for (const EventItem& e : page)
        expected += (e.id + QLatin1Char(',') + e.dateTime + QLatin1Char(',') + e.event + QStringLiteral(",Non,No,") +
                     QStringLiteral("00 00 00 00 00 00 00 00 00 00\n"))
                        .toUtf8();
    EXPECT_EQ(fileBytes(folder), expected);
    // Export alone leaves the journal.
    EXPECT_EQ(journalRecords(drive.chip()), 255u);
}

TEST(JournalExportDialog, DeleteAfterExportTakesWhatTheDeviceHoldsNow)
{
    PrimaryDrive drive;
    // This snapshot is taken before the next event is logged, so it is one record behind the
    // device when the dialog opens.
    const std::vector<EventItem> page = pageJournal(*drive.device());
    logDiskEvents(drive);
    const size_t onDevice = journalRecords(drive.chip());

    TemporaryHome home;
    QTemporaryDir folder;
    JournalExportDialog dialog(nullptr, &page);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(folder.path());
    dlgtest::clickOn(&dialog, "checkBox");
    dlgtest::clickOn(&dialog, "pushButton");
    ASSERT_TRUE(dlgtest::waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QByteArray csv = fileBytes(folder.path());
    // For a page of 3 records the file must have 5 lines: the header, the 3 records and the event
    // logged after the page was read. Exporting only the page would give 4.
    EXPECT_EQ(csv.count('\n'), static_cast<int>(page.size()) + 2) << "header, the page, and the later event";
    // Fewer records are asked for, not zero, so the test also passes if the device keeps or adds a
    // record while clearing.
    EXPECT_LT(journalRecords(drive.chip()), onDevice);
}

// The file is what the user asked for: written, the export is done even
// when the device then refuses to empty its journal. That outcome has one
// box, saying both halves and why; the dialog ends without acceptance, so
// that the window adds no success box that would contradict it. A status
// word without a text of its own reads as the refusal with advice, never as
// a bare code.
TEST(JournalExportDialog, ARefusedDeleteAfterExportIsOneBoxWithBothHalves)
{
    const struct {
        uint16_t sw;
        QString reason;
    } cases[] = {
        {0x670F, dlgtest::appletText(0x670F)},
        {0x6A82, QCoreApplication::translate("DeviceErrors", "(Device error %1)").arg(QStringLiteral("6A82"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        // A fresh drive for each status word, so neither the script nor the journal of the
        // previous round carries over.
        PrimaryDrive drive;
        const std::vector<EventItem> page = pageJournal(*drive.device());
        const size_t before = journalRecords(drive.chip());

        TemporaryHome home;
        QTemporaryDir folder;
        JournalExportDialog dialog(nullptr, &page);
        dialog.show();
        dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(folder.path());
        dlgtest::clickOn(&dialog, "checkBox");
        const uint16_t sw = c.sw;
        // The script answers in the chip's place: a returned status word is the reply and the
        // command never reaches the journal, while nullopt lets the command through. Reading the
        // journal therefore still works and only the clearing is refused.
        drive.drive().script([sw](const Bytes& command) -> std::optional<Bytes> {
            if (apptest::mainCode(command) == 0x15) // UPDATE JOURNAL
                return apptest::statusWord(sw);
            return std::nullopt;
        });
        // Must exist before the click, since the box is modal and waits for an answer. One answer
        // is prepared, and the record count below rules out a second box.
        ModalAnswerer refused({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "pushButton");
        ASSERT_TRUE(refused.finish()) << refused.report().toStdString();
        ASSERT_EQ(refused.records().size(), 1);
        const QString text = refused.records().at(0).text;
        EXPECT_EQ(refused.records().at(0).messageType, MessageFBox::Error);
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("The device reported error"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QCoreApplication::translate(
            "JournalTransfer", "The event log was written to the file, but the journal on the device was not cleared")))
            << text.toStdString();
        // The dialog closes itself after the box, though not necessarily by the time finish()
        // returns, hence the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(fileBytes(folder.path()).startsWith("ID,Date/Time,Event,Result,NSD,Event data\n"));
        EXPECT_EQ(journalRecords(drive.chip()), before);
    }
}

TEST(JournalEraseDialog, ExportsTheLatestJournalThenEmptiesIt)
{
    PrimaryDrive drive;
    const std::vector<EventItem> page = pageJournal(*drive.device());
    logDiskEvents(drive);
    const size_t before = journalRecords(drive.chip());
    ASSERT_GT(before, 0u);

    TemporaryHome home;
    QTemporaryDir folder;
    JournalEraseDialog dialog(nullptr, &page);
    dialog.show();
    auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    // The user cannot edit the folder at first, but setText works on a disabled field, so the test
    // can still redirect the export.
    EXPECT_FALSE(path->isEnabled());
    path->setText(folder.path());
    dlgtest::clickOn(&dialog, "pushButton");
    ASSERT_TRUE(dlgtest::waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fileBytes(folder.path()).count('\n'), static_cast<int>(page.size()) + 2);
    EXPECT_LT(journalRecords(drive.chip()), before);
}

TEST(JournalEraseDialog, UnwritableFolderOrRefusalKeepsTheJournal)
{
    PrimaryDrive drive;
    logDiskEvents(drive);
    const std::vector<EventItem> page = pageJournal(*drive.device());
    const size_t before = journalRecords(drive.chip());

    TemporaryHome home;
    JournalEraseDialog dialog(nullptr, &page);
    dialog.show();
    {
        UnwritableFolder locked;
        ASSERT_TRUE(locked.effective());
        dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(locked.path());
        // Two boxes are expected in this order: the error from writing the file, then the message
        // that the erase did not happen.
        ModalAnswerer boxes({ModalAnswer::accept(), ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "pushButton");
        ASSERT_TRUE(boxes.finish()) << boxes.report().toStdString();
        EXPECT_EQ(boxes.records().at(0).messageType, MessageFBox::Error);
        EXPECT_EQ(boxes.records().at(1).text, QStringLiteral("Journal wasn't erased"));
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(journalRecords(drive.chip()), before);

    // The file is written but the device refuses to empty the journal.
    QTemporaryDir folder;
    // The same dialog is used again after the failure, now with a writable folder, so the export
    // succeeds and the refusal comes from the device.
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(folder.path());
    ModalAnswerer refused({ModalAnswer::accept(), ModalAnswer::accept()});
    drive.drive().script([](const Bytes& command) -> std::optional<Bytes> {
        // UPDATE JOURNAL refused with "not allowed".
        if (apptest::mainCode(command) == 0x15)
            return apptest::statusWord(0x670F);
        return std::nullopt;
    });
    dlgtest::clickOn(&dialog, "pushButton");
    ASSERT_TRUE(refused.finish()) << refused.report().toStdString();
    EXPECT_EQ(refused.records().back().text, QStringLiteral("Journal wasn't erased"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST(JournalExportDialog, FailedExportShowsWhyAndClearsNothing)
{
    PrimaryDrive drive;
    logDiskEvents(drive);
    const std::vector<EventItem> page = pageJournal(*drive.device());
    const size_t before = journalRecords(drive.chip());
    TemporaryHome home;
    JournalExportDialog dialog(nullptr, &page);
    dialog.show();
    UnwritableFolder locked;
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(locked.path());
    dlgtest::clickOn(&dialog, "checkBox");
    // One answer is enough: this dialog reports the failed write in a single box, whereas the
    // erase dialog adds a second one.
    ModalAnswerer error({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "pushButton");
    ASSERT_TRUE(error.finish()) << error.report().toStdString();
    EXPECT_EQ(error.records().at(0).messageType, MessageFBox::Error);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(journalRecords(drive.chip()), before);
}

// An export onto a full volume says that the disk is full, leaves no file and
// clears nothing, in either dialog.
TEST(JournalExportErrorsByLanguage, AFullDiskIsToldAndTheJournalStays)
{
    FullVolume full;
    // Without the mounted volume there is nothing full to write to, so the test is skipped rather
    // than failed.
    if (!full.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root: " << std::strerror(errno);
    // Set up before any dialog exists, so the boxes appear in the system's language, the one the
    // expected sentences are chosen by.
    apptest::ProgramTranslation translation;
    const Sentences expected = sentencesOfTheSystemLanguage();
    for (const bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erase dialog" : "export dialog, delete after export");
        PrimaryDrive drive;
        logDiskEvents(drive);
        const std::vector<EventItem> page = pageJournal(*drive.device());
        const size_t before = journalRecords(drive.chip());
        // Forgets the commands of the setup, such as the sign-in and the page read, so codes()
        // below lists what came after them.
        drive.drive().clearCodes();

        TemporaryHome home;
        std::unique_ptr<BaseDialog> dialog;
        if (erase)
            dialog = std::make_unique<JournalEraseDialog>(nullptr, &page);
        else
            dialog = std::make_unique<JournalExportDialog>(nullptr, &page);
        dialog->show();
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(full.path());
        if (!erase)
            dlgtest::clickOn(dialog.get(), "checkBox");
        // The erase dialog follows its error with a warning, so it needs two answers; the export
        // dialog shows the error alone.
        ModalAnswerer boxes(erase ? QList<ModalAnswer>{ModalAnswer::accept(), ModalAnswer::accept()}
                                  : QList<ModalAnswer>{ModalAnswer::accept()});
        dlgtest::clickOn(dialog.get(), "pushButton");
        ASSERT_TRUE(boxes.finish()) << boxes.report().toStdString();
        const apptest::ModalRecord& box = boxes.records().at(0);
        EXPECT_EQ(box.messageType, MessageFBox::Error);
        EXPECT_TRUE(box.text.contains(expected.diskFull)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(full.path())) << box.text.toStdString();
        if (erase) {
            EXPECT_EQ(boxes.records().at(1).messageType, MessageFBox::Warning);
        }
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(full.exports().isEmpty()) << full.exports().join(' ').toStdString();
        // Equal counts would also result from an attempt the device refused. Searching the
        // recorded commands shows that clearing was not even tried.
        for (int code : drive.drive().codes())
            EXPECT_NE(code, apptest::opcodes::kUpdateJournal);
        EXPECT_EQ(journalRecords(drive.chip()), before);
    }
}

// A slave whose administrator key comes from another master: the user reads
// why, and nothing is read from the slave or cleared on it.
TEST(JournalExportErrorsByLanguage, ASlaveOfAnotherMasterIsToldAsSuch)
{
    apptest::ProgramTranslation translation;
    const Sentences expected = sentencesOfTheSystemLanguage();
    admintest::AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", admintest::SlaveKind::Foreign);
    admintest::TestDialog dialog;
    dialog.show();
    // The slave's row may appear some time after the dialog opens, and the command chosen next
    // needs that row to act on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.rowCount() == 1; }, 5000));
    dialog.choose(ListCommand::ExportEventLogs);
    // Both baselines are taken after the slave was listed, so commands and records from its
    // detection do not count.
    const size_t before = journalRecords(slave.chip());
    slave.clearCodes();

    ModalAnswerer told({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "exec_btn");
    ASSERT_TRUE(told.finish()) << told.report().toStdString();
    ASSERT_EQ(told.records().size(), 1);
    EXPECT_EQ(told.records().at(0).className, QStringLiteral("MessageFBox"));
    EXPECT_EQ(told.records().at(0).messageType, MessageFBox::Error);
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(told.records().at(0).text.toStdString(), expected.keyMismatch.toStdString());
    for (int code : slave.codes()) {
        EXPECT_NE(code, apptest::opcodes::kGetJournal);
        EXPECT_NE(code, apptest::opcodes::kUpdateJournal);
    }
    // At least as many, not equal: the attempt may add a record on the slave, but the count must
    // not drop.
    EXPECT_GE(journalRecords(slave.chip()), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isBusy(); }, 10000));
    // Stands ready with a reject in case closing the dialog opens a box.
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}
