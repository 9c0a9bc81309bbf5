// The table delegates, painted straight into an image: backgrounds,
// separators, text placement and pictures.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "ui/widgets/BasicDelegate.h"
#include "ui/journal/JournalDelegate.h"

namespace {

// Images are filled with this green before painting, so a pixel still green afterwards proves the
// delegate left it alone. White would not do, since the row background is white as well.
const QColor kMarker(0, 255, 0); // the image's colour where nothing was painted
// The cell starts at the origin and is as big as the image, so cell coordinates are image
// coordinates: x runs 0 to 99, y runs 0 to 29, and the separator lies in row 29.
const QRect kCell(0, 0, 100, 30);

// Separator colour (35, 35, 35) at the given alpha over the white row.
int overWhite(int alpha)
{
    // Plain alpha blending of one grey channel: alpha 25 gives 255 - 220 * 25 / 255 = 233.4,
    // rounded to 233, and alpha 65 gives 199. The two are far enough apart for near() to tell them
    // with its default tolerance.
    return qRound(255 - (255 - 35) * alpha / 255.0);
}

// Compares channel by channel, bounds included, so 233 matches 230 to 236 at the default
// tolerance. Alpha is not looked at.
bool near(const QColor& c, const QColor& want, int tolerance = 3)
{
    return qAbs(c.red() - want.red()) <= tolerance && qAbs(c.green() - want.green()) <= tolerance &&
           qAbs(c.blue() - want.blue()) <= tolerance;
}

QPixmap solid(int w, int h, const QColor& c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// One painted cell with the probes the tests read it by. The default y1 of 28 keeps the last two
// rows, and so the separator, out of the ink search.
struct Painted {
    QImage image;
    // Horizontal extent of pixels that are neither the background nor the
    // given colour, in rows [y0, y1); -1 when there are none.
    int inkLeft(const QColor& background, int y0 = 0, int y1 = 28) const
    {
        // Walks whole columns from the left, so the first hit is the smallest x with ink in the
        // given rows. The tolerance of 40 passes over the faintest edge pixels of smoothed text.
        for (int x = 0; x < image.width(); ++x)
            for (int y = y0; y < y1; ++y)
                if (!near(image.pixelColor(x, y), background, 40))
                    return x;
        return -1;
    }
    int inkRight(const QColor& background, int y0 = 0, int y1 = 28) const
    {
        // The same search from the right. Callers average both ends to find the middle of the
        // text, which means nothing if both are -1, so the text has to be known to be there first.
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = y0; y < y1; ++y)
                if (!near(image.pixelColor(x, y), background, 40))
                    return x;
        return -1;
    }
    QColor at(int x, int y) const { return image.pixelColor(x, y); }
};

class DelegateTest : public ::testing::Test {
protected:
    // Three rows and three columns give a first, a middle and a last of both, which the edge rules
    // for separators and corners depend on.
    DelegateTest() : model(3, 3) {}

    // Paints one cell of the model without a view. The row and column matter beyond the data they
    // hold, because the delegate derives table edges from the index; extra adds states such as
    // selection or hover to an enabled cell.
    Painted paint(const BasicDelegate& d, int row, int column, QStyle::State extra = {})
    {
        QStyleOptionViewItem option;
        option.rect = kCell;
        option.state = QStyle::State_Enabled | extra;
        Painted out{QImage(kCell.size(), QImage::Format_ARGB32)};
        // A new QImage has undefined pixels, so it must be filled before painting for the marker
        // test to mean anything.
        out.image.fill(kMarker);
        QPainter p(&out.image);
        d.paint(&p, option, model.index(row, column));
        return out;
    }

    QStandardItemModel model;
};

} // namespace

// The separator keeps 15 pixels away from the table's outer edges but runs through between
// columns. In column 0 it covers x 15 to 99, in column 1 x 0 to 99, and in column 2 x 0 to 84, as
// 99 - 15 = 84.
TEST_F(DelegateTest, RowBackgroundAndSeparatorInsetAtTableEdges)
{
    BasicDelegate d;
    const int sep = overWhite(25);
    struct Case {
        int column;
        int firstInk; // first x of the separator
        int lastInk;  // last x of the separator
    };
    const Case cases[] = {{0, 15, 99}, {1, 0, 99}, {2, 0, 84}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const Painted p = paint(d, 0, c.column);
        EXPECT_EQ(p.at(50, 5), QColor("#FFFFFF"));
        EXPECT_TRUE(near(p.at(c.firstInk, 29), QColor(sep, sep, sep))) << p.at(c.firstInk, 29).name().toStdString();
        EXPECT_TRUE(near(p.at(c.lastInk, 29), QColor(sep, sep, sep)));
        // The pixel just outside the line is checked only where the line is inset; at x 0 or 99
        // there is no neighbour inside the image.
        if (c.firstInk > 0) {
            EXPECT_EQ(p.at(c.firstInk - 1, 29), QColor("#FFFFFF"));
        }
        if (c.lastInk < 99) {
            EXPECT_EQ(p.at(c.lastInk + 1, 29), QColor("#FFFFFF"));
        }
        EXPECT_EQ(p.at(50, 28), QColor("#FFFFFF")); // one pixel row only
    }
}

// A single column is the first and the last at once, so both insets apply and the line covers x 15
// to 84. The model needs two rows, because row 0 would otherwise be the last row and have no
// separator.
TEST_F(DelegateTest, OneColumnTableInsetsBothEnds)
{
    QStandardItemModel single(2, 1);
    BasicDelegate d;
    QStyleOptionViewItem option;
    option.rect = kCell;
    option.state = QStyle::State_Enabled;
    QImage img(kCell.size(), QImage::Format_ARGB32);
    img.fill(kMarker);
    QPainter p(&img);
    d.paint(&p, option, single.index(0, 0));
    // Painting has to be finished before the image is read.
    p.end();
    EXPECT_EQ(img.pixelColor(14, 29), QColor("#FFFFFF"));
    EXPECT_NE(img.pixelColor(15, 29), QColor("#FFFFFF"));
    EXPECT_NE(img.pixelColor(84, 29), QColor("#FFFFFF"));
    EXPECT_EQ(img.pixelColor(85, 29), QColor("#FFFFFF"));
}

TEST_F(DelegateTest, SelectedCellIsBlueWithWhiteTextAndNoSeparator)
{
    model.setData(model.index(0, 1), QStringLiteral("WWWWWW"));
    // Black is set on purpose: selection must win over the foreground role, so no dark pixel may
    // remain.
    model.setData(model.index(0, 1), QColor(Qt::black), Qt::ForegroundRole);
    BasicDelegate d;
    const Painted p = paint(d, 0, 1, QStyle::State_Selected);
    const QColor blue("#3482EB");
    EXPECT_EQ(p.at(2, 2), blue);
    EXPECT_EQ(p.at(50, 29), blue);
    EXPECT_EQ(p.at(2, 29), blue);
    int white = 0, dark = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 30; ++y) {
            const QColor c = p.at(x, y);
            // Each comparison adds 0 or 1. Text edges blend into the blue, so just fully white
            // pixels count, and more than 10 are enough. The blue has a lightness of about 143,
            // well above the limit of 60 for dark.
            white += c == QColor(Qt::white);
            dark += c.lightness() < 60;
        }
    EXPECT_GT(white, 10);
    EXPECT_EQ(dark, 0);
}

// Row 2 is the last of three. The probe at x 50 lies clear of the edge insets, so white there
// means no line at all.
TEST_F(DelegateTest, LastRowHasNoSeparatorInAnyColumn)
{
    BasicDelegate d;
    for (int column = 0; column < 3; ++column) {
        const Painted p = paint(d, 2, column);
        EXPECT_EQ(p.at(50, 29), QColor("#FFFFFF")) << column;
    }
}

// Hover raises the separator's alpha from 25 to 65, that is from grey 233 to 199. With the hover
// style switched off the same mouse-over state must give the plain 233 again.
TEST_F(DelegateTest, HoverDarkensSeparatorOnlyWithHoverStyle)
{
    BasicDelegate d;
    Painted p = paint(d, 0, 1, QStyle::State_MouseOver);
    const int hovered = overWhite(65);
    EXPECT_TRUE(near(p.at(50, 29), QColor(hovered, hovered, hovered))) << p.at(50, 29).name().toStdString();

    d.enableHoverStyle(false);
    p = paint(d, 0, 1, QStyle::State_MouseOver);
    const int plain = overWhite(25);
    EXPECT_TRUE(near(p.at(50, 29), QColor(plain, plain, plain))) << p.at(50, 29).name().toStdString();
}

TEST_F(DelegateTest, TextAlignmentFromRoleAndCentredByDefault)
{
    const QColor white("#FFFFFF");
    model.setData(model.index(0, 1), QStringLiteral("MMMM"));
    model.setData(model.index(0, 1), QColor(Qt::black), Qt::ForegroundRole);
    BasicDelegate d;
    Painted p = paint(d, 0, 1);
    const int left = p.inkLeft(white), right = p.inkRight(white);
    // Without this, an unpainted text would give -1 at both ends and a meaningless middle.
    ASSERT_GE(left, 0);
    EXPECT_LE(qAbs((left + right) / 2 - 50), 2) << left << ".." << right;

    // An alignment of 0 is stored but names no direction, and it must fall back to centred just as
    // a missing role does.
    model.setData(model.index(0, 1), 0, Qt::TextAlignmentRole);
    p = paint(d, 0, 1);
    EXPECT_LE(qAbs((p.inkLeft(white) + p.inkRight(white)) / 2 - 50), 2);

    model.setData(model.index(0, 1), int(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
    p = paint(d, 0, 1);
    EXPECT_LE(p.inkLeft(white), 2);
    // Compared with the right end measured while centred, this shows the whole text moved left.
    EXPECT_LT(p.inkRight(white), right);
}

TEST_F(DelegateTest, ForegroundRoleColoursTheText)
{
    model.setData(model.index(0, 1), QStringLiteral("MMMM"));
    model.setData(model.index(0, 1), QColor(Qt::red), Qt::ForegroundRole);
    QFont big;
    // Large glyphs have strokes thick enough to hold pixels of pure red; in small text smoothing
    // could leave only blends, and the exact comparison would fail.
    big.setPixelSize(20);
    model.setData(model.index(0, 1), big, Qt::FontRole);
    BasicDelegate d;
    const Painted p = paint(d, 0, 1);
    bool red = false;
    for (int x = 0; x < 100 && !red; ++x)
        for (int y = 0; y < 28 && !red; ++y)
            red = p.at(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red);
}

TEST_F(DelegateTest, PictureSitsRightOfTheCentredText)
{
    const QColor red(Qt::red);
    model.setData(model.index(0, 1), solid(10, 10, red), Qt::DecorationRole);
    BasicDelegate d;
    // Empty text: the picture's left edge is the cell's centre; top = 15 - 5.
    Painted p = paint(d, 0, 1);
    EXPECT_EQ(p.at(50, 10), red);
    EXPECT_EQ(p.at(59, 19), red);
    EXPECT_EQ(p.at(49, 10), QColor("#FFFFFF"));
    EXPECT_EQ(p.at(60, 10), QColor("#FFFFFF"));
    EXPECT_EQ(p.at(50, 9), QColor("#FFFFFF"));

    // Odd height: the top is rounded up by half a pixel (15 - ceil(7 / 2)).
    model.setData(model.index(0, 1), solid(10, 7, red), Qt::DecorationRole);
    p = paint(d, 0, 1);
    EXPECT_EQ(p.at(50, 11), red);
    EXPECT_EQ(p.at(50, 10), QColor("#FFFFFF"));

    const QString text = QStringLiteral("abc");
    model.setData(model.index(0, 1), solid(10, 10, red), Qt::DecorationRole);
    model.setData(model.index(0, 1), text);
    p = paint(d, 0, 1);
    // Half the text's width from the centre, then a gap of 4 pixels. A text 20 pixels wide would
    // put the picture's left edge at 50 + 10 + 4 = 64. The width is measured in the default font,
    // so no font role may be set on this cell.
    const int x = 50 + QFontMetrics(QFont()).horizontalAdvance(text) / 2 + 4;
    EXPECT_EQ(p.at(x, 12), red);
    EXPECT_NE(p.at(x - 1, 12), red);
}

// A rounded corner shows as the marker colour, since the background leaves that pixel unpainted.
// It takes the last row together with an outer column: (2, 0) loses its lower left pixel and (2,
// 2) its lower right one, while inner corners and other rows stay square.
TEST_F(DelegateTest, BottomRoundedRoundsOnlyTheTablesOuterBottomCorners)
{
    BasicDelegate d;
    EXPECT_EQ(paint(d, 2, 0).at(0, 29), QColor("#FFFFFF"));

    d.setBottomRounded(true);
    EXPECT_EQ(paint(d, 2, 0).at(0, 29), kMarker);
    EXPECT_EQ(paint(d, 2, 0).at(99, 29), QColor("#FFFFFF"));
    EXPECT_EQ(paint(d, 2, 2).at(99, 29), kMarker);
    EXPECT_EQ(paint(d, 2, 1).at(0, 29), QColor("#FFFFFF"));
    EXPECT_EQ(paint(d, 1, 0).at(0, 29), QColor("#FFFFFF"));
    EXPECT_EQ(paint(d, 2, 0).at(0, 0), QColor("#FFFFFF"));
}

TEST_F(DelegateTest, JournalShowsOnlyTheCentredIconInColumnTwo)
{
    const QColor red(Qt::red);
    for (int column = 0; column < 3; ++column) {
        model.setData(model.index(0, column), QStringLiteral("MMMM"));
        model.setData(model.index(0, column), QColor(Qt::black), Qt::ForegroundRole);
        // All three columns get the same text and icon, so what differs in the result comes from
        // the column alone.
        model.setData(model.index(0, column), QIcon(solid(16, 16, red)), Qt::DecorationRole);
    }
    JournalDelegate d;

    Painted p = paint(d, 0, 2);
    EXPECT_EQ(p.at(50, 15), red);
    // A 16 by 16 icon centred in 100 by 30 starts at 50 - 8 = 42 and 15 - 8 = 7 and ends at 57 and
    // 22; x 41 and 58 are the first pixels beside it.
    EXPECT_EQ(p.at(42, 7), red);
    EXPECT_EQ(p.at(57, 22), red);
    EXPECT_EQ(p.at(41, 15), QColor("#FFFFFF"));
    EXPECT_EQ(p.at(58, 15), QColor("#FFFFFF"));
    int dark = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 28; ++y)
            dark += p.at(x, y).lightness() < 100;
    EXPECT_EQ(dark, 0);

    // Other columns: the text, and no picture.
    p = paint(d, 0, 0);
    int redPixels = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 30; ++y)
            redPixels += p.at(x, y) == red;
    EXPECT_EQ(redPixels, 0);
    EXPECT_GE(p.inkLeft(QColor("#FFFFFF")), 0);
}

TEST(DelegateInView, TableDrawsRowsSelectionAndSeparatorsThroughTheDelegate)
{
    QStandardItemModel model(3, 2);
    // Empty texts keep the cell centres, which are probed below, free of glyphs.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            model.setData(model.index(r, c), QString());
    QTableView view;
    view.setModel(&model);
    BasicDelegate delegate;
    delegate.setBottomRounded(true);
    // Otherwise a mouse pointer that happens to rest over the view could change the separator's
    // colour.
    delegate.enableHoverStyle(false);
    view.setItemDelegate(&delegate);
    // Grid lines would take the pixels at the cell edges where the separator is expected.
    view.setShowGrid(false);
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(30);
    view.horizontalHeader()->setDefaultSectionSize(100);
    view.setFrameShape(QFrame::NoFrame);
    // Two columns of 100 and three rows of 30 fill the view exactly.
    view.resize(200, 90);
    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // The viewport is grabbed, not the view, because visualRect() answers in viewport coordinates.
    const QImage img = view.viewport()->grab().toImage();
    const QRect row0 = view.visualRect(model.index(0, 1));
    const QRect row1 = view.visualRect(model.index(1, 1));
    EXPECT_EQ(img.pixelColor(row0.center()), QColor("#FFFFFF"));
    EXPECT_EQ(img.pixelColor(row1.center()), QColor("#3482EB"));
    const int sep = overWhite(25);
    EXPECT_TRUE(near(img.pixelColor(row0.center().x(), row0.bottom()), QColor(sep, sep, sep)));
    EXPECT_EQ(img.pixelColor(row1.center().x(), row1.bottom()), QColor("#3482EB"));
}
