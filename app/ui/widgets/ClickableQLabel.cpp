/*
 * Emits clicked() before QLabel handles the press; presses of other buttons go straight to QLabel.
 */
#include "ui/widgets/ClickableQLabel.h"

#include <QMouseEvent>

ClickableQLabel::ClickableQLabel(QWidget* parent, Qt::WindowFlags f) : QLabel(parent, f) {}

void ClickableQLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    QLabel::mousePressEvent(event);
}
