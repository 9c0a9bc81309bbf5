#pragma once
#include <QMetaType>
#include <QString>

#include <string>

#include "stolvex/BaseApplet.h"

// The drive's files, relative to a volume's mount path, tried in this order.
extern const std::string SX_FILE_NAME1;
extern const std::string SX_FILE_NAME2;
extern const std::string SX_FILE_NAME3;
extern const std::string SX_FILE_NAME4;
extern const std::string SX_FILE_NAME5;

// An arrival or departure as the device controller handles it.
struct InfoBuilderDevObj {
    InfoBuilderDevObj() = default;
    InfoBuilderDevObj(BaseApplet::TransmitBy by, const QString& deviceName, const QString& serialNumber)
        : transport(by), name(deviceName), serial(serialNumber)
    {
    }
    BaseApplet::TransmitBy transport = BaseApplet::CCID;
    QString name;   // PC/SC reader name, or the volume's mount path
    QString serial; // may be empty
};

class DeviceInfoBuilder {
public:
    // Whether an arrival is one of the program's drives; throws std::runtime_error.
    static InfoBuilderDevObj processTheEvent(InfoBuilderDevObj object);
    // The drive's serial number, never empty; throws when none is found. May
    // ask the drive (with the probe's short timings) and its SCSI device:
    // not for the GUI thread.
    static std::string serialNumberGet(InfoBuilderDevObj object);
    // The text inside the first non-empty parentheses of a reader name, or
    // empty: the first step of serialNumberGet, without any device command.
    static std::string serialFromReaderName(const std::string& readerName);
};

// The mount table writes a blank as the four characters \040.
void QStringNormalize(QString& text);
