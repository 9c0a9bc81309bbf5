<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BaseDialog</name>
    <message>
        <source>The drive did not answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive was removed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChangeFactoryResetPassword</name>
    <message>
        <source>Changing the device reset password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password must contain:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new password and its confirmation don&apos;t match</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChangePwdDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password must contain:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication attempts remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password block attempts remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectSecurePartDialog</name>
    <message>
        <source>Connection secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter password to connect secured patrition:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication attempts remaining </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Block password attempts remaining </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting in read only mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changing password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DateRangePicker</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>from</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceWorker_CheckAdminPassword</name>
    <message>
        <source>Error while checking admin password: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined error while checking admin password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceWorker_ConnectSecuredPartition</name>
    <message>
        <source>Current password is incorrect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined error where connecting secured partition</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceWorker_FactoryReset</name>
    <message>
        <source>Error where reset to factory settings: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined error where reset to factory settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceWorker_GetEventLog</name>
    <message>
        <source>Auth or device didn&apos;t set where running GetEventLog worker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error where read event log: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined error where read event log</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FactoryResetDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset to factory settings?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attention. Executing of this case will to reset stik to the factory state. All data in the store will be lost! Aru you realy sure?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter factory reset password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes, I&apos;m Shure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No, exit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FactoryResetSelectDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset device to factory reset settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change password
 of reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device has been reset to factory settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The factory reset password was changed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IntegrityCtrlDialog</name>
    <message>
        <source>Integrity control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checksums</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File of checksums</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checksum of managment application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checksum of internal software</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>JournalEraseDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the journal?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export data before cleaning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journal wasn&apos;t erased</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>JournalExportDialog</name>
    <message>
        <source>Export of journal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete data from journal after export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Носитель разблокирован</source>
        <translation>设备已解锁</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Dialog</source>
        <translation>消息</translation>
    </message>
</context>
<context>
    <name>MessageFBox</name>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Not less then </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> symbols</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The journal could not be exported to the folder %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchTextPicker</name>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShowTokenInfoDialog</name>
    <message>
        <source>Просмотр носителя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ОК</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SigninDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Administrator password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset to factory settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app_global_state</name>
    <message>
        <source>Unfound registred users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You must to mount the secured partitoin of admin device for get access to this mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error where Unlocking secured partition: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined error where Unlocking secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing for connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing for disconention</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error where Locking secured partition: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undefined error where Locking secured partition</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dialogs</name>
    <message>
        <source>The device is not connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
