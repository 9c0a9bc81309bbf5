#pragma once
// Records of the device's event journal as the program shows them.

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "stolvex/Lun2Str.h"

// Journal event codes (bytes 0-1 of a record).
enum SXJournalEventCode : uint16_t {
    JE_DeviceConnected = 0,
    JE_AccountCreated = 1,
    JE_AccountDeleted = 2,
    JE_AuthenticationSucceeded = 3,
    JE_AuthenticationFailed = 4,
    JE_PasswordBlocked = 5,
    JE_DiskConnectionChanged = 6,
    JE_JournalCleared = 7,
    JE_MemoryCardCleared = 8,
    JE_FactoryReset = 9,
    JE_PasswordChanged = 10,
    JE_PartitionInitialized = 11,
    JE_MemoryCardReplaced = 12,
};

// Event names, UTF-8, in Russian under every system language. One read-only
// copy per unit that includes this header.
static const std::map<SXJournalEventCode, std::string> SXJournalEventToString = {
    {JE_DeviceConnected, "Подключение ССМНИ к СВТ"},
    {JE_AccountCreated, "Создание новой учёрной записи"},
    {JE_AccountDeleted, "Удаление учётной записи"},
    {JE_AuthenticationSucceeded, "Успешная аутентификация учётной записи"},
    {JE_AuthenticationFailed, "Неуспешная аутентификация учётной записи"},
    {JE_PasswordBlocked, "Блокирование пароля учётной записи"},
    {JE_DiskConnectionChanged, "Обновление статуса подключения защищённого диска"},
    {JE_JournalCleared, "Очистка журнала событий"},
    {JE_MemoryCardCleared, "Очистка карты памяти"},
    {JE_FactoryReset, "Сброс к заводским настройкам"},
    {JE_PasswordChanged, "Смена пароля учётной записи"},
    {JE_PartitionInitialized, "Инициализация защищённого раздела"},
    {JE_MemoryCardReplaced, "Замена карты памяти"},
};

// One 16-byte journal record: code (2 bytes, LE), Unix time UTC (4 bytes, LE),
// 10 further bytes that are not interpreted.
struct EventItem {
    static constexpr std::size_t kRecordSize = 16;

    QString id;       // decimal, from row_id
    QString dateTime; // UTC, "YYYY-MM-DD hh:mm:ss"
    QDateTime time;   // the same instant in the system time zone
    bool nsd = false;
    QString event;
    QString result;
    std::array<uint8_t, 10> data{};

    // Numbering shared by every item of the process: incremented before each
    // item takes it (the first item is 1), never reset, wraps after 65535.
    static uint16_t row_id;

    // An empty item ("Non" texts, invalid time); takes no number.
    EventItem();
    // Reads the 16 bytes at `record` and takes the next number.
    explicit EventItem(const uint8_t* record);
};
