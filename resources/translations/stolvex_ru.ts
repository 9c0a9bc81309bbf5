<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>BaseDialog</name>
    <message>
        <source>The operation is still running. Please wait until it ends.</source>
        <translation>Операция ещё выполняется. Дождитесь её завершения.</translation>
    </message>
    <message>
        <source>The window will close when the operation ends.</source>
        <translation>Окно закроется по завершении операции.</translation>
    </message>
    <message>
        <source>%1 (drive %2)</source>
        <translation>%1 (носитель %2)</translation>
    </message>
</context>
<context>
    <name>BioDlg</name>
    <message>
        <source>Enter the simbol</source>
        <translation>Введите символ</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Bio-sensor of random numbers</source>
        <translation>Биологический датчик случайных чисел</translation>
    </message>
    <message>
        <source>Already</source>
        <translation>Готово</translation>
    </message>
</context>
<context>
    <name>ChangeFactoryResetPassword</name>
    <message>
        <source>Changing the device reset password</source>
        <translation>Смена пароля сброса носителя</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>Текущий пароль</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Новый пароль</translation>
    </message>
    <message>
        <source>Password confirmation</source>
        <translation>Подтверждение пароля</translation>
    </message>
    <message>
        <source>The password must contain:</source>
        <translation>Пароль должен содержать:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>The new password and its confirmation don&apos;t match</source>
        <translation>Новый пароль и его подтверждение не совпадают</translation>
    </message>
</context>
<context>
    <name>ChangePwd4OtherDevDialog</name>
    <message>
        <source>Master key is not equal with slave key</source>
        <translation>Мастер-ключ не соответствует ключу подчинённого носителя</translation>
    </message>
    <message>
        <source>The slave device does not have other accounts insted of admin</source>
        <translation>На подчинённом носителе нет учётных записей, кроме администратора</translation>
    </message>
</context>
<context>
    <name>ChangePwdDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Смена пароля</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>Текущий пароль</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Новый пароль</translation>
    </message>
    <message>
        <source>Password confirmation</source>
        <translation>Подтверждение пароля</translation>
    </message>
    <message>
        <source>The password must contain:</source>
        <translation>Пароль должен содержать:</translation>
    </message>
    <message>
        <source>Incorrect password</source>
        <translation>Неверный пароль</translation>
    </message>
    <message>
        <source>Authentication attempts remaining</source>
        <translation>Осталось попыток аутентификации</translation>
    </message>
    <message>
        <source>Password block attempts remaining</source>
        <translation>Осталось попыток до блокировки пароля</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Set a new administrator password</source>
        <translation>Задайте новый пароль администратора</translation>
    </message>
    <message>
        <source>Set a new user password</source>
        <translation>Задайте новый пароль пользователя</translation>
    </message>
    <message>
        <source>No users found</source>
        <translation>Пользователи не найдены</translation>
    </message>
    <message>
        <source>The new password and its confirmation don&apos;t match</source>
        <translation>Новый пароль и его подтверждение не совпадают</translation>
    </message>
    <message>
        <source>The new administrator password must differ from the factory password</source>
        <translation>Новый пароль администратора должен отличаться от заводского</translation>
    </message>
</context>
<context>
    <name>ConnectSecurePartDialog</name>
    <message>
        <source>Connection secured partition</source>
        <translation>Подключение защищённого раздела</translation>
    </message>
    <message>
        <source>Enter password to connect secured patrition:</source>
        <translation>Введите пароль защищённого раздела:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Incorrect Password</source>
        <translation>Неверный пароль</translation>
    </message>
    <message>
        <source>Authentication attempts remaining </source>
        <translation>Осталось попыток аутентификации </translation>
    </message>
    <message>
        <source>Block password attempts remaining </source>
        <translation>Осталось попыток до блокировки пароля </translation>
    </message>
    <message>
        <source>Connecting in read only mode</source>
        <translation>Подключение в режиме только для чтения</translation>
    </message>
    <message>
        <source>Changing password</source>
        <translation>Смена пароля</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Подключить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>This user must be change his password!</source>
        <translation>Этот пользователь должен сменить пароль!</translation>
    </message>
    <message>
        <source>The secured partition was not connected</source>
        <translation>Защищённый раздел не подключён</translation>
    </message>
    <message>
        <source>This user can&apos;t change password by password policy</source>
        <translation>Парольная политика не позволяет этому пользователю сменить пароль</translation>
    </message>
    <message>
        <source>Password change successful</source>
        <translation>Пароль успешно изменён</translation>
    </message>
</context>
<context>
    <name>DateRangePicker</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>from</source>
        <translation>с</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>to</source>
        <translation>по</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>Сортировка</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
</context>
<context>
    <name>DeviceErrors</name>
    <message>
        <source>The drive&apos;s event log is full, and the drive refuses this until the log is cleared. Ask the administrator to export the event log and clear it.</source>
        <translation>Журнал событий носителя заполнен, и до его очистки носитель отказывает в этой операции. Попросите администратора экспортировать журнал событий и очистить его.</translation>
    </message>
    <message>
        <source>The drive&apos;s session has ended. Sign in again and repeat the operation.</source>
        <translation>Сеанс работы с носителем завершён. Войдите снова и повторите операцию.</translation>
    </message>
    <message>
        <source>The device reported error %1</source>
        <translation>Носитель сообщил об ошибке %1</translation>
    </message>
    <message>
        <source>The drive was removed</source>
        <translation>Носитель был извлечён</translation>
    </message>
    <message>
        <source>The drive did not answer. Check that it is connected and try again</source>
        <translation>Носитель не отвечает. Проверьте, что он подключён, и повторите попытку</translation>
    </message>
    <message>
        <source>The drive is in use by another program. Close that program and try again</source>
        <translation>Носитель занят другой программой. Закройте её и повторите попытку</translation>
    </message>
    <message>
        <source>The smart-card service is not running. Start it and try again</source>
        <translation>Служба смарт-карт не запущена. Запустите её и повторите попытку</translation>
    </message>
    <message>
        <source>The drive could not be reached (error %1)</source>
        <translation>Не удалось обратиться к носителю (ошибка %1)</translation>
    </message>
    <message>
        <source>A secure connection with the drive could not be set up. Reconnect the drive and try again</source>
        <translation>Не удалось установить защищённое соединение с носителем. Переподключите носитель и повторите попытку</translation>
    </message>
    <message>
        <source>Access to the event log is blocked on the device</source>
        <translation>Доступ к журналу событий на носителе заблокирован</translation>
    </message>
    <message>
        <source>The operation on the drive failed. Try again</source>
        <translation>Операция с носителем не выполнена. Повторите попытку</translation>
    </message>
    <message>
        <source>The drive was disconnected: sign in again</source>
        <translation>Носитель был отключён: войдите снова</translation>
    </message>
    <message>
        <source>The drive was disconnected: start the factory reset again</source>
        <translation>Носитель был отключён: начните сброс к заводским настройкам заново</translation>
    </message>
    <message>
        <source>(Device error %1)</source>
        <translation>(Ошибка устройства %1)</translation>
    </message>
    <message>
        <source>No new encryption key was made, and the secured partition was not cleared.</source>
        <translation>Новый ключ шифрования не создан, защищённый раздел не очищен.</translation>
    </message>
    <message>
        <source>Only the administrator can unblock the account.</source>
        <translation>Разблокировать учётную запись может только администратор.</translation>
    </message>
    <message>
        <source>The account was not unlocked.</source>
        <translation>Учётная запись не разблокирована.</translation>
    </message>
    <message>
        <source>The drive refused the command. Remove the drive, insert it again and repeat the operation; if it is refused again, ask the administrator.</source>
        <translation>Накопитель отклонил команду. Извлеките накопитель, вставьте его снова и повторите операцию; если он снова откажет, обратитесь к администратору.</translation>
    </message>
    <message>
        <source>The mode of the open partition was not changed.</source>
        <translation>Режим работы открытого раздела не изменён.</translation>
    </message>
    <message>
        <source>The password was not changed.</source>
        <translation>Пароль не изменён.</translation>
    </message>
    <message>
        <source>The secured partition was not cleared.</source>
        <translation>Защищённый раздел не очищен.</translation>
    </message>
    <message>
        <source>The secured partition was not connected.</source>
        <translation>Защищённый раздел не подключён.</translation>
    </message>
    <message>
        <source>The secured partition was not disconnected.</source>
        <translation>Защищённый раздел не отключён.</translation>
    </message>
</context>
<context>
    <name>DeviceOperations</name>
    <message>
        <source>The device returned a key of the wrong length</source>
        <translation>Носитель вернул ключ неверной длины</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>неизвестная ошибка</translation>
    </message>
    <message>
        <source>The device could not be restarted: %1
Unplug the device and plug it in again.</source>
        <translation>Не удалось перезагрузить носитель: %1
Извлеките носитель и подключите его снова.</translation>
    </message>
    <message>
        <source>The initialization was not started: this computer&apos;s record of unfinished initializations cannot be written in the folder %1.</source>
        <translation>Инициализация не начата: запись этого компьютера о незавершённых инициализациях не удаётся сохранить в папке %1.</translation>
    </message>
    <message>
        <source>%1 is a file where a folder should be. Move or remove that file, and try again.</source>
        <translation>%1 — это файл, а на его месте должна быть папка. Переместите или удалите этот файл и повторите попытку.</translation>
    </message>
    <message>
        <source>%1 is not a file the record can be kept in. Move or remove it, and try again.</source>
        <translation>%1 — не файл, в котором можно хранить запись. Переместите или удалите его и повторите попытку.</translation>
    </message>
    <message>
        <source>The disk may be full. Free space there, and try again.</source>
        <translation>Возможно, диск заполнен. Освободите на нём место и повторите попытку.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written to. Make it writable, and try again.</source>
        <translation>В папку %1 нельзя записывать. Разрешите запись в неё и повторите попытку.</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_CheckAdminPassword</name>
    <message>
        <source>Error while checking admin password: %1</source>
        <translation>Ошибка при проверке пароля администратора: %1</translation>
    </message>
    <message>
        <source>Undefined error while checking admin password</source>
        <translation>Неизвестная ошибка при проверке пароля администратора</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_ConnectSecuredPartition</name>
    <message>
        <source>Current password is incorrect</source>
        <translation>Текущий пароль неверен</translation>
    </message>
    <message>
        <source>Undefined error where connecting secured partition</source>
        <translation>Неизвестная ошибка при подключении защищённого раздела</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_FactoryReset</name>
    <message>
        <source>Error where reset to factory settings: %1</source>
        <translation>Ошибка при сбросе к заводским настройкам: %1</translation>
    </message>
    <message>
        <source>Undefined error where reset to factory settings</source>
        <translation>Неизвестная ошибка при сбросе к заводским настройкам</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_GetEventLog</name>
    <message>
        <source>Auth or device didn&apos;t set where running GetEventLog worker</source>
        <translation>Для чтения журнала событий не заданы аутентификация или носитель</translation>
    </message>
    <message>
        <source>Error where read event log: %1</source>
        <translation>Ошибка при чтении журнала событий: %1</translation>
    </message>
    <message>
        <source>Undefined error where read event log</source>
        <translation>Неизвестная ошибка при чтении журнала событий</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_SignInUser</name>
    <message>
        <source>Undefined error while checking the user&apos;s password</source>
        <translation>Неизвестная ошибка при проверке пароля пользователя</translation>
    </message>
</context>
<context>
    <name>EditTemplateDialog</name>
    <message>
        <source>The template stored on the device could not be read. The pages show the default settings, and the stored template cannot be overwritten from here.</source>
        <translation>Не удалось прочитать шаблон, сохранённый на носителе. На страницах показаны настройки по умолчанию, и перезаписать сохранённый шаблон отсюда нельзя.</translation>
    </message>
    <message>
        <source>The template could not be saved on the device: %1</source>
        <translation>Не удалось сохранить шаблон на носителе: %1</translation>
    </message>
    <message>
        <source>The template could not be saved on the device.</source>
        <translation>Не удалось сохранить шаблон на носителе.</translation>
    </message>
    <message>
        <source>Device Initialization</source>
        <translation>Инициализация носителя</translation>
    </message>
    <message>
        <source>Access control</source>
        <translation>Контроль доступа</translation>
    </message>
    <message>
        <source>Password policy</source>
        <translation>Парольная политика</translation>
    </message>
    <message>
        <source>Journal settings</source>
        <translation>Настройки журнала</translation>
    </message>
    <message>
        <source>Data storage</source>
        <translation>Хранение данных</translation>
    </message>
    <message>
        <source>Interaction interface</source>
        <translation>Интерфейс взаимодействия</translation>
    </message>
    <message>
        <source>Access Control</source>
        <translation>Контроль доступа</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Require mandatory change of default password</source>
        <translation>Требовать обязательной смены пароля по умолчанию</translation>
    </message>
    <message>
        <source>The number of previous password values ​​that the new password</source>
        <translation>Количество предыдущих значений пароля, с которыми новый пароль</translation>
    </message>
    <message>
        <source>does not match</source>
        <translation>не должен совпадать</translation>
    </message>
    <message>
        <source>No device activity</source>
        <translation>Бездействие носителя</translation>
    </message>
    <message>
        <source>Auto disconnect secured partition after absence activity </source>
        <translation>Автоматически отключать защищённый раздел при отсутствии активности </translation>
    </message>
    <message>
        <source>Complexity and lenght of user password</source>
        <translation>Сложность и длина пароля пользователя</translation>
    </message>
    <message>
        <source>Minimum lenght of password</source>
        <translation>Минимальная длина пароля</translation>
    </message>
    <message>
        <source>Line letters (a-z)</source>
        <translation>Строчные буквы (a-z)</translation>
    </message>
    <message>
        <source>Digitals (0-9)</source>
        <translation>Цифры (0-9)</translation>
    </message>
    <message>
        <source>Capital letters (A-Z)</source>
        <translation>Прописные буквы (A-Z)</translation>
    </message>
    <message>
        <source>Special (!.,~)</source>
        <translation>Спецсимволы (!.,~)</translation>
    </message>
    <message>
        <source>Limit of entering password</source>
        <translation>Ограничение ввода пароля</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts in one session</source>
        <translation>Количество неудачных попыток ввода пароля за один сеанс</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts</source>
        <translation>Количество неудачных попыток ввода пароля</translation>
    </message>
    <message>
        <source>Limit of experation date</source>
        <translation>Ограничение срока действия</translation>
    </message>
    <message>
        <source>days</source>
        <translation>дней</translation>
    </message>
    <message>
        <source>Journaling</source>
        <translation>Журналирование</translation>
    </message>
    <message>
        <source>Journal of device</source>
        <translation>Журнал событий носителя</translation>
    </message>
    <message>
        <source>Notify user when log is full on: </source>
        <translation>Уведомлять пользователя о заполнении журнала на: </translation>
    </message>
    <message>
        <source>Select the data storage type</source>
        <translation>Выберите тип хранения данных</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>Шифрование</translation>
    </message>
    <message>
        <source>Masking</source>
        <translation>Маскирование</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Select the interaction interface</source>
        <translation>Выберите интерфейс взаимодействия</translation>
    </message>
    <message>
        <source>MSCD (Mass Storage Class Devices)</source>
        <translation>MSCD (устройства класса Mass Storage)</translation>
    </message>
    <message>
        <source>It is recommended to use it, since working with the device does not require installing additional components in the operating system, as well as performing settings with the privileges of a privileged account</source>
        <translation>Рекомендуется к использованию: работа с носителем не требует установки дополнительных компонентов в операционной системе, а также выполнения настроек с правами привилегированной учётной записи</translation>
    </message>
    <message>
        <source>CCID (Chip Card Interface Device)</source>
        <translation>CCID (интерфейс устройства для смарт-карт)</translation>
    </message>
    <message>
        <source>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account.</source>
        <translation>Для работы с носителем потребуется установить дополнительные компоненты в операционной системе, а также выполнить настройки с правами привилегированной учётной записи.</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>минута</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>минут</translation>
    </message>
</context>
<context>
    <name>FactoryResetDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Сброс к заводским настройкам</translation>
    </message>
    <message>
        <source>Reset to factory settings?</source>
        <translation>Сбросить к заводским настройкам?</translation>
    </message>
    <message>
        <source>Attention. Executing of this case will to reset stik to the factory state. All data in the store will be lost! Aru you realy sure?</source>
        <translation>Внимание! Это действие вернёт носитель в заводское состояние. Все данные в хранилище будут потеряны! Вы действительно уверены?</translation>
    </message>
    <message>
        <source>Enter factory reset password</source>
        <translation>Введите пароль сброса к заводским настройкам</translation>
    </message>
    <message>
        <source>Yes, I&apos;m Shure</source>
        <translation>Да, я уверен</translation>
    </message>
    <message>
        <source>No, exit</source>
        <translation>Нет, выйти</translation>
    </message>
</context>
<context>
    <name>FactoryResetSelectDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>Reset device to factory reset settings</source>
        <translation>Сброс носителя к заводским настройкам</translation>
    </message>
    <message>
        <source>Run reset</source>
        <translation>Выполнить сброс</translation>
    </message>
    <message>
        <source>Change password
 of reset</source>
        <translation>Сменить пароль
 сброса</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>The device has been reset to factory settings</source>
        <translation>Носитель сброшен к заводским настройкам</translation>
    </message>
    <message>
        <source>The factory reset password was changed</source>
        <translation>Пароль сброса к заводским настройкам изменён</translation>
    </message>
</context>
<context>
    <name>InitStickByTemplateDialog</name>
    <message>
        <source>The device to initialize already holds its new administrator key. Press Initialize to try again; once this window is closed, reset the device to its factory settings before initializing it again.</source>
        <translation>Инициализируемый носитель уже хранит свой новый ключ администратора. Нажмите «Инициализировать», чтобы повторить попытку; после закрытия этого окна сбросьте носитель к заводским настройкам перед новой инициализацией.</translation>
    </message>
    <message>
        <source>Entered the passwords of user aren&apos;t equals</source>
        <translation>Введённые пароли пользователя не совпадают</translation>
    </message>
    <message>
        <source>The device to initialize is the master device itself.</source>
        <translation>Инициализируемый носитель и есть мастер-носитель.</translation>
    </message>
    <message>
        <source>The serial number of the device to initialize cannot name its record file.</source>
        <translation>Серийный номер инициализируемого носителя не может служить именем файла его записи.</translation>
    </message>
    <message>
        <source>The master device holds no valid master key. Create a new master key first.</source>
        <translation>На мастер-носителе нет действительного мастер-ключа. Сначала создайте новый мастер-ключ.</translation>
    </message>
    <message>
        <source>The master keys could not be read from the master device.</source>
        <translation>Не удалось прочитать мастер-ключи с мастер-носителя.</translation>
    </message>
    <message>
        <source>Failed to chack default password on slave device</source>
        <translation>Не удалось проверить пароль по умолчанию на подчинённом носителе</translation>
    </message>
    <message>
        <source>Reset the device to its factory settings before initializing it from the template.</source>
        <translation>Перед инициализацией по шаблону сбросьте носитель к заводским настройкам.</translation>
    </message>
    <message>
        <source>Failed to install admin key on slave device</source>
        <translation>Не удалось установить ключ администратора на подчинённый носитель</translation>
    </message>
    <message>
        <source>Failed to get new init sequense for DSCh</source>
        <translation>Не удалось получить новую инициализирующую последовательность для ДСЧ</translation>
    </message>
    <message>
        <source>The device was initialized, but its initialization record could not be written to the secured partition of the master device.</source>
        <translation>Носитель инициализирован, но запись об инициализации не удалось сохранить в защищённый раздел мастер-носителя.</translation>
    </message>
    <message>
        <source> characters</source>
        <translation> символов</translation>
    </message>
    <message>
        <source>The user&apos;s entered password does not comply with the password policy the minimum password length must be </source>
        <translation>Введённый пароль пользователя не соответствует парольной политике: минимальная длина пароля должна быть не менее </translation>
    </message>
    <message>
        <source>Full name or SKZI account number cannot be empty.</source>
        <translation>ФИО и учётный номер СКЗИ не могут быть пустыми.</translation>
    </message>
    <message>
        <source>The user&apos;s password cannot be empty</source>
        <translation>Пароль пользователя не может быть пустым</translation>
    </message>
    <message>
        <source>The device could not be restarted. Unplug it and plug it in again before it is used.</source>
        <translation>Не удалось перезапустить устройство. Отключите его и подключите снова, прежде чем им пользоваться.</translation>
    </message>
    <message>
        <source>The device was initialized and its initialization record was written to the secured partition of the master device.</source>
        <translation>Устройство инициализировано, запись о его инициализации сохранена в защищённом разделе главного устройства.</translation>
    </message>
</context>
<context>
    <name>InitStickByTmpDialog</name>
    <message>
        <source>Device Initialization</source>
        <translation>Инициализация носителя</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>User password</source>
        <translation>Пароль пользователя</translation>
    </message>
    <message>
        <source>Approve password</source>
        <translation>Подтверждение пароля</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>Пароль пользователя</translation>
    </message>
    <message>
        <source>Department</source>
        <translation>Подразделение</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>General Information</source>
        <translation>Общая информация</translation>
    </message>
    <message>
        <source>Additional information</source>
        <translation>Дополнительная информация</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Должность</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Account number of SKZI</source>
        <translation>Учётный номер СКЗИ</translation>
    </message>
    <message>
        <source>General information</source>
        <translation>Общая информация</translation>
    </message>
    <message>
        <source>Initialize</source>
        <translation>Инициализировать</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>ФИО</translation>
    </message>
</context>
<context>
    <name>InitStickDialog</name>
    <message>
        <source>Entered the passwords of user aren&apos;t equals</source>
        <translation>Введённые пароли пользователя не совпадают</translation>
    </message>
    <message>
        <source>The device could not be initialized: the data written to it did not read back correctly, and the device reverted the initialization. Try again.</source>
        <translation>Не удалось инициализировать носитель: записанные данные не прочитались правильно, и носитель отменил инициализацию. Повторите попытку.</translation>
    </message>
    <message>
        <source>The template was saved successfully</source>
        <translation>Шаблон успешно сохранён</translation>
    </message>
    <message>
        <source>The device was initialized, but the template was not saved on it: %1</source>
        <translation>Носитель инициализирован, но шаблон на нём не сохранён: %1</translation>
    </message>
    <message>
        <source>Device Initialization</source>
        <translation>Инициализация носителя</translation>
    </message>
    <message>
        <source>General information</source>
        <translation>Общая информация</translation>
    </message>
    <message>
        <source>Access control</source>
        <translation>Контроль доступа</translation>
    </message>
    <message>
        <source>Password policy</source>
        <translation>Парольная политика</translation>
    </message>
    <message>
        <source>Journal settings</source>
        <translation>Настройки журнала</translation>
    </message>
    <message>
        <source>Data storage</source>
        <translation>Хранение данных</translation>
    </message>
    <message>
        <source>Interaction interface</source>
        <translation>Интерфейс взаимодействия</translation>
    </message>
    <message>
        <source>User password</source>
        <translation>Пароль пользователя</translation>
    </message>
    <message>
        <source>General Information</source>
        <translation>Общая информация</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Department</source>
        <translation>Подразделение</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Должность</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>ФИО</translation>
    </message>
    <message>
        <source>Additional information</source>
        <translation>Дополнительная информация</translation>
    </message>
    <message>
        <source>Account number of SKZI</source>
        <translation>Учётный номер СКЗИ</translation>
    </message>
    <message>
        <source>Access Control</source>
        <translation>Контроль доступа</translation>
    </message>
    <message>
        <source>Require mandatory change of default password</source>
        <translation>Требовать обязательной смены пароля по умолчанию</translation>
    </message>
    <message>
        <source>The number of previous password values ​​that the new password</source>
        <translation>Количество предыдущих значений пароля, с которыми новый пароль</translation>
    </message>
    <message>
        <source>does not match</source>
        <translation>не должен совпадать</translation>
    </message>
    <message>
        <source>No device activity</source>
        <translation>Бездействие носителя</translation>
    </message>
    <message>
        <source>Auto disconnect secured partition after absence activity </source>
        <translation>Автоматически отключать защищённый раздел при отсутствии активности </translation>
    </message>
    <message>
        <source>Complexity and lenght of user password</source>
        <translation>Сложность и длина пароля пользователя</translation>
    </message>
    <message>
        <source>Minimum lenght of password</source>
        <translation>Минимальная длина пароля</translation>
    </message>
    <message>
        <source>Line letters (a-z)</source>
        <translation>Строчные буквы (a-z)</translation>
    </message>
    <message>
        <source>Digitals (0-9)</source>
        <translation>Цифры (0-9)</translation>
    </message>
    <message>
        <source>Capital letters (A-Z)</source>
        <translation>Прописные буквы (A-Z)</translation>
    </message>
    <message>
        <source>Special (!.,~)</source>
        <translation>Спецсимволы (!.,~)</translation>
    </message>
    <message>
        <source>Limit of entering password</source>
        <translation>Ограничение ввода пароля</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts in one session</source>
        <translation>Количество неудачных попыток ввода пароля за один сеанс</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts</source>
        <translation>Количество неудачных попыток ввода пароля</translation>
    </message>
    <message>
        <source>Limit of experation date</source>
        <translation>Ограничение срока действия</translation>
    </message>
    <message>
        <source>days</source>
        <translation>дней</translation>
    </message>
    <message>
        <source>Journaling</source>
        <translation>Журналирование</translation>
    </message>
    <message>
        <source>Journal of device</source>
        <translation>Журнал событий носителя</translation>
    </message>
    <message>
        <source>Notify user when log is full on: </source>
        <translation>Уведомлять пользователя о заполнении журнала на: </translation>
    </message>
    <message>
        <source>Select the data storage type</source>
        <translation>Выберите тип хранения данных</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>Шифрование</translation>
    </message>
    <message>
        <source>Masking</source>
        <translation>Маскирование</translation>
    </message>
    <message>
        <source>Select the interaction interface</source>
        <translation>Выберите интерфейс взаимодействия</translation>
    </message>
    <message>
        <source>MSCD (Mass Storage Class Devices)</source>
        <translation>MSCD (устройства класса Mass Storage)</translation>
    </message>
    <message>
        <source>It is recommended to use it, since working with the device does not require installing additional components in the operating system, as well as performing settings with the privileges of a privileged account</source>
        <translation>Рекомендуется к использованию: работа с носителем не требует установки дополнительных компонентов в операционной системе, а также выполнения настроек с правами привилегированной учётной записи</translation>
    </message>
    <message>
        <source>CCID (Chip Card Interface Device)</source>
        <translation>CCID (интерфейс устройства для смарт-карт)</translation>
    </message>
    <message>
        <source>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account.</source>
        <translation>Для работы с носителем потребуется установить дополнительные компоненты в операционной системе, а также выполнить настройки с правами привилегированной учётной записи.</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>Пароль пользователя</translation>
    </message>
    <message>
        <source>Initialize</source>
        <translation>Инициализировать</translation>
    </message>
    <message>
        <source>Approve password</source>
        <translation>Подтверждение пароля</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>минута</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>минут</translation>
    </message>
    <message>
        <source> characters</source>
        <translation> символов</translation>
    </message>
    <message>
        <source>The user&apos;s entered password does not comply with the password policy the minimum password length must be </source>
        <translation>Введённый пароль пользователя не соответствует парольной политике: минимальная длина пароля должна быть не менее </translation>
    </message>
    <message>
        <source>The user&apos;s password cannot be empty</source>
        <translation>Пароль пользователя не может быть пустым</translation>
    </message>
    <message>
        <source>Full name or SKZI account number cannot be empty.</source>
        <translation>ФИО и учётный номер СКЗИ не могут быть пустыми.</translation>
    </message>
</context>
<context>
    <name>IntegrityCtrlDialog</name>
    <message>
        <source>Integrity control</source>
        <translation>Контроль целостности</translation>
    </message>
    <message>
        <source>Checksums</source>
        <translation>Контрольные суммы</translation>
    </message>
    <message>
        <source>File of checksums</source>
        <translation>Файл контрольных сумм</translation>
    </message>
    <message>
        <source>Checksum of managment application</source>
        <translation>Контрольная сумма приложения управления</translation>
    </message>
    <message>
        <source>Checksum of internal software</source>
        <translation>Контрольная сумма встроенного ПО</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>JournalEraseDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Очистка журнала событий</translation>
    </message>
    <message>
        <source>Clear the journal?</source>
        <translation>Очистить журнал событий?</translation>
    </message>
    <message>
        <source>Export data before cleaning</source>
        <translation>Экспортировать данные перед очисткой</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Путь</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Journal wasn&apos;t erased</source>
        <translation>Не удалось очистить журнал</translation>
    </message>
</context>
<context>
    <name>JournalExportDialog</name>
    <message>
        <source>Export of journal</source>
        <translation>Экспорт журнала событий</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Путь</translation>
    </message>
    <message>
        <source>Delete data from journal after export</source>
        <translation>Удалить данные из журнала событий после экспорта</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>JournalTransfer</name>
    <message>
        <source>The disk is full</source>
        <translation>Диск заполнен</translation>
    </message>
    <message>
        <source>The disk quota is used up</source>
        <translation>Квота диска исчерпана</translation>
    </message>
    <message>
        <source>There is no permission to write to this folder</source>
        <translation>Нет прав на запись в эту папку</translation>
    </message>
    <message>
        <source>The disk is read-only</source>
        <translation>Диск доступен только для чтения</translation>
    </message>
    <message>
        <source>The folder does not exist</source>
        <translation>Папка не существует</translation>
    </message>
    <message>
        <source>The file is too large for this disk</source>
        <translation>Файл слишком велик для этого диска</translation>
    </message>
    <message>
        <source>The disk reported a write error</source>
        <translation>Диск сообщил об ошибке записи</translation>
    </message>
    <message>
        <source>The system refused to write the file (error %1)</source>
        <translation>Система отказала в записи файла (ошибка %1)</translation>
    </message>
    <message>
        <source>The event log was written to the file, but the journal on the device was not cleared</source>
        <translation>Журнал событий записан в файл, но журнал на устройстве не очищен</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Disconnect secured partition</source>
        <translation>Отключение защищённого раздела</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>Гб</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Мб</translation>
    </message>
    <message>
        <source>Stolvex. Managment application</source>
        <translation>Stolvex. Приложение управления</translation>
    </message>
    <message>
        <source>background-color: #F7F7F7;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QCheckBox::indicator:checked { image: url(:/common/img/check-box/check_box_24px_checked.png); }
QCheckBox::indicator:unchecked { image: url(:/common/img/check-box/check_box_24px_unchecked.png); }
QCheckBox::indicator:checked:hover { image: url(:/common/img/check-box/check_box_24px_checked_hover.png); }
QCheckBox::indicator:unchecked:hover { image: url(:/common/img/check-box/check_box_24px_unchecked_hover.png); }
QCheckBox::indicator:checked:pressed { image: url(:/common/img/check-box/check_box_24px_checked_press.png); }
QCheckBox::indicator:unchecked:pressed { image: url(:/common/img/check-box/check_box_24px_unchecked.png); }
QCheckBox::indicator:checked:disabled { image: url(:/common/img/check-box/check_box_24_checked_disabled.png); }
QCheckBox::indicator:unchecked:disabled { image: url(:/common/img/check-box/check_box_24px_disabled.png); }
QRadioButton::indicator:checked { image: url(:/common/img/radio-button/radio_btn_18px_checked.png); }
QRadioButton::indicator:unchecked { image: url(:/common/img/radio-button/radio_btn_18px_unchecked.png); }
QRadioButton::indicator:checked:hover { image: url(:/common/img/radio-button/radio_btn_18px_checked_hover.png); }
QRadioButton::indicator:unchecked:hover { image: url(:/common/img/radio-button/radio_btn_18px_unchecked_hover.png); }
QRadioButton::indicator:checked:pressed { image: url(:/common/img/radio-button/radio_btn_18px_checked_press.png); }
QRadioButton::indicator:unchecked:pressed { image: url(:/common/img/radio-button/radio_btn_18px_unchecked.png); }
QRadioButton::indicator:checked:disabled { image: url(:/common/img/radio-button/radio_btn_18px_checked_disabled.png); }
QRadioButton::indicator:unchecked:disabled { image: url(:/common/img/radio-button/radio_btn_18px_disabled.png); }</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 18px;
font-weight: 500;
line-height: 18.9px;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information about stick Transl Error</source>
        <translation>Информация о носителе</translation>
    </message>
    <message>
        <source>Administrate</source>
        <translation>Администрирование</translation>
    </message>
    <message>
        <source>QToolButton {
  border: none;
  background-color: transparent;
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 500;
line-height: 14.7px;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Носитель</translation>
    </message>
    <message>
        <source>background-color: rgba(35, 35, 35, 0.06);
border: none;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 12px;
font-weight: 500;
line-height: 12.6px;
color: rgba(35, 35, 35, 0.38);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>QLineEdit {
  border: none;
  font-size: 14px;
  font-weight: 400;
  color: #232323;
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dynamic TXT</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>Size of secured partition</source>
        <translation>Размер защищённого раздела</translation>
    </message>
    <message>
        <source>Statuses</source>
        <translation>Состояния</translation>
    </message>
    <message>
        <source>Stick status</source>
        <translation>Статус носителя</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 400;
line-height: 16.09px;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialized</source>
        <translation>Инициализирован</translation>
    </message>
    <message>
        <source>State of secured partition</source>
        <translation>Состояние защищённого раздела</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Отключён</translation>
    </message>
    <message>
        <source>Integrity control</source>
        <translation>Контроль целостности</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Уведомления</translation>
    </message>
    <message>
        <source>Example</source>
        <translation>Пример</translation>
    </message>
    <message>
        <source>QPushButton {
  border: none;
  background-color: transparent;
  color: rgba(35, 35, 35, 0.5);
  font-size: 14px;
  font-weight: 500;
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Application</source>
        <translation>О приложении</translation>
    </message>
    <message>
        <source>QPushButton {
  border: 1px solid rgba(35, 35, 35, 0.15);
  border-radius: 5px;
  background-color: #FFFFFF;
  color: black;
  text-align: center;
  font-weight: 400;
  font-size: 14.7px;
}
QPushButton:hover {
  background-color: #D7D7D7;
  border: 1px solid rgba(215, 215, 215, 0.09);
}
QPushButton:pressed {
  border: none;
  background-color: rgba(215, 215, 215, 0.12);
}
QPushButton:disabled {
  color: rgba(0, 0, 0, 0.24);
  background-color: #DEDEDE;
  border: none;
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear secured partition</source>
        <translation>Очистить
защищённый раздел</translation>
    </message>
    <message>
        <source>QPushButton {
  background-color: #E74117;
  border-radius: 5px;
  color: #FFFFFF;
  font-weight: 700;
  font-size: 14px;
  text-align: center;
}
QPushButton:hover {
  background-color: #E03F16;
}
QPushButton:pressed {
  background-color: #C93813;
}
QPushButton:disabled {
  color: rgba(0, 0, 0, 0.24);
  background-color: rgba(32, 32, 32, 0.06);
  border: none;
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Подключить</translation>
    </message>
    <message>
        <source>font-size: 38px;
font-weight: 700;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stolvex</source>
        <translation>Stolvex</translation>
    </message>
    <message>
        <source>font-size: 16px;
font-weight: 500;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Managment application</source>
        <translation>Приложение управления</translation>
    </message>
    <message>
        <source>font-size: 12px;
font-weight: 400;
color: rgba(35, 35, 35, 0.38);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version of application</source>
        <translation>Версия приложения</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 400;
color: black;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.0.0.0</source>
        <translation>1.0.0.0</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>Сборка</translation>
    </message>
    <message>
        <source>13367</source>
        <translation>13367</translation>
    </message>
    <message>
        <source>font-size: 16px;
font-weight: 500;
color: black;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Technical support</source>
        <translation>Техническая поддержка</translation>
    </message>
    <message>
        <source>Multichanel telephone</source>
        <translation>Многоканальный телефон</translation>
    </message>
    <message>
        <source>8 800 000-00-00</source>
        <translation>8 800 000-00-00</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>Эл. почта</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 500;
color: #E74117;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a href=&quot;mailto:support@stolvex.example&quot; style=&quot;color: #e74117; text-decoration: underline;&quot;&gt;support@stolvex.example&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;mailto:support@stolvex.example&quot; style=&quot;color: #e74117; text-decoration: underline;&quot;&gt;support@stolvex.example&lt;/a&gt;</translation>
    </message>
    <message>
        <source>font-size: 14px;
line-height: 130%;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program is protected by copyright law. Unauthorized copying, modification or distribution of the program or any part of it is prohibited and may result in civil and criminal liability.</source>
        <translation>Программа защищена законом об авторском праве. Несанкционированное копирование, изменение или распространение программы или любой её части запрещено и может повлечь гражданскую и уголовную ответственность.</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 500;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© Stolvex. All rights reserved.</source>
        <translation>© Stolvex. Все права защищены.</translation>
    </message>
    <message>
        <source>Device Administration</source>
        <translation>Администрирование носителя</translation>
    </message>
    <message>
        <source>Open partition</source>
        <translation>Открытый раздел</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 400;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More details</source>
        <translation>Подробнее</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 400;
line-height: 16.09px;
color: #232323;
padding: 0 10px;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change admin
password</source>
        <translation>Сменить пароль
администратора</translation>
    </message>
    <message>
        <source>Initialize PDSCh</source>
        <translation>Инициализация
ПДСЧ</translation>
    </message>
    <message>
        <source>Initialize of device</source>
        <translation>Инициализация
носителя</translation>
    </message>
    <message>
        <source>Regulatory control
of the PDSCH</source>
        <translation>Регламентный
контроль ПДСЧ</translation>
    </message>
    <message>
        <source>Journal of audit</source>
        <translation>Журнал аудита</translation>
    </message>
    <message>
        <source>Factory reset</source>
        <translation>Заводской
сброс</translation>
    </message>
    <message>
        <source>QPushButton {
  border: 1px solid rgba(35, 35, 35, 0.15);
  border-radius: 5px;
  background-color: #FFFFFF;
  color: black;
  text-align: center;
  font-weight: 400;
  font-size: 14.7px;
  padding: 0 10px;
}
QPushButton:hover {
  background-color: #D7D7D7;
  border: 1px solid rgba(215, 215, 215, 0.09);
}
QPushButton:pressed {
  border: none;
  background-color: rgba(215, 215, 215, 0.12);
}
QPushButton:disabled {
  color: rgba(0, 0, 0, 0.24);
  background-color: #DEDEDE;
  border: none;
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Administrating
devices</source>
        <translation>Управление
носителями</translation>
    </message>
    <message>
        <source>Available device initialization operations </source>
        <translation>Доступные операции инициализации носителя </translation>
    </message>
    <message>
        <source>Clear
 secured partition</source>
        <translation>Очистить
защищённый
раздел</translation>
    </message>
    <message>
        <source>Change user
 password</source>
        <translation>Сменить пароль
 пользователя</translation>
    </message>
    <message>
        <source>Unlocking the
 device</source>
        <translation>Разблокировать
 носитель</translation>
    </message>
    <message>
        <source>Connecting
 secured partition</source>
        <translation>Подключение
 защищённого раздела</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Журнал событий</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Дата и время</translation>
    </message>
    <message>
        <source>NSD</source>
        <translation>НСД</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Событие</translation>
    </message>
    <message>
        <source>QTableView {
  font-size: 14px;
  font-weight: 400;
  border: 1px solid rgba(35, 35, 35, 0.09);
  border-radius: 5px;
  background-color: #FFFFFF;
}
QScrollBar:vertical {
  width: 3px;
  background: #F7F7F7;
}
QScrollBar::handle:vertical {
  image: url(:/img/lines/Rectangle_vertical_3_60px.png);
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
  height: 0px;
}
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {
  background: none;
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QPushButton {
  border: 1px solid rgba(35, 35, 35, 0.15);
  border-radius: 5px;
  background-color: #FFFFFF;
  color: black;
  text-align: center;
  font-weight: 400;
  font-size: 14px;
}
QPushButton:hover {
  background-color: #D7D7D7;
  border: 1px solid rgba(215, 215, 215, 0.09);
}
QPushButton:pressed {
  border: none;
  background-color: rgba(215, 215, 215, 0.12);
}
QPushButton:disabled {
  color: rgba(0, 0, 0, 0.24);
  background-color: #DEDEDE;
  border: none;
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message>
        <source>Successful</source>
        <translation>Успешно</translation>
    </message>
    <message>
        <source>Have errors</source>
        <translation>Есть ошибки</translation>
    </message>
    <message>
        <source>Cryptographic keys are expired for %1 day(s).</source>
        <translation>Срок действия криптографических ключей истёк %1 дн. назад.</translation>
    </message>
    <message>
        <source>The drive %1 restarted; the window now shows the drive %2</source>
        <translation>Носитель %1 перезапущен; в окне теперь показан носитель %2</translation>
    </message>
    <message>
        <source>Cryptographic keys are expiring in %1 day(s).</source>
        <translation>Срок действия криптографических ключей истекает через %1 дн.</translation>
    </message>
    <message>
        <source>Password is expired for %1 day(s).</source>
        <translation>Срок действия пароля истёк %1 дн. назад.</translation>
    </message>
    <message>
        <source>Password change due in %1 day(s).</source>
        <translation>Пароль необходимо сменить через %1 дн.</translation>
    </message>
    <message>
        <source>The log is full.</source>
        <translation>Журнал событий заполнен.</translation>
    </message>
    <message>
        <source>The log is filled for %1%.</source>
        <translation>Журнал событий заполнен на %1%.</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>Кб</translation>
    </message>
    <message>
        <source>Enter administration mode</source>
        <translation>Вход в режим администрирования</translation>
    </message>
    <message>
        <source>Unfound registred users</source>
        <translation>Зарегистрированные пользователи не найдены</translation>
    </message>
    <message>
        <source>Password was changed successful</source>
        <translation>Пароль успешно изменён</translation>
    </message>
    <message>
        <source>Password changed successfuly</source>
        <translation>Пароль успешно изменён</translation>
    </message>
    <message>
        <source>User password was changed</source>
        <translation>Пароль пользователя изменён</translation>
    </message>
    <message>
        <source>Firstly the admin password must be changed!</source>
        <translation>Сначала необходимо сменить пароль администратора!</translation>
    </message>
    <message>
        <source>Initialization of PRNG failed</source>
        <translation>Не удалось инициализировать ПДСЧ</translation>
    </message>
    <message>
        <source>Initialization of PRNG was successful</source>
        <translation>ПДСЧ успешно инициализирован</translation>
    </message>
    <message>
        <source>The device did not accept the new seed of its generator: %1
The generator keeps its previous state and no master key was added.</source>
        <translation>Носитель не принял новое начальное значение своего ПДСЧ: %1
ПДСЧ сохраняет прежнее состояние, мастер-ключ не добавлен.</translation>
    </message>
    <message>
        <source>The generator was seeded, but the device gave no random numbers for the new master key: %1
No master key was added.</source>
        <translation>ПДСЧ инициализирован, но носитель не выдал случайные числа для нового мастер-ключа: %1
Мастер-ключ не добавлен.</translation>
    </message>
    <message>
        <source>The generator was seeded, but the new master key could not be stored on the device: %1
No master key was added.</source>
        <translation>ПДСЧ инициализирован, но новый мастер-ключ не удалось сохранить на носителе: %1
Мастер-ключ не добавлен.</translation>
    </message>
    <message>
        <source>Sign in again and repeat the initialization of the PDSCh.</source>
        <translation>Войдите снова и повторите инициализацию ПДСЧ.</translation>
    </message>
    <message>
        <source>Journal was export successful</source>
        <translation>Журнал событий успешно экспортирован</translation>
    </message>
    <message>
        <source>Journal was erased</source>
        <translation>Журнал событий очищен</translation>
    </message>
    <message>
        <source>Sign in as administrator to connect or disconnect the user&apos;s secured partition</source>
        <translation>Чтобы подключить или отключить защищённый раздел пользователя, войдите как администратор</translation>
    </message>
    <message>
        <source>The current mode of the open partition could not be recognized, so it was not changed</source>
        <translation>Не удалось определить текущий режим открытого раздела, поэтому он не изменён</translation>
    </message>
    <message>
        <source>The regulatory control of the PDSCH could not be carried out.
%1</source>
        <translation>Регламентный контроль ПДСЧ не выполнен.
%1</translation>
    </message>
    <message>
        <source>The device refused the request (code %1).</source>
        <translation>Носитель отклонил запрос (код %1).</translation>
    </message>
    <message>
        <source>The regulatory control of the PDSCH could not be carried out: the device gave no random numbers for the test.
%1
Repeat the control; if the device refuses again, initialize its PDSCh.</source>
        <translation>Регламентный контроль ПДСЧ не выполнен: носитель не выдал случайные числа для проверки.
%1
Повторите контроль; если носитель снова откажет, инициализируйте его ПДСЧ.</translation>
    </message>
</context>
<context>
    <name>ManageDevicesDialog</name>
    <message>
        <source>Device administration</source>
        <translation>Администрирование носителей</translation>
    </message>
    <message>
        <source>Choose the option:</source>
        <translation>Выберите действие:</translation>
    </message>
    <message>
        <source>Serial Number №</source>
        <translation>Серийный номер №</translation>
    </message>
    <message>
        <source>Status of device</source>
        <translation>Состояние носителя</translation>
    </message>
    <message>
        <source>Applay</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>The serial number of the device can&apos;t be used in a file name; the event log was not exported</source>
        <translation>Серийный номер носителя нельзя использовать в имени файла; журнал событий не экспортирован</translation>
    </message>
    <message>
        <source>%1; the event log was not exported</source>
        <translation>%1; журнал событий не экспортирован</translation>
    </message>
    <message>
        <source>The event log could not be written to the secured partition; the journal of the device was not cleared</source>
        <translation>Не удалось записать журнал событий в защищённый раздел; журнал носителя не очищен</translation>
    </message>
    <message>
        <source>You didn&apos;t authanticate as administrator</source>
        <translation>Вы не прошли аутентификацию как администратор</translation>
    </message>
    <message>
        <source>Failed to get new init sequense for DSCh</source>
        <translation>Не удалось получить новую инициализирующую последовательность для ДСЧ</translation>
    </message>
    <message>
        <source>The PDSCh status has not been updated</source>
        <translation>Состояние ПДСЧ не обновлено</translation>
    </message>
    <message>
        <source>Repeat the update of the PDSCh on this device.</source>
        <translation>Повторите обновление ПДСЧ на этом носителе.</translation>
    </message>
    <message>
        <source>The PDSCh status has been updated</source>
        <translation>Состояние ПДСЧ обновлено</translation>
    </message>
    <message>
        <source>The template has been written successfully</source>
        <translation>Шаблон успешно сохранён</translation>
    </message>
    <message>
        <source>Connect the device to run the command on</source>
        <translation>Подключите носитель, для которого нужно выполнить команду</translation>
    </message>
    <message>
        <source>Firstly you must to reset initializing device to factory settings</source>
        <translation>Сначала необходимо сбросить инициализируемый носитель к заводским настройкам</translation>
    </message>
    <message>
        <source>Master key is not equal with slave key</source>
        <translation>Мастер-ключ не соответствует ключу подчинённого носителя</translation>
    </message>
    <message>
        <source>The device %1 was disconnected: run the command again once it is connected</source>
        <translation>Носитель %1 был отключён: выполните команду снова, когда он будет подключён</translation>
    </message>
</context>
<context>
    <name>MasterPartition</name>
    <message>
        <source>The administrator&apos;s device is not connected</source>
        <translation>Носитель администратора не подключён</translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device is not connected</source>
        <translation>Защищённый раздел носителя администратора не подключён</translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device cannot be told apart from its other volumes</source>
        <translation>Защищённый раздел носителя администратора невозможно отличить от других его томов</translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device is not mounted</source>
        <translation>Защищённый раздел носителя администратора не смонтирован</translation>
    </message>
    <message>
        <source>Nothing can be written to the secured partition of the administrator&apos;s device:
%1</source>
        <translation>В защищённый раздел носителя администратора ничего нельзя записать:
%1</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>Сообщение</translation>
    </message>
    <message>
        <source>Носитель разблокирован</source>
        <translation>Носитель разблокирован</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Сообщение</translation>
    </message>
</context>
<context>
    <name>MessageFBox</name>
    <message>
        <source>Information</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Успех</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Not less then </source>
        <translation>Не менее </translation>
    </message>
    <message>
        <source> symbols</source>
        <translation> символов</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Выберите папку</translation>
    </message>
    <message>
        <source>The journal could not be exported to the folder %1</source>
        <translation>Не удалось экспортировать журнал событий в папку %1</translation>
    </message>
    <message>
        <source>Open application</source>
        <translation>Открыть приложение</translation>
    </message>
    <message>
        <source>Close application</source>
        <translation>Закрыть приложение</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>System tray doesn&apos;t support on this platform.</source>
        <translation>Системный трей не поддерживается на этой платформе.</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source> mins</source>
        <translation> минут</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Мб</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>Гб</translation>
    </message>
    <message>
        <source> days</source>
        <translation> дней</translation>
    </message>
    <message>
        <source>Not locked</source>
        <translation>Не заблокирован</translation>
    </message>
    <message>
        <source>Locked</source>
        <translation>Заблокирован</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Подключён</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Отключён</translation>
    </message>
    <message>
        <source>
Allow user to change password – </source>
        <translation>
Разрешить пользователю менять пароль – </translation>
    </message>
    <message>
        <source>
Require mandatory change of default password – </source>
        <translation>
Требовать от пользователя обязательную смену пароля по умолчанию – </translation>
    </message>
    <message>
        <source>
Minimum password length – </source>
        <translation>
Минимальная длина пароля – </translation>
    </message>
    <message>
        <source>
Lowercase letters – </source>
        <translation>
Строчный буквы – </translation>
    </message>
    <message>
        <source>
Numbers – </source>
        <translation>
Цифры – </translation>
    </message>
    <message>
        <source>
Capital letters – </source>
        <translation>
Прописные буквы – </translation>
    </message>
    <message>
        <source>
Special characters – </source>
        <translation>
Спецсимволы – </translation>
    </message>
    <message>
        <source>
Allow administrator to change password – </source>
        <translation>
Разрешить администратору смену пароля пользователя – </translation>
    </message>
    <message>
        <source>
Disconnecting a secured partition via – </source>
        <translation>
Автоматическое отключение защищённого раздела через – </translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>Носитель не подключён</translation>
    </message>
    <message>
        <source>Error interacting with the device</source>
        <translation>Ошибка взаимодействия с устройством</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ИД</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>UAS</source>
        <translation>УАС</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Событие</translation>
    </message>
</context>
<context>
    <name>SearchTextPicker</name>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
</context>
<context>
    <name>ShowTokenInfoDialog</name>
    <message>
        <source>Просмотр носителя</source>
        <translation>Просмотр информации о носителе</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>     Serial number</source>
        <translation>     Серийный номер</translation>
    </message>
    <message>
        <source>     Initialized</source>
        <translation>     Инициализирован</translation>
    </message>
    <message>
        <source>     State of secured partition</source>
        <translation>     Состояние блокировки
     защищённого раздела</translation>
    </message>
    <message>
        <source>     Secured partition</source>
        <translation>     Защищённый раздел</translation>
    </message>
    <message>
        <source>     Size of secured partition</source>
        <translation>     Размер защищённого раздела</translation>
    </message>
    <message>
        <source>     Version of software</source>
        <translation>     Версия ПО</translation>
    </message>
    <message>
        <source>     Fullname</source>
        <translation>     ФИО пользователя</translation>
    </message>
    <message>
        <source>     Account number of the SKZI</source>
        <translation>     Учётный номер СКЗИ</translation>
    </message>
    <message>
        <source>     The date of the current initialization</source>
        <translation>     Дата текущей инициализации</translation>
    </message>
    <message>
        <source>     Days of till the re-initialization</source>
        <translation>     До повторной инициализации
     остаётся дней</translation>
    </message>
    <message>
        <source>     Access control</source>
        <translation>     Контроль доступа</translation>
    </message>
    <message>
        <source>     Inactivity of the device</source>
        <translation>     Неактивность носителя</translation>
    </message>
    <message>
        <source>     The complexity and length
     of user passwords</source>
        <translation>     Сложность и длина
     пароля пользователей</translation>
    </message>
    <message>
        <source>     The number of unsuccessful password
     entry in one session</source>
        <translation>     Количество неуспешных попыток
     ввода пароля в одной сессии</translation>
    </message>
    <message>
        <source>     The limit of password expiration</source>
        <translation>     Ограничение срока действия пароля</translation>
    </message>
    <message>
        <source>     The number of unsuccessful
     password entry attempts</source>
        <translation>     Количество неудачных
     попыток ввода пароля</translation>
    </message>
    <message>
        <source>     The number of previous password
     values that the new one does
     not match</source>
        <translation>     Количество предыдущих
     значений пароля, которым новый
     пароль не соответствует</translation>
    </message>
</context>
<context>
    <name>SigninDialog</name>
    <message>
        <source>User password</source>
        <translation>Пароль пользователя</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>Administrator password</source>
        <translation>Пароль администратора</translation>
    </message>
    <message>
        <source>Reset to factory settings</source>
        <translation>Сброс к заводским настройкам</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>Войти</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Incorrect password of administrator</source>
        <translation>Неверный пароль администратора</translation>
    </message>
    <message>
        <source>Incorrect password of user</source>
        <translation>Неверный пароль пользователя</translation>
    </message>
</context>
<context>
    <name>TrayAction</name>
    <message>
        <source>Stolvex</source>
        <translation>Stolvex</translation>
    </message>
</context>
<context>
    <name>app_global_state</name>
    <message>
        <source>Unfound registred users</source>
        <translation>Зарегистрированные пользователи не найдены</translation>
    </message>
    <message>
        <source>You must to mount the secured partitoin of admin device for get access to this mode</source>
        <translation>Для доступа к этому режиму необходимо подключить защищённый раздел носителя администратора</translation>
    </message>
    <message>
        <source>Nothing for connection</source>
        <translation>Нет разделов для подключения</translation>
    </message>
    <message>
        <source>Nothing for disconention</source>
        <translation>Нет разделов для отключения</translation>
    </message>
    <message>
        <source>Secured partition connected successfuly</source>
        <translation>Защищённый раздел успешно подключён</translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>Носитель не подключён</translation>
    </message>
    <message>
        <source>The secured partition of the admin device is connected, but the system has not mounted its volumes yet. Wait until it appears in the file manager and try again.</source>
        <translation>Защищённый раздел носителя администратора подключён, но система ещё не смонтировала его тома. Дождитесь его появления в файловом менеджере и повторите попытку.</translation>
    </message>
</context>
<context>
    <name>dialogs</name>
    <message>
        <source>The device is not connected</source>
        <translation>Носитель не подключён</translation>
    </message>
</context>
<context>
    <name>DeviceWorkHost</name>
    <message>
        <source>Waiting for the drive to answer.</source>
        <translation>Ожидается ответ носителя.</translation>
    </message>
    <message>
        <source>Waiting for the drive %1 to answer.</source>
        <translation>Ожидается ответ носителя %1.</translation>
    </message>
    <message>
        <source>Waiting for the drive to answer: %1.</source>
        <translation>Ожидается ответ носителя: %1.</translation>
    </message>
    <message>
        <source>Waiting for the drive %1 to answer: %2.</source>
        <translation>Ожидается ответ носителя %1: %2.</translation>
    </message>
</context>
<context>
    <name>WaitSteps</name>
    <message>
        <source>reading the account</source>
        <translation>чтение учётной записи</translation>
    </message>
    <message>
        <source>checking the password</source>
        <translation>проверка пароля</translation>
    </message>
    <message>
        <source>reading the drive's state</source>
        <translation>чтение состояния носителя</translation>
    </message>
    <message>
        <source>reading the drive's details</source>
        <translation>чтение сведений о носителе</translation>
    </message>
    <message>
        <source>checking the secured partition</source>
        <translation>проверка защищённого раздела</translation>
    </message>
    <message>
        <source>connecting the secured partition</source>
        <translation>подключение защищённого раздела</translation>
    </message>
    <message>
        <source>disconnecting the secured partition</source>
        <translation>отключение защищённого раздела</translation>
    </message>
    <message>
        <source>clearing the secured partition</source>
        <translation>очистка защищённого раздела</translation>
    </message>
    <message>
        <source>making a new encryption key</source>
        <translation>создание нового ключа шифрования</translation>
    </message>
    <message>
        <source>closing the session</source>
        <translation>закрытие сеанса</translation>
    </message>
    <message>
        <source>restarting the drive</source>
        <translation>перезапуск носителя</translation>
    </message>
    <message>
        <source>changing the password</source>
        <translation>смена пароля</translation>
    </message>
    <message>
        <source>changing the factory reset password</source>
        <translation>смена пароля сброса к заводским настройкам</translation>
    </message>
    <message>
        <source>unlocking the account</source>
        <translation>разблокировка учётной записи</translation>
    </message>
    <message>
        <source>switching the mode of the open partition</source>
        <translation>переключение режима открытого раздела</translation>
    </message>
    <message>
        <source>initializing the random number generator</source>
        <translation>инициализация генератора случайных чисел</translation>
    </message>
    <message>
        <source>testing the random number generator</source>
        <translation>проверка генератора случайных чисел</translation>
    </message>
    <message>
        <source>initializing the drive</source>
        <translation>инициализация носителя</translation>
    </message>
    <message>
        <source>reading the initialization template</source>
        <translation>чтение шаблона инициализации</translation>
    </message>
    <message>
        <source>saving the initialization template</source>
        <translation>сохранение шаблона инициализации</translation>
    </message>
    <message>
        <source>restoring the factory settings</source>
        <translation>сброс к заводским настройкам</translation>
    </message>
    <message>
        <source>exporting the journal</source>
        <translation>экспорт журнала событий</translation>
    </message>
</context>
<context>
    <name>QuitWaitNote</name>
    <message>
        <source>checking the secured partition before the program closes</source>
        <translation>проверка защищённого раздела перед закрытием программы</translation>
    </message>
    <message>
        <source>disconnecting the secured partition before the program closes</source>
        <translation>отключение защищённого раздела перед закрытием программы</translation>
    </message>
    <message>
        <source>closing the session before the program closes</source>
        <translation>закрытие сеанса перед закрытием программы</translation>
    </message>
    <message>
        <source>Do not remove the drive until the program has closed.</source>
        <translation>Не извлекайте носитель, пока программа не закроется.</translation>
    </message>
    <message>
        <source>The program is closing</source>
        <translation>Программа закрывается</translation>
    </message>
</context>
</TS>
