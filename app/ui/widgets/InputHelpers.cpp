/*
 * Steps and clamps numbers held as text in line edits, and empties layouts and item models. The
 * numeric helpers share one parser and leave text that is no number as it is; a null field or
 * layout is ignored.
 */
#include "ui/widgets/InputHelpers.h"

#include <QLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QWidget>

namespace {

bool fieldNumber(const QLineEdit* field, long& value)
{
    bool ok = false;
    value = field->text().toLong(&ok, 10);
    return ok;
}

} // namespace

void limitInput(QLineEdit* field, int min, int max)
{
    if (!field)
        return;
    if (field->text().isEmpty()) {
        field->setText(QString::number(min));
        return;
    }
    long value = 0;
    if (!fieldNumber(field, value))
        return;
    if (value > max)
        field->setText(QString::number(max));
    if (value < min)
        field->setText(QString::number(min));
}

void decreaseValue(QLineEdit* field, long bound, uint8_t step)
{
    long value = 0;
    if (field && fieldNumber(field, value) && value > bound)
        field->setText(QString::number(value - step));
}

void increaseValue(QLineEdit* field, long bound, uint8_t step)
{
    long value = 0;
    if (field && fieldNumber(field, value) && value < bound)
        field->setText(QString::number(value + step));
}

void togglePasswordVisibility(QLineEdit* field, bool hide)
{
    if (field)
        field->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
}

void clearLayout(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deferred deletion lets a widget's own signal handler clear the layout that holds it.
        if (QWidget* w = item->widget())
            w->deleteLater();
        // For a nested layout the item is that layout itself, so the delete below frees it. It is
        // emptied first because deleting a layout does not delete its widgets.
        if (QLayout* nested = item->layout())
            clearLayout(nested);
        delete item;
    }
}

void allocateData(QStandardItemModel*& model)
{
    if (model) {
        model->clear();
        delete model;
        model = nullptr;
    }
    model = new QStandardItemModel();
    model->clear();
}
