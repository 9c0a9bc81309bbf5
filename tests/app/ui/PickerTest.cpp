// The journal filter's date-range and search pop-ups, driven with QTest.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "ui/journal/CalendarPopup.h"
#include "ui/widgets/ClickableQLabel.h"
#include "ui/journal/DateRangePicker.h"
#include "ui/journal/SearchTextPicker.h"

namespace {

// Tests compare these strings with the labels' rich text instead of loading the files, so the
// double slash must match what the picker writes, even where a single-slash path would open the
// same image.
const QString kSortForward = QStringLiteral("://img/sort-icons/sort_fwd_blk_24px.png");
const QString kSortBackward = QStringLiteral("://img/sort-icons/sort_bwd_blk_24px.png");
const QString kClear = QStringLiteral("://img/sort-icons/clear_blk_4_24px.png");

// A missing label gives a marker text, so a comparison with the expected text fails readably
// instead of dereferencing null.
QString text(const DateRangePicker& p, const char* name)
{
    auto* l = p.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<missing>");
}

// Gives null when no ClickableQLabel has the name, and a plain QLabel of that name does not count.
// The form test checks the four names that the other tests click without a check of their own.
ClickableQLabel* clickable(const DateRangePicker& p, const char* name)
{
    return p.findChild<ClickableQLabel*>(QString::fromLatin1(name));
}

// The calendar's cell showing the given day of the month it shows; only days
// 8 to 21 are used, which appear once on every page.
QPoint dayCell(QCalendarWidget* calendar, int day, QWidget*& viewport)
{
    // This is the object name Qt gives the table inside its calendar; QCalendarWidget has no
    // public call that tells where a day is drawn.
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    // visualRect() answers in viewport coordinates and an item view takes its mouse events there,
    // so the caller must click this widget and not the calendar.
    viewport = view->viewport();
    QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            if (m->data(i).toString() == QString::number(day))
                return view->visualRect(i).center();
        }
    // Reached when no cell shows the day. QTest::mouseClick takes a null point as the middle of
    // the widget, so this does not mean a click at the corner.
    return {};
}

// Runs action on the calendar pop-up once its modal run has begun; the
// picker's slot that opened it returns when action closes it.
void whenCalendarOpens(DateRangePicker& picker, std::function<void(CalendarPopup*, QCalendarWidget*)> action)
{
    // Call this before the click that opens the calendar: that click does not return until the
    // pop-up closes, so the action has to be waiting already. The pop-up must exist as a child of
    // the picker by then. A failed ASSERT leaves only this helper, not the calling test.
    auto* popup = picker.findChild<CalendarPopup*>();
    ASSERT_NE(popup, nullptr);
    // The timer fires inside the pop-up's own event loop, while the test is still held in its
    // click. That is also why actions may capture the test's locals by reference. As a child of
    // the picker, the timer goes away with it if the calendar never opens.
    auto* timer = new QTimer(&picker);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [popup, timer, action] {
        if (!popup->isVisible())
            return;
        // Stopped before the action runs, because the action sends clicks and may process events;
        // another tick would run it a second time. The timer is deleted later since this code is
        // running in its own signal.
        timer->stop();
        timer->deleteLater();
        action(popup, popup->findChild<QCalendarWidget*>());
    });
    timer->start();
}

// Clicks day of the shown month; the date it stands for.
QDate clickDay(QCalendarWidget* calendar, int day)
{
    QWidget* viewport = nullptr;
    const QPoint cell = dayCell(calendar, day, viewport);
    // Built before the click, so it names the page that was clicked whatever the click does to the
    // calendar. With March 2024 shown, day 12 gives 12.03.2024. The date is returned even if the
    // calendar refuses the day.
    const QDate date(calendar->yearShown(), calendar->monthShown(), day);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell);
    return date;
}

// Each test gets its own picker, initialised and on screen, so it starts with the full range and
// sort 1. Tests that need the state before InitDateRangePicker() create their own picker instead.
class DateRangePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picker.InitDateRangePicker();
        picker.move(200, 150);
        picker.show();
        // Clicks, positions and grabs need a window that is really up. A fatal failure here makes
        // gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    }

    DateRangePicker picker;
};

} // namespace

TEST_F(DateRangePickerTest, FormHasItsWidgetsAndStartsWithTheFullRange)
{
    EXPECT_EQ(picker.objectName(), QStringLiteral("DateRangePicker"));
    EXPECT_TRUE(picker.windowFlags() & Qt::Popup);
    EXPECT_TRUE(picker.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(text(picker, "label_11"), QStringLiteral("from"));
    EXPECT_EQ(text(picker, "label_13"), QStringLiteral("to"));
    for (const char* name : {"label_12", "label_14", "label_21", "label_31"})
        EXPECT_NE(clickable(picker, name), nullptr) << name;

    // The angle brackets are part of the search, so the date has to fill its table cell alone.
    EXPECT_TRUE(text(picker, "label_12").contains(QStringLiteral(">01.01.1970<")));
    EXPECT_TRUE(text(picker, "label_14").contains(QStringLiteral(">18.01.2038<")));
    EXPECT_EQ(DateRangePicker::formPickerDate(QDate(2024, 3, 9)),
              QStringLiteral("<html><table><tr><td valign=\"middle\">09.03.2024</td><td valign=\"bottom\"><img "
                             "src='://img/arrows/arrow_down_25px.png'></td></tr></table></html>"));
    EXPECT_EQ(text(picker, "label_21"),
              QStringLiteral("<html><table><tr><td valign=\"bottom\"><img src='") + kSortForward +
                  QStringLiteral("'></td><td></td><td></td><td valign=\"middle\">Sort</td></tr></table></html>"));
    EXPECT_TRUE(text(picker, "label_31").contains(kClear));
    EXPECT_TRUE(text(picker, "label_31").contains(QStringLiteral(">Reset<")));

    const DateRangeFilter* f = picker.EventFilter();
    EXPECT_EQ(f->from, QDate(1970, 1, 1));
    EXPECT_EQ(f->to, QDate(2038, 1, 18));
    EXPECT_EQ(f->sort, 1);
}

TEST(DateRangePickerFresh, StartsNullAndInitEmitsNothing)
{
    DateRangePicker picker;
    // Attached before the init call, so a signal sent during initialisation would be counted.
    QSignalSpy spy(&picker, &DateRangePicker::DateRangePicked);
    EXPECT_TRUE(picker.EventFilter()->from.isNull());
    EXPECT_TRUE(picker.EventFilter()->to.isNull());
    EXPECT_EQ(picker.EventFilter()->sort, 0);
    picker.InitDateRangePicker();
    EXPECT_EQ(spy.count(), 0);
}

// Sort 1 shows the forward icon and 2 the backward one. Reset gives 0, which also shows the
// forward icon, so the picture alone does not tell 0 from 1. The steps here run 1, 2, 0, 2, 1.
TEST_F(DateRangePickerTest, SortTogglesAndResetRestoresTheRange)
{
    QSignalSpy spy(&picker, &DateRangePicker::DateRangePicked);
    QTest::mouseClick(clickable(picker, "label_21"), Qt::LeftButton);
    EXPECT_EQ(picker.EventFilter()->sort, 2);
    EXPECT_TRUE(text(picker, "label_21").contains(kSortBackward));

    QTest::mouseClick(clickable(picker, "label_31"), Qt::LeftButton);
    EXPECT_EQ(picker.EventFilter()->sort, 0);
    EXPECT_TRUE(text(picker, "label_21").contains(kSortForward));

    // After a reset the first Sort goes backward, the second forward.
    QTest::mouseClick(clickable(picker, "label_21"), Qt::LeftButton);
    EXPECT_EQ(picker.EventFilter()->sort, 2);
    QTest::mouseClick(clickable(picker, "label_21"), Qt::LeftButton);
    EXPECT_EQ(picker.EventFilter()->sort, 1);
    EXPECT_TRUE(text(picker, "label_21").contains(kSortForward));
    // One signal for each left click so far: Sort, Reset, Sort, Sort.
    EXPECT_EQ(spy.count(), 4);

    // A right click is no click.
    QTest::mouseClick(clickable(picker, "label_21"), Qt::RightButton);
    EXPECT_EQ(spy.count(), 4);
}

TEST_F(DateRangePickerTest, ChoosingDatesBoundsTheOtherEndAndPlacesTheCalendar)
{
    QSignalSpy spy(&picker, &DateRangePicker::DateRangePicked);
    ClickableQLabel* toLabel = clickable(picker, "label_14");
    QDate to;
    QPoint calendarAt;
    QDate maxWhileTo;
    // The action runs during the click below, so the captured locals are filled in once that click
    // returns.
    whenCalendarOpens(picker, [&](CalendarPopup* popup, QCalendarWidget* cal) {
        calendarAt = popup->pos();
        maxWhileTo = cal->maximumDate();
        EXPECT_EQ(cal->minimumDate(), QDate(1970, 1, 1));
        to = clickDay(cal, 12);
    });
    QTest::mouseClick(toLabel, Qt::LeftButton);
    // A default QDate is invalid, so this also catches an action that never ran.
    ASSERT_TRUE(to.isValid());
    EXPECT_EQ(picker.EventFilter()->to, to);
    EXPECT_TRUE(text(picker, "label_14").contains(to.toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_EQ(spy.count(), 1);
    // The calendar opens flush under the label, left edges aligned. For a label at (x, y) with
    // height h in a picker at (200, 150), that is (200 + x, 150 + y + h).
    EXPECT_EQ(calendarAt, picker.pos() + toLabel->pos() + QPoint(0, toLabel->frameGeometry().height()));
    EXPECT_EQ(maxWhileTo, QCalendarWidget().maximumDate()); // only the calendar's own bound

    // The from calendar ends at the to date: a later day cannot be chosen.
    QDate lastAllowed;
    whenCalendarOpens(picker, [&](CalendarPopup* popup, QCalendarWidget* cal) {
        lastAllowed = cal->maximumDate();
        // The to date is a day 12, so day 20 of that month is past the maximum. The refused click
        // leaves the pop-up open, and the action must close it itself or the click that opened it
        // would never return.
        clickDay(cal, 20);
        EXPECT_TRUE(popup->isVisible());
        popup->close();
    });
    QTest::mouseClick(clickable(picker, "label_12"), Qt::LeftButton);
    EXPECT_EQ(lastAllowed, to);
    EXPECT_EQ(picker.EventFilter()->from, QDate(1970, 1, 1));
    // Neither the refused day nor closing the calendar sends a signal, so the count stays at the
    // one from the to date.
    EXPECT_EQ(spy.count(), 1);

    QDate from;
    whenCalendarOpens(picker, [&](CalendarPopup*, QCalendarWidget* cal) { from = clickDay(cal, 9); });
    QTest::mouseClick(clickable(picker, "label_12"), Qt::LeftButton);
    EXPECT_EQ(picker.EventFilter()->from, from);
    EXPECT_EQ(picker.EventFilter()->to, to);
    EXPECT_EQ(spy.count(), 2);
}

// Choosing a date turns sort 0 into 1 but leaves 2 alone. The trace is Reset to 0, a date to 1, a
// Sort click to 2, and a second date that keeps 2.
TEST_F(DateRangePickerTest, DateChoiceKeepsBackwardSortAndSetsForwardAfterReset)
{
    QTest::mouseClick(clickable(picker, "label_31"), Qt::LeftButton);
    whenCalendarOpens(picker, [&](CalendarPopup*, QCalendarWidget* cal) { clickDay(cal, 15); });
    QTest::mouseClick(clickable(picker, "label_14"), Qt::LeftButton);
    EXPECT_EQ(picker.EventFilter()->sort, 1);

    QTest::mouseClick(clickable(picker, "label_21"), Qt::LeftButton);
    ASSERT_EQ(picker.EventFilter()->sort, 2);
    whenCalendarOpens(picker, [&](CalendarPopup*, QCalendarWidget* cal) { clickDay(cal, 16); });
    QTest::mouseClick(clickable(picker, "label_14"), Qt::LeftButton);
    EXPECT_EQ(picker.EventFilter()->sort, 2);
}

TEST_F(DateRangePickerTest, ClickOutsideTheCalendarChangesNothing)
{
    QSignalSpy spy(&picker, &DateRangePicker::DateRangePicked);
    const QString before = text(picker, "label_12");
    bool closed = false;
    whenCalendarOpens(picker, [&](CalendarPopup* popup, QCalendarWidget*) {
        // A press outside the pop-up, as the window system delivers it.
        QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, QPoint(-20, -20));
        // Noted before the fallback close, so a pop-up that ignores the outside press fails the
        // check below instead of holding the test in its modal run.
        closed = !popup->isVisible();
        if (!closed)
            popup->close();
    });
    QTest::mouseClick(clickable(picker, "label_12"), Qt::LeftButton);
    EXPECT_TRUE(closed);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(text(picker, "label_12"), before);
    EXPECT_EQ(picker.EventFilter()->from, QDate(1970, 1, 1));
    EXPECT_EQ(picker.EventFilter()->sort, 1);
}

namespace {

// Pixels of the image that are dark (icons and text are #232323).
int darkPixels(const QImage& img, const QRect& area)
{
    // QRect's right() and bottom() are the last pixels inside, hence the inclusive loops. #232323
    // has lightness 35, well under the limit of 100, while pale edge pixels and the background are
    // not counted.
    int n = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            n += img.pixelColor(x, y).lightness() < 100;
    return n;
}

} // namespace

TEST_F(DateRangePickerTest, LabelsDrawTheirIcons)
{
    auto* sort = clickable(picker, "label_21");
    auto* reset = clickable(picker, "label_31");
    auto* from = clickable(picker, "label_12");
    // The icon is the label's first cell: its left 24 pixels.
    const QRect icon(0, 0, 24, sort->height());
    const QImage forward = sort->grab().toImage().copy(icon);
    EXPECT_GT(darkPixels(forward, forward.rect()), 20);

    QTest::mouseClick(sort, Qt::LeftButton);
    // grab() paints the label afresh, so this picture shows the state after the click. The same
    // cut-out is used for both images, which makes them comparable pixel by pixel.
    const QImage backward = sort->grab().toImage().copy(icon);
    EXPECT_GT(darkPixels(backward, backward.rect()), 20);
    EXPECT_NE(forward, backward); // two different pictures, not a placeholder

    const QImage clear = reset->grab().toImage().copy(icon);
    EXPECT_GT(darkPixels(clear, clear.rect()), 20);
    EXPECT_NE(clear, forward);

    // The date label ends with the down arrow, right of the date text.
    const QImage date = from->grab().toImage();
    const int textWidth = QFontMetrics(from->font()).horizontalAdvance(QStringLiteral("01.01.1970"));
    // Starts 4 pixels past the text and runs to the right edge: with a 100 pixel label and 70
    // pixels of text, columns 74 to 99 are searched.
    EXPECT_GT(darkPixels(date, QRect(textWidth + 4, 0, date.width() - textWidth - 4, date.height())), 10);
}

TEST(SearchTextPickerTest, DrawsAWhitePopupWithTheGreyMagnifier)
{
    SearchTextPicker picker;
    picker.Reposition(QPoint(100, 100));
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    auto* icon = picker.findChild<QLabel*>(QStringLiteral("searchMagnifierIcon"));
    ASSERT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).size(), QSize(18, 18));

    const QImage img = picker.grab().toImage();
    EXPECT_EQ(img.pixelColor(3, 3), QColor(Qt::white));
    // The last column is width - 1, so width - 4 lies 3 pixels in from the edge, mirroring the
    // point (3, 3) at the opposite corner.
    EXPECT_EQ(img.pixelColor(img.width() - 4, img.height() - 4), QColor(Qt::white));
    // The magnifier's grey (#8C8C8C) is drawn inside the icon label.
    int grey = 0;
    // The icon sits directly in the picker's layout, so its geometry is in the picker's
    // coordinates and, at a device pixel ratio of 1, in those of the grabbed image.
    const QRect r = icon->geometry();
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QColor c = img.pixelColor(x, y);
            // 0x8C is 140, so each channel may lie from 111 to 169. That admits softened edges of
            // the drawing but neither white nor the dark text colour.
            grey += qAbs(c.red() - 0x8C) < 30 && qAbs(c.green() - 0x8C) < 30 && qAbs(c.blue() - 0x8C) < 30;
        }
    EXPECT_GT(grey, 10);
}

TEST(SearchTextPickerTest, BuildsItsNamedWidgets)
{
    SearchTextPicker picker;
    EXPECT_EQ(picker.objectName(), QStringLiteral("searchTextPicker"));
    EXPECT_TRUE(picker.windowFlags() & Qt::Popup);
    EXPECT_TRUE(picker.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(picker.styleSheet(), SearchTextPicker::m_styleSheet);
    EXPECT_TRUE(SearchTextPicker::m_styleSheet.startsWith(
        QStringLiteral("QDialog{\nborder: 0px solid rgba(35, 35, 35, 0.15);")));
    auto* icon = picker.findChild<QLabel*>(QStringLiteral("searchMagnifierIcon"));
    auto* edit = picker.findChild<QLineEdit*>(QStringLiteral("searchTextEdit"));
    auto* layout = picker.findChild<QHBoxLayout*>(QStringLiteral("searchHBLayout"));
    ASSERT_TRUE(icon && edit && layout);
    EXPECT_EQ(icon->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(layout->spacing(), 10);
    EXPECT_EQ(layout->contentsMargins(), QMargins(10, 10, 10, 10));
    EXPECT_EQ(picker.layout(), static_cast<QLayout*>(layout));
    EXPECT_EQ(layout->itemAt(0)->widget(), icon);
    EXPECT_EQ(layout->itemAt(1)->widget(), edit);

    picker.InitSearchPicker();
    // The width is measured with the field's own font, so the check holds on machines with
    // different fonts. It applies only after InitSearchPicker(); without that call the field keeps
    // its natural width.
    EXPECT_EQ(edit->width(),
              QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("Успешная аутентификация учетной записи.")));
}

TEST(SearchTextPickerTest, ReturnReportsOnceClosesAndKeepsTheTextUntilNextShow)
{
    SearchTextPicker picker; // natural width, so that it fits the screen wherever it is placed
    auto* edit = picker.findChild<QLineEdit*>(QStringLiteral("searchTextEdit"));
    QSignalSpy spy(&picker, &SearchTextPicker::SearchTextPicked);

    // Put in while the picker is hidden, to prove that showing it clears the field.
    edit->setText(QStringLiteral("left over"));
    picker.Reposition(QPoint(300, 120));
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->hasFocus());
    // Reposition() takes the global x of the text field but the y of the picker's top edge. If the
    // field starts 38 pixels into the picker, the picker's left edge is at 262 and its top at 120.
    EXPECT_EQ(edit->mapToGlobal(QPoint(0, 0)), QPoint(300, 120 + edit->y()));

    QTest::keyClicks(edit, QStringLiteral("Smena"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    // The text outlives the closing, so whoever handles the result can still read it; the next
    // show() empties it.
    EXPECT_EQ(picker.SearchText(), QStringLiteral("Smena"));

    picker.show();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(picker.SearchText().isEmpty());
}
