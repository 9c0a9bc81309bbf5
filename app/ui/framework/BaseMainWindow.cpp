/*
 * Hands the main window's errors to ErrorHandlerUtils, passing the window itself.
 */
#include "ui/framework/BaseMainWindow.h"

#include "ui/framework/ErrorHandlerUtils.h"

BaseMainWindow::BaseMainWindow(QWidget* parent) : QMainWindow(parent) {}

bool BaseMainWindow::handleLocalException(const std::exception& e)
{
    // Unlike BaseDialog, no fallback box follows: false goes back to the caller.
    return ErrorHandlerUtils::handleAppletException(e, this);
}

void BaseMainWindow::handleChildError()
{
    ErrorHandlerUtils::implementHandleChildError(this);
}
