#pragma once
#include <exception>

#include <QApplication>

// The program's application object. An exception that escapes any event
// handler or slot stops at notify(): a standard exception goes to the
// receiving window's handleLocalException (a window that declines is closed
// and its parent closes its other child windows on the next turn of the
// event loop); any other exception ends the event loop with 1 after the
// "Critical error" box. notify() then reports the event as not handled.
//
// Closing a window never ends the program, the last visible one included:
// the program ends only by its quit.
class ErrorAwareApplication : public QApplication {
    Q_OBJECT
public:
    ErrorAwareApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    void handleException(const std::exception& e, QObject* receiver);
    void handleUnknownException(QObject* receiver);
};
