// Bilingual tables: Russian on a Russian system, English on every other,
// nothing for a key a table lacks.
#include <gtest/gtest.h>

#include <QSet>

#include "LanguageUnderTest.h"
#include "ui/messages/TextTables.h"

using apptest::Lang;
using apptest::languageUnderTest;

namespace {

bool russian()
{
    return languageUnderTest() == Lang::Russian;
}

// The expected texts are UTF-8 literals, and the choice depends on the same language the tables
// should follow, so one list of cases serves both kinds of system.
QString pick(const char* en, const char* ru)
{
    return QString::fromUtf8(russian() ? ru : en);
}

// Both languages cover the same keys, with a text for each.
template <typename Table, typename Key>
void expectComplete(const Table& table, const QList<Key>& keys, const char* name)
{
    // Asks for each language by name, past the current one, so a single run checks both. The
    // expectations do not stop the loop, and the printed number tells which keys lack a text.
    for (Key k : keys) {
        EXPECT_FALSE(table.english(k).isEmpty()) << name << " key " << int(k);
        EXPECT_FALSE(table.russian(k).isEmpty()) << name << " key " << int(k);
    }
}

// Read while this unit's statics are built, before main(): a table that were
// itself a static of another unit could still be empty here.
const QString kOkBeforeMain = Text4Button.english(ButtonText::Ok);
// Only the copies are made here; TablesAreReadyBeforeMain compares them later. The English text is
// asked for by name, so the outcome does not depend on the system.
const QString kWrongPasswordBeforeMain = AppletExceptionToUser::errorsInstance.english(INVALID_PASSWORD);

// Both ends are included: range<ListCommand>(0, 6) gives seven keys. It suits only enums numbered
// without gaps, and a key added at the end needs a higher upper bound at the calls.
template <typename Key> QList<Key> range(int from, int to)
{
    QList<Key> out;
    for (int i = from; i <= to; ++i)
        out << static_cast<Key>(i);
    return out;
}

} // namespace

TEST(TextTablesByLanguage, LookupsFollowTheSystemLanguage)
{
    struct Case {
        QString actual;
        QString expected;
    } cases[] = {
        {Text4Button[ButtonText::Ok], pick("OK", "ОК")},
        {Text4Button[ButtonText::ConnectingSecuredPartition],
         pick("Connecting\nsecured parition", "Подключение\nзащищённого раздела")},
        {Text4Button[ButtonText::CreateInitTemplate],
         pick("Create initialization template", "Создать шаблон инициализации")},
        {Text4CheckBox[CheckBoxText::ReadWrite], pick("Read/Write", "Чтение/Запись")},
        {Text4Label[LabelText::JournalClearedAfterExport],
         pick("Event log of connecting device\nwill clear after finished the export",
              "Журнал подключённого носителя\n будет очищен по завершении экспорта")},
        {Text4DeviceStatus[DeviceStatus::Undefined], pick("Undefined state", "Неизвестное состояние")},
        {AppletExceptionToUser::errorsInstance[INVALID_PASSWORD],
         pick("Incorrect password entered", "Введён неверный пароль")},
        {AppletExceptionToUser::errorsInstance[int64_t(0x6701)],
         pick("The APDU command does not have a \"UNIXTIME\" field", "Команда не содержит поле со временем")},
        {AppletExceptionToUser::errorsInstance[int64_t(0xFFFF)],
         pick("Error interacting with the device", "Ошибка взаимодействия с устройством")},
        {Text4CommandList[ListCommand::RegulatoryControlPDSCh],
         pick("Regulatory Control of PDSCh", "Регламентный контроль ПДСЧ")},
        {Text4CommandList[ListCommand::Unknown], QStringLiteral("Unknown")},
    };
    // Compared as UTF-8 strings, so that a failure prints the readable texts.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual.toStdString(), c.expected.toStdString());
}

TEST(TextTablesByLanguage, MissingKeysGiveEmptyTexts)
{
    // 0x670A lies between listed status words; codes beyond 16 bits must not
    // wrap onto a listed one (0x16703 would otherwise read as 0x6703).
    EXPECT_TRUE(AppletExceptionToUser::errorsInstance[static_cast<StolvexAppletError>(0x670A)].isEmpty());
    // The same code through the integer lookup, which must agree with the lookup by enum above.
    EXPECT_TRUE(AppletExceptionToUser::errorsInstance[int64_t(0x670A)].isEmpty());
    EXPECT_TRUE(AppletExceptionToUser::errorsInstance[int64_t(0x16703)].isEmpty());
    // Cut to 16 bits, -1 would read as 0xFFFF, and that code does have a text, as
    // LookupsFollowTheSystemLanguage shows.
    EXPECT_TRUE(AppletExceptionToUser::errorsInstance[int64_t(-1)].isEmpty());
    // One past the last key: buttons run from 0 to 9, and statuses and commands below from 0 to 6.
    // A key added to one of these tables moves its number here as well.
    EXPECT_TRUE(Text4Button[static_cast<ButtonText>(10)].isEmpty());
    EXPECT_TRUE(Text4DeviceStatus[static_cast<DeviceStatus>(7)].isEmpty());
    EXPECT_TRUE(Text4CommandList[static_cast<ListCommand>(7)].isEmpty());
}

TEST(TextTablesByLanguage, ReverseCommandLookupMatchesOnlyTheCurrentLanguage)
{
    const QString english = QStringLiteral("Factory reset");
    const QString russianText = QString::fromUtf8("Сброс к заводским настройкам");
    // The same text gives opposite results by system: on a Russian one the English name is not
    // found and yields Unknown, and the Russian name below behaves the other way round.
    EXPECT_EQ(Text4CommandList[english], russian() ? ListCommand::Unknown : ListCommand::FactoryReset);
    EXPECT_EQ(Text4CommandList[russianText], russian() ? ListCommand::FactoryReset : ListCommand::Unknown);
    EXPECT_EQ(Text4CommandList[QStringLiteral("Unknown")], ListCommand::Unknown);
    EXPECT_EQ(Text4CommandList[QString()], ListCommand::Unknown);
    EXPECT_EQ(Text4CommandList[QStringLiteral("factory reset")], ListCommand::Unknown); // case-sensitive
    // Every command's own text finds it again.
    for (ListCommand c : range<ListCommand>(0, 6))
        EXPECT_EQ(Text4CommandList[Text4CommandList[c]], c);
}

TEST(TextTables, EveryKeyHasBothLanguages)
{
    // The applet errors are listed by name because their codes have gaps, so range() cannot
    // produce them.
    const QList<StolvexAppletError> words = {FS_CRYPTO_LIBRARIES_MISSING,
                                             FS_FILE_SYSTEM_ERROR,
                                             INVALID_APDU_COMMAND_LENGTH,
                                             MISSING_UNIXTIME_IN_APDU,
                                             ACCOUNT_AUTHENTICATION_RESET_REQUIRED,
                                             INVALID_PASSWORD,
                                             ACCOUNT_BLOCKED,
                                             ACCOUNT_ID_ALREADY_EXISTS,
                                             ACCOUNT_LABEL_ALREADY_EXISTS,
                                             ACCOUNT_NOT_FOUND,
                                             PRE_AUTHENTICATION_REQUIRED,
                                             RNG_GENERATION_ERROR,
                                             INVALID_COMMAND_DATA,
                                             INSUFFICIENT_PRIVILEGES,
                                             DEVICE_NOT_INITIALIZED,
                                             PASSWORD_POLICY_VIOLATION,
                                             PASSWORD_CHANGE_REQ,
                                             INVALID_SECURE_CHANNEL_COMMAND,
                                             EXPECTED_SECURE_CHANNEL_COMMAND,
                                             INVALID_PUBLIC_KEY_TYPE_FOR_SECURE_CHANNEL,
                                             EXHAUSTED_COUNTERS_FOR_SECURE_CHANNEL,
                                             QB_CALCULATION_ERROR,
                                             BETA_CALCULATION_ERROR,
                                             SHARED_SECRET_CALCULATION_ERROR,
                                             U2_CALCULATION_ERROR,
                                             MAC_COMPARISON_ERROR,
                                             EVENT_LOG_UPDATE_REQUIRED,
                                             PREVIOUS_DISK_DISCONNECT_REQUIRED,
                                             ITERNAL_MSCD2CCID_ERROR};
    // The list is kept by hand: an error added to the table is not checked until it is added here
    // too, and this count with it.
    EXPECT_EQ(words.size(), 29);
    expectComplete(AppletExceptionToUser::errorsInstance, words, "applet errors");
    expectComplete(Text4Button, range<ButtonText>(0, 9), "buttons");
    expectComplete(Text4CheckBox, range<CheckBoxText>(0, 1), "check boxes");
    // One label only: a range from 0 to 0 holds a single key.
    expectComplete(Text4Label, range<LabelText>(0, 0), "labels");
    expectComplete(Text4DeviceStatus, range<DeviceStatus>(0, 6), "device statuses");
    expectComplete(Text4CommandList, range<ListCommand>(0, 6), "commands");

    // Texts that look alike but must not be mixed up.
    EXPECT_EQ(Text4Button.russian(ButtonText::Ok), QString::fromUtf8("\u041E\u041A")); // Cyrillic, not Latin
    EXPECT_EQ(Text4Button.english(ButtonText::Ok), QStringLiteral("OK"));
    // A set drops repeats, so six commands in two languages reach twelve entries only if no text
    // occurs twice, even across the languages.
    QSet<QString> distinct;
    for (ListCommand c : range<ListCommand>(0, 5))
        distinct << Text4CommandList.english(c) << Text4CommandList.russian(c);
    EXPECT_EQ(distinct.size(), 12); // the reverse lookup relies on unique texts
}

TEST(TextTables, TablesAreReadyBeforeMain)
{
    // A table filled after this unit's statics were built would have left these copies empty, even
    // though lookups made now succeed.
    EXPECT_EQ(kOkBeforeMain.toStdString(), "OK");
    EXPECT_EQ(kWrongPasswordBeforeMain.toStdString(), "Incorrect password entered");
}
