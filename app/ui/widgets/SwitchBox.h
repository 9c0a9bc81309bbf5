/*
 * Declares the switch's value type and its widget, which keeps the value and the mouse flags
 * apart.
 */
#pragma once
#include <QBrush>
#include <QMetaType>
#include <QPainter>
#include <QWidget>

enum SwitchBoxState : int {
    SwitchBoxOff = 0,
    SwitchBoxOn = 1,
};
Q_DECLARE_METATYPE(SwitchBoxState)

// The program's two-state toggle switch (40 x 20). Every mouse release flips
// the state and reports it; setState changes it silently.
class SwitchBox : public QWidget {
    Q_OBJECT
public:
    explicit SwitchBox(QWidget* parent = nullptr);

    void setState(SwitchBoxState state);
    SwitchBoxState state() const noexcept { return m_state; }

Q_SIGNALS:
    // Comes from the mouse release alone, so a slot may call setState() without setting off
    // another signal.
    void stateChanged(SwitchBoxState state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Picks by value first, then pressed before hover, then the plain brush.
    const QBrush& trackBrush() const noexcept;

    QBrush m_onBrush{QColor("#E74117")};
    QBrush m_onHoverBrush{QColor("#E03F16")};
    QBrush m_onPressedBrush{QColor("#C93813")};
    QBrush m_offBrush{QColor("#DADADA")};
    QBrush m_offHoverBrush{QColor("#999999")};
    QBrush m_offPressedBrush{QColor("#C6C6C6")};
    // Active just between begin() and end() in paintEvent(); a return between the two would leave
    // it open on the widget.
    QPainter m_painter;
    SwitchBoxState m_state = SwitchBoxOff;
    bool m_hover = false;
    bool m_pressed = false;
};
