#include "dialogs/status_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "dialogs/device_list_updater_worker.h"

StatusDelegate::StatusDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void StatusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != kStatusColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    const QString text = index.data(Qt::DisplayRole).toString();
    const int status = index.data(kStatusRole).toInt();

    QColor background = Qt::transparent;
    QColor textColour = option.palette.color(QPalette::Text);
    switch (static_cast<DeviceRowStatus>(status)) {
    case DeviceRowStatus::Uninitialized:
    case DeviceRowStatus::NotFound:
        background = m_uninitializedBackground;
        textColour = m_uninitializedText;
        break;
    case DeviceRowStatus::Initialized:
        background = m_initializedBackground;
        textColour = m_initializedText;
        break;
    case DeviceRowStatus::Blocked:
        background = m_blockedBackground;
        textColour = m_blockedText;
        break;
    }

    painter->fillRect(option.rect,
                      (option.state & QStyle::State_Selected) ? option.palette.highlight() : option.palette.base());

    const QFontMetrics metrics(option.font);
    const int w = metrics.horizontalAdvance(text) + m_hPadding;
    const int h = metrics.height() + m_vPadding;
    QRect pill(option.rect.right() - m_hPadding - w + 1, 0, w, h);
    pill.moveCenter(QPoint(pill.center().x(), option.rect.center().y()));

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(background);
    painter->drawRoundedRect(pill, m_radius, m_radius, Qt::AbsoluteSize);
    painter->setPen(textColour);
    painter->setFont(option.font);
    painter->drawText(pill, Qt::AlignCenter, text);
    painter->restore();
}

QSize StatusDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != kStatusColumn)
        return QStyledItemDelegate::sizeHint(option, index);
    const QFontMetrics metrics(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    return QSize(metrics.horizontalAdvance(text) + m_hPadding, metrics.height() + m_vPadding);
}
