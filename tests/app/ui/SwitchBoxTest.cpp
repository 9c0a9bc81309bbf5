// The switch box: its state machine and the colours it paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "ui/widgets/SwitchBox.h"

namespace {

// Renders the box off screen with grab(), so no window has to be shown. Each call paints anew and
// therefore sees the state left by the lines before it.
QColor pixel(SwitchBox& box, int x, int y)
{
    return box.grab().toImage().pixelColor(x, y);
}

// A point on the track that the knob never covers in the given state, and the
// knob's centre.
QPoint trackPoint(SwitchBoxState s)
{
    return s == SwitchBoxOn ? QPoint(10, 10) : QPoint(30, 10);
}
QPoint knobCentre(SwitchBoxState s)
{
    return s == SwitchBoxOn ? QPoint(30, 10) : QPoint(10, 10);
}

} // namespace

TEST(SwitchBoxTest, FreshSwitchIsOffGreyFixedSize)
{
    SwitchBox box;
    EXPECT_EQ(box.state(), SwitchBoxOff);
    EXPECT_EQ(box.size(), QSize(40, 20));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_TRUE(box.hasMouseTracking());
    EXPECT_EQ(box.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(pixel(box, 30, 10), QColor("#DADADA"));
    EXPECT_EQ(pixel(box, 10, 10), QColor(Qt::white));
    // The track is rounded: its corner is not painted.
    EXPECT_NE(pixel(box, 0, 0), QColor("#DADADA"));
}

TEST(SwitchBoxTest, SetStateRepaintsWithoutSignalThenClickTurnsOff)
{
    SwitchBox box;
    // The spy records inside the emitting call, so its count is right without running the event
    // loop.
    QSignalSpy spy(&box, &SwitchBox::stateChanged);
    box.setState(SwitchBoxOn);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(pixel(box, 10, 10), QColor("#E74117"));
    EXPECT_EQ(pixel(box, 30, 10), QColor(Qt::white));

    // With no position given the click lands in the middle of the box. The box was set to On
    // above, so exactly one signal carrying Off is due.
    QTest::mouseClick(&box, Qt::LeftButton);
    // A wrong count stops the test here, since spy.at(0) below needs an entry.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<SwitchBoxState>(), SwitchBoxOff);
    EXPECT_EQ(box.state(), SwitchBoxOff);
    EXPECT_EQ(pixel(box, 30, 10), QColor("#DADADA"));
}

TEST(SwitchBoxTest, HoverAndPressedColoursInBothStates)
{
    struct Case {
        SwitchBoxState state;
        const char* normal;
        const char* hover;
        const char* pressed;
    };
    const Case cases[] = {
        {SwitchBoxOff, "#DADADA", "#999999", "#C6C6C6"},
        {SwitchBoxOn, "#E74117", "#E03F16", "#C93813"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // A new box for each state, so that hover left by one case cannot colour the next.
        SwitchBox box;
        box.setState(c.state);
        const QPoint p = trackPoint(c.state);
        EXPECT_EQ(pixel(box, p.x(), p.y()), QColor(c.normal));

        // The event is handed straight to the box, and sendEvent() returns only after it was
        // handled, so the next grab already sees the hover.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&box, &enter);
        EXPECT_EQ(pixel(box, p.x(), p.y()), QColor(c.hover));

        QTest::mousePress(&box, Qt::LeftButton);
        EXPECT_EQ(pixel(box, p.x(), p.y()), QColor(c.pressed)); // pressed wins over hover

        QTest::mouseRelease(&box, Qt::LeftButton);
        const SwitchBoxState flipped = c.state == SwitchBoxOn ? SwitchBoxOff : SwitchBoxOn;
        EXPECT_EQ(box.state(), flipped);
        // The knob has changed sides by now: a case that started Off has it at (30, 10), where the
        // track was sampled before.
        const QPoint k = knobCentre(flipped);
        EXPECT_EQ(pixel(box, k.x(), k.y()), QColor(Qt::white));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&box, &leave);
        const QPoint q = trackPoint(flipped);
        // Started On means Off by now, hence the normal grey; started Off ends in the normal
        // colour of On.
        EXPECT_EQ(pixel(box, q.x(), q.y()), QColor(c.state == SwitchBoxOn ? "#DADADA" : "#E74117"));
    }
}

TEST(SwitchBoxTest, AnyButtonAndReleaseOutsideToggle)
{
    SwitchBox box;
    QSignalSpy spy(&box, &SwitchBox::stateChanged);
    QTest::mouseClick(&box, Qt::RightButton);
    // The right click has turned the box On. This press inside, released at (-30, 50) outside the
    // 40x20 box, turns it Off again.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(-30, 50));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<SwitchBoxState>(), SwitchBoxOn);
    EXPECT_EQ(spy.at(1).at(0).value<SwitchBoxState>(), SwitchBoxOff);
}
