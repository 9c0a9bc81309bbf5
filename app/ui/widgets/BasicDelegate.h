#pragma once
#include <cstdint>

#include <QBrush>
#include <QColor>
#include <QStyledItemDelegate>

// Cell painter of the program's tables: white rows, blue selection, a thin
// grey separator under every row but the last, the display text and, to the
// right of the centred text, an optional decoration picture.
class BasicDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BasicDelegate(QObject* parent = nullptr);

    void setBottomRounded(bool rounded) noexcept { m_bottomRounded = rounded; }
    void enableHoverStyle(bool enabled) noexcept { m_hoverStyle = enabled; }
    // Long texts wrap inside their cell, kept off its edges by the padding,
    // and the row is as tall as its longest cell (sizeHint). Off: one line per
    // line break, cut at the cell's edge.
    void setWrapText(bool wrap) noexcept { m_wrapText = wrap; }
    static constexpr int kWrapPaddingX = 8;
    static constexpr int kWrapPaddingY = 5;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The font a cell's text is drawn in.
    static QFont cellFont(const QModelIndex& index);
    // Where and what a cell shows of its text within the cell's rectangle.
    // Wrapped, the leading spaces that indent a text become a margin, so
    // that every wrapped line keeps the indentation.
    struct ShownText {
        QRect rect;
        QString text;
        int flags;
    };
    ShownText shownText(const QModelIndex& index, const QRect& cell) const;

protected:
    virtual void drawInnerText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawInnerCore(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    void fillCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QBrush m_rowBrush{QColor("#FFFFFF")};
    QColor m_selectedTextColour{"#FFFFFF"};
    QBrush m_selectionBrush{QColor("#3482EB")};
    QColor m_separatorColour{35, 35, 35, 25};
    QColor m_hoverSeparatorColour{35, 35, 35, 65};
    bool m_bottomRounded = false;
    bool m_hoverStyle = true;
    bool m_wrapText = false;
    uint8_t m_separatorInset = 15;
};
