// The device administration dialog with the master and slaves as in-process
// chips: the table and its poller, the closing sequence and the commands on
// the slave, including drives that leave or answer errors mid-command.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "FullVolume.h"
#include "apptestsupport/Heartbeat.h"
#include "apptestsupport/ProgramTranslation.h"
#include "core/global_state.h"
#include "core/journal_transfer.h"

#include "apptestsupport/AdminBench.h"
#include "apptestsupport/ModalAnswerer.h"
#include "apptestsupport/SampleSettings.h"
#include "core/global_libstolvex_helper.h"
#include "core/sx_parsers.h"
#include "dialogs/admin_subdialogs.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/device_list_updater_worker.h"
#include "dialogs/factory_reset_dialog.h"
#include "stolvex/Device.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/device_error_text.h"
#include "ui/messages/TextTables.h"

using admintest::AdminBench;
using admintest::SlaveKind;
using admintest::TestDialog;
using apptest::Bytes;
using apptest::mainCode;
using apptest::ModalAnswer;
using apptest::ModalAnswerer;

namespace {

using namespace apptest::opcodes;

// The lookup goes by object name, so the button must keep the name exec_btn in the dialog. Callers
// dereference the result at once, without testing it for null.
QPushButton* execButton(QDialog& d)
{
    return d.findChild<QPushButton*>(QStringLiteral("exec_btn"));
}

// QTest's QTRY macros do not fail a gtest test, hence this wait. It ends
// as soon as its condition holds; the bound only tells a failure, and a
// loaded sanitizer run is many times slower than an idle one.
bool waitUntil(const std::function<bool()>& condition, int ms = 30000)
{
    // The condition is tested before the bound, so it is evaluated at least once even with ms = 0,
    // and a condition that turns true during the last wait still counts as met. The real bound is
    // therefore ms plus one wait and the time of one evaluation.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        // QTest::qWait keeps the event loop turning, which timers and queued signals need in order
        // to reach the dialog. A plain sleep here would block the thread and the condition could
        // stay false for the whole bound.
        QTest::qWait(10);
    }
    return true;
}

// A macro rather than a function, because ASSERT_TRUE leaves the function it stands in: here that
// ends the test itself, before later lines read rows that are not there. The count is read a
// second time for the message, so it shows the state at the timeout.
#define waitRows(dialog, rows)                                                                                         \
    ASSERT_TRUE(waitUntil([&]() { return (dialog).rowCount() == (rows); })) << "rows: " << (dialog).rowCount()

// Looks through the commands the drive has recorded since its last clearCodes(). Tests therefore
// clear the record just before the action they judge, or a command from the first listing of the
// drive would count too.
bool hasCode(apptest::EmulatedDrive& drive, int code)
{
    for (int c : drive.codes())
        if (c == code)
            return true;
    return false;
}

// The count comes straight from the emulated chip's state and not through a command, so taking it
// between two steps does not itself show up in the drive's recorded codes.
size_t journalRecords(apptest::EmulatedDrive& drive)
{
    return drive.chip().state().journal.size();
}

// What the password dialog does: the user's new password, set with the
// master's keys.
int setSlaveUserPassword(const std::shared_ptr<Device>& m, const std::shared_ptr<Device>& s)
{
    // A refused login ends here as Rejected, the same code a cancelled password dialog would give,
    // so the unlock that called this stops instead of going on to unblock the account.
    if (!loginAsAdminOnSlave(m, s))
        return QDialog::Rejected;
    Bytes fresh = {'N', 'e', 'w', 'P', 'a', 's', 's', '2', '0', '2', '6'};
    // The outcome is kept in a variable so that the sign-out below runs whether or not the change
    // succeeded. The slave is left without a session either way, and the unlock that follows has
    // to sign in for itself.
    const bool changed = s->changePassword(getLastAccountIDFor(s), fresh);
    s->signOut();
    return changed ? QDialog::Accepted : QDialog::Rejected;
}

// The drive's next main-applet command (of operation OP, or any when OP is
// negative) is answered kLateDriveMs late; every other answer comes at once.
void answerNextLate(apptest::EmulatedDrive& drive, int op = -1)
{
    // The script outlives this function and is stored as a copyable callable, so the flag lives
    // behind a shared pointer that every copy shares. It is atomic because commands may be sent
    // from a thread other than the GUI thread.
    auto armed = std::make_shared<std::atomic<bool>>(true);
    drive.script([armed, op](const Bytes& c) -> std::optional<Bytes> {
        const int code = mainCode(c);
        // The order of the tests matters: exchange comes last, so a command that does not match
        // leaves the flag armed. With op = kReboot, earlier commands pass at once, the first
        // kReboot takes the flag and sleeps, and a second kReboot finds it false and is answered
        // without delay.
        if (code >= 0 && (op < 0 || code == op) && armed->exchange(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(apptest::kLateDriveMs));
        // An empty optional leaves the answer to the chip, so the delayed command still gets its
        // real result and only the timing differs.
        return std::nullopt;
    });
}

// The context has to equal the one the dialog's own texts are translated under. Without a matching
// translation Qt returns the source text, so the comparison then works on the English wording.
QString dialogText(const char* text)
{
    return QCoreApplication::translate("ManageDevicesDialog", text);
}

} // namespace

TEST(ManageDevicesDialog, ListsTheOtherDrivesBySerialWithPillsAndFollowsPlugging)
{
    AdminBench bench;
    // The higher serial is added first on purpose: the rows are expected as STX10002, then
    // STX10003, which shows that the table sorts by serial and does not keep the order of arrival.
    bench.addSlave("STX10003", SlaveKind::Blocked);
    bench.addSlave("STX10002", SlaveKind::Fresh);
    TestDialog dialog;
    // Nothing has been listed before the dialog is shown, so there is no target yet and Apply has
    // to start out disabled.
    EXPECT_FALSE(execButton(dialog)->isEnabled());
    dialog.show();
    waitRows(dialog, 2);
    EXPECT_EQ(dialog.serialAt(0), QStringLiteral("STX10002"));
    EXPECT_EQ(dialog.statusAt(0), 0);
    EXPECT_EQ(dialog.serialAt(1), QStringLiteral("STX10003"));
    EXPECT_EQ(dialog.statusAt(1), 2);
    // An uninitialized first row on a master without a template.
    EXPECT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::InitializeByTemplate]);
    EXPECT_FALSE(execButton(dialog)->isEnabled());
    auto* templateBtn = dialog.findChild<QPushButton*>(QStringLiteral("EditTmpBtn"));
    ASSERT_TRUE(templateBtn);
    EXPECT_TRUE(templateBtn->isVisible());
    EXPECT_EQ(templateBtn->text(), Text4Button[ButtonText::CreateInitTemplate]);

    // The pills' colours, sampled inside each pill's right padding, as the
    // table's delegate paints the rows' state cells.
    auto* view = dialog.findChild<QTableView*>(QStringLiteral("tableView"));
    for (const auto& [row, colour] : {std::pair<int, QColor>{0, QColor("#CCCCCC")}, {1, QColor("#F44336")}}) {
        QImage image(200, 40, QImage::Format_ARGB32);
        // The pixels of a new QImage are uninitialized. Filling it first gives the delegate a
        // known background, so a pixel the pill does not cover is white and cannot match either
        // expected colour by chance.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(view);
        // initFrom copies the table's palette, font and state but also its rectangle, so the
        // cell's rectangle is set afterwards. In the other order the pill would be laid out for
        // the whole widget and the sampled point would miss it.
        option.rect = QRect(0, 0, 200, 40);
        view->itemDelegateForColumn(1)->paint(&painter, option, view->model()->index(row, 1));
        // Painting has to be ended before the image is read and before it goes out of scope, since
        // a painter must not outlive its active paint device.
        painter.end();
        // The sampled x is 200 - 1 - 10 - 2 = 187, at y = 20, half the cell's height. A change of
        // the pill's right margin or padding in the delegate has to be followed here, or the
        // sample lands on the text or the background.
        EXPECT_EQ(image.pixelColor(200 - 1 - 10 - 2, 20), colour) << "row " << row;
    }

    // A drive plugged in that sorts first shows at one of the next passes of
    // the poller and becomes the target; pulled out, its row goes again.
    // The passes are counted, at whatever pace the machine allows.
    auto* timer = dialog.poller()->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    int polls = 0;
    // The connection is kept so that the counting can be ended by hand. The lambda refers to a
    // local variable of this test, declared after the dialog and therefore destroyed before the
    // dialog and its timer.
    const QMetaObject::Connection counting = QObject::connect(timer, &QTimer::timeout, [&polls] { ++polls; });
    apptest::EmulatedDrive& owned = bench.addSlave("STX10000", SlaveKind::Owned);
    waitRows(dialog, 3);
    // Two passes are allowed: one may already be under way when the drive is added and miss it,
    // and the next has to list it. More would mean that a pass had overlooked a drive that was
    // there.
    EXPECT_LE(polls, 2);
    EXPECT_EQ(dialog.serialAt(0), QStringLiteral("STX10000"));
    EXPECT_EQ(dialog.statusAt(0), 1);
    EXPECT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::ExportEventLogs]);
    EXPECT_TRUE(execButton(dialog)->isEnabled());
    EXPECT_FALSE(dialog.itemEnabled(ListCommand::InitializeByTemplate));
    EXPECT_TRUE(dialog.itemEnabled(ListCommand::UpdatePDSCh));
    bench.detach(owned);
    waitRows(dialog, 2);
    EXPECT_EQ(dialog.serialAt(0), QStringLiteral("STX10002"));

    // Polls without a change send nothing to the listed drives: several
    // passes of the poller are counted, at whatever pace the machine allows.
    for (auto& slave : bench.slaves)
        slave->clearCodes();
    // The counter restarts after the records were cleared, so three further ticks, about three
    // seconds at the interval of 1000 ms, all fall inside the period in which the listed drives
    // must receive nothing.
    polls = 0;
    EXPECT_TRUE(waitUntil([&polls] { return polls >= 3; }, 30000)) << polls;
    // Disconnected before the test ends, because the timer belongs to the dialog's poller and may
    // still tick while the dialog closes, when the counter is no longer of use and soon out of
    // scope.
    QObject::disconnect(counting);
    for (auto& slave : bench.slaves)
        EXPECT_TRUE(slave->codes().empty()) << slave->chip().config().serial;
    // The answerer is set up before done(), because a modal box blocks the caller until someone
    // answers it. Refusing the closing question ends the test without disconnecting or rebooting
    // the master. Most tests below finish the same way.
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

TEST(ManageDevicesDialog, CommandsOfferedFollowTheFirstRow)
{
    AdminBench bench;
    TestDialog dialog;
    struct Case {
        DeviceRowStatus status;
        std::vector<ListCommand> enabled;
        ListCommand current;
        bool exec;
    };
    // The current command expected for a row is the first in its list of enabled ones. The
    // uninitialized row is the one case where a command is chosen but Apply stays disabled, since
    // the master of this bench holds no template to initialize from.
    const std::vector<Case> cases = {
        {DeviceRowStatus::Initialized,
         {ListCommand::ExportEventLogs, ListCommand::FactoryReset, ListCommand::RegulatoryControlPDSCh,
          ListCommand::UpdatePDSCh},
         ListCommand::ExportEventLogs,
         true},
        {DeviceRowStatus::Blocked,
         {ListCommand::Unlocking, ListCommand::RegulatoryControlPDSCh},
         ListCommand::Unlocking,
         true},
        {DeviceRowStatus::Uninitialized,
         {ListCommand::InitializeByTemplate, ListCommand::FactoryReset, ListCommand::RegulatoryControlPDSCh},
         ListCommand::InitializeByTemplate,
         false},
    };
    for (const Case& c : cases) {
        // The row is handed to the table directly, before the dialog is shown and without any
        // slave on the bench, so what is offered can follow from the row's status alone and not
        // from an answer of a drive.
        dialog.updateTableView({DeviceData{QStringLiteral("STX10009"), c.status}});
        // The six commands that the cases name are taken as the values 0 to 5. A command added to
        // the list needs a higher bound here, or its state goes unchecked.
        for (int k = 0; k < 6; ++k) {
            const auto command = static_cast<ListCommand>(k);
            // A command missing from the case's list is expected to be disabled, so the loop
            // checks both directions: a command wrongly offered fails just as one wrongly
            // withheld.
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), command) != c.enabled.end();
            EXPECT_EQ(dialog.itemEnabled(command), expected) << "status " << int(c.status) << " command " << k;
        }
        EXPECT_EQ(dialog.commands()->currentText(), Text4CommandList[c.current]) << int(c.status);
        EXPECT_EQ(execButton(dialog)->isEnabled(), c.exec) << int(c.status);
        EXPECT_TRUE(dialog.commands()->isEnabled());
    }
    // The notice row shows with the export only.
    dialog.show();
    dialog.choose(ListCommand::ExportEventLogs);
    auto labels = dialog.findChildren<QLabel*>();
    const QString notice = Text4Label[LabelText::JournalClearedAfterExport];
    // The label is found by its text and not by an object name, and the iterator points into the
    // list of labels, which has to stay alive for both visibility checks. The end is ruled out
    // before it is dereferenced.
    auto noticeLabel = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == notice; });
    ASSERT_NE(noticeLabel, labels.end());
    EXPECT_TRUE((*noticeLabel)->isVisible());
    dialog.choose(ListCommand::Unlocking);
    EXPECT_FALSE((*noticeLabel)->isVisible());

    // An empty list takes away the target: both Apply and the choice of commands must be disabled,
    // whatever was chosen before.
    dialog.updateTableView({});
    EXPECT_FALSE(execButton(dialog)->isEnabled());
    EXPECT_FALSE(dialog.commands()->isEnabled());
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

TEST(ManageDevicesDialog, EveryWayOfClosingAsksThenDisconnectsAndRebootsTheMaster)
{
    enum class Way { Cancel, TitleBar, Escape };
    for (const Way way : {Way::Cancel, Way::TitleBar, Way::Escape}) {
        SCOPED_TRACE(static_cast<int>(way));
        AdminBench bench;
        TestDialog dialog;
        dialog.show();
        auto* pollTimer = dialog.poller()->findChild<QTimer*>();
        // Polling is known to run before the first attempt to close. The later check that the
        // timer is active after a refusal then speaks of polling being kept or resumed, not of a
        // first start that came late.
        ASSERT_TRUE(waitUntil([&] { return pollTimer->isActive(); }));
        // The same way of closing is used twice in each round, first refused and then confirmed,
        // so a way that bypasses the question fails already at the first answerer.
        auto close = [&]() {
            switch (way) {
            case Way::Cancel:
                dlgtest::clickOn(&dialog, "cancel_btn");
                break;
            case Way::TitleBar:
                // QWidget::close() sends the close event that the title bar's button also causes,
                // so no window manager is needed for this way.
                dialog.close();
                break;
            case Way::Escape:
                QTest::keyClick(&dialog, Qt::Key_Escape);
                break;
            }
        };
        // Refused: the dialog stays and the partition stays connected.
        {
            ModalAnswerer refuse({ModalAnswer::reject()});
            close();
            // finish() is asserted before the records are read: with no box shown the list would
            // be empty, and at(0) on it would abort the program instead of failing this test.
            ASSERT_TRUE(refuse.finish()) << refuse.report().toStdString();
            EXPECT_EQ(refuse.records().at(0).className, QStringLiteral("MessageDialog"));
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(bench.master.chip().lunState(1), 1);
        EXPECT_FALSE(hasCode(bench.master.drive(), kReboot));
        // The table is kept current again.
        EXPECT_TRUE(waitUntil([&] { return pollTimer->isActive(); }));
        // Confirmed: disconnected, rebooted, then closed once the master
        // answered.
        {
            ModalAnswerer confirm({ModalAnswer::accept()});
            close();
            ASSERT_TRUE(confirm.finish()) << confirm.report().toStdString();
        }
        // The dialog hides only after the master has answered, so its visibility is waited for and
        // not checked straight after the box. By then the reboot command must already be in the
        // master's record.
        ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
        // A confirmed closing still ends as Rejected: confirming means leaving, and the caller of
        // the dialog gets the same result for all three ways.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(hasCode(bench.master.drive(), kReboot));
    }
}

TEST(ManageDevicesDialog, ClosingAfterTheMasterLeftRebootsNoOtherDrive)
{
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Owned);
    TestDialog dialog;
    dialog.show();
    waitRows(dialog, 1);
    bench.master.remove();
    // The slave is now the primary drive and leaves the table.
    waitRows(dialog, 0);
    // Cleared once the slave has left the table, so that the commands of its listing do not count.
    // What is checked below is sent by the closing alone.
    slave.clearCodes();
    // An empty list of answers means that no box is expected. With the master gone there is
    // nothing to disconnect or reboot, so the dialog closes without its question, and the slave,
    // though primary now, must not be treated as the master.
    ModalAnswerer none({});
    dlgtest::clickOn(&dialog, "cancel_btn");
    EXPECT_TRUE(none.finish());
    EXPECT_TRUE(none.records().isEmpty()) << none.report().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(hasCode(slave, kReboot));
    EXPECT_FALSE(hasCode(slave, 0x31));
}

TEST(ManageDevicesDialog, ExportWritesTheCsvOnTheSecuredPartitionOnlyAndThenClearsTheJournal)
{
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Owned);
    const size_t before = journalRecords(slave);
    // More than two records are required so that the clear can be seen: the count has to fall from
    // at least 3 to at most 1. A journal that was short from the start would pass the last check
    // without having been cleared.
    ASSERT_GT(before, 2u);
    TestDialog dialog;
    dialog.show();
    waitRows(dialog, 1);
    ASSERT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::ExportEventLogs]);

    const QDateTime start = QDateTime::currentDateTimeUtc();
    ModalAnswerer done({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "exec_btn");
    ASSERT_TRUE(done.finish()) << done.report().toStdString();
    const QDateTime end = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(done.records().at(0).className, QStringLiteral("MessageDialog"));
    EXPECT_TRUE(done.records().at(0).text.contains(admintest::russian() ? QStringLiteral("Журнал успешно экспортирован")
                                                                        : QStringLiteral("Log successfully exported")));

    // The journal must not reach the open partition at all, so that directory is checked for any
    // file and not just for the expected name.
    EXPECT_TRUE(AdminBench::filesBelow(bench.openDir.path()).isEmpty());
    const QStringList files = AdminBench::filesBelow(bench.securedDir.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("STX10002_logs/STX10002_"))) << files[0].toStdString();
    // What follows the prefix is the time and a four-character ending, so chopped(4) leaves text
    // of the form yyyy-MM-dd HH-mm-ss. The time uses hyphens in place of colons, and the parse
    // below relies on exactly this form.
    const QString stamp = files[0].mid(QStringLiteral("STX10002_logs/STX10002_").size()).chopped(4);
    // The file's time, in UTC to the second, is within the export's own.
    QDateTime written = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    ASSERT_TRUE(written.isValid()) << stamp.toStdString();
    // fromString yields a local time. setTimeSpec relabels the same digits as UTC without
    // converting them, which is right because the name already holds UTC. A conversion would shift
    // the value by the machine's offset and fail outside UTC.
    written.setTimeSpec(Qt::UTC);
    // The name has whole seconds, so the start loses its milliseconds before the comparison. An
    // export started at 10:00:05.700 and stamped 10:00:05 would otherwise seem to lie before its
    // start. The end needs no such step, as cutting off milliseconds only makes the stamp earlier.
    EXPECT_LE(start.addMSecs(-start.time().msec()), written) << stamp.toStdString();
    EXPECT_LE(written, end) << stamp.toStdString();

    QFile csv(bench.securedDir.path() + "/" + files[0]);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Splitting at each LF leaves an empty element after the last one. A journal of 5 records
    // gives the header, 5 rows and that empty element, 7 in all, and the check below takes off 2
    // to get back to 5.
    const QList<QByteArray> lines = csv.readAll().split('\n');
    EXPECT_EQ(lines.at(0), QByteArray("ID,Date/Time,Event,Result,NSD,Event data"));
    // Header, one row per record and the empty text after the last LF; the
    // journal grew by the export's own sign-in before it was read.
    EXPECT_GE(static_cast<size_t>(lines.size() - 2), before);
    // One record may be left after the clear, so the bound is fewer than two and not zero.
    EXPECT_LT(journalRecords(slave), 2u);
    EXPECT_FALSE(slave.chip().sessionAccount().has_value());
}

TEST(ManageDevicesDialog, ExportRefusesWhatItCannotWriteSafelyAndKeepsTheJournal)
{
    struct Case {
        const char* name;
        const char* serial;
        SlaveKind kind;
        // Runs after the slave is listed and before the command is chosen. The dialog thus holds a
        // normal row, and the obstacle has to be noticed by the export itself and not by the
        // listing.
        std::function<void(AdminBench&, apptest::EmulatedDrive&)> arrange;
        int boxType; // MessageFBox type, or -1 for an applet error box
    };
    const std::vector<Case> cases = {
        {"secured partition not mounted", "STX10002", SlaveKind::Owned,
         [](AdminBench& b, apptest::EmulatedDrive&) { b.unregisterVolume(b.securedDir.path()); }, 4},
        {"secured partition disconnected", "STX10002", SlaveKind::Owned,
         [](AdminBench& b, apptest::EmulatedDrive&) { b.master.device()->disconnectPrivateDisk(1); }, 4},
        {"two volumes of the secured partition's size", "STX10002", SlaveKind::Owned,
         [](AdminBench& b, apptest::EmulatedDrive&) {
             // The open volume is registered again with the secured partition's size. Two volumes
             // now match, the size no longer tells which is the secured one, and the export has to
             // refuse instead of picking one of them.
             b.unregisterVolume(b.openDir.path());
             b.registerVolume(b.openDir.path(), AdminBench::kSecuredBytes);
         },
         4},
        {"serial with a path", "..", SlaveKind::Owned, [](AdminBench&, apptest::EmulatedDrive&) {}, 3},
        {"serial with a slash", "a/b", SlaveKind::Owned, [](AdminBench&, apptest::EmulatedDrive&) {}, 3},
        {"keys of another master", "STX10002", SlaveKind::Foreign, [](AdminBench&, apptest::EmulatedDrive&) {}, 3},
        {"journal read refused", "STX10002", SlaveKind::Owned,
         [](AdminBench&, apptest::EmulatedDrive& s) {
             // Just the journal read is refused; the sign-in before it reaches the chip as usual.
             // The export therefore fails with a session open on the slave, and the sign-out after
             // a failure is tested as well.
             s.script([](const Bytes& c) -> std::optional<Bytes> {
                 if (mainCode(c) == kGetJournal)
                     return apptest::statusWord(0x6581);
                 return std::nullopt;
             });
         },
         -1},
        {"slave pulled out during the read", "STX10002", SlaveKind::Owned,
         [](AdminBench&, apptest::EmulatedDrive& s) {
             // The script runs long after this setup has returned, so it takes a pointer to the
             // drive, which the bench keeps for the whole round.
             apptest::EmulatedDrive* drive = &s;
             // The drive is pulled out from inside the handling of its own command, so it
             // disappears at the read itself and neither before the export starts nor after the
             // data has arrived.
             s.script([drive](const Bytes& c) -> std::optional<Bytes> {
                 if (mainCode(c) == kGetJournal)
                     drive->pullOut();
                 return std::nullopt;
             });
         },
         3},
        {"master pulled out during the read", "STX10002", SlaveKind::Owned,
         [](AdminBench& b, apptest::EmulatedDrive& s) {
             AdminBench* bench = &b;
             // Here the slave's command triggers the loss of the other drive: the source still
             // answers while the partition the file is meant for has gone. The export has to
             // notice the master's absence although the read did not fail for it.
             s.script([bench](const Bytes& c) -> std::optional<Bytes> {
                 if (mainCode(c) == kGetJournal)
                     bench->master.drive().pullOut();
                 return std::nullopt;
             });
         },
         3},
        {"log folder is a link out of the partition", "STX10002", SlaveKind::Owned,
         [](AdminBench& b, apptest::EmulatedDrive&) {
             // The log folder's name leads to the open partition. Writing through the link would
             // put the journal there, so the checks below look at both directories for files.
             QFile::link(b.openDir.path(), b.securedDir.path() + "/STX10002_logs");
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminBench bench;
        apptest::EmulatedDrive& slave = bench.addSlave(c.serial, c.kind);
        TestDialog dialog;
        dialog.show();
        waitRows(dialog, 1);
        c.arrange(bench, slave);
        // Counted after the arrangement and before the command, so the comparison below covers the
        // export alone. It is at-least and not equal, because a sign-in may add records of its
        // own.
        const size_t before = journalRecords(slave);
        slave.clearCodes();
        dialog.choose(ListCommand::ExportEventLogs);
        ModalAnswerer told({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(told.finish()) << told.report().toStdString();
        const apptest::ModalRecord& box = told.records().at(0);
        EXPECT_EQ(box.className, QStringLiteral("MessageFBox"));
        // An applet error, marked -1 in the table, is shown in a box of type 3 as well. What sets
        // it apart is the text, which must then also carry the message for status 0x6581.
        EXPECT_EQ(box.messageType, c.boxType < 0 ? 3 : c.boxType) << box.text.toStdString();
        if (c.boxType < 0) {
            EXPECT_TRUE(box.text.contains(dlgtest::appletText(0x6581)));
        }
        EXPECT_TRUE(dialog.isVisible());
        // The journal is cleared by kUpdateJournal, so its absence from the record shows that no
        // clear was even attempted after the failure.
        EXPECT_FALSE(hasCode(slave, kUpdateJournal));
        EXPECT_GE(journalRecords(slave), before);
        EXPECT_TRUE(AdminBench::filesBelow(bench.openDir.path()).isEmpty());
        // No file is expected, and the loop names each one it finds, which tells more about a
        // failure than a count would.
        for (const QString& f : AdminBench::filesBelow(bench.securedDir.path()))
            ADD_FAILURE() << "written: " << f.toStdString();
        // The slave is signed out off the GUI thread, after the box when
        // the file could not be written. A scripted refusal never reached
        // the chip, so only the host's side of the session is checked there.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !dialog.isBusy() && !slave.device->currentSessionIsAuthenticated(); }, 10000));
        // The names of the cases steer these checks. A name with "pulled" or "refused" skips the
        // look at the chip's session, and one with "serial" demands that the slave received
        // nothing. Renaming or adding a case can therefore change what is checked.
        if (std::string(c.name).find("pulled") == std::string::npos &&
            std::string(c.name).find("refused") == std::string::npos) {
            EXPECT_FALSE(slave.chip().sessionAccount().has_value());
        }
        // A serial that cannot serve as a folder name has to be turned down before the slave is
        // asked anything, even for a sign-in.
        if (std::string(c.name).find("serial") != std::string::npos) {
            EXPECT_TRUE(slave.codes().empty());
        }
        ModalAnswerer close({ModalAnswer::reject()});
        dialog.done(QDialog::Rejected);
    }
}

TEST(ManageDevicesDialog, UnlockAsksSetsThePasswordThenUnblocksAndRefreshesTheRow)
{
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Blocked);
    TestDialog dialog;
    dialog.passwordChanger = [](const std::shared_ptr<Device>&, const std::shared_ptr<Device>&) {
        return int(QDialog::Accepted);
    };
    dialog.show();
    waitRows(dialog, 1);
    ASSERT_EQ(dialog.statusAt(0), 2);
    ASSERT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::Unlocking]);

    // Cancelled at the confirmation: nothing is sent.
    slave.clearCodes();
    {
        // The first box of the unlock is refused. The password step, which would have answered
        // Accepted at this point, must not be reached, and the count of its calls below stays 0.
        ModalAnswerer cancel({ModalAnswer::reject()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(cancel.finish()) << cancel.report().toStdString();
        EXPECT_EQ(cancel.records().at(0).title,
                  admintest::russian() ? QStringLiteral("Подтверждение") : QStringLiteral("Confirmation"));
    }
    EXPECT_TRUE(slave.codes().empty());
    EXPECT_EQ(dialog.passwordCalls, 0);

    // Cancelled at the password dialog: still blocked.
    dialog.passwordChanger = [](const std::shared_ptr<Device>&, const std::shared_ptr<Device>&) {
        return int(QDialog::Rejected);
    };
    {
        ModalAnswerer confirm({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(confirm.finish()) << confirm.report().toStdString();
    }
    // The one call shows that the confirmation came first and the password step second. The
    // slave's record stays empty up to here, so giving up at the password step leaves the drive as
    // it was.
    EXPECT_EQ(dialog.passwordCalls, 1);
    ASSERT_TRUE(dlgtest::waitIdle(dialog));
    EXPECT_TRUE(slave.codes().empty());

    dialog.passwordChanger = setSlaveUserPassword;
    {
        // Two boxes are expected: the confirmation, then the success message. Between them the
        // real password change runs on the slave through the function set above.
        ModalAnswerer run({ModalAnswer::accept(), ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(run.finish()) << run.report().toStdString();
        EXPECT_EQ(run.records().at(1).className, QStringLiteral("MessageDialog"));
    }
    // The table follows the drive with a delay, so the new status is waited for. Once it is 1, the
    // offered command moves on to the export, as for any initialized first row.
    ASSERT_TRUE(waitUntil([&]() { return dialog.statusAt(0) == 1; })) << dialog.statusAt(0);
    EXPECT_FALSE(slave.chip().sessionAccount().has_value());
    EXPECT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::ExportEventLogs]);
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

// The slave refuses the unlock after the new password was set: the user
// reads the refusal alone, never a success after it, and the unlock stays
// the chosen command, so that Apply repeats it (it asks again) rather than
// exporting and clearing the slave's journal.
TEST(ManageDevicesDialog, ARefusedUnlockIsToldAloneAndStaysTheChosenCommand)
{
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Blocked);
    TestDialog dialog;
    dialog.passwordChanger = setSlaveUserPassword;
    dialog.show();
    waitRows(dialog, 1);
    ASSERT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::Unlocking]);
    const size_t records = journalRecords(slave);
    // The refusal is aimed at kModifyAccount, while the password change before it still goes
    // through. This produces the half-done state the test is about: a new password is set, but the
    // unlock as a whole has failed.
    slave.script(apptest::failNth(kModifyAccount, 0x6A82));
    {
        ModalAnswerer run({ModalAnswer::accept(), ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(run.finish()) << run.report().toStdString();
        ASSERT_TRUE(dlgtest::waitIdle(dialog));
        // The row is read again: the new password left the account open.
        ASSERT_TRUE(waitUntil([&]() { return dialog.statusAt(0) == 1; })) << dialog.statusAt(0);
        // The answerer stays alive until the row has been read again, so a success box that came
        // late would be recorded as a third. Exactly two means the confirmation and the refusal.
        ASSERT_EQ(run.records().size(), 2) << run.report().toStdString();
        EXPECT_EQ(run.records().at(1).messageType, MessageFBox::Error);
        EXPECT_TRUE(run.records().at(1).text.startsWith(
            QCoreApplication::translate("DeviceErrors", "The account was not unlocked.")))
            << run.records().at(1).text.toStdString();
    }
    EXPECT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::Unlocking]);
    // An initialized row normally has Unlocking disabled and the export chosen. After a refused
    // unlock both rules give way, so that the next Apply does not turn into an export that ends by
    // clearing the journal.
    EXPECT_TRUE(dialog.itemEnabled(ListCommand::Unlocking));
    slave.clearCodes();
    {
        // Apply now asks the unlock's question again. Refusing it ends the repeat, and the record,
        // cleared just before, then shows whether anything belonging to an export was sent.
        ModalAnswerer again({ModalAnswer::reject()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(again.finish()) << again.report().toStdString();
        EXPECT_EQ(again.records().at(0).title,
                  admintest::russian() ? QStringLiteral("Подтверждение") : QStringLiteral("Confirmation"));
    }
    ASSERT_TRUE(dlgtest::waitIdle(dialog));
    // Nothing was read for an export, nor cleared.
    EXPECT_FALSE(hasCode(slave, kGetJournal));
    EXPECT_GE(journalRecords(slave), records);
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

TEST(ManageDevicesDialog, FactoryResetOfTheSlaveThroughItsDialog)
{
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Owned);
    TestDialog dialog;
    dialog.show();
    waitRows(dialog, 1);
    dialog.choose(ListCommand::FactoryReset);
    // Created inside the handler below, once the reset dialog has closed, so that it meets the
    // success message and not the reset dialog itself. Until then the null pointer tells the test
    // that the handler has not finished.
    std::unique_ptr<ModalAnswerer> success;
    // Registered before the click, because the reset dialog is modal and holds up the code that
    // opened it. The handler runs inside that dialog's own event loop.
    dlgtest::whenModal<FactoryReset4OtherDevDialog>([&success](FactoryReset4OtherDevDialog* reset) {
        dlgtest::typeInto(reset, "lineEdit", dlgtest::PrimaryDrive::kFactoryResetPassword);
        dlgtest::clickOn(reset, "ok_btn");
        // The success message comes once the reset dialog has closed, which
        // it does when the slave has answered.
        ASSERT_TRUE(dlgtest::waitFinished(*reset));
        EXPECT_EQ(reset->result(), QDialog::Accepted);
        success.reset(new ModalAnswerer({ModalAnswer::accept()}));
    });
    dlgtest::clickOn(&dialog, "exec_btn");
    // The slave's accounts are read off the GUI thread first.
    ASSERT_TRUE(QTest::qWaitFor([&success] { return success != nullptr; }, 10000));
    ASSERT_TRUE(success->finish()) << success->report().toStdString();
    // One account is left on the slave after the reset. The check on the master further down is
    // its counterpart: more than one account there shows that the reset went to the slave and not
    // to the primary drive.
    EXPECT_EQ(slave.chip().state().accounts.size(), 1u);
    ASSERT_TRUE(waitUntil([&]() { return dialog.statusAt(0) == 0; })) << dialog.statusAt(0);
    EXPECT_EQ(bench.master.chip().state().accounts.size() > 1, true);
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

TEST(ManageDevicesDialog, RegulatoryControlReportsTheResultOrTheAppletError)
{
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Owned);
    TestDialog dialog;
    dialog.show();
    waitRows(dialog, 1);
    dialog.choose(ListCommand::RegulatoryControlPDSCh);
    {
        ModalAnswerer passed({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(passed.finish()) << passed.report().toStdString();
        EXPECT_EQ(passed.records().at(0).title,
                  admintest::russian() ? QStringLiteral("Успех") : QStringLiteral("Success"));
    }
    // Installed after the first run passed, on the same open dialog, so the second run also shows
    // that an earlier success does not hide a later error. Code 0x05 is the request for random
    // numbers that the control depends on.
    slave.script([](const Bytes& c) -> std::optional<Bytes> {
        if (mainCode(c) == 0x05)
            return apptest::statusWord(0x6709);
        return std::nullopt;
    });
    {
        ModalAnswerer error({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(error.finish()) << error.report().toStdString();
        EXPECT_EQ(error.records().at(0).messageType, 3);
        EXPECT_TRUE(error.records().at(0).text.contains(dlgtest::appletText(0x6709)));
    }
    EXPECT_TRUE(dialog.isVisible());
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

TEST(ManageDevicesDialog, GeneratorUpdateStopsAtTheFirstFailureAndAlwaysSignsTheSlaveOut)
{
    struct Case {
        const char* name;
        SlaveKind kind;
        bool masterSignedIn;
        bool failUpdate;
        QString expected; // text of the one box shown
        bool sent;        // UPDATE PRNG reached the slave
    };
    // A refused update still counts as sent: the drive records a command before its script answers
    // it. The two cases that stop earlier must leave the update out of the record altogether.
    const std::vector<Case> cases = {
        {"seeded", SlaveKind::Owned, true, false, QStringLiteral("The PDSCh status has been updated"), true},
        {"master not signed in", SlaveKind::Owned, false, false,
         QStringLiteral("You didn't authanticate as administrator"), false},
        {"slave of another master", SlaveKind::Foreign, true, false,
         admintest::russian() ? QStringLiteral("Невозможно обновить ДСЧ")
                              : QStringLiteral("It is impossible to update the PDSh"),
         false},
        {"update refused", SlaveKind::Owned, true, true, QStringLiteral("The PDSCh status has not been updated"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminBench bench;
        apptest::EmulatedDrive& slave = bench.addSlave("STX10002", c.kind);
        // The master's session is ended before the dialog opens. The update then has to stop at
        // this first condition, which the check for an empty record of the slave confirms further
        // down.
        if (!c.masterSignedIn)
            bench.master.device()->signOut();
        if (c.failUpdate)
            slave.script([](const Bytes& cmd) -> std::optional<Bytes> {
                if (mainCode(cmd) == kUpdatePrng)
                    return apptest::statusWord(0x670B);
                return std::nullopt;
            });
        TestDialog dialog;
        dialog.show();
        waitRows(dialog, 1);
        dialog.choose(ListCommand::UpdatePDSCh);
        // Cleared after the slave was listed, since listing it sends commands too. Without this
        // the case of the master that is not signed in could not demand an empty record.
        slave.clearCodes();
        ModalAnswerer told({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(told.finish()) << told.report().toStdString();
        // A second box would come after the first was answered. The short wait lets it appear and
        // be recorded, so that the count of one below means something.
        QTest::qWait(50);
        EXPECT_EQ(told.records().size(), 1) << told.report().toStdString();
        EXPECT_TRUE(told.records().at(0).text.contains(c.expected)) << told.report().toStdString();
        EXPECT_EQ(hasCode(slave, kUpdatePrng), c.sent);
        if (!c.masterSignedIn) {
            EXPECT_TRUE(slave.codes().empty());
        }
        EXPECT_FALSE(slave.device->currentSessionIsAuthenticated());
        if (!c.failUpdate) {
            EXPECT_FALSE(slave.chip().sessionAccount().has_value());
        }
        ModalAnswerer close({ModalAnswer::reject()});
        dialog.done(QDialog::Rejected);
    }
}

// A refusal of the slave's generator, at its update (UPDATE PRNG) or during
// its regulatory control (GET RANDOM), names the step, the device's reason
// and what to do, in the texts the main window shows for its own drive.
TEST(ManageDevicesDialog, AGeneratorRefusalOnTheSlaveSaysWhichStepFailedAndWhatToDo)
{
    // These sentences are looked up under the main window's context. If the dialog used its own
    // context for them, a translated run would show a different text, and the comparison would
    // fail.
    const auto mainWindowText = [](const char* text) { return QCoreApplication::translate("MainWindow", text); };
    struct Case {
        const char* name;
        ListCommand command;
        int refused; // the slave's command answered with SW
        uint16_t sw;
        QString expected; // before the reason's %1 is filled in
    };
    const QString seedStep = mainWindowText("The device did not accept the new seed of its generator: %1\nThe "
                                            "generator keeps its previous state and no master key was added.");
    // The full text is built as three parts joined by line feeds: what happened, which step failed
    // and why, and what to do next. The reason's place is still open, since the middle part
    // carries the marker %1.
    const QString update = dialogText("The PDSCh status has not been updated") + QLatin1Char('\n') + seedStep +
                           QLatin1Char('\n') + dialogText("Repeat the update of the PDSCh on this device.");
    const QString control =
        mainWindowText("The regulatory control of the PDSCH could not be carried out: the device gave no random "
                       "numbers for the test.\n%1\nRepeat the control; if the device refuses again, initialize "
                       "its PDSCh.");
    const std::vector<Case> cases = {
        {"update, invalid data", ListCommand::UpdatePDSCh, kUpdatePrng, 0x670B, update},
        {"update, generator error", ListCommand::UpdatePDSCh, kUpdatePrng, 0x6709, update},
        {"control, generator error", ListCommand::RegulatoryControlPDSCh, 0x05, 0x6709, control},
        {"control, invalid data", ListCommand::RegulatoryControlPDSCh, 0x05, 0x670B, control},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminBench bench;
        apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Owned);
        // The script refers to the current case, which lives in the table for the whole test,
        // while the bench with its drives is destroyed at the end of each round.
        slave.script([&c](const Bytes& cmd) -> std::optional<Bytes> {
            if (mainCode(cmd) == c.refused)
                return apptest::statusWord(c.sw);
            return std::nullopt;
        });
        TestDialog dialog;
        dialog.show();
        waitRows(dialog, 1);
        dialog.choose(c.command);
        ModalAnswerer told({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(told.finish()) << told.report().toStdString();
        QTest::qWait(50);
        ASSERT_EQ(told.records().size(), 1) << told.report().toStdString();
        EXPECT_EQ(told.records().at(0).messageType, 3);
        // arg() fills the one %1 with the applet's text for this case's status. The whole sentence
        // is then searched for in the box, so a missing step, reason or advice fails the test,
        // while extra text around it does not.
        EXPECT_TRUE(told.records().at(0).text.contains(c.expected.arg(dlgtest::appletText(c.sw))))
            << told.report().toStdString();
        EXPECT_TRUE(dialog.isVisible());
        // The script answers a single command, so sign-in and sign-out reach the chip. Its session
        // can therefore be checked directly, also after a refusal.
        EXPECT_FALSE(slave.chip().sessionAccount().has_value());
        ModalAnswerer close({ModalAnswer::reject()});
        dialog.done(QDialog::Rejected);
    }
}

TEST(ManageDevicesDialog, TemplateThenInitializationByTemplate)
{
    AdminBench bench;
    apptest::EmulatedDrive& fresh = bench.addSlave("STX10002", SlaveKind::Fresh);
    TestDialog dialog;
    dialog.editor = [](const std::shared_ptr<Device>& device) {
        AdminTemplate t = apptest::sampleTemplate();
        device->writeAdminTemplate(t);
        return int(QDialog::Accepted);
    };
    std::shared_ptr<Device> seenMaster, seenSlave;
    dialog.initializer = [&](const std::shared_ptr<Device>& m, const std::shared_ptr<Device>& s,
                             const AdminTemplate& t) {
        seenMaster = m;
        seenSlave = s;
        // The length comes back from the template that the editor stored on the master, which
        // shows that the initialization receives the stored template and not a default one.
        EXPECT_EQ(t.min_pwd_len, 6);
        return int(QDialog::Accepted);
    };
    dialog.show();
    waitRows(dialog, 1);
    EXPECT_FALSE(execButton(dialog)->isEnabled());

    {
        ModalAnswerer saved({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "EditTmpBtn");
        ASSERT_TRUE(saved.finish()) << saved.report().toStdString();
        EXPECT_EQ(saved.records().at(0).text, QStringLiteral("The template has been written successfully"));
    }
    EXPECT_EQ(dialog.editorCalls, 1);
    // The button changes from creating to editing, and Apply becomes available with it: both
    // depend on whether the master holds a template.
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("EditTmpBtn"))->text(),
              Text4Button[ButtonText::EditInitTemplate]);
    ASSERT_TRUE(execButton(dialog)->isEnabled());

    {
        ModalAnswerer initialized({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(initialized.finish()) << initialized.report().toStdString();
        EXPECT_EQ(initialized.records().at(0).className, QStringLiteral("MessageDialog"));
    }
    // Two shared pointers are compared, so this asks for the very same device objects and not just
    // for drives with equal serials. It also catches master and slave being passed in the wrong
    // order.
    EXPECT_EQ(seenMaster, bench.master.device());
    EXPECT_EQ(seenSlave, fresh.device);

    // A slave whose administrator password is no longer the factory one.
    bench.detach(fresh);
    bench.addSlave("STX10003", SlaveKind::Owned);
    waitRows(dialog, 1);
    // The row is forced to say uninitialized although the drive is an owned one. Initialization is
    // then offered, and the command itself has to discover that the slave does not have its
    // factory password.
    dialog.updateTableView({DeviceData{QStringLiteral("STX10003"), DeviceRowStatus::Uninitialized}});
    ASSERT_TRUE(execButton(dialog)->isEnabled());
    {
        ModalAnswerer warned({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(warned.finish()) << warned.report().toStdString();
        EXPECT_EQ(warned.records().at(0).text,
                  QStringLiteral("Firstly you must to reset initializing device to factory settings"));
    }
    // Still 1 from the first slave: the warning came before the initialization was started for the
    // second.
    EXPECT_EQ(dialog.initializerCalls, 1);
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

TEST(ManageDevicesDialog, ApplyWithoutASlaveTellsAndSendsNothing)
{
    AdminBench bench;
    TestDialog dialog;
    dialog.editor = [](const std::shared_ptr<Device>& device) {
        AdminTemplate t;
        t.min_pwd_len = 6;
        device->writeAdminTemplate(t);
        return int(QDialog::Accepted);
    };
    dialog.show();
    {
        ModalAnswerer saved({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "EditTmpBtn");
        ASSERT_TRUE(saved.finish()) << saved.report().toStdString();
    }
    // With a template on the master Apply is enabled although the table is empty. The command
    // therefore has to deal with a missing slave on its own and cannot rely on the button being
    // disabled.
    ASSERT_TRUE(execButton(dialog)->isEnabled());
    // The capture has to exist before the click, since the message is logged while the command
    // runs. The master's record is cleared next, because saving the template has just sent
    // commands to it.
    dlgtest::LogCapture log;
    bench.master.drive().clearCodes();
    ModalAnswerer told({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "exec_btn");
    ASSERT_TRUE(told.finish()) << told.report().toStdString();
    EXPECT_EQ(told.records().at(0).messageType, 4);
    EXPECT_TRUE(log.contains(QStringLiteral("Couldn't get device for initialization")));
    EXPECT_TRUE(bench.master.drive().codes().empty());
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

TEST(ManageDevicesDialog, ADriveThatDoesNotAnswerIsAskedAgainAndHoldsBackNoOtherRow)
{
    AdminBench bench;
    // The false leaves the drive unattached, so its script is in place before the program sees it.
    // Attached at once, it could answer its first read normally and be listed.
    apptest::EmulatedDrive& silent = bench.addSlave("STX10002", SlaveKind::Owned, false);
    apptest::EmulatedDrive& owned = bench.addSlave("STX10003", SlaveKind::Owned);
    silent.script([](const Bytes&) -> std::optional<Bytes> { return apptest::statusWord(0x6F00); });
    bench.attach(silent);
    TestDialog dialog;
    dialog.show();
    waitRows(dialog, 1);
    EXPECT_EQ(dialog.serialAt(0), QStringLiteral("STX10003"));

    // It answers again: listed at the next poll, in its place.
    silent.script({});
    // The wait needs no replugging: a drive that failed to answer is asked again at a later poll.
    // It then takes the first row, as its serial sorts before that of the drive already listed.
    waitRows(dialog, 2);
    EXPECT_EQ(dialog.serialAt(0), QStringLiteral("STX10002"));

    // A removal shows although the drive being added fails to answer.
    apptest::EmulatedDrive& failing = bench.addSlave("STX10001A", SlaveKind::Fresh, false);
    // Pulled out before it is attached, so the program learns of a drive that cannot answer. The
    // owned drive is detached right after, so that the removal and the failing addition can meet
    // in one pass.
    failing.pullOut();
    bench.attach(failing);
    bench.detach(owned);
    // One row means both things at once: the detached drive has gone, and the failing one was not
    // listed. Had the failure held back the whole update, two rows would remain.
    waitRows(dialog, 1);
    EXPECT_EQ(dialog.serialAt(0), QStringLiteral("STX10002"));
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

TEST(ManageDevicesDialog, UnlockThroughThePasswordDialogOfTheSlave)
{
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Blocked);
    // The dialog itself is used here and not the test class, so the unlock opens the real password
    // dialog instead of a function supplied by the test.
    ManageDevicesDialog dialog;
    dialog.show();
    auto* table = dialog.findChild<QTableView*>(QStringLiteral("tableView"));
    // Without the test class's helpers the status is read from the model: column 1 of the first
    // row, under the role Qt::UserRole + 1. The view's painted cell is not involved.
    auto status = [&]() { return table->model()->index(0, 1).data(Qt::UserRole + 1).toInt(); };
    ASSERT_TRUE(waitUntil([&]() { return table->model()->rowCount() == 1; }));
    ASSERT_EQ(status(), 2);

    std::unique_ptr<ModalAnswerer> success;
    // Recorded inside the handler and checked in the test body, because the moment between the
    // password dialog's end and the unlock's own sign-in can be observed only there.
    bool signedOutAfterChange = false;
    dlgtest::whenModal<ChangePwd4OtherDevDialog>([&](ChangePwd4OtherDevDialog* change) {
        // The dialog has to be idle before anything is typed, since it may still be busy with the
        // slave when it first appears.
        ASSERT_TRUE(dlgtest::waitIdle(*change));
        dlgtest::typeInto(change, "new_pwd_le", QStringLiteral("Slave2026"));
        dlgtest::typeInto(change, "approve_new_pwd_le", QStringLiteral("Slave2026"));
        dlgtest::clickOn(change, "change_btn");
        ASSERT_TRUE(dlgtest::waitFinished(*change));
        // The password dialog itself leaves no session on the slave, before
        // the unlock signs in again.
        signedOutAfterChange =
            !slave.chip().sessionAccount().has_value() && !slave.device->currentSessionIsAuthenticated();
        success.reset(new ModalAnswerer({ModalAnswer::accept()}));
    });
    dlgtest::whenModal<MessageDialog>([](MessageDialog* confirm) {
        // The button is recognized by its action and not by its label, which depends on the
        // language of the system.
        for (auto* b : confirm->findChildren<MessageDialogButton*>())
            if (b->action() == MessageDialogButton::Accept)
                QTest::mouseClick(b, Qt::LeftButton);
    });
    dlgtest::clickOn(&dialog, "exec_btn");
    // The slave's accounts are read off the GUI thread first.
    ASSERT_TRUE(QTest::qWaitFor([&success] { return success != nullptr; }, 10000));
    ASSERT_TRUE(success->finish()) << success->report().toStdString();
    EXPECT_TRUE(signedOutAfterChange);
    EXPECT_FALSE(slave.chip().sessionAccount().has_value());
    ASSERT_TRUE(waitUntil([&]() { return status() == 1; })) << status();
    Bytes fresh = {'S', 'l', 'a', 'v', 'e', '2', '0', '2', '6'};
    // Signing in to account 1 with the password typed above proves two things the table cannot
    // show: that the new password was stored, and that the account accepts a sign-in again.
    EXPECT_TRUE(slave.device->signIn(1, fresh));
    slave.device->signOut();
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

TEST(ManageDevicesDialogByLanguage, UnlockConfirmationHasTwoLanguagesItsSuccessFour)
{
    AdminBench bench;
    bench.addSlave("STX10002", SlaveKind::Blocked);
    TestDialog dialog;
    dialog.passwordChanger = setSlaveUserPassword;
    dialog.show();
    waitRows(dialog, 1);
    ModalAnswerer run({ModalAnswer::accept(), ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "exec_btn");
    ASSERT_TRUE(run.finish()) << run.report().toStdString();
    QString confirmTitle = QStringLiteral("Confirmation");
    QString successHeader = QStringLiteral("Device successfully unlocked.");
    // The confirmation's title differs for Russian alone, so the Japanese and Chinese branches
    // leave it in English and set just the success header. Any other language keeps both English
    // defaults.
    switch (QLocale::system().language()) {
    case QLocale::Russian:
        confirmTitle = QStringLiteral("Подтверждение");
        successHeader = QStringLiteral("Носитель успешно разблокирован.");
        break;
    case QLocale::Japanese:
        successHeader = QStringLiteral("メディアのロックが解除されました。");
        break;
    case QLocale::Chinese:
        successHeader = QStringLiteral("介质已成功解锁。");
        break;
    default:
        break;
    }
    EXPECT_EQ(run.records().at(0).title, confirmTitle);
    EXPECT_TRUE(run.records().at(1).text.contains(successHeader)) << run.report().toStdString();
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

// A command goes to the drives the dialog was opened for and chose, or to
// none. A master that left (another drive primary now, or the master back
// with its session gone) is told and closes the dialog; a slave that left
// during its command ends the command. No drive receives anything.
TEST(ManageDevicesDialog, ACommandReachesOnlyTheDrivesItWasOpenedForOrNone)
{
    enum class Gone { MasterForAnotherPrimary, MasterAndBack, SlaveDuringItsCommand };
    for (const Gone gone : {Gone::MasterForAnotherPrimary, Gone::MasterAndBack, Gone::SlaveDuringItsCommand}) {
        SCOPED_TRACE(static_cast<int>(gone));
        AdminBench bench;
        apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Blocked);
        // The uninvolved drive is a witness: when the master goes, a drive of the table may become
        // primary, and a command sent to the wrong drive would show in its record.
        apptest::EmulatedDrive& other = bench.addSlave("STX10003", SlaveKind::Owned);
        TestDialog dialog;
        // The real work of the password dialog, with whatever master it gets.
        dialog.passwordChanger = setSlaveUserPassword;
        dialog.show();
        waitRows(dialog, 2);
        ASSERT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::Unlocking]);
        // No poll reads a drive that arrives below.
        dialog.poller()->stopPolling();

        QList<ModalAnswer> answers = {ModalAnswer::accept()};
        // The default holds for the two cases in which the master goes. The third replaces it with
        // a sentence that names the slave's serial, so the user can tell which drive was lost.
        QString expected = DeviceErrors::driveLossText();
        switch (gone) {
        case Gone::MasterForAnotherPrimary:
            // The master still answers, as the drive it is.
            bench.master.drive().remove();
            break;
        case Gone::MasterAndBack:
            // Gone and back before the dialog acts. The drive is present when Apply is clicked, so
            // looking for its presence alone would not be enough: its session was lost in between.
            bench.master.drive().remove();
            bench.master.drive().insert();
            break;
        case Gone::SlaveDuringItsCommand:
            // The slave leaves at the password step, which then reports success without doing
            // anything. The unlock goes on from there and has to find the slave gone before it
            // sends its own commands.
            dialog.passwordChanger = [&slave](const std::shared_ptr<Device>&, const std::shared_ptr<Device>&) {
                slave.remove();
                return int(QDialog::Accepted);
            };
            // The confirmation, then the sentence.
            answers.append(ModalAnswer::accept());
            expected = BaseDialog::otherDriveLossText(QStringLiteral("STX10002"));
            break;
        }
        const bool closes = gone != Gone::SlaveDuringItsCommand;
        // Cleared after the drives were removed or put back, so that whatever the program sent on
        // those changes is not taken for a part of the command.
        for (apptest::EmulatedDrive* d : {&bench.master.drive(), &slave, &other})
            d->clearCodes();

        ModalAnswerer told(answers);
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(told.finish()) << told.report().toStdString();
        // The last box is the one compared: in the master's cases it is the only answer planned,
        // as the loss is told in place of the confirmation; in the slave's case it follows the
        // confirmation.
        EXPECT_EQ(told.records().last().text, expected) << told.report().toStdString();
        // A drive that has gone is an Error box wherever it is told.
        EXPECT_EQ(told.records().last().messageType, MessageFBox::Error);
        if (closes) {
            EXPECT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
            EXPECT_EQ(dialog.passwordCalls, 0);
        } else {
            EXPECT_TRUE(dlgtest::waitIdle(dialog));
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.passwordCalls, 1);
        }
        EXPECT_TRUE(bench.master.drive().codes().empty());
        EXPECT_TRUE(slave.codes().empty());
        EXPECT_TRUE(other.codes().empty());
        // Both accounts are still there on the chip itself, so the slave was not altered by a
        // route that the recorded commands would miss.
        EXPECT_EQ(slave.chip().state().accounts.size(), 2u);
        ModalAnswerer close({ModalAnswer::reject()});
        dialog.done(QDialog::Rejected);
    }
}

// The master left and came back, a new device for the program, whether
// another drive took the primary's place meanwhile or the master is primary
// again: the dialog never lists it as another drive, by its serial number,
// and Apply is never offered for it. Apply for a drive still listed goes
// nowhere: the administrator's session left with the master.
TEST(ManageDevicesDialog, AMasterThatLeftAndCameBackIsNeverListedAndApplyReachesNoDrive)
{
    enum class Back { WhileAnotherIsPrimary, AsThePrimary, AsTheOnlyDrive };
    for (const Back back : {Back::WhileAnotherIsPrimary, Back::AsThePrimary, Back::AsTheOnlyDrive}) {
        SCOPED_TRACE(static_cast<int>(back));
        AdminBench bench;
        apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Owned);
        const std::string masterSerial = bench.master.device()->getSerialNumber();
        // Holding the old device object keeps its address from being used again, so a pointer that
        // differs from it below really belongs to a new object.
        const std::shared_ptr<Device> opened = bench.master.device();
        TestDialog dialog;
        dialog.show();
        waitRows(dialog, 1);
        EXPECT_TRUE(execButton(dialog)->isEnabled());

        app_global_state* state = app_global_state::instance();
        bench.master.drive().remove();
        // The test waits until the slave has become primary before it goes on. Putting the master
        // back earlier might let the program see no change of primary at all.
        ASSERT_TRUE(waitUntil([&] { return state->primarySerialNumber() == "STX10002"; }));
        // With the slave detached the master returns to an empty bench and becomes primary again.
        // In the remaining case the slave stays and keeps the first place.
        if (back != Back::WhileAnotherIsPrimary)
            bench.detach(slave);
        bench.master.drive().insert();
        ASSERT_TRUE(waitUntil([&] {
            // Between removal and insertion no device is known under this serial, so the null test
            // comes first. The comparison then rules out the object the dialog was opened with.
            const std::shared_ptr<Device> master = state->deviceBySerial(masterSerial);
            return master && master != opened;
        }));
        if (back == Back::AsThePrimary)
            bench.attach(slave);
        // Checks the setup and not the dialog: the master must be primary in exactly the two cases
        // that claim it, or the expectations below would be tested against the wrong situation.
        ASSERT_EQ(state->primarySerialNumber() == masterSerial, back != Back::WhileAnotherIsPrimary);

        const auto listsTheMaster = [&] {
            for (int row = 0; row < dialog.rowCount(); ++row)
                if (dialog.serialAt(row).toStdString() == masterSerial)
                    return true;
            return false;
        };
        // A poll that takes in the drives that came meanwhile (it sends the
        // list only when the set changed), then a list sent in any case.
        QSignalSpy polled(dialog.poller(), &DeviceListUpdaterWorker::deviceListUpdated);
        // The result is ignored on purpose. When the set of drives has not changed no list is
        // sent, and the wait simply runs out after three seconds.
        polled.wait(3000);
        // The count is taken before the list is requested, so the wait below ends with a list that
        // came after this point and cannot be satisfied by one from the earlier poll.
        const int before = polled.count();
        dialog.updateInformationAboutDevices();
        ASSERT_TRUE(waitUntil([&] { return polled.count() > before; }));
        EXPECT_FALSE(listsTheMaster());
        // A row remains only where the slave was attached again behind the returned master. While
        // the slave itself is primary it is not listed, and alone the master has no other drive to
        // show, so the other two cases give 0.
        const int rows = back == Back::AsThePrimary ? 1 : 0;
        ASSERT_EQ(dialog.rowCount(), rows);
        EXPECT_EQ(execButton(dialog)->isEnabled(), rows > 0);
        if (rows == 0) {
            ModalAnswerer close({ModalAnswer::reject()});
            dialog.done(QDialog::Rejected);
            continue;
        }
        EXPECT_EQ(dialog.serialAt(0), QStringLiteral("STX10002"));
        for (apptest::EmulatedDrive* d : {&bench.master.drive(), &slave})
            d->clearCodes();
        ModalAnswerer told({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(told.finish()) << told.report().toStdString();
        // Apply was enabled for the listed slave, but the dialog still belongs to the master it
        // was opened with. The command tells the loss and closes, and neither drive's record holds
        // anything.
        EXPECT_EQ(told.records().last().text, DeviceErrors::driveLossText());
        EXPECT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
        EXPECT_TRUE(bench.master.drive().codes().empty());
        EXPECT_TRUE(slave.codes().empty());
    }
}

// The slave leaves while its password dialog is open: the password typed
// then goes to no drive, and the user reads why.
TEST(ManageDevicesDialog, ASlaveThatLeftWhileItsPasswordDialogWasOpenGetsNothing)
{
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Blocked);
    apptest::EmulatedDrive& other = bench.addSlave("STX10003", SlaveKind::Owned);
    TestDialog dialog;
    // This goes through the real password dialog, with the test's dialog as its parent, so the
    // check for a missing slave is the one the program uses.
    dialog.passwordChanger = [&dialog](const std::shared_ptr<Device>& m, const std::shared_ptr<Device>& s) {
        return AdminSubdialogs::changeSlaveUserPassword(m, s, &dialog);
    };
    dialog.show();
    waitRows(dialog, 2);
    ASSERT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::Unlocking]);

    bool clicked = false;
    QStringList told;
    dlgtest::whenModal<ChangePwd4OtherDevDialog>([&](ChangePwd4OtherDevDialog* change) {
        ASSERT_TRUE(dlgtest::waitIdle(*change));
        // The slave leaves after the password dialog has become idle and before anything is typed.
        // The loss can therefore be noticed only when the change is sent off.
        slave.remove();
        for (apptest::EmulatedDrive* d : {&bench.master.drive(), &slave, &other})
            d->clearCodes();
        // Registered before the click on the change button, because the box is modal and may open
        // during that click. It collects the text of every label, as the sentence is compared as a
        // whole below.
        dlgtest::whenModal<MessageFBox>([&told](MessageFBox* box) {
            for (auto* label : box->findChildren<QLabel*>())
                told << label->text();
            box->accept();
        });
        dlgtest::typeInto(change, "new_pwd_le", QStringLiteral("Slave2026"));
        dlgtest::typeInto(change, "approve_new_pwd_le", QStringLiteral("Slave2026"));
        dlgtest::clickOn(change, "change_btn");
        dlgtest::waitIdle(*change);
        clicked = true;
        // A password dialog that stayed open after the loss has to be closed by hand, or the
        // unlock waiting for it would not return and the test would hang.
        if (change->isVisible())
            change->reject();
    });
    dlgtest::whenModal<MessageDialog>([](MessageDialog* confirm) {
        for (auto* b : confirm->findChildren<MessageDialogButton*>())
            if (b->action() == MessageDialogButton::Accept)
                QTest::mouseClick(b, Qt::LeftButton);
    });
    dlgtest::clickOn(&dialog, "exec_btn");
    ASSERT_TRUE(QTest::qWaitFor([&clicked] { return clicked; }, 10000));
    EXPECT_TRUE(dlgtest::waitIdle(dialog));
    // The list is searched for an entry equal to the sentence, so the text must stand alone in one
    // label. A longer text that merely contains it would not match.
    EXPECT_TRUE(told.contains(BaseDialog::otherDriveLossText(QStringLiteral("STX10002"))))
        << told.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(bench.master.drive().codes().empty());
    EXPECT_TRUE(slave.codes().empty()) << slave.codes().size();
    EXPECT_TRUE(other.codes().empty());
    EXPECT_EQ(slave.chip().state().accounts.size(), 2u);
    EXPECT_TRUE(dialog.isVisible());
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

// After a command that changes a slave, its row is read again once the
// drive is back: here the slave's restart takes it away and back between two
// polls, and Apply then offers what an initialized drive allows.
TEST(ManageDevicesDialog, AChangedSlaveIsReadAgainAfterARestartFasterThanAPoll)
{
    AdminBench bench;
    apptest::EmulatedDrive& fresh = bench.addSlave("STX10002", SlaveKind::Fresh);
    AdminTemplate tmpl = apptest::sampleTemplate();
    // Written before the dialog is created, so that the first row can be initialized from the
    // start and no editor step is needed.
    bench.master.device()->writeAdminTemplate(tmpl);
    TestDialog dialog;
    dialog.initializer = [&fresh](const std::shared_ptr<Device>&, const std::shared_ptr<Device>&,
                                  const AdminTemplate&) {
        fresh.initializeWithUser();
        // The restart, gone and back within one turn of the event loop.
        fresh.remove();
        fresh.insert();
        return int(QDialog::Accepted);
    };
    dialog.show();
    waitRows(dialog, 1);
    ASSERT_EQ(dialog.statusAt(0), 0);
    ASSERT_TRUE(execButton(dialog)->isEnabled());

    ModalAnswerer initialized({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "exec_btn");
    ASSERT_TRUE(initialized.finish()) << initialized.report().toStdString();
    EXPECT_EQ(dialog.initializerCalls, 1);
    // The status has to go from 0 to 1 although no poll saw the drive missing. A row that kept its
    // old state would go on offering the initialization of a drive that already has its accounts.
    ASSERT_TRUE(waitUntil([&] { return dialog.statusAt(0) == 1; }, 10000)) << dialog.statusAt(0);
    EXPECT_EQ(dialog.commands()->currentText(), Text4CommandList[ListCommand::ExportEventLogs]);
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

// The master answers late: the closing sequence (up to its REBOOT) and the
// commands' reads of the master run off the GUI thread. The dialog keeps
// painting and stays busy meanwhile, Escape and a second click start
// nothing, and each action runs once.
TEST(ManageDevicesDialog, TheMastersLateAnswerKeepsTheDialogLive)
{
    enum class Action { Close, Export, InitializeByTemplate };
    for (const Action action : {Action::Close, Action::Export, Action::InitializeByTemplate}) {
        SCOPED_TRACE(static_cast<int>(action));
        AdminBench bench;
        // Initialization needs an uninitialized slave and a template on the master, while the
        // export needs an owned slave. The closing does not use the slave, but its record of a
        // session is checked in all three cases.
        apptest::EmulatedDrive& slave =
            bench.addSlave("STX10002", action == Action::InitializeByTemplate ? SlaveKind::Fresh : SlaveKind::Owned);
        if (action == Action::InitializeByTemplate) {
            AdminTemplate tmpl = apptest::sampleTemplate();
            bench.master.device()->writeAdminTemplate(tmpl);
        }
        TestDialog dialog;
        // Rejected ends the initialization without a success message, which is why that action
        // expects no box at all.
        dialog.initializer = [](const std::shared_ptr<Device>&, const std::shared_ptr<Device>&, const AdminTemplate&) {
            return int(QDialog::Rejected);
        };
        dialog.show();
        waitRows(dialog, 1);
        const char* button = action == Action::Close ? "cancel_btn" : "exec_btn";
        // Closing: the question, asked at once. A command: no box before
        // the late answer, then the export's success.
        ModalAnswerer boxes(action == Action::InitializeByTemplate ? QList<ModalAnswer>{}
                                                                   : QList<ModalAnswer>{ModalAnswer::accept()});
        // For the closing the delay is tied to the reboot, the last step, so that all earlier
        // steps run at their usual pace. For a command the first question to the master is already
        // late.
        if (action == Action::Close) {
            answerNextLate(bench.master.drive(), kReboot);
        } else {
            answerNextLate(bench.master.drive());
        }
        bench.master.drive().clearCodes();
        // Started before the click, so that it covers the whole action. Work done on the GUI
        // thread during the late answer would leave a gap in the beat.
        apptest::Heartbeat beat;
        dlgtest::clickOn(&dialog, button);
        if (action == Action::Close) {
            ASSERT_TRUE(boxes.finish()) << boxes.report().toStdString();
            // The reboot is recorded before its delayed answer is given. Seeing it here means that
            // the master is now thinking, and the checks that follow fall into that time.
            ASSERT_TRUE(waitUntil([&] { return hasCode(bench.master.drive(), kReboot); }, 10000));
        }
        // The master thinks: the dialog is busy and stays.
        ASSERT_TRUE(dialog.isBusy());
        // Both ways of closing are tried while the dialog is busy. Neither may hide it, and
        // neither may bring up a question, which the count of boxes at the end would show.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("busy_note_lbl"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        // The slot is called by name and not through a click, since a disabled button would
        // swallow the click. This tests that the slot itself refuses a second start while the
        // dialog is busy. The names have to follow the slots if those are renamed.
        QMetaObject::invokeMethod(&dialog, action == Action::Close ? "on_cancel_btn_clicked" : "on_exec_btn_clicked");

        if (action == Action::Close) {
            ASSERT_TRUE(waitUntil([&] { return !dialog.isVisible(); }, 20000));
            const std::vector<int> codes = bench.master.drive().codes();
            // Exactly one reboot: the second start above must neither have been carried out at
            // once nor have been kept for later.
            EXPECT_EQ(std::count(codes.begin(), codes.end(), kReboot), 1);
        } else {
            ASSERT_TRUE(waitUntil([&] { return !dialog.isBusy(); }, 20000));
            ASSERT_TRUE(boxes.finish(10000)) << boxes.report().toStdString();
        }
        EXPECT_TRUE(beat.keptRunning());
        // Gives a wrongly started second action time to show a box before the boxes are counted.
        QTest::qWait(100);
        EXPECT_EQ(boxes.records().size(), action == Action::InitializeByTemplate ? 0 : 1)
            << boxes.report().toStdString();
        if (action == Action::Export) {
            EXPECT_EQ(AdminBench::filesBelow(bench.securedDir.path()).size(), 1);
        }
        if (action == Action::InitializeByTemplate) {
            EXPECT_EQ(dialog.initializerCalls, 1);
        }
        EXPECT_FALSE(slave.chip().sessionAccount().has_value());
        ModalAnswerer close({ModalAnswer::reject()});
        dialog.done(QDialog::Rejected);
    }
}

// A clear the slave refuses after the file was written says both, in the
// user's language: the file is there, the journal was not cleared, and why.
TEST(ManageDevicesDialogByLanguage, AClearRefusedAfterTheExportSaysTheFileIsWrittenAndTheJournalKept)
{
    // Installed before the dialog is built, so that texts which are set while it is being
    // constructed are translated as well.
    apptest::ProgramTranslation translation;
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Owned);
    TestDialog dialog;
    dialog.show();
    waitRows(dialog, 1);
    dialog.choose(ListCommand::ExportEventLogs);
    // Just the clear is refused, so the sign-in, the read and the writing of the file all succeed.
    // The export then ends with the file complete and the journal still on the slave.
    slave.script([](const Bytes& c) -> std::optional<Bytes> {
        if (mainCode(c) == kUpdateJournal)
            return apptest::statusWord(0x670F);
        return std::nullopt;
    });
    const size_t before = journalRecords(slave);

    ModalAnswerer told({ModalAnswer::accept()});
    dlgtest::clickOn(&dialog, "exec_btn");
    ASSERT_TRUE(told.finish()) << told.report().toStdString();
    ASSERT_EQ(told.records().size(), 1) << told.report().toStdString();
    const apptest::ModalRecord& box = told.records().at(0);
    EXPECT_EQ(box.messageType, MessageFBox::Error);
    const char* const written = "The event log was written to the file, but the journal on the device was not cleared";
    const QString sentence = QCoreApplication::translate("JournalTransfer", written);
    EXPECT_TRUE(box.text.contains(sentence)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(dlgtest::appletText(0x670F))) << box.text.toStdString();
    // In any language but English the sentence must differ from its source. Without this check a
    // missing translation would go unnoticed, because both sides of the comparison above would
    // fall back to the same English text.
    if (UserLanguage::system() != UserLanguage::Language::English) {
        EXPECT_NE(sentence, QString::fromLatin1(written)) << "not translated";
    }
    // The file stays although the command failed. Since the journal was kept too, the records now
    // exist in both places and none are lost.
    EXPECT_EQ(AdminBench::filesBelow(bench.securedDir.path()).size(), 1);
    EXPECT_GE(journalRecords(slave), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isBusy(); }, 10000));
    EXPECT_TRUE(dialog.isVisible());
    ModalAnswerer close({ModalAnswer::reject()});
    dialog.done(QDialog::Rejected);
}

// An export onto a full secured partition of the master says that the disk
// is full, writes nothing and keeps the slave's journal: with no room for
// any file, and with room for a small file but not for the journal.
TEST(ManageDevicesDialogByLanguage, ExportOntoAFullSecuredPartitionSaysTheDiskIsFull)
{
    apptest::ProgramTranslation translation;
    struct Case {
        const char* name;
        int freePages;
        bool longJournal;
    };
    // With 0 free pages not even a small file fits, so the export can fail at the start. With 1
    // page a small file fits but the lengthened journal does not, so running out of room has to be
    // noticed while the data is written.
    for (const Case& c : {Case{"no room at all", 0, false}, Case{"no room for the journal", 1, true}}) {
        SCOPED_TRACE(c.name);
        // Declared before the bench and the dialog, and therefore destroyed after them: the volume
        // remains available as long as either might still use it.
        FullVolume full(c.freePages);
        // Mounting needs rights that an ordinary test run may not have, so the test is skipped and
        // not failed. The reason is read from errno right here, before another call can replace
        // it.
        if (!full.mounted())
            GTEST_SKIP() << "mounting a tmpfs needs root: " << std::strerror(errno);
        AdminBench bench;
        bench.unregisterVolume(bench.securedDir.path());
        // The small volume takes the place of the secured one by being registered with the size
        // the export looks for. Its real capacity plays no part in finding it.
        bench.registerVolume(full.path(), AdminBench::kSecuredBytes);
        apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Owned);
        // Lengthened before the journal is counted, so the added records belong to the count that
        // must not shrink.
        if (c.longJournal)
            slave.chip().fillJournal(20);
        const size_t before = journalRecords(slave);
        TestDialog dialog;
        dialog.show();
        waitRows(dialog, 1);
        dialog.choose(ListCommand::ExportEventLogs);
        slave.clearCodes();

        ModalAnswerer told({ModalAnswer::accept()});
        dlgtest::clickOn(&dialog, "exec_btn");
        ASSERT_TRUE(told.finish()) << told.report().toStdString();
        ASSERT_EQ(told.records().size(), 1) << told.report().toStdString();
        // The expected text comes from the program's own function for ENOSPC, so the check holds
        // in each language and asks for the reason itself, not for a general message about a
        // failed write.
        EXPECT_TRUE(told.records().at(0).text.contains(JournalTransfer::systemReason(ENOSPC)))
            << told.report().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isBusy(); }, 10000));
        EXPECT_FALSE(hasCode(slave, kUpdateJournal));
        EXPECT_GE(journalRecords(slave), before);
        // A folder that was never created lists no files either, so this accepts both outcomes:
        // nothing was begun, or the partly written file was removed again.
        EXPECT_TRUE(QDir(full.path() + "/STX10002_logs").entryList(QDir::Files).isEmpty());
        EXPECT_FALSE(slave.chip().sessionAccount().has_value());
        ModalAnswerer close({ModalAnswer::reject()});
        dialog.done(QDialog::Rejected);
    }
}
