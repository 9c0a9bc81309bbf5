#include "ui/framework/ErrorAwareApplication.h"

#include <QMessageBox>
#include <QWidget>

#include "ui/framework/app_log.h"

ErrorAwareApplication::ErrorAwareApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The main window hides to the tray: a box closed while it is hidden is
    // the last visible window, and the program would end without its quit.
    setQuitOnLastWindowClosed(false);
}

bool ErrorAwareApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        handleException(e, receiver);
    } catch (...) {
        handleUnknownException(receiver);
    }
    return false;
}

void ErrorAwareApplication::handleException(const std::exception& e, QObject* receiver)
{
    QWidget* window = receiver && receiver->isWidgetType() ? static_cast<QWidget*>(receiver)->window() : nullptr;
    if (!window) {
        APP_LOG(APP_LOG_INFO, "Error occured outside of a known window. Can't processed");
        return;
    }
    // Windows outside the two bases have no handler: they decline.
    bool handled = false;
    if (window->metaObject()->indexOfMethod("handleLocalException(std::exception)") >= 0)
        QMetaObject::invokeMethod(window, "handleLocalException", Qt::DirectConnection, Q_RETURN_ARG(bool, handled),
                                  Q_ARG(const std::exception&, e));
    if (handled)
        return;
    QWidget* parent = window->parentWidget();
    if (parent && parent->isWindow()) {
        QMetaObject::invokeMethod(parent, "handleChildError", Qt::QueuedConnection);
        window->close();
        return;
    }
    APP_LOG(APP_LOG_ERROR, "Error in top-level window was not handled locally");
}

void ErrorAwareApplication::handleUnknownException(QObject* receiver)
{
    APP_LOG(APP_LOG_ERROR, "CRIT: Caught an unknown exception");
    QWidget* parent = receiver && receiver->isWidgetType() ? static_cast<QWidget*>(receiver) : nullptr;
    // The toolkit's box, not the program's: nothing of the program's own
    // windows is trusted any more, and the program is about to end.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Critical error"),
                    QStringLiteral("An unknown critical exception wasn't processed. The application terminationg"),
                    QMessageBox::Ok, parent);
    box.exec();
    // A failure: the program's end (the drives locked) follows the loop, with
    // status 1.
    QCoreApplication::exit(1);
}
