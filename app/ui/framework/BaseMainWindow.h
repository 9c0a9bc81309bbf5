#pragma once
#include <exception>

#include <QMainWindow>

// Base of the main window: like BaseDialog, but only main-applet errors are
// handled here; any other exception is declined (false).
class BaseMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit BaseMainWindow(QWidget* parent = nullptr);

    // A main-applet error: logged and shown in an Error box, true. Else false.
    Q_INVOKABLE virtual bool handleLocalException(const std::exception& e);

public Q_SLOTS:
    void handleChildError();
};
