/*
 * Turns an exception that reaches a dialog into a log entry and an error box, unless
 * ErrorHandlerUtils has dealt with it first.
 */
#include "ui/BaseDialog.h"

#include "ui/device_error_text.h"
#include "stolvex/CardException.h"
#include "stolvex/Logger.h"
#include "ui/ErrorHandlerUtils.h"

BaseDialog::BaseDialog(QWidget* parent) : QDialog(parent) {}

QString BaseDialog::userText(const std::exception& e)
{
    return DeviceErrors::userText(e);
}

bool BaseDialog::handleLocalException(const std::exception& e)
{
    if (ErrorHandlerUtils::handleAppletException(e, this))
        return true;
    // The cast only chooses the wording of the log entry; both kinds go on to the same box.
    if (dynamic_cast<const CardException*>(&e))
        SX_LOG(SX_LOG_ERROR, "BaseWindow handled CardException: %s", e.what());
    else
        SX_LOG(SX_LOG_ERROR, "BaseWindow handled std::exception: %s", e.what());
    ErrorHandlerUtils::showErrorBox(userText(e), this);
    return true;
}

void BaseDialog::handleChildError()
{
    ErrorHandlerUtils::implementHandleChildError(this);
}
