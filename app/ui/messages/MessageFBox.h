// The program's message box: one text, an icon and a title chosen by type,
// one OK button that accepts. Build it, exec() it, destroy it. The box is
// never smaller than its form and grows to show the whole text.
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
    // TEXT as a box shows it at most WIDTH wide in FONT: a word that starts
    // a path ("/" or "~/") breaks nowhere inside, and a word wider than the
    // box is elided in its middle, so its start and end stay in sight. The
    // widest word's width goes to widestWord: the least width of the text.
    static QString wrappedForBox(const QString& text, const QFont& font, int width, int* widestWord = nullptr);

private:
    void fitToText(const QString& text);

    Ui_MessageBox* ui;
    QVector<QString> m_titles; // by Type
    QVector<QPixmap> m_icons;  // by Type
    Type m_type;
};
