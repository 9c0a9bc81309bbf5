#include "ui/BaseDialog.h"

#include "stolvex/CardException.h"
#include "stolvex/Logger.h"
#include "ui/ErrorHandlerUtils.h"

namespace {

// PC/SC results that mean the drive stopped answering, or is gone.
bool driveSilent(int64_t code)
{
    switch (static_cast<uint32_t>(code)) {
    case 0x8010000AU: // SCARD_E_TIMEOUT
    case 0x80100013U: // SCARD_F_COMM_ERROR
    case 0x80100016U: // SCARD_E_NOT_TRANSACTED
    case 0x80100066U: // SCARD_W_UNRESPONSIVE_CARD
    case 0x80100067U: // SCARD_W_UNPOWERED_CARD
        return true;
    default:
        return false;
    }
}

bool driveRemoved(int64_t code)
{
    switch (static_cast<uint32_t>(code)) {
    case 0x80100009U: // SCARD_E_UNKNOWN_READER
    case 0x8010000CU: // SCARD_E_NO_SMARTCARD
    case 0x80100017U: // SCARD_E_READER_UNAVAILABLE
    case 0x80100069U: // SCARD_W_REMOVED_CARD
        return true;
    default:
        return false;
    }
}

} // namespace

BaseDialog::BaseDialog(QWidget* parent) : QDialog(parent) {}

QString BaseDialog::userText(const std::exception& e)
{
    if (const auto* card = dynamic_cast<const CardException*>(&e)) {
        if (driveSilent(card->code))
            return tr("The drive did not answer");
        if (driveRemoved(card->code))
            return tr("The drive was removed");
    }
    return QString::fromUtf8(e.what());
}

bool BaseDialog::handleLocalException(const std::exception& e)
{
    if (ErrorHandlerUtils::handleAppletException(e, this))
        return true;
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
