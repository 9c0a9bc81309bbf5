// The program's message box: one text, an icon and a title chosen by type,
// one OK button that accepts. Build it, exec() it, destroy it. The box is
// never smaller than its form and grows to show the whole text.
#pragma once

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

private:
    void fitToText();

    Ui_MessageBox* ui;
    QVector<QString> m_titles; // by Type
    QVector<QPixmap> m_icons;  // by Type
    Type m_type;
};
