// The journal filter controller: where the pop-ups open and what each
// request carries.
#include <gtest/gtest.h>

#include <vector>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "ui/widgets/ClickableQLabel.h"
#include "ui/journal/DateRangePicker.h"
#include "ui/journal/EventLogImpl.h"
#include "ui/journal/SearchTextPicker.h"

namespace {

// Stands in for the main window: a journal header inside a nested page, and
// the slot that the controller's requests reach.
class FakeMainWindow : public QWidget {
    Q_OBJECT
public:
    // The offsets set here are the ones the position test adds up: the page sits at (20, 30) in
    // the window and the headers at (5, 7) and (120, 7) in the page. Moving one means changing the
    // expected pop-up positions too.
    FakeMainWindow()
    {
        page = new QWidget(this);
        page->setGeometry(20, 30, 400, 300);
        dateHeader = new ClickableQLabel(page);
        dateHeader->setGeometry(5, 7, 80, 24);
        eventHeader = new ClickableQLabel(page);
        eventHeader->setGeometry(120, 7, 80, 24);
        impl = new EventLogImpl(this);
        connect(dateHeader, &ClickableQLabel::clicked, impl, &EventLogImpl::ShowDateRangePicker);
        connect(eventHeader, &ClickableQLabel::clicked, impl, &EventLogImpl::ShowSearchEvent);
        impl->InitEventLog();
    }

    QWidget* page;
    ClickableQLabel* dateHeader;
    ClickableQLabel* eventHeader;
    EventLogImpl* impl;
    std::vector<JournalFilter> requests;

public Q_SLOTS:
    // FilterDetails() picks the request's kind from the object that sent the signal. sender() is
    // only valid while a signal is being delivered, so calling this slot directly would record a
    // request of kind Other.
    void onEventLogFilterPicked() { requests.push_back(impl->FilterDetails(sender())); }
};

class EventLogImplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(500, 400);
        // An offset from the screen's corner makes window coordinates differ from global ones, so
        // a pop-up placed without mapping would miss its expected position.
        window.move(100, 50);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Runs one search as a user would: the click opens the pop-up and Return sends the text. The
    // keys go into whatever the field already holds, so a second search gives just its own text
    // only if the field reopens empty or with its old text selected.
    void search(const QString& text)
    {
        QTest::mouseClick(window.eventHeader, Qt::LeftButton);
        auto* edit = window.impl->searchTextPicker()->findChild<QLineEdit*>(QStringLiteral("searchTextEdit"));
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Each test gets a fresh fixture, so the request list starts empty and the filter starts at
    // its defaults.
    FakeMainWindow window;
};

} // namespace

TEST_F(EventLogImplTest, PopupsBelongToTheMainWindowAndOpenThreeHeadersBelow)
{
    DateRangePicker* dates = window.impl->dateRangePicker();
    SearchTextPicker* searchPicker = window.impl->searchTextPicker();
    ASSERT_TRUE(dates && searchPicker);
    EXPECT_EQ(dates->parent(), &window);
    EXPECT_EQ(searchPicker->parent(), &window);
    EXPECT_EQ(window.impl->parent(), &window);

    QTest::mouseClick(window.dateHeader, Qt::LeftButton);
    EXPECT_TRUE(dates->isVisible());
    const int h = window.dateHeader->frameGeometry().height();
    // For a header 24 high in a window at (100, 50), this gives x = 100 + 20 + 5 = 125 and y = 50
    // + 30 + 7 + 72 = 159.
    EXPECT_EQ(dates->pos(), window.pos() + QPoint(20, 30) + QPoint(5, 7 + 3 * h));
    dates->close();

    QTest::mouseClick(window.eventHeader, Qt::LeftButton);
    EXPECT_TRUE(searchPicker->isVisible());
    auto* edit = searchPicker->findChild<QLineEdit*>(QStringLiteral("searchTextEdit"));
    // Here the edit field, not the pop-up's frame, lines up with the header's left edge: 100 + 20
    // + 120 = 240. The height is still measured from the pop-up's own top.
    EXPECT_EQ(edit->mapToGlobal(QPoint(0, 0)).x(), window.pos().x() + 20 + 120);
    EXPECT_EQ(searchPicker->pos().y(), window.pos().y() + 30 + 7 + 3 * h);
    searchPicker->close();
}

TEST_F(EventLogImplTest, EveryRequestCarriesTheWholeCurrentFilter)
{
    // A search before any date change: null dates, no sort.
    search(QStringLiteral("Smena"));
    // This has to stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_EQ(window.requests.size(), 1u);
    JournalFilter f = window.requests.back();
    EXPECT_EQ(f.kind, JournalFilter::Search);
    EXPECT_EQ(f.text, QStringLiteral("Smena"));
    EXPECT_TRUE(f.from.isNull());
    EXPECT_TRUE(f.to.isNull());
    EXPECT_EQ(f.sort, 0);
    EXPECT_FALSE(f.nsd);

    // A date change keeps the search text.
    QTest::mouseClick(window.dateHeader, Qt::LeftButton);
    auto* sort = window.impl->dateRangePicker()->findChild<ClickableQLabel*>(QStringLiteral("label_21"));
    // One click on this label both changes the sort and sends the request. No date was picked, so
    // the range checked below is the one the picker reports by itself.
    QTest::mouseClick(sort, Qt::LeftButton);
    ASSERT_EQ(window.requests.size(), 2u);
    f = window.requests.back();
    EXPECT_EQ(f.kind, JournalFilter::DateRange);
    EXPECT_EQ(f.from, QDate(1970, 1, 1));
    EXPECT_EQ(f.to, QDate(2038, 1, 18));
    EXPECT_EQ(f.sort, 2);
    EXPECT_EQ(f.text, QStringLiteral("Smena"));

    // The NSD box carries both.
    window.impl->nsdCheckStateChanged(true);
    ASSERT_EQ(window.requests.size(), 3u);
    f = window.requests.back();
    EXPECT_EQ(f.kind, JournalFilter::Nsd);
    EXPECT_TRUE(f.nsd);
    EXPECT_EQ(f.sort, 2);
    EXPECT_EQ(f.text, QStringLiteral("Smena"));

    // A new search replaces the text only.
    search(QStringLiteral("Vhod"));
    f = window.requests.back();
    EXPECT_EQ(f.kind, JournalFilter::Search);
    EXPECT_EQ(f.text, QStringLiteral("Vhod"));
    EXPECT_TRUE(f.nsd);
    EXPECT_EQ(f.sort, 2);

    // Anyone else: kind 3, nothing changes.
    QObject stranger;
    // The sender decides only the kind. The stored filter comes back whatever object is passed, so
    // a stranger can be used to read it without changing it.
    f = window.impl->FilterDetails(&stranger);
    EXPECT_EQ(f.kind, JournalFilter::Other);
    EXPECT_EQ(f.text, QStringLiteral("Vhod"));
    EXPECT_EQ(window.impl->FilterDetails(nullptr).kind, JournalFilter::Other);

    // Re-initialising the pop-ups keeps the last filter.
    window.impl->InitEventLog();
    f = window.impl->FilterDetails(&stranger);
    EXPECT_EQ(f.sort, 2);
    EXPECT_EQ(f.text, QStringLiteral("Vhod"));
}

TEST_F(EventLogImplTest, EachReportReachesTheMainWindowOnce)
{
    QSignalSpy nsd(window.impl, &EventLogImpl::NsdCheckChanged);
    // The box starts off, so this call reports a state equal to the current one: each call is
    // reported, not just each change.
    window.impl->nsdCheckStateChanged(false);
    EXPECT_EQ(nsd.count(), 1);
    search(QStringLiteral("x"));
    // One request comes from the NSD call and one from the search. A signal connected twice, or a
    // Return handled twice, would raise the count.
    EXPECT_EQ(window.requests.size(), 2u);
    EXPECT_FALSE(window.impl->searchTextPicker()->isVisible());
}

#include "EventLogImplTest.moc"
