<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BaseDialog</name>
    <message>
        <source>The operation is still running. Please wait until it ends.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The window will close when the operation ends.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (drive %2)</source>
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
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Bio-sensor of random numbers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already</source>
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
    <name>ChangePwd4OtherDevDialog</name>
    <message>
        <source>Master key is not equal with slave key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The slave device does not have other accounts insted of admin</source>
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
    <message>
        <source>Set a new administrator password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set a new user password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No users found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new password and its confirmation don&apos;t match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new administrator password must differ from the factory password</source>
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
    <message>
        <source>This user must be change his password!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secured partition was not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user can&apos;t change password by password policy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password change successful</source>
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
    <name>DeviceErrors</name>
    <message>
        <source>The drive&apos;s event log is full, and the drive refuses this until the log is cleared. Ask the administrator to export the event log and clear it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive&apos;s session has ended. Sign in again and repeat the operation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device reported error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive was removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive did not answer. Check that it is connected and try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive is in use by another program. Close that program and try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The smart-card service is not running. Start it and try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive could not be reached (error %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A secure connection with the drive could not be set up. Reconnect the drive and try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access to the event log is blocked on the device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The operation on the drive failed. Try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive was disconnected: sign in again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive was disconnected: start the factory reset again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(Device error %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No new encryption key was made, and the secured partition was not cleared.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only the administrator can unblock the account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account was not unlocked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive refused the command. Remove the drive, insert it again and repeat the operation; if it is refused again, ask the administrator.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The mode of the open partition was not changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password was not changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secured partition was not cleared.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secured partition was not connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secured partition was not disconnected.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceOperations</name>
    <message>
        <source>The device returned a key of the wrong length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device could not be restarted: %1
Unplug the device and plug it in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The initialization was not started: this computer&apos;s record of unfinished initializations cannot be written in the folder %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a file where a folder should be. Move or remove that file, and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a file the record can be kept in. Move or remove it, and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk may be full. Free space there, and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 cannot be written to. Make it writable, and try again.</source>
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
    <name>DeviceWorker_SignInUser</name>
    <message>
        <source>Undefined error while checking the user&apos;s password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditTemplateDialog</name>
    <message>
        <source>The template stored on the device could not be read. The pages show the default settings, and the stored template cannot be overwritten from here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The template could not be saved on the device: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The template could not be saved on the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Auto disconnect secured partition after absence activity </source>
        <translation>Auto disconnect secured partition after absence activity</translation>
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
        <source>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account.</source>
        <translation>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account</translation>
    </message>
    <message>
        <source>Device Initialization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password policy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journal settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interaction interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Require mandatory change of default password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The number of previous password values ​​that the new password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>does not match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No device activity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line letters (a-z)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capital letters (A-Z)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Special (!.,~)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limit of entering password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts in one session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limit of experation date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journaling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journal of device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notify user when log is full on: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the data storage type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Masking</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the interaction interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MSCD (Mass Storage Class Devices)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is recommended to use it, since working with the device does not require installing additional components in the operating system, as well as performing settings with the privileges of a privileged account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CCID (Chip Card Interface Device)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>minutes</source>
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
    <name>InitStickByTemplateDialog</name>
    <message>
        <source>The device to initialize already holds its new administrator key. Press Initialize to try again; once this window is closed, reset the device to its factory settings before initializing it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> characters</source>
        <translation> symbols</translation>
    </message>
    <message>
        <source>Failed to chack default password on slave device</source>
        <translation>Failed to check default password on slave device</translation>
    </message>
    <message>
        <source>Entered the passwords of user aren&apos;t equals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device to initialize is the master device itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The serial number of the device to initialize cannot name its record file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The master device holds no valid master key. Create a new master key first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The master keys could not be read from the master device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset the device to its factory settings before initializing it from the template.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to install admin key on slave device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to get new init sequense for DSCh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device was initialized, but its initialization record could not be written to the secured partition of the master device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The user&apos;s entered password does not comply with the password policy the minimum password length must be </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full name or SKZI account number cannot be empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The user&apos;s password cannot be empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device could not be restarted. Unplug it and plug it in again before it is used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device was initialized and its initialization record was written to the secured partition of the master device.</source>
        <translation type="unfinished"></translation>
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
    <message>
        <source>Device Initialization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Approve password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Department</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Additional information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account number of SKZI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full name</source>
        <translation type="unfinished"></translation>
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
        <source>Entered the passwords of user aren&apos;t equals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device could not be initialized: the data written to it did not read back correctly, and the device reverted the initialization. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The template was saved successfully</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device was initialized, but the template was not saved on it: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Initialization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password policy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journal settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interaction interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Department</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Additional information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account number of SKZI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Require mandatory change of default password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The number of previous password values ​​that the new password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>does not match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No device activity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line letters (a-z)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capital letters (A-Z)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Special (!.,~)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limit of entering password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts in one session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Limit of experation date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journaling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journal of device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notify user when log is full on: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the data storage type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Masking</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the interaction interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MSCD (Mass Storage Class Devices)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is recommended to use it, since working with the device does not require installing additional components in the operating system, as well as performing settings with the privileges of a privileged account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CCID (Chip Card Interface Device)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Approve password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The user&apos;s entered password does not comply with the password policy the minimum password length must be </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The user&apos;s password cannot be empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full name or SKZI account number cannot be empty.</source>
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
    <name>JournalTransfer</name>
    <message>
        <source>The disk is full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk quota is used up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no permission to write to this folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk is read-only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is too large for this disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk reported a write error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system refused to write the file (error %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The event log was written to the file, but the journal on the device was not cleared</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Disconnect secured partition</source>
        <translation type="unfinished"></translation>
    </message>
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
    <message>
        <source>Stolvex. Managment application</source>
        <translation type="unfinished"></translation>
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
        <source>Administrate</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size of secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Statuses</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State of secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Integrity control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Example</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 38px;
font-weight: 700;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stolvex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 16px;
font-weight: 500;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 12px;
font-weight: 400;
color: rgba(35, 35, 35, 0.38);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version of application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 400;
color: black;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.0.0.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Build</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13367</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 16px;
font-weight: 500;
color: black;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Technical support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 800 000-00-00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 500;
color: #E74117;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a href=&quot;mailto:support@stolvex.example&quot; style=&quot;color: #e74117; text-decoration: underline;&quot;&gt;support@stolvex.example&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 14px;
line-height: 130%;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program is protected by copyright law. Unauthorized copying, modification or distribution of the program or any part of it is prohibited and may result in civil and criminal liability.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 500;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© Stolvex. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Administration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 400;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More details</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialize PDSCh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialize of device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Regulatory control
of the PDSCH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journal of audit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory reset</source>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available device initialization operations </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear
 secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change user
 password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlocking the
 device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting
 secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NSD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Have errors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cryptographic keys are expired for %1 day(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive %1 restarted; the window now shows the drive %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cryptographic keys are expiring in %1 day(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password is expired for %1 day(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password change due in %1 day(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log is full.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log is filled for %1%.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter administration mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unfound registred users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password was changed successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User password was changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialization of PRNG failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialization of PRNG was successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device did not accept the new seed of its generator: %1
The generator keeps its previous state and no master key was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The generator was seeded, but the device gave no random numbers for the new master key: %1
No master key was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The generator was seeded, but the new master key could not be stored on the device: %1
No master key was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in again and repeat the initialization of the PDSCh.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journal was export successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Journal was erased</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in as administrator to connect or disconnect the user&apos;s secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current mode of the open partition could not be recognized, so it was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The regulatory control of the PDSCH could not be carried out.
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device refused the request (code %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The regulatory control of the PDSCH could not be carried out: the device gave no random numbers for the test.
%1
Repeat the control; if the device refuses again, initialize its PDSCh.</source>
        <translation type="unfinished"></translation>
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
    <message>
        <source>Device administration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the option:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial Number №</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status of device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The serial number of the device can&apos;t be used in a file name; the event log was not exported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; the event log was not exported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The event log could not be written to the secured partition; the journal of the device was not cleared</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You didn&apos;t authanticate as administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to get new init sequense for DSCh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PDSCh status has not been updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Repeat the update of the PDSCh on this device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PDSCh status has been updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect the device to run the command on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firstly you must to reset initializing device to factory settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Master key is not equal with slave key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device %1 was disconnected: run the command again once it is connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MasterPartition</name>
    <message>
        <source>The administrator&apos;s device is not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device is not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device cannot be told apart from its other volumes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device is not mounted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing can be written to the secured partition of the administrator&apos;s device:
%1</source>
        <translation type="unfinished"></translation>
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
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System tray doesn&apos;t support on this platform.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error interacting with the device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UAS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> mins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not locked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Allow user to change password – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Require mandatory change of default password – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Minimum password length – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Lowercase letters – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Numbers – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Capital letters – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Special characters – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Allow administrator to change password – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Disconnecting a secured partition via – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected</source>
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
    <message>
        <source>     Serial number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     Initialized</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     State of secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     Secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     Size of secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     Version of software</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     Fullname</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     Account number of the SKZI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     The date of the current initialization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     Days of till the re-initialization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     Access control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     Inactivity of the device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     The complexity and length
     of user passwords</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     The number of unsuccessful password
     entry in one session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     The limit of password expiration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     The number of unsuccessful
     password entry attempts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>     The number of previous password
     values that the new one does
     not match</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SigninDialog</name>
    <message>
        <source>User password</source>
        <translation type="unfinished"></translation>
    </message>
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
    <message>
        <source>Incorrect password of administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect password of user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrayAction</name>
    <message>
        <source>Stolvex</source>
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
        <source>Nothing for connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing for disconention</source>
        <translation>There are no disconnect disks for this user</translation>
    </message>
    <message>
        <source>Secured partition connected successfuly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secured partition of the admin device is connected, but the system has not mounted its volumes yet. Wait until it appears in the file manager and try again.</source>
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
<context>
    <name>DeviceWorkHost</name>
    <message>
        <source>Waiting for the drive to answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the drive %1 to answer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the drive to answer: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for the drive %1 to answer: %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WaitSteps</name>
    <message>
        <source>reading the account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>checking the password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading the drive's state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading the drive's details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>checking the secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connecting the secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>disconnecting the secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clearing the secured partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>making a new encryption key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>closing the session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>restarting the drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changing the password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>changing the factory reset password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unlocking the account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>switching the mode of the open partition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>initializing the random number generator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>testing the random number generator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>initializing the drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading the initialization template</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>saving the initialization template</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>restoring the factory settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exporting the journal</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuitWaitNote</name>
    <message>
        <source>checking the secured partition before the program closes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>disconnecting the secured partition before the program closes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>closing the session before the program closes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not remove the drive until the program has closed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program is closing</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
