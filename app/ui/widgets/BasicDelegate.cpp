/*
 * Paints table cells in layers and measures rows for wrapped text. For each cell, paint() fills
 * the background, draws the text, then the picture, and last the separator line, so later layers
 * lie over earlier ones. Text drawing and row sizing both go through shownText() and cellFont(),
 * which keeps the measured height in step with what is painted. A subclass can replace the text or
 * picture step and still keep the background and the separators.
 */
#include "ui/widgets/BasicDelegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>

namespace {
// Pixels a table's grid and rounding take from a column's width.
constexpr int kGridSlack = 2;
// Radius of the outer bottom corners of a table whose last row is rounded.
constexpr qreal kBottomCornerRadius = 5;
} // namespace

BasicDelegate::BasicDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// A cell without a font of its own gets a default QFont, which is the application's font; the font
// in the view's option is not consulted.
QFont BasicDelegate::cellFont(const QModelIndex& index)
{
    const QVariant v = index.data(Qt::FontRole);
    return v.canConvert<QFont>() ? qvariant_cast<QFont>(v) : QFont();
}

BasicDelegate::ShownText BasicDelegate::shownText(const QModelIndex& index, const QRect& cell) const
{
    QString text = index.data(Qt::DisplayRole).toString();
    if (!m_wrapText)
        return {cell, text, 0};
    // Spaces are counted at the start of the whole text, so its first line sets the margin for all
    // lines. With two leading spaces of 4 pixels each the margin is 8, and the text starts 16
    // pixels from the cell's left edge.
    int indent = 0;
    while (indent < text.size() && text.at(indent) == QLatin1Char(' '))
        ++indent;
    const int margin = indent * QFontMetrics(cellFont(index)).horizontalAdvance(QLatin1Char(' '));
    // The spaces now live in the margin, so they are stripped from each line, or the indentation
    // would count twice. The user's own line breaks stay; the last trim drops blank lines at
    // either end.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    return {cell.adjusted(kWrapPaddingX + margin, kWrapPaddingY, -kWrapPaddingX, -kWrapPaddingY),
            lines.join(QLatin1Char('\n')).trimmed(), Qt::TextWordWrap};
}

QSize BasicDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_wrapText)
        return QStyledItemDelegate::sizeHint(option, index);
    // The view hands the column's width in option.rect when it sizes rows.
    // The cell it paints can be a grid line narrower than the column; the
    // height is measured for that width so no wrapped line is cut.
    const ShownText shown = shownText(index, QRect(0, 0, option.rect.width() - kGridSlack, 0));
    const QFontMetrics metrics(cellFont(index));
    // The height of 100000 leaves the text free to grow downwards, so just the width forces
    // wrapping. A column narrower than its padding would give a width of zero or less, hence the
    // minimum of 1.
    const QRect need = metrics.boundingRect(QRect(0, 0, qMax(1, shown.rect.width()), 100000), shown.flags, shown.text);
    // A text of several lines gets one line to spare: the row must never cut
    // its last line where the painted width wraps a word sooner.
    const int spare = need.height() > metrics.lineSpacing() ? metrics.lineSpacing() : 0;
    // The subtraction yields the padding plus the indentation margin, to which the text's own
    // width is added. In a 200 pixel column without indentation the text area is 182, so a text
    // 150 wide asks for 198 - 182 + 150 = 166. Three lines of 15 pixels ask for a height of 45 +
    // 15 + 10 = 70.
    return QSize(option.rect.width() - kGridSlack - shown.rect.width() + need.width(),
                 need.height() + spare + 2 * kWrapPaddingY);
}

// Changes the painter's render hint on the rounded path, so it relies on paint() to save and
// restore the painter around it.
void BasicDelegate::fillCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QBrush& brush = (option.state & QStyle::State_Selected) ? m_selectionBrush : m_rowBrush;
    const QRectF r(option.rect);
    const QAbstractItemModel* model = index.model();
    const bool lastRow = model && index.row() == model->rowCount(index.parent()) - 1;
    const bool firstColumn = index.column() == 0;
    const bool lastColumn = model && index.column() == model->columnCount(index.parent()) - 1;
    // Just the first and last cell of the last row can carry a rounded corner; a table of one
    // column gets both on the same cell.
    if (!(m_bottomRounded && lastRow && (firstColumn || lastColumn))) {
        painter->fillRect(r, brush);
        return;
    }
    // Round only the table's outer bottom corners; every other edge stays square.
    const qreal rad = qMin(kBottomCornerRadius, qMin(r.width(), r.height()) / 2);
    // The outline runs clockwise from the top left; each quadTo uses the square corner as its
    // control point and ends one radius further along the next edge.
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    if (lastColumn) {
        path.lineTo(r.right(), r.bottom() - rad);
        path.quadTo(r.bottomRight(), QPointF(r.right() - rad, r.bottom()));
    } else {
        path.lineTo(r.bottomRight());
    }
    if (firstColumn) {
        path.lineTo(r.left() + rad, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - rad));
    } else {
        path.lineTo(r.bottomLeft());
    }
    path.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, brush);
}

void BasicDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setPen(Qt::NoPen);
    fillCell(painter, option, index);
    painter->restore();

    drawInnerText(painter, option, index);
    drawInnerCore(painter, option, index);

    const QAbstractItemModel* model = index.model();
    // A selected row shows no separator, and neither does the last row. Without a model the last
    // row cannot be told, so nothing is drawn.
    if ((option.state & QStyle::State_Selected) || !model || index.row() == model->rowCount(index.parent()) - 1)
        return;
    const bool hovered = (option.state & QStyle::State_MouseOver) && m_hoverStyle;
    const QRect& r = option.rect;
    int x1 = r.left();
    int x2 = r.right();
    // The inset applies at the table's outer ends alone, so the line runs unbroken across inner
    // columns. A single column from 0 to 99 is drawn from 15 to 84.
    if (index.column() == 0)
        x1 += m_separatorInset;
    if (index.column() == model->columnCount(index.parent()) - 1)
        x2 -= m_separatorInset;
    const QPen oldPen = painter->pen();
    painter->setPen(hovered ? m_hoverSeparatorColour : m_separatorColour);
    painter->drawLine(x1, r.bottom(), x2, r.bottom());
    painter->setPen(oldPen);
}

void BasicDelegate::drawInnerText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ShownText shown = shownText(index, option.rect);
    const QFont font = cellFont(index);
    const QVariant fg = index.data(Qt::ForegroundRole);
    QColor colour;
    // The model may give the foreground as a brush or as a colour; the brush is tried first, and
    // the colour steps in when that yields nothing valid.
    if (fg.canConvert<QBrush>())
        colour = qvariant_cast<QBrush>(fg).color();
    if (!colour.isValid() && fg.canConvert<QColor>())
        colour = qvariant_cast<QColor>(fg);
    // A model that sets no alignment yields 0 here, which is taken as centred both ways.
    int alignment = index.data(Qt::TextAlignmentRole).toInt();
    if (alignment == 0)
        alignment = Qt::AlignHCenter | Qt::AlignVCenter;

    painter->save();
    painter->setFont(font);
    painter->setPen((option.state & QStyle::State_Selected) ? m_selectedTextColour : colour);
    painter->drawText(shown.rect, alignment | shown.flags, shown.text);
    painter->restore();
}

void BasicDelegate::drawInnerCore(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (!decoration.isValid())
        return;
    const QPixmap picture = qvariant_cast<QPixmap>(decoration);
    if (picture.isNull())
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    const int tw = QFontMetrics(cellFont(index)).horizontalAdvance(text);
    const QRect& r = option.rect;
    const int ph = picture.height();
    // The picture starts where centred text ends, plus a gap of 4. In a cell 100 wide at x = 0
    // with text 40 wide, that is 50 + 20 + 4 = 74.
    int x = r.left() + r.width() / 2 + tw / 2;
    if (!text.isEmpty())
        x += 4;
    const int y = r.top() + r.height() / 2 - (ph + 1) / 2;
    painter->drawPixmap(x, y, picture);
}
