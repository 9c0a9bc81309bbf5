/*
 * Divides the painting by column: both overrides test kIconColumn in opposite ways, so a cell gets
 * either the base class's text or its icon.
 */
#include "ui/journal/JournalDelegate.h"

#include <QIcon>
#include <QPainter>

JournalDelegate::JournalDelegate(QObject* parent) : BasicDelegate(parent) {}

void JournalDelegate::drawInnerText(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (index.column() != kIconColumn)
        BasicDelegate::drawInnerText(painter, option, index);
}

void JournalDelegate::drawInnerCore(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    if (index.column() != kIconColumn)
        return;
    // A cell without a decoration gives a null icon, and nothing is drawn.
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    if (!icon.isNull())
        icon.paint(painter, option.rect, Qt::AlignCenter, QIcon::Normal);
}
