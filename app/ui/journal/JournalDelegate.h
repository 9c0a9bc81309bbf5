#pragma once
#include "ui/widgets/BasicDelegate.h"

// The journal table's cells: column 2 shows its decoration icon alone,
// centred; the other columns show their text and no picture.
class JournalDelegate : public BasicDelegate {
    Q_OBJECT
public:
    explicit JournalDelegate(QObject* parent = nullptr);

    static constexpr int kIconColumn = 2;

protected:
    void drawInnerText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawInnerCore(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
