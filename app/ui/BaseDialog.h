#pragma once
#include <exception>

#include <QDialog>

// Base of every dialog. An exception thrown from one of its event handlers
// or slots arrives at handleLocalException (see ErrorAwareApplication); the
// dialog shows it in an Error box and stays open, so a failed operation never
// ends silently.
class BaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit BaseDialog(QWidget* parent = nullptr);

    // Logs e and shows its user text in a modal Error box; always true.
    Q_INVOKABLE virtual bool handleLocalException(const std::exception& e);

    // The user text for a failure (DeviceErrors::userText).
    static QString userText(const std::exception& e);

public Q_SLOTS:
    void handleChildError();
};
