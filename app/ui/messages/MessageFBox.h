// The program's message box: one text, an icon and a title chosen by type,
// one OK button that accepts. Build it, exec() it, destroy it. The box is
// never smaller than its form and grows to show the whole text; it opens
// over the window it speaks for (BoxPlacement).
#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QVector>

#include "ui/framework/BaseDialog.h"

class Ui_MessageBox;

class MessageFBox : public BaseDialog {
    Q_OBJECT
    // The box's Type, for tests and tools that answer boxes.
    Q_PROPERTY(int messageType READ messageType)

public:
    enum Type : int { Information = 0, Confirmation = 1, Success = 2, Error = 3, Warning = 4 };

    MessageFBox(const QString& text, QWidget* parent, Type type);
    ~MessageFBox() override;

    // The one call that puts a message before the user: builds the box, runs
    // it modally and destroys it. Returns exec()'s result.
    static int tell(const QString& text, QWidget* parent, Type type);

    int messageType() const { return m_type; }

    // A path as a message quotes it: its blanks do not break the line, so
    // the box keeps it whole.
    static QString quotedPath(const QString& path);
    // TEXT with each path (a word starting with "/" or "~/") wider than
    // WIDTH in FONT elided in its middle, so its start and end stay in
    // sight; the widest path's width goes to widestWord: the least width of
    // the text. Other words are left to the label's wrapping.
    static QString elideLongWords(const QString& text, const QFont& font, int width, int* widestWord = nullptr);
    // TEXT for a label LINEWIDTH wide: a word starting a path ("/" or "~/")
    // that would break at the end of a line starts the next line instead, so
    // it shows whole. Nothing else of the text changes.
    static QString breakBeforePaths(const QString& text, const QFont& font, int lineWidth);

private:
    void fitToText(const QString& text);

    Ui_MessageBox* ui;
    QVector<QString> m_titles; // by Type
    QVector<QPixmap> m_icons;  // by Type
    Type m_type;
};
