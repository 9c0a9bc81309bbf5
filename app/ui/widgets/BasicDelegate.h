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

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    virtual void drawInnerText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawInnerCore(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    static QFont cellFont(const QModelIndex& index);

private:
    void fillCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QBrush m_rowBrush{QColor("#FFFFFF")};
    QColor m_selectedTextColour{"#FFFFFF"};
    QBrush m_selectionBrush{QColor("#3482EB")};
    QColor m_separatorColour{35, 35, 35, 25};
    QColor m_hoverSeparatorColour{35, 35, 35, 65};
    bool m_bottomRounded = false;
    bool m_hoverStyle = true;
    uint8_t m_separatorInset = 15;
};
