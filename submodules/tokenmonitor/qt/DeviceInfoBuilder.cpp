/*
 * Checks device events and works out the serial number of the device behind them. processTheEvent
 * returns its object unchanged when the transport's check passes and throws otherwise.
 * serialNumberGet tries the serial already in the object, then the reader name for CCID, then the
 * device itself, then SCSI, and throws if all come back empty.
 */
#include "stolvex/Device.h"

#include "tokenmonitor/DeviceInfoBuilder.h"

#include <sys/stat.h>

#include <memory>
#include <regex>
#include <stdexcept>

#include "stolvex/SCSI.h"
#include "stolvex/TunnelFileTransport.h"

const std::string SX_FILE_NAME1 = "readme.pdf";
const std::string SX_FILE_NAME2 = "stolvex.exe";
const std::string SX_FILE_NAME3 = "Windows/stolvex.exe";
const std::string SX_FILE_NAME4 = "Windows_x64/stolvex.exe";
const std::string SX_FILE_NAME5 = "Windows_x86/stolvex.exe";

void QStringNormalize(QString& text)
{
    // Mount tables write a space in a path as \040, so "/media/MY\040DISK" becomes "/media/MY
    // DISK". Without this the stat calls in processTheEvent would look for a path that does not
    // exist.
    text.replace(QStringLiteral("\\040"), QStringLiteral(" "), Qt::CaseSensitive);
}

InfoBuilderDevObj DeviceInfoBuilder::processTheEvent(InfoBuilderDevObj object)
{
    switch (object.transport) {
    case BaseApplet::MSCD2CCID: {
        QString normalized = object.name;
        QStringNormalize(normalized);
        const std::string mountPath = normalized.toUtf8().toStdString();
        // One of these files at the mount point is enough to accept the drive.
        for (const std::string* file :
             {&SX_FILE_NAME1, &SX_FILE_NAME2, &SX_FILE_NAME3, &SX_FILE_NAME4, &SX_FILE_NAME5}) {
            struct stat st {};
            if (stat((mountPath + "/" + *file).c_str(), &st) == 0)
                return object;
        }
        throw std::runtime_error("Error can't found file for mscd2ccid");
    }
    case BaseApplet::CCID:
        if (!object.serial.isEmpty())
            return object;
        throw std::runtime_error("Do not have serial number");
    default:
        throw std::runtime_error("Event wasn't processed");
    }
}

std::string DeviceInfoBuilder::serialFromReaderName(const std::string& readerName)
{
    // Takes the first non-empty group in parentheses: "Reader (A12) (B)" gives "A12", while "()"
    // does not match. No match gives an empty string, which lets serialNumberGet go on to its next
    // source.
    static const std::regex inParentheses("\\(([^)]+)\\)", std::regex::ECMAScript);
    std::smatch match;
    if (std::regex_search(readerName, match, inParentheses))
        return match[1].str();
    return std::string();
}

std::string DeviceInfoBuilder::serialNumberGet(InfoBuilderDevObj object)
{
    std::string result = object.serial.toUtf8().toStdString();
    const std::string name = object.name.toUtf8().toStdString();

    if (object.transport == BaseApplet::CCID && result.empty())
        result = serialFromReaderName(name);
    if (result.empty()) {
        // A drive that does not answer costs the probe's time, not minutes.
        auto device = std::make_unique<Device>(object.transport, name, std::string(),
                                               TunnelFileTransport::factory(TunnelFileTransport::probeSettings()));
        result = device->getSerialNumber();
    }
    if (result.empty())
        result = SCSI(name, SCSI::PATH2DEV).getSerialNum();
    if (result.empty())
        throw std::runtime_error("Couldn't got serial number");
    return result;
}
