// Fixed bilingual texts of the program: main-applet status words, button and
// check-box captions, a label, device-status names and the administration
// commands (and, at the end, the four-language messages that more than one
// window shows). Each table holds an English and a Russian map; a lookup reads the
// system language anew and takes the Russian text on a Russian system, the
// English one on every other (Japanese and Chinese included). A key that the
// chosen map lacks gives an empty string, never the other language's text.
//
// Each table's maps exist once in the process, built on first lookup and only
// read afterwards, so a lookup is safe from any thread and at any time of
// start-up. The wrappers below hold nothing themselves: Text4Button and its
// siblings are empty constants that reach those maps.
#pragma once

#include <cstdint>

#include <QMap>
#include <QString>

#include "ui/messages/UserLanguage.h"

template <typename Key> struct BilingualMaps {
    QMap<Key, QString> en;
    QMap<Key, QString> ru;
};

template <typename Key> class BilingualTextTable {
public:
    constexpr BilingualTextTable() = default;
    QString operator[](Key key) const;
    QString english(Key key) const;
    QString russian(Key key) const;

protected:
    // The table's one copy (TextTables.cpp instantiates one per key type).
    static const BilingualMaps<Key>& maps();
};

// Main-applet status words (the code of StolvexAppletException). Any 16-bit
// value may be passed; those not listed have no text.
enum StolvexAppletError : uint16_t {
    FS_CRYPTO_LIBRARIES_MISSING = 0x6504,
    FS_FILE_SYSTEM_ERROR = 0x6581,
    INVALID_APDU_COMMAND_LENGTH = 0x6700,
    MISSING_UNIXTIME_IN_APDU = 0x6701,
    ACCOUNT_AUTHENTICATION_RESET_REQUIRED = 0x6702,
    INVALID_PASSWORD = 0x6703,
    ACCOUNT_BLOCKED = 0x6704,
    ACCOUNT_ID_ALREADY_EXISTS = 0x6705,
    ACCOUNT_LABEL_ALREADY_EXISTS = 0x6706,
    ACCOUNT_NOT_FOUND = 0x6707,
    PRE_AUTHENTICATION_REQUIRED = 0x6708,
    RNG_GENERATION_ERROR = 0x6709,
    INVALID_COMMAND_DATA = 0x670B,
    INSUFFICIENT_PRIVILEGES = 0x670F,
    DEVICE_NOT_INITIALIZED = 0x6710,
    PASSWORD_POLICY_VIOLATION = 0x671E,
    PASSWORD_CHANGE_REQ = 0x671F,
    INVALID_SECURE_CHANNEL_COMMAND = 0x6721,
    EXPECTED_SECURE_CHANNEL_COMMAND = 0x6722,
    INVALID_PUBLIC_KEY_TYPE_FOR_SECURE_CHANNEL = 0x6725,
    EXHAUSTED_COUNTERS_FOR_SECURE_CHANNEL = 0x6727,
    QB_CALCULATION_ERROR = 0x6751,
    BETA_CALCULATION_ERROR = 0x6752,
    SHARED_SECRET_CALCULATION_ERROR = 0x6753,
    U2_CALCULATION_ERROR = 0x6754,
    MAC_COMPARISON_ERROR = 0x6755,
    EVENT_LOG_UPDATE_REQUIRED = 0x6760,
    PREVIOUS_DISK_DISCONNECT_REQUIRED = 0x6761,
    ITERNAL_MSCD2CCID_ERROR = 0xFFFF,
};

class AppletExceptionToUser {
public:
    class Errors : public BilingualTextTable<StolvexAppletError> {
    public:
        constexpr Errors() = default;
        using BilingualTextTable::operator[];
        // The text of an exception's code; codes outside 16 bits have none.
        QString operator[](int64_t code) const;
    };
    // The one process-wide table.
    static constexpr Errors errorsInstance{};
};

enum class ButtonText : int {
    Ok = 0,
    Cancel = 1,
    Connect = 2,
    Disconnect = 3,
    Yes = 4,
    No = 5,
    ConnectingSecuredPartition = 6,
    DisconnectingSecuredPartition = 7,
    EditInitTemplate = 8,
    CreateInitTemplate = 9,
};

enum class CheckBoxText : int {
    ReadOnly = 0,
    ReadWrite = 1,
};

enum class LabelText : int {
    JournalClearedAfterExport = 0,
};

enum class DeviceStatus : int {
    NotFound = 0,
    Initialized = 1,
    Uninitialized = 2,
    Connected = 3,
    Disconnected = 4,
    Blocked = 5,
    Undefined = 6,
};

// Commands of the device-administration dialog.
enum class ListCommand : int {
    InitializeByTemplate = 0,
    ExportEventLogs = 1,
    Unlocking = 2,
    FactoryReset = 3,
    RegulatoryControlPDSCh = 4,
    UpdatePDSCh = 5,
    Unknown = 6,
};

class Text4ButtonWrapper : public BilingualTextTable<ButtonText> {
public:
    constexpr Text4ButtonWrapper() = default;
};

class Text4CheckBoxWrapper : public BilingualTextTable<CheckBoxText> {
public:
    constexpr Text4CheckBoxWrapper() = default;
};

class Text4LabelWrapper : public BilingualTextTable<LabelText> {
public:
    constexpr Text4LabelWrapper() = default;
};

class Text4DeviceStatusWrapper : public BilingualTextTable<DeviceStatus> {
public:
    constexpr Text4DeviceStatusWrapper() = default;
};

class Text4ListWrapper : public BilingualTextTable<ListCommand> {
public:
    constexpr Text4ListWrapper() = default;
    using BilingualTextTable::operator[];
    // The command whose text in the current language is exactly `text`
    // (first in key order); ListCommand::Unknown when none is.
    ListCommand operator[](const QString& text) const;
};

constexpr Text4ButtonWrapper Text4Button{};
constexpr Text4CheckBoxWrapper Text4CheckBox{};
constexpr Text4LabelWrapper Text4Label{};
constexpr Text4DeviceStatusWrapper Text4DeviceStatus{};
constexpr Text4ListWrapper Text4CommandList{};

// Messages that the main window and the administration dialog both show.
namespace SharedMessages {
extern const LocalizedMessage kUnlockConfirmation; // English and Russian only
extern const LocalizedMessage kPdschControlPassed;
extern const LocalizedMessage kPdschControlFailed;
} // namespace SharedMessages
