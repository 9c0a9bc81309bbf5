/*
 * Serves several widgets with one filter, once installed through installEventFilter(), since both
 * signals carry the widget the event was sent to.
 */
#include "ui/widgets/HoverEventFilter.h"

#include <QEvent>

HoverEventFilter::HoverEventFilter(QObject* parent) : QObject(parent) {}

bool HoverEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        Q_EMIT HoverIn(watched);
        return true;
    case QEvent::Leave:
        Q_EMIT HoverOut(watched);
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
