// The program's confirmation dialog: a title, a bold header, optional grey
// details, an icon and the caller's buttons in display order. The buttons
// become children of the dialog (destroyed with it unless their creator
// deletes them first). After exec(), clickedButton() tells which was clicked.
// It opens over the window it speaks for (BoxPlacement).
#pragma once

#include <vector>

#include <QPointer>
#include <QString>

#include "ui/framework/BaseDialog.h"
#include "ui/messages/MessageDialogButton.h"

class Ui_MessageDialog;

class MessageDialog : public BaseDialog {
    Q_OBJECT

public:
    // Note: Warning and Error swap places against MessageFBox::Type.
    enum ICO : int { Info = 0, Question = 1, Success = 2, Warning = 3, Error = 4 };

    MessageDialog(const QString& title, const QString& header, const QString& details, ICO icon,
                  const std::vector<MessageDialogButton*>& buttons, QWidget* parent = nullptr);
    ~MessageDialog() override;

    // The button clicked last; null before the first click, and again if
    // that button was deleted since.
    MessageDialogButton* clickedButton() const { return m_clickedButton; }

    // A modal one-button ("ОК") dialog over the window OVER; returns when it
    // closes.
    static void displaySuccessfullMessage(const QString& title, const QString& header, const QString& details,
                                          QWidget* over);
    static void displayWarningMessage(const QString& title, const QString& header, const QString& details,
                                      QWidget* over);

private:
    void onButtonClicked(MessageDialogButton* button);

    Ui_MessageDialog* ui;
    QPointer<MessageDialogButton> m_clickedButton;
};
