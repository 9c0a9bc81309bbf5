// Numeric line-edit helpers, the password switch, layout and model renewal,
// the clickable label and the hover filter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include "ui/widgets/ClickableQLabel.h"
#include "ui/widgets/HoverEventFilter.h"
#include "ui/widgets/InputHelpers.h"

TEST(InputHelpersTest, LimitInputClampsNumbersAndLeavesOtherText)
{
    struct Case {
        const char* in;
        int min;
        int max;
        const char* out;
    };
    // An empty field counts as below the range and is filled with min, while other text that is
    // not a number stays as typed. Both limits are allowed values: 32 in 6..32 stays, 40 becomes
    // 32.
    const Case cases[] = {
        {"", 6, 32, "6"},
        {"40", 6, 32, "32"},
        {"3", 6, 32, "6"},
        {"20", 6, 32, "20"},
        {"abc", 6, 32, "abc"},
        {"32", 6, 32, "32"},
        {"6", 6, 32, "6"},
        {"512", 1, 511, "511"},
        {"0", 1, 511, "1"},
        {"-4", 1, 511, "1"},
        // Limits the wrong way round: a number between them ends as min.
        {"7", 10, 5, "10"},
    };
    QLineEdit field;
    for (const Case& c : cases) {
        field.setText(QString::fromUtf8(c.in));
        limitInput(&field, c.min, c.max);
        // Converting to std::string makes this compare the characters; two const char pointers
        // would be compared by address.
        EXPECT_EQ(field.text().toStdString(), c.out) << c.in << " in " << c.min << ".." << c.max;
    }
}

TEST(InputHelpersTest, StepHelpersStopAtTheirBound)
{
    // Both helpers share one signature, so a row can name the function it tests. The step is a
    // uint8_t and cannot exceed 255.
    struct Case {
        void (*op)(QLineEdit*, long, uint8_t);
        const char* in;
        long bound;
        uint8_t step;
        const char* out;
    };
    // The bound is compared with the value before the step, not with the result. 8 is above 6, so
    // a step of 5 takes it down to 3, and 30 is below 32, so a step of 10 takes it up to 40. A
    // value already at its bound stays. Text that is not a number is left alone, and so is an
    // empty field, which limitInput() would fill.
    const Case cases[] = {
        {decreaseValue, "6", 6, 1, "6"}, {decreaseValue, "7", 6, 1, "6"},     {decreaseValue, "8", 6, 5, "3"},
        {decreaseValue, "x", 6, 1, "x"}, {increaseValue, "32", 32, 1, "32"},  {increaseValue, "31", 32, 1, "32"},
        {increaseValue, "", 32, 1, ""},  {increaseValue, "30", 32, 10, "40"},
    };
    QLineEdit field;
    for (const Case& c : cases) {
        field.setText(QString::fromUtf8(c.in));
        c.op(&field, c.bound, c.step);
        EXPECT_EQ(field.text().toStdString(), c.out) << c.in;
    }
}

TEST(InputHelpersTest, TogglePasswordVisibility)
{
    QLineEdit field;
    // True means hide the characters, despite the function's name.
    togglePasswordVisibility(&field, true);
    EXPECT_EQ(field.echoMode(), QLineEdit::Password);
    togglePasswordVisibility(&field, false);
    EXPECT_EQ(field.echoMode(), QLineEdit::Normal);
    // A null field must be accepted without effect; there is nothing to compare, so only a crash
    // would fail here.
    togglePasswordVisibility(nullptr, true);
}

TEST(InputHelpersTest, ClearLayoutEmptiesNestedLayoutsAndDefersWidgetDeletion)
{
    QWidget host;
    auto* top = new QVBoxLayout(&host);
    // A QPointer turns null when its object is destroyed, which lets the test see when each
    // deletion happens.
    QPointer<QLabel> a = new QLabel(QStringLiteral("a"));
    top->addWidget(a);
    // A spacer is no QObject and cannot be watched by a QPointer, so only the item count shows
    // that it was taken out.
    top->addItem(new QSpacerItem(10, 10));
    auto* nested = new QHBoxLayout();
    QPointer<QLayout> nestedGuard = nested;
    QPointer<QLabel> b = new QLabel(QStringLiteral("b"));
    QPointer<QLabel> c = new QLabel(QStringLiteral("c"));
    nested->addWidget(b);
    nested->addWidget(c);
    top->addLayout(nested);

    clearLayout(top);
    EXPECT_EQ(top->count(), 0);
    // The nested layout is destroyed during the call itself, while the labels it held live on
    // until their deferred deletion.
    EXPECT_TRUE(nestedGuard.isNull());
    // Deleted later by the event loop, not at once.
    EXPECT_FALSE(a.isNull());
    EXPECT_FALSE(b.isNull());
    // No event loop runs in this test, and processEvents() does not deliver deferred deletions, so
    // they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(c.isNull());

    clearLayout(nullptr);
}

TEST(InputHelpersTest, AllocateDataReplacesTheModel)
{
    QStandardItemModel* model = nullptr;
    // The pointer is passed by reference and may start as null; the call makes it point to a new,
    // empty model.
    allocateData(model);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 0);
    // Without a parent nothing else frees the model, so the caller owns it, hence the delete at
    // the end.
    EXPECT_EQ(model->parent(), nullptr);

    model->appendRow(new QStandardItem(QStringLiteral("x")));
    QPointer<QStandardItemModel> old = model;
    allocateData(model);
    // The old model is gone as soon as the call returns, unlike the widgets of clearLayout(). Any
    // other pointer to it is left dangling.
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 0);
    delete model;
}

TEST(InputHelpersTest, ClickableLabelReportsLeftPressesOnly)
{
    ClickableQLabel label;
    QSignalSpy spy(&label, &ClickableQLabel::clicked);
    QTest::mousePress(&label, Qt::RightButton);
    QTest::mousePress(&label, Qt::MiddleButton);
    EXPECT_EQ(spy.count(), 0);
    // The press alone is enough for the signal; no release is sent. The label need not be shown
    // either, since QTest delivers the event straight to it.
    QTest::mousePress(&label, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

namespace {
// Counts the events that get past the filter to the label's own handlers; others counts mouse
// presses.
class EnterCountingLabel : public QLabel {
public:
    int enters = 0;
    int leaves = 0;
    int others = 0;

protected:
    void enterEvent(QEvent*) override { ++enters; }
    void leaveEvent(QEvent*) override { ++leaves; }
    void mousePressEvent(QMouseEvent*) override { ++others; }
};
} // namespace

TEST(InputHelpersTest, HoverFilterTurnsEnterAndLeaveIntoSignalsAndSwallowsThem)
{
    EnterCountingLabel label;
    HoverEventFilter filter;
    label.installEventFilter(&filter);
    QSignalSpy in(&filter, &HoverEventFilter::HoverIn);
    QSignalSpy out(&filter, &HoverEventFilter::HoverOut);

    QEvent enter(QEvent::Enter);
    // sendEvent() delivers at once, passing through the installed filters, and does not take
    // ownership, so an event on the stack works.
    QApplication::sendEvent(&label, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    QTest::mousePress(&label, Qt::LeftButton);

    ASSERT_EQ(in.count(), 1);
    ASSERT_EQ(out.count(), 1);
    // The signal carries the watched object as a QObject pointer, so one filter can serve several
    // widgets and the receiver can tell them apart.
    EXPECT_EQ(in.at(0).at(0).value<QObject*>(), &label);
    EXPECT_EQ(out.at(0).at(0).value<QObject*>(), &label);
    EXPECT_EQ(label.enters, 0);
    EXPECT_EQ(label.leaves, 0);
    // The press still arrives, which shows that the filter holds back enter and leave without
    // blocking other input.
    EXPECT_EQ(label.others, 1);
}
