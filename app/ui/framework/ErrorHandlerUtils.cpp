/*
 * Reacts to errors in two ways: it closes the child windows of a widget, or it shows an applet
 * error to the user. handleAppletException picks out StolvexAppletException by its run-time type
 * and passes the text to showErrorBox; its bool tells the caller whether the error is dealt with.
 */
#include "ui/framework/ErrorHandlerUtils.h"

#include <QPointer>
#include <QWidget>

#include "ui/messages/device_error_text.h"
#include "ui/framework/app_log.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/messages/MessageFBox.h"

void ErrorHandlerUtils::implementHandleChildError(QWidget* widget)
{
    if (!widget)
        return;
    // A close handler may reparent or delete siblings: walk a guarded copy.
    QList<QPointer<QWidget>> windows;
    for (QObject* child : widget->children()) {
        // children() also holds layouts and embedded widgets. A button fails isWindow() and is
        // skipped, while a dialog with this parent passes.
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->isWindow())
            windows.append(w);
    }
    for (const QPointer<QWidget>& w : windows) {
        if (!w)
            continue;
        APP_LOG(APP_LOG_INFO, "Closing child window: '%s'", w->objectName().toUtf8().constData());
        w->close();
    }
}

bool ErrorHandlerUtils::handleAppletException(const std::exception& e, QWidget* parent)
{
    // The cast needs the original object by reference: a copy made as std::exception would lose
    // the derived type and give null here.
    const auto* applet = dynamic_cast<const StolvexAppletException*>(&e);
    if (!applet)
        return false;
    const QString code = QString::number(applet->code);
    const QString text = DeviceErrors::userText(e);
    APP_LOG(APP_LOG_WARNING, "BaseWindow handled AppletException(code %s): %s", code.toUtf8().constData(),
            text.toUtf8().constData());
    showErrorBox(text, parent);
    return true;
}

void ErrorHandlerUtils::showErrorBox(const QString& text, QWidget* parent)
{
    MessageFBox::tell(text, parent, MessageFBox::Error);
}
