/*
 * Turns enum keys such as error codes, button captions and device states into English or Russian
 * text. Constant rows of UTF-8 literals are turned by build() into two maps, one per language,
 * which mapsOf() keeps for the rest of the run after the first lookup. BilingualTextTable reaches
 * them through maps() and picks the language at each call. The end of the code adds a lookup by
 * numeric code, one from a caption back to its command, and whole messages that stand outside the
 * tables.
 */
#include "ui/messages/TextTables.h"

#include "ui/messages/UserLanguage.h"

namespace {

// One key with its two texts, English first; a swapped pair compiles and shows up only as text in
// the wrong language. A row that leaves out a text holds a null pointer there, which fromUtf8()
// turns into a null string.
template <typename Key> struct Row {
    Key key;
    const char* en;
    const char* ru;
};

// N is deduced from the array, so a row can be added without changing a count. insert() replaces
// an existing entry, so if a key appears twice the later row wins without any warning.
template <typename Key, size_t N> BilingualMaps<Key> build(const Row<Key> (&rows)[N])
{
    BilingualMaps<Key> maps;
    for (const Row<Key>& r : rows) {
        maps.en.insert(r.key, QString::fromUtf8(r.en));
        maps.ru.insert(r.key, QString::fromUtf8(r.ru));
    }
    return maps;
}

using E = StolvexAppletError;
// A code without a row yields a null string, not a general message, so callers have to be ready
// for empty text.
const Row<E> kAppletErrors[] = {
    {FS_CRYPTO_LIBRARIES_MISSING, "Missing cryptographic libraries", "Отсутствуют криптографические библиотеки"},
    {FS_FILE_SYSTEM_ERROR, "Error working with file system", "Ошибка при работе с файловой системой"},
    {INVALID_APDU_COMMAND_LENGTH, "Incorrect APDU command length", "Неверная длина команды APDU"},
    {MISSING_UNIXTIME_IN_APDU, "The APDU command does not have a \"UNIXTIME\" field",
     "Команда не содержит поле со временем"},
    {ACCOUNT_AUTHENTICATION_RESET_REQUIRED, "Account authentication reset required",
     "Требуется сброс аутентификации аккаунта"},
    {INVALID_PASSWORD, "Incorrect password entered", "Введён неверный пароль"},
    {ACCOUNT_BLOCKED, "Account blocked", "Аккаунт заблокирован"},
    {ACCOUNT_ID_ALREADY_EXISTS, "An account with the specified ID already exists",
     "Аккаунт с указанным идентификатором уже существует"},
    {ACCOUNT_LABEL_ALREADY_EXISTS, "An account with the label already exists",
     "Аккаунт с таким ярлыком уже существует"},
    {ACCOUNT_NOT_FOUND, "Account does not exist", "Аккаунт не найден"},
    {PRE_AUTHENTICATION_REQUIRED, "Pre-authentication required", "Требуется предварительная аутентификация"},
    {RNG_GENERATION_ERROR, "Pseudo-random sequence generation failed with error",
     "Ошибка генерации псевдослучайной последовательности"},
    {INVALID_COMMAND_DATA, "Incorrect command data", "Неверные данные команды"},
    {INSUFFICIENT_PRIVILEGES, "You do not have permission to execute the command",
     "Недостаточно прав для выполнения команды"},
    {DEVICE_NOT_INITIALIZED, "The device is not initialized to execute the commands sent",
     "Устройство не инициализировано для выполнения команд"},
    {PASSWORD_POLICY_VIOLATION, "The password does not comply with the password policies",
     "Пароль не соответствует требованиям политики безопасности"},
    {PASSWORD_CHANGE_REQ, "The current account password needs to be changed",
     "Необходимо изменить текущий пароль аккаунта"},
    {INVALID_SECURE_CHANNEL_COMMAND, "Invalid secure channel command", "Недопустимая команда защищённого канала"},
    {EXPECTED_SECURE_CHANNEL_COMMAND, "Awaiting command via secure channel",
     "Ожидается команда через защищённый канал"},
    {INVALID_PUBLIC_KEY_TYPE_FOR_SECURE_CHANNEL, "Incorrect public key type for building a secure channel",
     "Неверный тип открытого ключа для защищённого канала"},
    {EXHAUSTED_COUNTERS_FOR_SECURE_CHANNEL, "Counters for building a secure channel have been exhausted",
     "Исчерпаны счётчики для построения защищённого канала"},
    {QB_CALCULATION_ERROR, "Error calculating Qb when building a secure channel",
     "Ошибка при вычислении Qb в процессе установления защищённого канала"},
    {BETA_CALCULATION_ERROR, "Error calculating beta when building a secure channel",
     "Ошибка при вычислении β в процессе установления защищённого канала"},
    {SHARED_SECRET_CALCULATION_ERROR, "Error calculating shared secret when building a secure channel",
     "Ошибка при вычислении общего секрета в процессе установления защищённого канала"},
    {U2_CALCULATION_ERROR, "Error calculating U2 when building a secure channel",
     "Ошибка при вычислении U2 в процессе установления защищённого канала"},
    {MAC_COMPARISON_ERROR, "MAC comparison error when building a secure channel",
     "Ошибка сравнения MAC при установлении защищённого канала"},
    {EVENT_LOG_UPDATE_REQUIRED, "The event log settings need to be updated",
     "Необходимо обновить настройки журнала событий"},
    {PREVIOUS_DISK_DISCONNECT_REQUIRED, "You must first disconnect the disk", "Сначала необходимо отключить диск"},
    {ITERNAL_MSCD2CCID_ERROR, "Error interacting with the device", "Ошибка взаимодействия с устройством"},
};

using B = ButtonText;
// The two Ok captions look alike but differ: the first is in Latin letters, the second in
// Cyrillic, so they do not compare equal. The \n in a caption is a fixed line break, placed
// separately for each language.
const Row<B> kButtons[] = {
    {B::Ok, "OK", "ОК"},
    {B::Cancel, "Cancel", "Отмена"},
    {B::Connect, "Connect", "Подключить"},
    {B::Disconnect, "Disconnect", "Отключить"},
    {B::Yes, "Yes", "Да"},
    {B::No, "No", "Нет"},
    {B::ConnectingSecuredPartition, "Connecting\nsecured parition", "Подключение\nзащищённого раздела"},
    {B::DisconnectingSecuredPartition, "Disconnecting\nsecured parition", "Отключение\nзащищённого раздела"},
    {B::EditInitTemplate, "Edit initialization template", "Редактировать шаблон инициализации"},
    {B::CreateInitTemplate, "Create initialization template", "Создать шаблон инициализации"},
};

const Row<CheckBoxText> kCheckBoxes[] = {
    {CheckBoxText::ReadOnly, "Read Only", "Только чтение"},
    {CheckBoxText::ReadWrite, "Read/Write", "Чтение/Запись"},
};

const Row<LabelText> kLabels[] = {
    {LabelText::JournalClearedAfterExport, "Event log of connecting device\nwill clear after finished the export",
     "Журнал подключённого носителя\n будет очищен по завершении экспорта"},
};

using S = DeviceStatus;
const Row<S> kDeviceStatuses[] = {
    {S::NotFound, "Device not found", "Не найден"},
    {S::Initialized, "Initialized", "Инициализирован"},
    {S::Uninitialized, "Uninitialized", "Не инициализирован"},
    {S::Connected, "Connected", "Подключён"},
    {S::Disconnected, "Disconnected", "Отключён"},
    {S::Blocked, "Blocked", "Заблокирован"},
    {S::Undefined, "Undefined state", "Неизвестное состояние"},
};

using L = ListCommand;
// These texts also serve as search keys in Text4ListWrapper, so they must stay distinct within a
// language. If two commands shared a caption, the search would return the one with the lower key
// for both.
const Row<L> kCommands[] = {
    {L::InitializeByTemplate, "Initialize by template", "Инициализация по шаблону"},
    {L::ExportEventLogs, "Export event logs", "Экспорт журнала"},
    {L::Unlocking, "Unlocking", "Разблокирование"},
    {L::FactoryReset, "Factory reset", "Сброс к заводским настройкам"},
    {L::RegulatoryControlPDSCh, "Regulatory Control of PDSCh", "Регламентный контроль ПДСЧ"},
    {L::UpdatePDSCh, "Update PDSCh", "Обновление состояния ПДСЧ"},
    {L::Unknown, "Unknown", "Unknown"},
};

} // namespace

namespace {

// One table per key type, built on first use.
#define STOLVEX_TEXT_TABLE(Key, rows)                                                                                  \
    const BilingualMaps<Key>& mapsOf(Key)                                                                              \
    {                                                                                                                  \
        static const BilingualMaps<Key> table = build(rows);                                                           \
        return table;                                                                                                  \
    }

// Each line defines an overload of mapsOf() that differs in its parameter type. Building inside
// the function, not at program start, lets a lookup made while other globals are being initialised
// find a complete table. A new key type needs a line here and an explicit instantiation below.
STOLVEX_TEXT_TABLE(StolvexAppletError, kAppletErrors)
STOLVEX_TEXT_TABLE(ButtonText, kButtons)
STOLVEX_TEXT_TABLE(CheckBoxText, kCheckBoxes)
STOLVEX_TEXT_TABLE(LabelText, kLabels)
STOLVEX_TEXT_TABLE(DeviceStatus, kDeviceStatuses)
STOLVEX_TEXT_TABLE(ListCommand, kCommands)

#undef STOLVEX_TEXT_TABLE

} // namespace

template <typename Key> const BilingualMaps<Key>& BilingualTextTable<Key>::maps()
{
    // Key{} only selects the overload; its value is never looked at and need not have a row.
    return mapsOf(Key{});
}

// The language is asked for at each call, so a change applies to the next lookup, while strings
// already handed out stay as they were. Any language other than Russian gets the English text.
template <typename Key> QString BilingualTextTable<Key>::operator[](Key key) const
{
    const BilingualMaps<Key>& m = maps();
    return (UserLanguage::isRussian() ? m.ru : m.en).value(key);
}

// Ignores the user's language, as russian() does, for callers that need the text in one fixed
// language. A key without a row gives a null string here too.
template <typename Key> QString BilingualTextTable<Key>::english(Key key) const
{
    return maps().en.value(key);
}

template <typename Key> QString BilingualTextTable<Key>::russian(Key key) const
{
    return maps().ru.value(key);
}

// The member functions are defined in this source file, so other files can link only against the
// instantiations listed here. A key type without its line compiles elsewhere but fails at link
// time.
template class BilingualTextTable<StolvexAppletError>;
template class BilingualTextTable<ButtonText>;
template class BilingualTextTable<CheckBoxText>;
template class BilingualTextTable<LabelText>;
template class BilingualTextTable<DeviceStatus>;
template class BilingualTextTable<ListCommand>;

QString AppletExceptionToUser::Errors::operator[](int64_t code) const
{
    // The range is checked before the cast so that a wide number cannot be cut down to a code that
    // has a row: kept in 16 bits, 0x10001 would turn into 1. The result is a null string, the same
    // as for a code within the range that has no row.
    if (code < 0 || code > 0xFFFF)
        return QString();
    // The cast selects the overload that takes the enum; passing code itself would call this
    // function again without end.
    return (*this)[static_cast<StolvexAppletError>(code)];
}

// Finds the command by its caption, going through the map in key order and comparing the whole
// text, case included. Only the current language is searched: with Russian chosen, "Factory reset"
// gives Unknown, so a caption made before a language change is no longer recognised.
ListCommand Text4ListWrapper::operator[](const QString& text) const
{
    const BilingualMaps<ListCommand>& m = maps();
    const QMap<ListCommand, QString>& chosen = UserLanguage::isRussian() ? m.ru : m.en;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        if (it.value() == text)
            return it.key();
    // The Unknown caption also has a row of its own, so finding it and finding nothing give the
    // same answer.
    return ListCommand::Unknown;
}

namespace SharedMessages {

// The groups and the languages inside them are told apart by position alone, English before
// Russian. Neighbouring literals join into one string, so the space that ends "The user password "
// is needed to keep the words apart. The last two groups are the message's own button captions;
// the Russian one for cancelling differs from the one in kButtons.
const LocalizedMessage kUnlockConfirmation = {
    {"Confirmation", "Подтверждение"},
    {"Unlock the device?", "Разблокировать носитель?"},
    {"Performing this operation will result\nto the user unlocking the\ndrive.\nThe user password "
     "will be set again,\nthe data on the protected\npartition will not be changed.\nAre you sure?",
     "Выполнение данной операции приведет к\nразблокировке работы пользователя с\nносителем.\nПри "
     "этом пароль пользователя будет задан\nзаново, данные на защищенном разделе не\nизменятся.\nВы "
     "уверены?"},
    {"Unlock", "Разблокировать"},
    {"Cancel", "Отменить"}};

// Four languages here, in the order English, Russian, Japanese, Chinese, which has to be the same
// in each group. The Japanese and Chinese texts have no line breaks of their own and depend on the
// label to wrap them.
const LocalizedMessage kPdschControlPassed = {{"Success", "Успех", "成功", "成功"},
                                              {"The regular control of the PDSCH\nwas completed successfully",
                                               "Регламентный контроль ПДСЧ\nзавершился успешно",
                                               "MPCの定期的な制御は正常に完了しました", "成功完成了MPC的常规控制"}};

const LocalizedMessage kPdschControlFailed = {{"Attention", "Внимание", "ご注意", "注意事项"},
                                              {"The PDSCH's regulatory control\nhas failed!",
                                               "Регламентный контроль ПДСЧ\nпровален!", "MPCの規制管理は失敗しました！",
                                               "MPC的监管控制失败了！"}};

} // namespace SharedMessages
