// The journal page: which records a filter shows and in which order, and the
// page itself over the in-process chip (read, filters, search, hints,
// erase, a failed read).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "core/global_state.h"
#include "dialogs/journal_erase_dialog.h"
#include "mainwindow/JournalOrder.h"
#include "mainwindow/MainWindow.h"
#include "stolvex/Device.h"
#include "ui/journal/DateRangePicker.h"
#include "ui/messages/MessageFBox.h"
#include "ui/framework/ResoursesWrapper.h"
#include "ui/journal/SearchTextPicker.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using dlgtest::PrimaryDrive;

namespace {

// Builds a parsed item from raw bytes. The nsd flag is set on the item afterwards, so it does not
// depend on how the bytes are decoded.
EventItem record(uint32_t time, bool nsd = false)
{
    // The time sits in bytes 2 to 5, least significant first: 0x01020304 is stored as 04 03 02 01.
    // The ten bytes not listed are zero.
    uint8_t bytes[16] = {3,
                         0,
                         static_cast<uint8_t>(time),
                         static_cast<uint8_t>(time >> 8),
                         static_cast<uint8_t>(time >> 16),
                         static_cast<uint8_t>(time >> 24)};
    EventItem e(bytes);
    e.nsd = nsd;
    return e;
}

// Built in UTC so that the day boundaries below do not move with the time zone of the machine
// running the test.
uint32_t utc(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return static_cast<uint32_t>(QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC).toSecsSinceEpoch());
}

// Positions in `events` of the selected records.
std::vector<int> positions(const std::vector<EventItem>& events, const journal::Selection& s)
{
    std::vector<int> out;
    // The subtraction is valid only because select() returns pointers into the caller's own
    // vector; pointers to copies would give meaningless positions.
    for (const EventItem* e : journal::select(events, s))
        out.push_back(static_cast<int>(e - events.data()));
    return out;
}

// Expected values are indexes into events. For the day 15 July, records 4 and 5 lie one second
// outside either end, and records 0 and 1 tie at noon, which pins down the tie-breaking: oldest
// first gives 2, 0, 1, 3 and newest first is its exact reverse.
TEST(JournalSelection, SortDirectionsRangeAndNsd)
{
    // In journal order: two records at the same second, the day's first and
    // last second, and the next day's first second.
    const std::vector<EventItem> events = {
        record(utc(2025, 7, 15, 12)),
        record(utc(2025, 7, 15, 12), true),
        record(utc(2025, 7, 15, 0, 0, 0)),
        record(utc(2025, 7, 15, 23, 59, 59), true),
        record(utc(2025, 7, 16, 0, 0, 0), true),
        record(utc(2025, 7, 14, 23, 59, 59)),
    };
    // Used as both ends of the range, so the cases also check that both ends are inclusive, from
    // 00:00:00 to 23:59:59.
    const QDate day(2025, 7, 15);
    // Each selection lists from, to, sort and the NSD switch. Sort 0 keeps journal order and skips
    // the range, 1 is oldest first, 2 is newest first; the NSD switch applies under any of them.
    const struct {
        const char* what;
        journal::Selection selection;
        std::vector<int> shown;
    } cases[] = {
        {"no sort: journal order, range ignored", {day, day, 0, false}, {0, 1, 2, 3, 4, 5}},
        {"no sort, NSD only", {day, day, 0, true}, {1, 3, 4}},
        {"oldest first within the day", {day, day, 1, false}, {2, 0, 1, 3}},
        {"newest first, equal times by number descending", {day, day, 2, false}, {3, 1, 0, 2}},
        {"newest first over the whole span", {QDate(1970, 1, 1), QDate(2038, 1, 18), 2, false}, {4, 3, 1, 0, 2, 5}},
        {"NSD keeps the range and sort", {day, day, 2, true}, {3, 1}},
        {"a range with nothing in it", {QDate(2024, 1, 1), QDate(2024, 1, 2), 1, false}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(positions(events, c.selection), c.shown) << c.what;
}

class JournalPageTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, but TearDown still runs, so it must
    // cope with a window that was never created.
    void SetUp() override
    {
        drive = std::make_unique<PrimaryDrive>();
        // The drive is chosen through the event loop, so the window is built only once the
        // application state has settled on it.
        ASSERT_TRUE(QTest::qWaitFor([] { return app_global_state::instance()->getStatus() == DeviceChosen; }));
        window = std::make_unique<MainWindow>();
        window->show();
        dlgtest::Bytes pw;
        const QByteArray admin = PrimaryDrive::kAdminPassword.toUtf8();
        pw.assign(admin.begin(), admin.end());
        // Signs in on the device itself, without the dialog, which is why the page has to be
        // switched by hand on the next line.
        ASSERT_TRUE(drive->device()->signIn(0, pw));
        window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(2);
    }
    // The window goes before the drive it shows. The application state is a singleton shared by
    // the tests in this process, so what it holds about this drive and user is cleared for the
    // next one.
    void TearDown() override
    {
        window.reset();
        drive.reset();
        app_global_state::instance()->clear_current_device_information();
        app_global_state::instance()->clear_current_user_information();
    }

    QTableView* table() const { return window->findChild<QTableView*>(QStringLiteral("journalTableViewInfo")); }
    // Counts a table without a model as empty, so it can be polled before the first read ends.
    // cell() has no such guard and needs a model.
    int rows() const { return table()->model() ? table()->model()->rowCount() : 0; }
    QString cell(int row, int column) const { return table()->model()->index(row, column).data().toString(); }
    QWidget* w(const char* name) const { return window->findChild<QWidget*>(QString::fromLatin1(name)); }
    void openPage() { QTest::mouseClick(static_cast<QAbstractButton*>(w("journal_btn")), Qt::LeftButton); }

    // Declared before the window, so that plain destruction also takes the window down first.
    std::unique_ptr<PrimaryDrive> drive;
    std::unique_ptr<MainWindow> window;
};

TEST_F(JournalPageTest, FullJournalFillsTheTableAndTheFiltersWork)
{
    drive->chip().fillJournal();
    const std::size_t records = drive->chip().state().journal.size();
    // The search below starts at row 10 and takes its text from row 5, so a short journal would
    // make those steps meaningless.
    ASSERT_GT(records, 100u);
    openPage();
    // The page shows at once, empty; the table fills when the read ends.
    EXPECT_EQ(window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->currentIndex(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == static_cast<int>(records); }, 10000)) << rows();
    EXPECT_TRUE(w("journal_export_btn")->isEnabled());
    EXPECT_TRUE(w("journal_clear_btn")->isEnabled());
    EXPECT_EQ(table()->currentIndex().row(), 0);
    EXPECT_EQ(table()->model()->columnCount(), 4);

    // Newest first through the date pop-up's sort.
    auto* picker = window->findChild<DateRangePicker*>();
    ASSERT_NE(picker, nullptr);
    picker->OnSort();
    ASSERT_EQ(picker->EventFilter()->sort, 2);
    ASSERT_EQ(rows(), static_cast<int>(records));
    // Times are compared as displayed text, which relies on the column's text sorting in time
    // order. Record numbers are compared as integers, because as text "10" would come before "9".
    for (int r = 0; r + 1 < rows(); ++r) {
        ASSERT_GE(cell(r, 1), cell(r + 1, 1)) << r;
        if (cell(r, 1) == cell(r + 1, 1)) {
            ASSERT_GT(cell(r, 0).toInt(), cell(r + 1, 0).toInt()) << r;
        }
    }
    // A range without the records' day empties the table; the parsed
    // journal (what export and erase get) is untouched.
    picker->EventFilter()->from = QDate(2001, 1, 1);
    // Writing to the filter does not refresh the table by itself; the OnSort call does. It must
    // also leave a sort active, since without one the range would be ignored and the rows would
    // stay.
    picker->EventFilter()->to = QDate(2001, 1, 2);
    picker->OnSort();
    EXPECT_EQ(rows(), 0);
    picker->OnReset();
    EXPECT_EQ(rows(), static_cast<int>(records));

    // NSD only: the chip marks none.
    QTest::mouseClick(static_cast<QAbstractButton*>(w("checkNSD")), Qt::LeftButton);
    EXPECT_EQ(rows(), 0);
    QTest::mouseClick(static_cast<QAbstractButton*>(w("checkNSD")), Qt::LeftButton);
    ASSERT_EQ(rows(), static_cast<int>(records));

    // Search forward from the current row; no wrap-around.
    auto* search = window->findChild<SearchTextPicker*>();
    ASSERT_NE(search, nullptr);
    auto* edit = search->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    table()->setCurrentIndex(table()->model()->index(10, 0));
    // Upper case shows that the search ignores case, and eight characters show that part of a cell
    // is enough.
    const QString needle = cell(5, 3).left(8).toUpper();
    // Works out the answer independently of the page: the first match from row 11 on, as the
    // current row itself is not searched. It stays -1 when nothing matches, and then the selection
    // must remain on row 10.
    int expected = -1;
    for (int r = 11; r < rows() && expected < 0; ++r)
        if (cell(r, 3).contains(needle, Qt::CaseInsensitive))
            expected = r;
    edit->setText(needle);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(table()->currentIndex().row(), expected < 0 ? 10 : expected);
    // Nothing follows the last row, so text taken from row 0 could be found only by wrapping
    // around; the selection must not move.
    table()->setCurrentIndex(table()->model()->index(rows() - 1, 0));
    edit->setText(cell(0, 3));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(table()->currentIndex().row(), rows() - 1);
}

TEST_F(JournalPageTest, HoverHintsOnTheHeaderLabels)
{
    auto* date = window->findChild<QLabel*>(QStringLiteral("label_9"));
    auto* event = window->findChild<QLabel*>(QStringLiteral("label_11"));
    // Sent straight to the labels, so the result does not depend on where the mouse pointer is.
    // sendEvent delivers at once and takes no ownership, so the same two stack objects serve both
    // labels.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(date, &enter);
    EXPECT_EQ(date->text(),
              "<html><head/><body><p>Date and time<img src='" + Resourses[SearchICO(1)] + "'></p></body></html>");
    QApplication::sendEvent(date, &leave);
    EXPECT_EQ(date->text(), "Date and time");
    QApplication::sendEvent(event, &enter);
    EXPECT_TRUE(event->text().contains(Resourses[SearchICO(3)]));
    QApplication::sendEvent(event, &leave);
    EXPECT_EQ(event->text(), "Event");
}

TEST_F(JournalPageTest, EraseExportsFirstThenReadsAgain)
{
    drive->chip().fillJournal();
    openPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() > 1; }, 10000));
    // Erase through the page: export first, then the journal is empty and
    // the page reads it again.
    QTemporaryDir folder;
    // Registered before the click that opens the dialog. The folder is captured by reference and
    // has to outlive the handler.
    dlgtest::whenModal<JournalEraseDialog>([&folder](JournalEraseDialog* d) {
        auto* path = d->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        path->setText(folder.path());
        dlgtest::clickOn(d, "pushButton");
    });
    auto erased = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    QTest::mouseClick(static_cast<QAbstractButton*>(w("journal_clear_btn")), Qt::LeftButton);
    // The holder stays empty until a box appears, so it is tested before finish() is called on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *erased && (*erased)->finish(); }, 10000));
    EXPECT_EQ((*erased)->records().at(0).text, "Journal was erased");
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), 1);
    // After the erase the journal holds at most the erase's own record.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() <= 1; }, 10000));
    // A table that is only briefly empty before the new read fills it would also pass the wait
    // above; the pause gives late rows time to show up.
    QTest::qWait(50);
    EXPECT_LE(rows(), 1);
    EXPECT_FALSE(w("journal_export_btn")->isEnabled());
    EXPECT_FALSE(w("journal_clear_btn")->isEnabled());
}

TEST_F(JournalPageTest, AFailedReadShowsAnErrorAndAnEmptyTable)
{
    drive->chip().fillJournal();
    // Answers commands with main code 0x07 with an error status in place of the chip; nullopt lets
    // other commands through.
    drive->drive().script([](const dlgtest::Bytes& c) -> std::optional<dlgtest::Bytes> {
        if (apptest::mainCode(c) == 0x07)
            return apptest::statusWord(0x6581);
        return std::nullopt;
    });
    ModalAnswerer error({ModalAnswer::accept()});
    openPage();
    ASSERT_TRUE(error.finish(10000)) << error.report().toStdString();
    EXPECT_EQ(error.records().at(0).messageType, MessageFBox::Error);
    EXPECT_EQ(error.records().at(0).text, dlgtest::appletText(0x6581));
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(w("journal_export_btn")->isEnabled());

    // Without a drive: the worker's own text.
    drive->drive().script({});
    // The script is cleared first, so this failure comes from the missing drive and not from the
    // scripted status.
    drive->remove();
    ModalAnswerer none({ModalAnswer::accept()});
    // Calls the slot by name, which runs it even if the button is disabled, where a click would do
    // nothing.
    QMetaObject::invokeMethod(window.get(), "on_journal_btn_clicked");
    ASSERT_TRUE(none.finish(10000)) << none.report().toStdString();
    EXPECT_EQ(none.records().at(0).text, "Auth or device didn't set where running GetEventLog worker");
    EXPECT_EQ(rows(), 0);
}

} // namespace
