/*
 * Holds the plain functions behind the export-then-clear sequence: the two device steps and the
 * sentences shown when a step fails. The sequence calls readRecords first and clearRecords last,
 * with the file written in between; errors from either pass through to the runner. Nothing here
 * keeps state between calls.
 */
#include "core/journal_transfer.h"

#include <QCoreApplication>

#include <cerrno>

#include "core/device_operations.h"
#include "core/sx_parsers.h"
#include "ui/messages/device_error_text.h"

namespace JournalTransfer {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("JournalTransfer", text);
}

} // namespace

std::vector<EventItem> readRecords(const std::shared_ptr<Device>& device)
{
    return Parsers::EventItemParser::parseFromBytes(DeviceOperations::readEventLog(device));
}

void clearRecords(const std::shared_ptr<Device>& device)
{
    DeviceOperations::clearEventLog(device);
}

QString writeFailure(const std::exception& e)
{
    return DeviceErrors::userText(e);
}

QString clearRefused(const QString& deviceReason)
{
    return tr("The event log was written to the file, but the journal on the device was not cleared") +
           QLatin1Char('\n') + deviceReason;
}

QString systemReason(int errorNumber)
{
    // Codes that call for the same remedy share a sentence, such as EACCES with EPERM. A code
    // outside the list still reaches the user as its number: 24 ends in "(error 24)".
    switch (errorNumber) {
    case ENOSPC:
        return tr("The disk is full");
    case EDQUOT:
        return tr("The disk quota is used up");
    case EACCES:
    case EPERM:
        return tr("There is no permission to write to this folder");
    case EROFS:
        return tr("The disk is read-only");
    case ENOENT:
    case ENOTDIR:
        return tr("The folder does not exist");
    case EFBIG:
        return tr("The file is too large for this disk");
    case EIO:
        return tr("The disk reported a write error");
    default:
        return tr("The system refused to write the file (error %1)").arg(errorNumber);
    }
}

} // namespace JournalTransfer
