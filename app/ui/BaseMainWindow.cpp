/*
 * Passes a main window's errors to ErrorHandlerUtils; unlike BaseDialog, it shows no box when
 * handleAppletException returns false.
 */
#include "ui/BaseMainWindow.h"

#include "ui/ErrorHandlerUtils.h"

BaseMainWindow::BaseMainWindow(QWidget* parent) : QMainWindow(parent) {}

bool BaseMainWindow::handleLocalException(const std::exception& e)
{
    return ErrorHandlerUtils::handleAppletException(e, this);
}

void BaseMainWindow::handleChildError()
{
    ErrorHandlerUtils::implementHandleChildError(this);
}
