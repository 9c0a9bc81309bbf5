#!/usr/bin/env python3
"""Russian texts the program must show, checked where they live.

PAIRS are translated texts: the Russian translation file must give exactly
this text for the source in its context. CODE texts are chosen by the program
itself (the bilingual tables, the confirmations in four languages, record
descriptions) or are source texts of forms: each must stand whole as a string
literal in the code or as a text of a form. PIECES are parts that the code
joins into longer texts, so they need only stand inside a literal.

Usage: check_russian_texts.py SOURCE_DIR
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

PAIRS = [
    ("MessageFBox", "Information", "Информация"),
    ("MessageFBox", "Confirmation", "Подтверждение"),
    ("MessageFBox", "Success", "Успех"),
    ("MessageFBox", "Error", "Ошибка"),
    ("MessageFBox", "Warning", "Предупреждение"),
    ("QObject", "Not less then ", "Не менее "),
    ("QObject", " symbols", " символов"),
    ("QObject", "ID", "ИД"),
    ("QObject", "Time", "Время"),
    ("QObject", "UAS", "УАС"),
    ("QObject", "Event", "Событие"),
    ("MainWindow", "Date and time", "Дата и время"),
    ("MainWindow", "MB", "Мб"),
    ("MainWindow", "GB", "Гб"),
    ("QObject", "Open application", "Открыть приложение"),
    ("QObject", "Close application", "Закрыть приложение"),
    ("JournalEraseDialog", "Journal wasn't erased", "Не удалось очистить журнал"),
    ("QObject", "Connected", "Подключён"),
    ("QObject", "Disconnected", "Отключён"),
    ("QObject", "Yes", "Да"),
    ("QObject", "No", "Нет"),
    ("QObject", "MB", "Мб"),
    ("QObject", "GB", "Гб"),
    ("QObject", "Not locked", "Не заблокирован"),
    ("QObject", "Locked", "Заблокирован"),
    ("QObject", " days", " дней"),
    ("QObject", " mins", " минут"),
    ("QObject", "\nAllow user to change password – ", "\nРазрешить пользователю менять пароль – "),
    ("QObject", "\nRequire mandatory change of default password – ", "\nТребовать от пользователя обязательную смену пароля по умолчанию – "),
    ("QObject", "\nMinimum password length – ", "\nМинимальная длина пароля – "),
    ("QObject", "\nLowercase letters – ", "\nСтрочный буквы – "),
    ("QObject", "\nNumbers – ", "\nЦифры – "),
    ("QObject", "\nCapital letters – ", "\nПрописные буквы – "),
    ("QObject", "\nSpecial characters – ", "\nСпецсимволы – "),
    ("QObject", "\nAllow administrator to change password – ", "\nРазрешить администратору смену пароля пользователя – "),
    ("QObject", "\nDisconnecting a secured partition via – ", "\nАвтоматическое отключение защищённого раздела через – "),
    ("ShowTokenInfoDialog", "Просмотр носителя", "Просмотр информации о носителе"),
    ("ShowTokenInfoDialog", "     Serial number", "     Серийный номер"),
    ("ShowTokenInfoDialog", "     Initialized", "     Инициализирован"),
    ("ShowTokenInfoDialog", "     State of secured partition", "     Состояние блокировки\n     защищённого раздела"),
    ("ShowTokenInfoDialog", "     Secured partition", "     Защищённый раздел"),
    ("ShowTokenInfoDialog", "     Size of secured partition", "     Размер защищённого раздела"),
    ("ShowTokenInfoDialog", "     Version of software", "     Версия ПО"),
    ("ShowTokenInfoDialog", "     Fullname", "     ФИО пользователя"),
    ("ShowTokenInfoDialog", "     Account number of the SKZI", "     Учётный номер СКЗИ"),
    ("ShowTokenInfoDialog", "     The date of the current initialization", "     Дата текущей инициализации"),
    ("ShowTokenInfoDialog", "     Days of till the re-initialization", "     До повторной инициализации\n     остаётся дней"),
    ("ShowTokenInfoDialog", "     Access control", "     Контроль доступа"),
    ("ShowTokenInfoDialog", "     Inactivity of the device", "     Неактивность носителя"),
    ("ShowTokenInfoDialog", "     The complexity and length\n     of user passwords", "     Сложность и длина\n     пароля пользователей"),
    ("ShowTokenInfoDialog", "     The number of unsuccessful password\n     entry in one session", "     Количество неуспешных попыток\n     ввода пароля в одной сессии"),
    ("ShowTokenInfoDialog", "     The limit of password expiration", "     Ограничение срока действия пароля"),
    ("ShowTokenInfoDialog", "     The number of unsuccessful\n     password entry attempts", "     Количество неудачных\n     попыток ввода пароля"),
    ("ShowTokenInfoDialog", "     The number of previous password\n     values that the new one does\n     not match", "     Количество предыдущих\n     значений пароля, которым новый\n     пароль не соответствует"),
]
CODE = [
    "Наименование раздела: ",
    "Количество секторов в разделе: ",
    "Флаги настроек раздела: \n",
    "Тип устройства: ",
    "Доступность изменения параметров карты: ",
    "Серийный номер карты: ",
    "Количество разделов карты: ",
    "Настраиваемые параметры разделов: \n",
    "Максимальное количество учетных записей: ",
    "Жизненные циклы апплета: ",
    "Контрольная сумма: ",
    "Введён неверный пароль",
    "Отсутствуют криптографические библиотеки",
    "Ошибка при работе с файловой системой",
    "Неверная длина команды APDU",
    "Команда не содержит поле со временем",
    "Требуется сброс аутентификации аккаунта",
    "Аккаунт заблокирован",
    "Аккаунт с указанным идентификатором уже существует",
    "Аккаунт с таким ярлыком уже существует",
    "Аккаунт не найден",
    "Требуется предварительная аутентификация",
    "Ошибка генерации псевдослучайной последовательности",
    "Неверные данные команды",
    "Недостаточно прав для выполнения команды",
    "Устройство не инициализировано для выполнения команд",
    "Пароль не соответствует требованиям политики безопасности",
    "Необходимо изменить текущий пароль аккаунта",
    "Недопустимая команда защищённого канала",
    "Ожидается команда через защищённый канал",
    "Неверный тип открытого ключа для защищённого канала",
    "Исчерпаны счётчики для построения защищённого канала",
    "Ошибка при вычислении Qb в процессе установления защищённого канала",
    "Ошибка при вычислении β в процессе установления защищённого канала",
    "Ошибка при вычислении общего секрета в процессе установления защищённого канала",
    "Ошибка при вычислении U2 в процессе установления защищённого канала",
    "Ошибка сравнения MAC при установлении защищённого канала",
    "Необходимо обновить настройки журнала событий",
    "Сначала необходимо отключить диск",
    "Ошибка взаимодействия с устройством",
    "ОК",
    "Отмена",
    "Подключить",
    "Отключить",
    "Подключение\nзащищённого раздела",
    "Отключение\nзащищённого раздела",
    "Редактировать шаблон инициализации",
    "Создать шаблон инициализации",
    "Только чтение",
    "Чтение/Запись",
    "Журнал подключённого носителя\n будет очищен по завершении экспорта",
    "Не найден",
    "Инициализирован",
    "Не инициализирован",
    "Неизвестное состояние",
    "Подключение ССМНИ к СВТ",
    "Создание новой учёрной записи",
    "Удаление учётной записи",
    "Успешная аутентификация учётной записи",
    "Неуспешная аутентификация учётной записи",
    "Блокирование пароля учётной записи",
    "Обновление статуса подключения защищённого диска",
    "Очистка журнала событий",
    "Очистка карты памяти",
    "Сброс к заводским настройкам",
    "Смена пароля учётной записи",
    "Инициализация защищённого раздела",
    "Замена карты памяти",
    "Успешная аутентификация учетной записи.",
    "Ошибка контроля целостности носителя",
    "Контрольная сумма встроенного ПО\nносителя не совпадает.\nРабота с носителем заблокирована.\nОбратитесь к администратору.",
    "«Предупреждение»",
    "Защищенный раздел примонтирован",
    "Отключение раздела до его безопасного\nизвлечения может привести к потере данных.\nВы желаете отключить раздел принудительно?",
    "Отменить",
    "Строчные буквы (a-z)",
    "Прописные буквы (A-Z)",
    "Цифры (0-9)",
    "Спецсимволы (!.,~ и т.д)",
    "Инициализация по шаблону",
    "Экспорт журнала",
    "Разблокирование",
    "Регламентный контроль ПДСЧ",
    "Обновление состояния ПДСЧ",
    "Носитель разблокирован",
    "Данная операция полностью очистит\nкарту памяти.\nВы уверены?",
    "Данная операция приведёт к\nгенерации нового ключа\nшифрования и полностью очистит\nкарту памяти.\nВы уверены?",
    "Разблокировать носитель?",
    "Выполнение данной операции приведет к\nразблокировке работы пользователя с\nносителем.\nПри этом пароль пользователя будет задан\nзаново, данные на защищенном разделе не\nизменятся.\nВы уверены?",
    "Разблокировать",
    "Изменить режим работы\nоткрытого раздела?",
    "Переключение в режим чтение/запись\nпозволяет модифицировать данные на открытом\nразделе",
    "Регламентный контроль ПДСЧ\nзавершился успешно",
    "Внимание",
    "Регламентный контроль ПДСЧ\nпровален!",
    "На устройстве нет актуальных ключей",
    "Для формирования новых ключей\nинициализируйте ПДСЧ устройства",
    "Вы действительно хотите закрыть программу?",
    "Перед закрытием программы убедитесь что защищённый раздел отключён.",
    "Закрыть",
    "Просмотр носителя",
    "Носитель успешно\nпроинициализирован",
    "Данный носитель успешно проинициализирован.\nЧтобы продолжить работу, подключите\nследующий носитель",
    "Журнал успешно экспортирован",
    "Журнал для данного носителя успешно\nэкспортирован.\nЧтобы продолжить работу, подключите\nследующий носитель",
    "Носитель успешно разблокирован.",
    "Данный носитель успешно разблокирован.\nЧтобы продолжить работу, подключите\nследующий носитель.",
    "Носитель сброшен в заводское состояние.",
    "Данный носитель успешно сброшен в заводское\nсостояние.\nЧтобы продолжить работу, подключите\nследующий носитель.",
    "Невозможно обновить ДСЧ",
    "Устройство администратора не является дочерним для\nвыбранного устройства",
    "Сохранить выбранные политики\n в шаблон?",
    "Текущие настройки разделов — контроль\nдоступа, политика паролей и журналирование —\nбудут сохранены в шаблон и использованы при\nмассовой инициализации.\nДанный шаблон можно редактировать в окне\nадминистрирование носителей.",
]
PIECES = [
    "Введенный пароль пользователя не соответствует парольной политике ",
    "Введенный пароль пользователя не соответствует парольной политики ",
    "пароль должен содержать прописные буквы (A-Z)",
    "пароль должен содержать спецсимволы (!.,~)",
    "пароль должен содержать строчные буквы (a-z)",
    "пароль должен содержать цифры (0-9)",
]

ESCAPES = {"n": "\n", "t": "\t", '"': '"', "'": "'", "\\": "\\"}


def unescape(body):
    def one(m):
        e = m.group(1)
        if e[0] in "uU":
            return chr(int(e[1:], 16))
        if e[0] == "x":
            return chr(int(e[1:], 16))
        return ESCAPES.get(e, e)

    return re.sub(r"\\(u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|x[0-9a-fA-F]{2}|.)", one, body)


def code_literals(root):
    """Every C++ string literal of the program and its device library, with
    adjacent literals joined as the compiler joins them, and every form text."""
    found = set()
    sources = []
    for folder in ("app", "submodules/libstolvex"):
        for ext in ("cpp", "h"):
            sources += glob.glob(os.path.join(root, folder, "**", "*." + ext), recursive=True)
    literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
    for path in sources:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        # "a" "b" and "a"\n    "b" are one literal; an escaped quote (\"")
        # ends no literal.
        text = re.sub(r'(?<!\\)"\s*\n?\s*(?:u8)?"', "", text)
        for m in literal.finditer(text):
            found.add(unescape(m.group(1)))
    for path in glob.glob(os.path.join(root, "app", "**", "*.ui"), recursive=True):
        for node in ET.parse(path).getroot().iter("string"):
            if node.text:
                found.add(node.text)
    return found


def russian_translations(root):
    table = {}
    path = os.path.join(root, "resources", "translations", "stolvex_ru.ts")
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("vanished", "obsolete"):
                continue
            table[(name, message.findtext("source"))] = translation.text or ""
    return table


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
    faults = []
    table = russian_translations(root)
    for context, source, russian in PAIRS:
        got = table.get((context, source))
        if got is None:
            faults.append("no Russian translation of %r in %s" % (source, context))
        elif got != russian:
            faults.append("%s %r: Russian %r, expected %r" % (context, source, got, russian))
    literals = code_literals(root)
    for text in CODE:
        if text not in literals:
            faults.append("no literal or form text %r" % text)
    for text in PIECES:
        if not any(text in literal for literal in literals):
            faults.append("no literal holds %r" % text)
    for fault in faults:
        print(fault)
    print("%d Russian texts checked, %d faults" % (len(PAIRS) + len(CODE) + len(PIECES), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
