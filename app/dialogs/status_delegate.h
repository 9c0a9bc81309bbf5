#pragma once
// Paints the state column of the administration dialog's table as a rounded
// pill in the state's colours; every other column as the styled delegate.

#include <QColor>
#include <QStyledItemDelegate>

class StatusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The column painted as a pill and the role holding its DeviceRowStatus.
    static constexpr int kStatusColumn = 1;
    static constexpr int kStatusRole = Qt::UserRole + 1;

    explicit StatusDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor m_uninitializedBackground{"#CCCCCC"};
    QColor m_uninitializedText{"#404040"};
    QColor m_initializedBackground{"#4CAF50"};
    QColor m_initializedText{Qt::white};
    QColor m_blockedBackground{"#F44336"};
    QColor m_blockedText{Qt::white};
    int m_radius = 5;
    int m_hPadding = 10;
    int m_vPadding = 5;
};
