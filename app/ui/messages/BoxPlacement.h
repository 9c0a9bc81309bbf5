#pragma once
// Where a box opens: centred over the window it speaks for (its parent's
// window, or without a parent the program's active window), inside the
// screen. While shown it follows that window when the window manager places
// or moves it, so a box raised as its window opens is not left where the
// window was before it was placed. Every box of the program (MessageFBox,
// MessageDialog) makes one, a child that watches the box's own show, size
// and hide.

#include <QObject>
#include <QPointer>

class QWidget;

class BoxPlacement : public QObject {
public:
    explicit BoxPlacement(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shown();
    void hidden();
    void centreOver(const QWidget* over);

    QWidget* m_box;
    QPointer<QWidget> m_over; // the window the box is centred over while shown
};
