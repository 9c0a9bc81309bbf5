<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
        <translation>Change Password</translation>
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
        <translation>Enter password to connect secure partition:</translation>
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
        <translation>Factory Reset</translation>
    </message>
    <message>
        <source>Reset to factory settings?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attention. Executing of this case will to reset stik to the factory state. All data in the store will be lost! Aru you realy sure?</source>
        <translation>Attention. Execution of this case will to reset this device to the factory state. All data in the store will be lost! Are you really sure?</translation>
    </message>
    <message>
        <source>Enter factory reset password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes, I&apos;m Shure</source>
        <translation>Yes, I&apos;m Sure</translation>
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
        <translation>Approve</translation>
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
    <name>BioDlg</name>
    <message>
        <source>Enter the simbol</source>
        <translation>Enter the symbol</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>EditTemplateDialog</name>
    <message>
        <source>Cancle</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Complexity and lenght of user password</source>
        <translation>Complexity and length of user password</translation>
    </message>
    <message>
        <source>Minimum lenght of password</source>
        <translation>Minimum length of password</translation>
    </message>
    <message>
        <source>Digitals (0-9)</source>
        <translation>Digits (0-9)</translation>
    </message>
    <message>
        <source>Auto disconnect secured partition after absence activity </source>
        <translation>Auto disconnect secured partition after absence activity</translation>
    </message>
    <message>
        <source>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account.</source>
        <translation>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account</translation>
    </message>
</context>
<context>
    <name>InitStickByTemplateDialog</name>
    <message>
        <source> characters</source>
        <translation> symbols</translation>
    </message>
    <message>
        <source>Failed to chack default password on slave device</source>
        <translation>Failed to check default password on slave device</translation>
    </message>
</context>
<context>
    <name>InitStickByTmpDialog</name>
    <message>
        <source>Cancle</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>User password</translation>
    </message>
</context>
<context>
    <name>InitStickDialog</name>
    <message>
        <source>Cancle</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Complexity and lenght of user password</source>
        <translation>Complexity and length of user password</translation>
    </message>
    <message>
        <source>Minimum lenght of password</source>
        <translation>Minimum length of password</translation>
    </message>
    <message>
        <source>Digitals (0-9)</source>
        <translation>Digits (0-9)</translation>
    </message>
    <message>
        <source>Auto disconnect secured partition after absence activity </source>
        <translation>Auto disconnect secured partition after absence activity</translation>
    </message>
    <message>
        <source>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account.</source>
        <translation>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account</translation>
    </message>
    <message>
        <source> characters</source>
        <translation> symbols</translation>
    </message>
    <message>
        <source>Undefined error where executing reboot command on device</source>
        <translation>Undefined error were executing reboot command on device</translation>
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
        <translation>Checksum of management application</translation>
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
        <translation>Erase event log</translation>
    </message>
    <message>
        <source>Clear the journal?</source>
        <translation>Clear the event log?</translation>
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
        <translation>Cancel</translation>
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
        <translation>Export of event log</translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete data from journal after export</source>
        <translation>Delete data from the event log after export</translation>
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
    <name>MainWindow</name>
    <message>
        <source>Information about stick Transl Error</source>
        <translation>Information about device</translation>
    </message>
    <message>
        <source>Stick status</source>
        <translation>Device status</translation>
    </message>
    <message>
        <source>Managment application</source>
        <translation>Management application</translation>
    </message>
    <message>
        <source>Multichanel telephone</source>
        <translation>Multichannel telephone</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Event log</translation>
    </message>
    <message>
        <source>Successful</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Password changed successfuly</source>
        <translation>Password changed successfully</translation>
    </message>
    <message>
        <source>Firstly the admin password must be changed!</source>
        <translation>Firstly the admin password must be changed</translation>
    </message>
</context>
<context>
    <name>ManageDevicesDialog</name>
    <message>
        <source>Applay</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>The template has been written successfully</source>
        <translation>The template has been saved successfully</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Носитель разблокирован</source>
        <translation>Device unlocked</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>MessageFBox</name>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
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
        <translation>Show Token Info</translation>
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
        <translation>Sign In</translation>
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
        <translation>Cancel</translation>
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
