#include "ui/messages/BoxPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

BoxPlacement::BoxPlacement(QWidget* box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

void BoxPlacement::shown()
{
    QWidget* over = m_box->parentWidget() ? m_box->parentWidget()->window() : QApplication::activeWindow();
    if (!over || over == m_box || !over->isVisible())
        return;
    centreOver(over);
    // A window shown just before the box may not be placed yet: its frame
    // is where it was asked to be, not where the window manager puts it.
    m_over = over;
    over->installEventFilter(this);
}

void BoxPlacement::hidden()
{
    if (m_over)
        m_over->removeEventFilter(this);
    m_over = nullptr;
}

bool BoxPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box) {
        if (event->type() == QEvent::Show)
            shown();
        else if (event->type() == QEvent::Hide)
            hidden();
        // A box that grows to its text as it shows stays centred.
        else if (event->type() == QEvent::Resize && m_over && m_box->isVisible())
            centreOver(m_over);
    } else if (watched == m_over && m_box->isVisible() &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        centreOver(m_over);
    }
    return QObject::eventFilter(watched, event);
}

void BoxPlacement::centreOver(const QWidget* over)
{
    // The frame the window manager drew is the window the user sees.
    const QRect frame = over->frameGeometry();
    QRect placed(QPoint(0, 0), m_box->frameGeometry().size());
    placed.moveCenter(frame.center());
    if (const QScreen* screen = over->screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(qBound(room.left(), placed.left(), std::max(room.left(), room.right() - placed.width())));
        placed.moveTop(qBound(room.top(), placed.top(), std::max(room.top(), room.bottom() - placed.height())));
    }
    m_box->move(placed.topLeft());
}
