#pragma once
// The word a busy window shows when it refuses to close: a dark label over
// the bottom of the window, hidden again after a few seconds or when the
// window is idle again. The label and its timer are children of the window,
// made on the first note. GUI thread only.

#include <QString>

class QLabel;
class QTimer;
class QWidget;

class BusyNote {
public:
    explicit BusyNote(QWidget* window) : m_window(window) {}

    // Shows TEXT for a few seconds, measured to the window's width.
    void show(const QString& text);
    void hide();
    // Null until the first note.
    QLabel* label() const { return m_label; }

private:
    QWidget* m_window;
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
};
