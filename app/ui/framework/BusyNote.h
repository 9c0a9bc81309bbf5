#pragma once
// The word a busy window shows: a dark label over the bottom of the window.
// A short note (a refused close) is hidden again after a few seconds; a
// lasting one (what the window waits for) stays until hide(), and comes back
// once a short note shown over it has gone. The label and its timer are
// children of the window, made on the first note. GUI thread only.

#include <QString>

class QLabel;
class QTimer;
class QWidget;

class BusyNote {
public:
    explicit BusyNote(QWidget* window) : m_window(window) {}

    // Shows TEXT for a few seconds, measured to the window's width.
    void show(const QString& text);
    // Shows TEXT until hide().
    void showLasting(const QString& text);
    // Hides the note, the lasting one included.
    void hide();
    // Null until the first note.
    QLabel* label() const { return m_label; }

private:
    void place(const QString& text);

    QWidget* m_window;
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
    QString m_lasting;
};
