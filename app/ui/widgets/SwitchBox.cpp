/*
 * Draws the switch from its value and two mouse flags, and turns mouse events into changes of
 * them. Each handler updates its field and then repaints at once, so the picture follows the
 * fields.
 */
#include "ui/widgets/SwitchBox.h"

#include <QMouseEvent>

SwitchBox::SwitchBox(QWidget* parent) : QWidget(parent)
{
    // Registering the name lets stateChanged travel through queued connections.
    qRegisterMetaType<SwitchBoxState>("SwitchBoxState");
    setFixedSize(40, 20);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void SwitchBox::setState(SwitchBoxState state)
{
    m_state = state;
    repaint();
}

const QBrush& SwitchBox::trackBrush() const noexcept
{
    if (m_state == SwitchBoxOn)
        return m_pressed ? m_onPressedBrush : m_hover ? m_onHoverBrush : m_onBrush;
    return m_pressed ? m_offPressedBrush : m_hover ? m_offHoverBrush : m_offBrush;
}

void SwitchBox::paintEvent(QPaintEvent*)
{
    const QRect r = rect();
    m_painter.begin(this);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(trackBrush());
    // The radius is half the height of 20, which makes the ends full half circles.
    m_painter.drawRoundedRect(r, 10, 10);
    m_painter.setBrush(Qt::white);
    // The knob is 14 pixels across: x runs from 23 to 36 when on and from 3 to 16 when off.
    if (m_state == SwitchBoxOn)
        m_painter.drawEllipse(QRect(QPoint(r.right() - 16, r.bottom() - 16), QPoint(r.right() - 3, r.bottom() - 3)));
    else
        m_painter.drawEllipse(QRect(QPoint(r.left() + 3, r.bottom() - 16), QPoint(r.left() + 16, r.bottom() - 3)));
    m_painter.end();
}

void SwitchBox::enterEvent(QEvent*)
{
    m_hover = true;
    repaint();
}

void SwitchBox::leaveEvent(QEvent*)
{
    m_hover = false;
    repaint();
}

void SwitchBox::mousePressEvent(QMouseEvent*)
{
    m_pressed = true;
    repaint();
}

void SwitchBox::mouseReleaseEvent(QMouseEvent*)
{
    m_state = m_state == SwitchBoxOn ? SwitchBoxOff : SwitchBoxOn;
    // The new value is stored first, so a slot that calls state() already sees it.
    Q_EMIT stateChanged(m_state);
    m_pressed = false;
    repaint();
}
