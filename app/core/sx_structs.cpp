/*
 * Holds the names of the journal's events and builds an EventItem from one raw record. The row
 * counter is shared with EventItemParser, so items made either way are numbered in one sequence.
 */
#include "core/sx_structs.h"

#include <stdexcept>

#include "stolvex/DeviceUtils.h"

// Raised before use, so the first item gets 1; after 65535 the 16-bit counter goes on with 0.
uint16_t EventItem::row_id = 0;

const SXJournalEventNames::Map& SXJournalEventNames::map()
{
    // Built on the first call, so even a lookup made during static initialization finds the names
    // complete.
    static const Map names = {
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
    return names;
}

namespace {
const QString kNone = QStringLiteral("Non");
}

EventItem::EventItem() : id(kNone), dateTime(kNone), event(kNone), result(kNone) {}

// The caller provides at least 6 readable bytes, as no length is checked here. result keeps its
// "Non", since nothing is read for it.
EventItem::EventItem(const uint8_t* record) : EventItem()
{
    id = QString::number(++row_id);

    // Both numbers are stored low byte first, whatever the host's order: bytes 05 01 give code
    // 0x0105 (261), and 10 0E 00 00 give 3600 seconds.
    const auto code = static_cast<SXJournalEventCode>(record[0] | (record[1] << 8));
    const uint32_t seconds = static_cast<uint32_t>(record[2]) | (static_cast<uint32_t>(record[3]) << 8) |
                             (static_cast<uint32_t>(record[4]) << 16) | (static_cast<uint32_t>(record[5]) << 24);

    const auto name = SXJournalEventToString.find(code);
    event =
        name != SXJournalEventToString.end() ? QString::fromStdString(name->second) : QStringLiteral("Unknown event");
    try {
        dateTime = QString::fromStdString(DeviceUtils::unixTimeUTCToString(seconds, '-', ' ', ':'));
    } catch (const std::runtime_error&) {
        // keeps "Non"; a 32-bit time always converts on this platform
    }
    // The system zone's own rules apply to each record's date, summer time included, whereas
    // EventItemParser uses one offset for a whole read.
    time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::LocalTime);
}
