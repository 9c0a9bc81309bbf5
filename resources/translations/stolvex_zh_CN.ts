<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BaseDialog</name>
    <message>
        <source>The operation is still running. Please wait until it ends.</source>
        <translation>操作仍在进行中。请等待其完成。</translation>
    </message>
    <message>
        <source>The window will close when the operation ends.</source>
        <translation>操作结束后窗口将关闭。</translation>
    </message>
    <message>
        <source>%1 (drive %2)</source>
        <translation>%1（设备 %2）</translation>
    </message>
</context>
<context>
    <name>BioDlg</name>
    <message>
        <source>Enter the simbol</source>
        <translation>请输入字符</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Bio-sensor of random numbers</source>
        <translation>生物随机数传感器</translation>
    </message>
    <message>
        <source>Already</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>ChangeFactoryResetPassword</name>
    <message>
        <source>Changing the device reset password</source>
        <translation>更改设备重置密码</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>当前密码</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Password confirmation</source>
        <translation>确认密码</translation>
    </message>
    <message>
        <source>The password must contain:</source>
        <translation>密码必须包含：</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>更改</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The new password and its confirmation don&apos;t match</source>
        <translation>新密码与确认密码不一致</translation>
    </message>
</context>
<context>
    <name>ChangePwd4OtherDevDialog</name>
    <message>
        <source>Master key is not equal with slave key</source>
        <translation>主密钥与从属设备的密钥不一致</translation>
    </message>
    <message>
        <source>The slave device does not have other accounts insted of admin</source>
        <translation>从属设备除管理员外没有其他账户</translation>
    </message>
</context>
<context>
    <name>ChangePwdDialog</name>
    <message>
        <source>Dialog</source>
        <translation>更改密码</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>当前密码</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Password confirmation</source>
        <translation>确认密码</translation>
    </message>
    <message>
        <source>The password must contain:</source>
        <translation>密码必须包含：</translation>
    </message>
    <message>
        <source>Incorrect password</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>Authentication attempts remaining</source>
        <translation>剩余认证尝试次数</translation>
    </message>
    <message>
        <source>Password block attempts remaining</source>
        <translation>距密码锁定剩余尝试次数</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>更改</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Set a new administrator password</source>
        <translation>请设置新的管理员密码</translation>
    </message>
    <message>
        <source>Set a new user password</source>
        <translation>请设置新的用户密码</translation>
    </message>
    <message>
        <source>No users found</source>
        <translation>未找到用户</translation>
    </message>
    <message>
        <source>The new password and its confirmation don&apos;t match</source>
        <translation>新密码与确认密码不一致</translation>
    </message>
    <message>
        <source>The new administrator password must differ from the factory password</source>
        <translation>新的管理员密码必须与出厂密码不同</translation>
    </message>
</context>
<context>
    <name>ConnectSecurePartDialog</name>
    <message>
        <source>Connection secured partition</source>
        <translation>连接安全分区</translation>
    </message>
    <message>
        <source>Enter password to connect secured patrition:</source>
        <translation>请输入连接安全分区的密码：</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Incorrect Password</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>Authentication attempts remaining </source>
        <translation>剩余认证尝试次数 </translation>
    </message>
    <message>
        <source>Block password attempts remaining </source>
        <translation>距密码锁定剩余尝试次数 </translation>
    </message>
    <message>
        <source>Connecting in read only mode</source>
        <translation>以只读模式连接</translation>
    </message>
    <message>
        <source>Changing password</source>
        <translation>更改密码</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>This user must be change his password!</source>
        <translation>该用户必须更改密码！</translation>
    </message>
    <message>
        <source>The secured partition was not connected</source>
        <translation>安全分区未连接</translation>
    </message>
    <message>
        <source>This user can&apos;t change password by password policy</source>
        <translation>根据密码策略，该用户不能更改密码</translation>
    </message>
    <message>
        <source>Password change successful</source>
        <translation>密码更改成功</translation>
    </message>
</context>
<context>
    <name>DateRangePicker</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>from</source>
        <translation>从</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>to</source>
        <translation>至</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>排序</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
</context>
<context>
    <name>DeviceErrors</name>
    <message>
        <source>The drive&apos;s event log is full, and the drive refuses this until the log is cleared. Ask the administrator to export the event log and clear it.</source>
        <translation>设备的事件日志已满，在清除日志之前设备将拒绝此操作。请联系管理员导出并清除事件日志。</translation>
    </message>
    <message>
        <source>The drive&apos;s session has ended. Sign in again and repeat the operation.</source>
        <translation>设备会话已结束。请重新登录并重试该操作。</translation>
    </message>
    <message>
        <source>The device reported error %1</source>
        <translation>设备报告错误 %1</translation>
    </message>
    <message>
        <source>The drive was removed</source>
        <translation>设备已被移除</translation>
    </message>
    <message>
        <source>The drive did not answer. Check that it is connected and try again</source>
        <translation>设备没有响应。请检查设备是否已连接，然后重试</translation>
    </message>
    <message>
        <source>The drive is in use by another program. Close that program and try again</source>
        <translation>设备正被其他程序使用。请关闭该程序，然后重试</translation>
    </message>
    <message>
        <source>The smart-card service is not running. Start it and try again</source>
        <translation>智能卡服务未运行。请启动该服务，然后重试</translation>
    </message>
    <message>
        <source>The drive could not be reached (error %1)</source>
        <translation>无法访问设备（错误 %1）</translation>
    </message>
    <message>
        <source>A secure connection with the drive could not be set up. Reconnect the drive and try again</source>
        <translation>无法与设备建立安全连接。请重新连接设备，然后重试</translation>
    </message>
    <message>
        <source>Access to the event log is blocked on the device</source>
        <translation>设备上的事件日志访问已被阻止</translation>
    </message>
    <message>
        <source>The operation on the drive failed. Try again</source>
        <translation>设备操作失败。请重试</translation>
    </message>
    <message>
        <source>The drive was disconnected: sign in again</source>
        <translation>设备已断开连接：请重新登录</translation>
    </message>
    <message>
        <source>The drive was disconnected: start the factory reset again</source>
        <translation>设备已断开连接：请重新开始恢复出厂设置</translation>
    </message>
    <message>
        <source>(Device error %1)</source>
        <translation>(设备错误 %1)</translation>
    </message>
    <message>
        <source>No new encryption key was made, and the secured partition was not cleared.</source>
        <translation>未生成新的加密密钥，受保护的分区未被清除。</translation>
    </message>
    <message>
        <source>Only the administrator can unblock the account.</source>
        <translation>只有管理员可以解除该帐户的锁定。</translation>
    </message>
    <message>
        <source>The account was not unlocked.</source>
        <translation>帐户未被解锁。</translation>
    </message>
    <message>
        <source>The drive refused the command. Remove the drive, insert it again and repeat the operation; if it is refused again, ask the administrator.</source>
        <translation>驱动器拒绝了该命令。请拔下驱动器，重新插入后再次执行该操作；如果再次被拒绝，请联系管理员。</translation>
    </message>
    <message>
        <source>The mode of the open partition was not changed.</source>
        <translation>开放分区的操作模式未更改。</translation>
    </message>
    <message>
        <source>The password was not changed.</source>
        <translation>密码未更改。</translation>
    </message>
    <message>
        <source>The secured partition was not cleared.</source>
        <translation>受保护的分区未被清除。</translation>
    </message>
    <message>
        <source>The secured partition was not connected.</source>
        <translation>受保护的分区未连接。</translation>
    </message>
    <message>
        <source>The secured partition was not disconnected.</source>
        <translation>受保护的分区未断开。</translation>
    </message>
</context>
<context>
    <name>DeviceOperations</name>
    <message>
        <source>The device returned a key of the wrong length</source>
        <translation>设备返回的密钥长度错误</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>The device could not be restarted: %1
Unplug the device and plug it in again.</source>
        <translation>无法重新启动设备：%1
请拔下设备并重新插入。</translation>
    </message>
    <message>
        <source>The initialization was not started: this computer&apos;s record of unfinished initializations cannot be written in the folder %1.</source>
        <translation>初始化未开始：无法在文件夹 %1 中写入本计算机的未完成初始化记录。</translation>
    </message>
    <message>
        <source>%1 is a file where a folder should be. Move or remove that file, and try again.</source>
        <translation>%1 是一个文件，但此处应为文件夹。请移动或删除该文件，然后重试。</translation>
    </message>
    <message>
        <source>%1 is not a file the record can be kept in. Move or remove it, and try again.</source>
        <translation>%1 不是可以保存记录的文件。请移动或删除它，然后重试。</translation>
    </message>
    <message>
        <source>The disk may be full. Free space there, and try again.</source>
        <translation>磁盘可能已满。请释放空间，然后重试。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written to. Make it writable, and try again.</source>
        <translation>无法写入文件夹 %1。请使其可写，然后重试。</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_CheckAdminPassword</name>
    <message>
        <source>Error while checking admin password: %1</source>
        <translation>检查管理员密码时出错：%1</translation>
    </message>
    <message>
        <source>Undefined error while checking admin password</source>
        <translation>检查管理员密码时发生未知错误</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_ConnectSecuredPartition</name>
    <message>
        <source>Current password is incorrect</source>
        <translation>当前密码不正确</translation>
    </message>
    <message>
        <source>Undefined error where connecting secured partition</source>
        <translation>连接安全分区时发生未知错误</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_FactoryReset</name>
    <message>
        <source>Error where reset to factory settings: %1</source>
        <translation>恢复出厂设置时出错：%1</translation>
    </message>
    <message>
        <source>Undefined error where reset to factory settings</source>
        <translation>恢复出厂设置时发生未知错误</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_GetEventLog</name>
    <message>
        <source>Auth or device didn&apos;t set where running GetEventLog worker</source>
        <translation>读取事件日志时未设置认证信息或设备</translation>
    </message>
    <message>
        <source>Error where read event log: %1</source>
        <translation>读取事件日志时出错：%1</translation>
    </message>
    <message>
        <source>Undefined error where read event log</source>
        <translation>读取事件日志时发生未知错误</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_SignInUser</name>
    <message>
        <source>Undefined error while checking the user&apos;s password</source>
        <translation>检查用户密码时发生未知错误</translation>
    </message>
</context>
<context>
    <name>EditTemplateDialog</name>
    <message>
        <source>The template stored on the device could not be read. The pages show the default settings, and the stored template cannot be overwritten from here.</source>
        <translation>无法读取设备上存储的模板。页面显示的是默认设置，无法在此覆盖已存储的模板。</translation>
    </message>
    <message>
        <source>The template could not be saved on the device: %1</source>
        <translation>无法将模板保存到设备：%1</translation>
    </message>
    <message>
        <source>The template could not be saved on the device.</source>
        <translation>无法将模板保存到设备。</translation>
    </message>
    <message>
        <source>Device Initialization</source>
        <translation>设备初始化</translation>
    </message>
    <message>
        <source>Access control</source>
        <translation>访问控制</translation>
    </message>
    <message>
        <source>Password policy</source>
        <translation>密码策略</translation>
    </message>
    <message>
        <source>Journal settings</source>
        <translation>事件日志设置</translation>
    </message>
    <message>
        <source>Data storage</source>
        <translation>数据存储</translation>
    </message>
    <message>
        <source>Interaction interface</source>
        <translation>交互接口</translation>
    </message>
    <message>
        <source>Access Control</source>
        <translation>访问控制</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Require mandatory change of default password</source>
        <translation>要求必须更改默认密码</translation>
    </message>
    <message>
        <source>The number of previous password values ​​that the new password</source>
        <translation>新密码不得与之前的</translation>
    </message>
    <message>
        <source>does not match</source>
        <translation>个密码相同</translation>
    </message>
    <message>
        <source>No device activity</source>
        <translation>设备无活动</translation>
    </message>
    <message>
        <source>Auto disconnect secured partition after absence activity </source>
        <translation>无活动时自动断开安全分区 </translation>
    </message>
    <message>
        <source>Complexity and lenght of user password</source>
        <translation>用户密码的复杂度和长度</translation>
    </message>
    <message>
        <source>Minimum lenght of password</source>
        <translation>密码最小长度</translation>
    </message>
    <message>
        <source>Line letters (a-z)</source>
        <translation>小写字母 (a-z)</translation>
    </message>
    <message>
        <source>Digitals (0-9)</source>
        <translation>数字 (0-9)</translation>
    </message>
    <message>
        <source>Capital letters (A-Z)</source>
        <translation>大写字母 (A-Z)</translation>
    </message>
    <message>
        <source>Special (!.,~)</source>
        <translation>特殊字符 (!.,~)</translation>
    </message>
    <message>
        <source>Limit of entering password</source>
        <translation>密码输入限制</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts in one session</source>
        <translation>单次会话中密码输入失败次数</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts</source>
        <translation>密码输入失败次数</translation>
    </message>
    <message>
        <source>Limit of experation date</source>
        <translation>有效期限制</translation>
    </message>
    <message>
        <source>days</source>
        <translation>天</translation>
    </message>
    <message>
        <source>Journaling</source>
        <translation>日志记录</translation>
    </message>
    <message>
        <source>Journal of device</source>
        <translation>设备事件日志</translation>
    </message>
    <message>
        <source>Notify user when log is full on: </source>
        <translation>日志使用率达到以下值时通知用户： </translation>
    </message>
    <message>
        <source>Select the data storage type</source>
        <translation>请选择数据存储类型</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>加密</translation>
    </message>
    <message>
        <source>Masking</source>
        <translation>掩码</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Select the interaction interface</source>
        <translation>请选择交互接口</translation>
    </message>
    <message>
        <source>MSCD (Mass Storage Class Devices)</source>
        <translation>MSCD (大容量存储类设备)</translation>
    </message>
    <message>
        <source>It is recommended to use it, since working with the device does not require installing additional components in the operating system, as well as performing settings with the privileges of a privileged account</source>
        <translation>推荐使用：使用设备时无需在操作系统中安装其他组件，也无需以特权账户的权限进行设置</translation>
    </message>
    <message>
        <source>CCID (Chip Card Interface Device)</source>
        <translation>CCID (芯片卡接口设备)</translation>
    </message>
    <message>
        <source>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account.</source>
        <translation>使用设备需要在操作系统中安装其他组件，并以特权账户的权限进行设置。</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>分钟</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>分钟</translation>
    </message>
</context>
<context>
    <name>FactoryResetDialog</name>
    <message>
        <source>Dialog</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Reset to factory settings?</source>
        <translation>是否恢复出厂设置？</translation>
    </message>
    <message>
        <source>Attention. Executing of this case will to reset stik to the factory state. All data in the store will be lost! Aru you realy sure?</source>
        <translation>注意：执行此操作将把设备重置为出厂状态。存储中的所有数据都将丢失！您确定吗？</translation>
    </message>
    <message>
        <source>Enter factory reset password</source>
        <translation>请输入恢复出厂设置密码</translation>
    </message>
    <message>
        <source>Yes, I&apos;m Shure</source>
        <translation>是的，我确定</translation>
    </message>
    <message>
        <source>No, exit</source>
        <translation>不，退出</translation>
    </message>
</context>
<context>
    <name>FactoryResetSelectDialog</name>
    <message>
        <source>Dialog</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Reset device to factory reset settings</source>
        <translation>将设备恢复出厂设置</translation>
    </message>
    <message>
        <source>Run reset</source>
        <translation>执行重置</translation>
    </message>
    <message>
        <source>Change password
 of reset</source>
        <translation>更改重置
 密码</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>The device has been reset to factory settings</source>
        <translation>设备已恢复出厂设置</translation>
    </message>
    <message>
        <source>The factory reset password was changed</source>
        <translation>恢复出厂设置密码已更改</translation>
    </message>
</context>
<context>
    <name>InitStickByTemplateDialog</name>
    <message>
        <source>The device to initialize already holds its new administrator key. Press Initialize to try again; once this window is closed, reset the device to its factory settings before initializing it again.</source>
        <translation>待初始化的设备已持有新的管理员密钥。请按“初始化”重试；关闭此窗口后，须先将设备恢复出厂设置，才能再次初始化。</translation>
    </message>
    <message>
        <source>Entered the passwords of user aren&apos;t equals</source>
        <translation>输入的用户密码不一致</translation>
    </message>
    <message>
        <source>The device to initialize is the master device itself.</source>
        <translation>要初始化的设备就是主设备本身。</translation>
    </message>
    <message>
        <source>The serial number of the device to initialize cannot name its record file.</source>
        <translation>要初始化的设备的序列号不能用作其记录文件的名称。</translation>
    </message>
    <message>
        <source>The master device holds no valid master key. Create a new master key first.</source>
        <translation>主设备上没有有效的主密钥。请先创建新的主密钥。</translation>
    </message>
    <message>
        <source>The master keys could not be read from the master device.</source>
        <translation>无法从主设备读取主密钥。</translation>
    </message>
    <message>
        <source>Failed to chack default password on slave device</source>
        <translation>无法验证从设备上的默认密码</translation>
    </message>
    <message>
        <source>Reset the device to its factory settings before initializing it from the template.</source>
        <translation>在按模板初始化之前，请将设备恢复出厂设置。</translation>
    </message>
    <message>
        <source>Failed to install admin key on slave device</source>
        <translation>无法在从设备上安装管理员密钥</translation>
    </message>
    <message>
        <source>Failed to get new init sequense for DSCh</source>
        <translation>无法获取随机数发生器的新初始化序列</translation>
    </message>
    <message>
        <source>The device was initialized, but its initialization record could not be written to the secured partition of the master device.</source>
        <translation>设备已初始化，但无法将其初始化记录写入主设备的安全分区。</translation>
    </message>
    <message>
        <source> characters</source>
        <translation> 个字符</translation>
    </message>
    <message>
        <source>The user&apos;s entered password does not comply with the password policy the minimum password length must be </source>
        <translation>输入的用户密码不符合密码策略，密码最小长度必须为 </translation>
    </message>
    <message>
        <source>Full name or SKZI account number cannot be empty.</source>
        <translation>姓名和密码保护工具登记号不能为空。</translation>
    </message>
    <message>
        <source>The user&apos;s password cannot be empty</source>
        <translation>用户密码不能为空</translation>
    </message>
    <message>
        <source>The device could not be restarted. Unplug it and plug it in again before it is used.</source>
        <translation>无法重新启动设备。使用前请将其拔下并重新插入。</translation>
    </message>
    <message>
        <source>The device was initialized and its initialization record was written to the secured partition of the master device.</source>
        <translation>设备已初始化，其初始化记录已写入主设备的受保护分区。</translation>
    </message>
</context>
<context>
    <name>InitStickByTmpDialog</name>
    <message>
        <source>Device Initialization</source>
        <translation>设备初始化</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>User password</source>
        <translation>用户密码</translation>
    </message>
    <message>
        <source>Approve password</source>
        <translation>确认密码</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>用户密码</translation>
    </message>
    <message>
        <source>Department</source>
        <translation>部门</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>General Information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>Additional information</source>
        <translation>附加信息</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>职位</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Account number of SKZI</source>
        <translation>密码保护工具登记号</translation>
    </message>
    <message>
        <source>General information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>Initialize</source>
        <translation>初始化</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>姓名</translation>
    </message>
</context>
<context>
    <name>InitStickDialog</name>
    <message>
        <source>Entered the passwords of user aren&apos;t equals</source>
        <translation>输入的用户密码不一致</translation>
    </message>
    <message>
        <source>The device could not be initialized: the data written to it did not read back correctly, and the device reverted the initialization. Try again.</source>
        <translation>无法初始化设备：写入的数据未能正确读回，设备已撤销初始化。请重试。</translation>
    </message>
    <message>
        <source>The template was saved successfully</source>
        <translation>模板已成功保存</translation>
    </message>
    <message>
        <source>The device was initialized, but the template was not saved on it: %1</source>
        <translation>设备已初始化，但模板未保存到设备: %1</translation>
    </message>
    <message>
        <source>Device Initialization</source>
        <translation>设备初始化</translation>
    </message>
    <message>
        <source>General information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>Access control</source>
        <translation>访问控制</translation>
    </message>
    <message>
        <source>Password policy</source>
        <translation>密码策略</translation>
    </message>
    <message>
        <source>Journal settings</source>
        <translation>事件日志设置</translation>
    </message>
    <message>
        <source>Data storage</source>
        <translation>数据存储</translation>
    </message>
    <message>
        <source>Interaction interface</source>
        <translation>交互接口</translation>
    </message>
    <message>
        <source>User password</source>
        <translation>用户密码</translation>
    </message>
    <message>
        <source>General Information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Department</source>
        <translation>部门</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>职位</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Additional information</source>
        <translation>附加信息</translation>
    </message>
    <message>
        <source>Account number of SKZI</source>
        <translation>密码保护工具登记号</translation>
    </message>
    <message>
        <source>Access Control</source>
        <translation>访问控制</translation>
    </message>
    <message>
        <source>Require mandatory change of default password</source>
        <translation>要求必须更改默认密码</translation>
    </message>
    <message>
        <source>The number of previous password values ​​that the new password</source>
        <translation>新密码不得与之前的</translation>
    </message>
    <message>
        <source>does not match</source>
        <translation>个密码相同</translation>
    </message>
    <message>
        <source>No device activity</source>
        <translation>设备无活动</translation>
    </message>
    <message>
        <source>Auto disconnect secured partition after absence activity </source>
        <translation>无活动时自动断开安全分区 </translation>
    </message>
    <message>
        <source>Complexity and lenght of user password</source>
        <translation>用户密码的复杂度和长度</translation>
    </message>
    <message>
        <source>Minimum lenght of password</source>
        <translation>密码最小长度</translation>
    </message>
    <message>
        <source>Line letters (a-z)</source>
        <translation>小写字母 (a-z)</translation>
    </message>
    <message>
        <source>Digitals (0-9)</source>
        <translation>数字 (0-9)</translation>
    </message>
    <message>
        <source>Capital letters (A-Z)</source>
        <translation>大写字母 (A-Z)</translation>
    </message>
    <message>
        <source>Special (!.,~)</source>
        <translation>特殊字符 (!.,~)</translation>
    </message>
    <message>
        <source>Limit of entering password</source>
        <translation>密码输入限制</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts in one session</source>
        <translation>单次会话中密码输入失败次数</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts</source>
        <translation>密码输入失败次数</translation>
    </message>
    <message>
        <source>Limit of experation date</source>
        <translation>有效期限制</translation>
    </message>
    <message>
        <source>days</source>
        <translation>天</translation>
    </message>
    <message>
        <source>Journaling</source>
        <translation>日志记录</translation>
    </message>
    <message>
        <source>Journal of device</source>
        <translation>设备事件日志</translation>
    </message>
    <message>
        <source>Notify user when log is full on: </source>
        <translation>日志使用率达到以下值时通知用户： </translation>
    </message>
    <message>
        <source>Select the data storage type</source>
        <translation>请选择数据存储类型</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>加密</translation>
    </message>
    <message>
        <source>Masking</source>
        <translation>掩码</translation>
    </message>
    <message>
        <source>Select the interaction interface</source>
        <translation>请选择交互接口</translation>
    </message>
    <message>
        <source>MSCD (Mass Storage Class Devices)</source>
        <translation>MSCD (大容量存储类设备)</translation>
    </message>
    <message>
        <source>It is recommended to use it, since working with the device does not require installing additional components in the operating system, as well as performing settings with the privileges of a privileged account</source>
        <translation>推荐使用：使用设备时无需在操作系统中安装其他组件，也无需以特权账户的权限进行设置</translation>
    </message>
    <message>
        <source>CCID (Chip Card Interface Device)</source>
        <translation>CCID (芯片卡接口设备)</translation>
    </message>
    <message>
        <source>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account.</source>
        <translation>使用设备需要在操作系统中安装其他组件，并以特权账户的权限进行设置。</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>用户密码</translation>
    </message>
    <message>
        <source>Initialize</source>
        <translation>初始化</translation>
    </message>
    <message>
        <source>Approve password</source>
        <translation>确认密码</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>分钟</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>分钟</translation>
    </message>
    <message>
        <source> characters</source>
        <translation> 个字符</translation>
    </message>
    <message>
        <source>The user&apos;s entered password does not comply with the password policy the minimum password length must be </source>
        <translation>输入的用户密码不符合密码策略，密码最小长度必须为 </translation>
    </message>
    <message>
        <source>The user&apos;s password cannot be empty</source>
        <translation>用户密码不能为空</translation>
    </message>
    <message>
        <source>Full name or SKZI account number cannot be empty.</source>
        <translation>姓名和密码保护工具登记号不能为空。</translation>
    </message>
</context>
<context>
    <name>IntegrityCtrlDialog</name>
    <message>
        <source>Integrity control</source>
        <translation>完整性检查</translation>
    </message>
    <message>
        <source>Checksums</source>
        <translation>校验和</translation>
    </message>
    <message>
        <source>File of checksums</source>
        <translation>校验和文件</translation>
    </message>
    <message>
        <source>Checksum of managment application</source>
        <translation>管理应用程序的校验和</translation>
    </message>
    <message>
        <source>Checksum of internal software</source>
        <translation>内置软件的校验和</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>JournalEraseDialog</name>
    <message>
        <source>Dialog</source>
        <translation>清除事件日志</translation>
    </message>
    <message>
        <source>Clear the journal?</source>
        <translation>是否清除事件日志？</translation>
    </message>
    <message>
        <source>Export data before cleaning</source>
        <translation>清除前导出数据</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Journal wasn&apos;t erased</source>
        <translation>事件日志未清除</translation>
    </message>
</context>
<context>
    <name>JournalExportDialog</name>
    <message>
        <source>Export of journal</source>
        <translation>导出事件日志</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>Delete data from journal after export</source>
        <translation>导出后删除事件日志中的数据</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>JournalTransfer</name>
    <message>
        <source>The disk is full</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>The disk quota is used up</source>
        <translation>磁盘配额已用完</translation>
    </message>
    <message>
        <source>There is no permission to write to this folder</source>
        <translation>没有写入此文件夹的权限</translation>
    </message>
    <message>
        <source>The disk is read-only</source>
        <translation>磁盘为只读</translation>
    </message>
    <message>
        <source>The folder does not exist</source>
        <translation>文件夹不存在</translation>
    </message>
    <message>
        <source>The file is too large for this disk</source>
        <translation>文件对此磁盘来说太大</translation>
    </message>
    <message>
        <source>The disk reported a write error</source>
        <translation>磁盘报告了写入错误</translation>
    </message>
    <message>
        <source>The system refused to write the file (error %1)</source>
        <translation>系统拒绝写入文件 (错误 %1)</translation>
    </message>
    <message>
        <source>The event log was written to the file, but the journal on the device was not cleared</source>
        <translation>事件日志已写入文件，但设备上的日志未被清除</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Disconnect secured partition</source>
        <translation>断开受保护的分区</translation>
    </message>
    <message>
        <source>Stolvex. Managment application</source>
        <translation>Stolvex 管理应用程序</translation>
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
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Administrate</source>
        <translation>管理</translation>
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
        <translation>设备</translation>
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
        <translation>序列号</translation>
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
        <translation>文本</translation>
    </message>
    <message>
        <source>Size of secured partition</source>
        <translation>安全分区大小</translation>
    </message>
    <message>
        <source>Statuses</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Stick status</source>
        <translation>设备状态</translation>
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
        <translation>已初始化</translation>
    </message>
    <message>
        <source>State of secured partition</source>
        <translation>安全分区状态</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>Integrity control</source>
        <translation>完整性检查</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>Example</source>
        <translation>示例</translation>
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
        <translation>关于应用程序</translation>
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
        <translation>清除安全分区</translation>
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
        <translation>连接</translation>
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
        <translation>管理应用程序</translation>
    </message>
    <message>
        <source>font-size: 12px;
font-weight: 400;
color: rgba(35, 35, 35, 0.38);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version of application</source>
        <translation>应用程序版本</translation>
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
        <translation>构建</translation>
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
        <translation>技术支持</translation>
    </message>
    <message>
        <source>Multichanel telephone</source>
        <translation>多线电话</translation>
    </message>
    <message>
        <source>8 800 000-00-00</source>
        <translation>8 800 000-00-00</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>电子邮件</translation>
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
        <translation>本程序受版权法保护。禁止未经授权复制、修改或分发本程序或其任何部分，否则可能承担民事和刑事责任。</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 500;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© Stolvex. All rights reserved.</source>
        <translation>© Stolvex。保留所有权利。</translation>
    </message>
    <message>
        <source>Device Administration</source>
        <translation>设备管理</translation>
    </message>
    <message>
        <source>Open partition</source>
        <translation>开放分区</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 400;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More details</source>
        <translation>详细信息</translation>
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
        <translation>更改管理员
密码</translation>
    </message>
    <message>
        <source>Initialize PDSCh</source>
        <translation>初始化随机数发生器</translation>
    </message>
    <message>
        <source>Initialize of device</source>
        <translation>设备初始化</translation>
    </message>
    <message>
        <source>Regulatory control
of the PDSCH</source>
        <translation>随机数发生器
定期检查</translation>
    </message>
    <message>
        <source>Journal of audit</source>
        <translation>审计日志</translation>
    </message>
    <message>
        <source>Factory reset</source>
        <translation>恢复出厂设置</translation>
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
        <translation>设备
管理</translation>
    </message>
    <message>
        <source>Available device initialization operations </source>
        <translation>可用的设备初始化操作 </translation>
    </message>
    <message>
        <source>Clear
 secured partition</source>
        <translation>清除
 安全分区</translation>
    </message>
    <message>
        <source>Change user
 password</source>
        <translation>更改用户
 密码</translation>
    </message>
    <message>
        <source>Unlocking the
 device</source>
        <translation>解锁
 设备</translation>
    </message>
    <message>
        <source>Connecting
 secured partition</source>
        <translation>连接
 安全分区</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>事件日志</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>日期和时间</translation>
    </message>
    <message>
        <source>NSD</source>
        <translation>未授权访问</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>事件</translation>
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
        <translation>导出</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Successful</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Have errors</source>
        <translation>有错误</translation>
    </message>
    <message>
        <source>Cryptographic keys are expired for %1 day(s).</source>
        <translation>加密密钥已过期 %1 天。</translation>
    </message>
    <message>
        <source>The drive %1 restarted; the window now shows the drive %2</source>
        <translation>设备 %1 已重新启动；窗口现在显示设备 %2</translation>
    </message>
    <message>
        <source>Cryptographic keys are expiring in %1 day(s).</source>
        <translation>加密密钥将在 %1 天后过期。</translation>
    </message>
    <message>
        <source>Password is expired for %1 day(s).</source>
        <translation>密码已过期 %1 天。</translation>
    </message>
    <message>
        <source>Password change due in %1 day(s).</source>
        <translation>需在 %1 天内更改密码。</translation>
    </message>
    <message>
        <source>The log is full.</source>
        <translation>事件日志已满。</translation>
    </message>
    <message>
        <source>The log is filled for %1%.</source>
        <translation>事件日志已使用 %1%。</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Enter administration mode</source>
        <translation>进入管理模式</translation>
    </message>
    <message>
        <source>Unfound registred users</source>
        <translation>未找到已注册的用户</translation>
    </message>
    <message>
        <source>Password was changed successful</source>
        <translation>密码已成功更改</translation>
    </message>
    <message>
        <source>Password changed successfuly</source>
        <translation>密码已成功更改</translation>
    </message>
    <message>
        <source>User password was changed</source>
        <translation>用户密码已更改</translation>
    </message>
    <message>
        <source>Firstly the admin password must be changed!</source>
        <translation>必须先更改管理员密码！</translation>
    </message>
    <message>
        <source>Initialization of PRNG failed</source>
        <translation>随机数发生器初始化失败</translation>
    </message>
    <message>
        <source>Initialization of PRNG was successful</source>
        <translation>随机数发生器初始化成功</translation>
    </message>
    <message>
        <source>The device did not accept the new seed of its generator: %1
The generator keeps its previous state and no master key was added.</source>
        <translation>设备未接受其随机数发生器的新种子：%1
随机数发生器保持原有状态，未添加主密钥。</translation>
    </message>
    <message>
        <source>The generator was seeded, but the device gave no random numbers for the new master key: %1
No master key was added.</source>
        <translation>随机数发生器已初始化，但设备未提供用于新主密钥的随机数：%1
未添加主密钥。</translation>
    </message>
    <message>
        <source>The generator was seeded, but the new master key could not be stored on the device: %1
No master key was added.</source>
        <translation>随机数发生器已初始化，但无法将新主密钥保存到设备：%1
未添加主密钥。</translation>
    </message>
    <message>
        <source>Sign in again and repeat the initialization of the PDSCh.</source>
        <translation>请重新登录并再次初始化随机数发生器。</translation>
    </message>
    <message>
        <source>Journal was export successful</source>
        <translation>事件日志已成功导出</translation>
    </message>
    <message>
        <source>Journal was erased</source>
        <translation>事件日志已清除</translation>
    </message>
    <message>
        <source>Sign in as administrator to connect or disconnect the user&apos;s secured partition</source>
        <translation>请以管理员身份登录，才能连接或断开用户的安全分区</translation>
    </message>
    <message>
        <source>The current mode of the open partition could not be recognized, so it was not changed</source>
        <translation>无法识别开放分区的当前模式，因此未作更改</translation>
    </message>
    <message>
        <source>The regulatory control of the PDSCH could not be carried out.
%1</source>
        <translation>无法执行随机数发生器的常规控制。
%1</translation>
    </message>
    <message>
        <source>The device refused the request (code %1).</source>
        <translation>设备拒绝了请求（代码 %1）。</translation>
    </message>
    <message>
        <source>The regulatory control of the PDSCH could not be carried out: the device gave no random numbers for the test.
%1
Repeat the control; if the device refuses again, initialize its PDSCh.</source>
        <translation>无法执行随机数发生器的常规控制：设备未提供用于测试的随机数。
%1
请重新执行控制；如果设备再次拒绝，请初始化其随机数发生器。</translation>
    </message>
</context>
<context>
    <name>ManageDevicesDialog</name>
    <message>
        <source>Device administration</source>
        <translation>设备管理</translation>
    </message>
    <message>
        <source>Choose the option:</source>
        <translation>请选择操作：</translation>
    </message>
    <message>
        <source>Serial Number №</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Status of device</source>
        <translation>设备状态</translation>
    </message>
    <message>
        <source>Applay</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The serial number of the device can&apos;t be used in a file name; the event log was not exported</source>
        <translation>设备序列号不能用作文件名，事件日志未导出</translation>
    </message>
    <message>
        <source>%1; the event log was not exported</source>
        <translation>%1；事件日志未导出</translation>
    </message>
    <message>
        <source>The event log could not be written to the secured partition; the journal of the device was not cleared</source>
        <translation>无法将事件日志写入安全分区，设备日志未清除</translation>
    </message>
    <message>
        <source>You didn&apos;t authanticate as administrator</source>
        <translation>您尚未以管理员身份通过认证</translation>
    </message>
    <message>
        <source>Failed to get new init sequense for DSCh</source>
        <translation>无法获取随机数发生器的新初始化序列</translation>
    </message>
    <message>
        <source>The PDSCh status has not been updated</source>
        <translation>随机数发生器状态未更新</translation>
    </message>
    <message>
        <source>Repeat the update of the PDSCh on this device.</source>
        <translation>请在此介质上重新更新随机数发生器。</translation>
    </message>
    <message>
        <source>The PDSCh status has been updated</source>
        <translation>随机数发生器状态已更新</translation>
    </message>
    <message>
        <source>The template has been written successfully</source>
        <translation>模板已成功保存</translation>
    </message>
    <message>
        <source>Connect the device to run the command on</source>
        <translation>请连接要执行命令的设备</translation>
    </message>
    <message>
        <source>Firstly you must to reset initializing device to factory settings</source>
        <translation>必须先将要初始化的设备恢复出厂设置</translation>
    </message>
    <message>
        <source>Master key is not equal with slave key</source>
        <translation>主密钥与从属设备的密钥不一致</translation>
    </message>
    <message>
        <source>The device %1 was disconnected: run the command again once it is connected</source>
        <translation>设备 %1 已断开连接：连接后请重新执行该命令</translation>
    </message>
</context>
<context>
    <name>MasterPartition</name>
    <message>
        <source>The administrator&apos;s device is not connected</source>
        <translation>管理员设备未连接</translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device is not connected</source>
        <translation>管理员设备的安全分区未连接</translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device cannot be told apart from its other volumes</source>
        <translation>无法将管理员设备的安全分区与其他卷区分开</translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device is not mounted</source>
        <translation>管理员设备的安全分区未挂载</translation>
    </message>
    <message>
        <source>Nothing can be written to the secured partition of the administrator&apos;s device:
%1</source>
        <translation>无法写入管理员设备的受保护分区：
%1</translation>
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
        <translation>不少于 </translation>
    </message>
    <message>
        <source> symbols</source>
        <translation> 个字符</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>The journal could not be exported to the folder %1</source>
        <translation>无法将事件日志导出到文件夹 %1</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>System tray doesn&apos;t support on this platform.</source>
        <translation>此平台不支持系统托盘。</translation>
    </message>
    <message>
        <source>Open application</source>
        <translation>打开应用程序</translation>
    </message>
    <message>
        <source>Close application</source>
        <translation>关闭应用程序</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source> mins</source>
        <translation> 分钟</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source> days</source>
        <translation> 天</translation>
    </message>
    <message>
        <source>Not locked</source>
        <translation>未锁定</translation>
    </message>
    <message>
        <source>Locked</source>
        <translation>已锁定</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>
Allow user to change password – </source>
        <translation>
允许用户更改密码 – </translation>
    </message>
    <message>
        <source>
Require mandatory change of default password – </source>
        <translation>
要求必须更改默认密码 – </translation>
    </message>
    <message>
        <source>
Minimum password length – </source>
        <translation>
密码最小长度 – </translation>
    </message>
    <message>
        <source>
Lowercase letters – </source>
        <translation>
小写字母 – </translation>
    </message>
    <message>
        <source>
Numbers – </source>
        <translation>
数字 – </translation>
    </message>
    <message>
        <source>
Capital letters – </source>
        <translation>
大写字母 – </translation>
    </message>
    <message>
        <source>
Special characters – </source>
        <translation>
特殊字符 – </translation>
    </message>
    <message>
        <source>
Allow administrator to change password – </source>
        <translation>
允许管理员更改用户密码 – </translation>
    </message>
    <message>
        <source>
Disconnecting a secured partition via – </source>
        <translation>
安全分区自动断开时间 – </translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>设备未连接</translation>
    </message>
    <message>
        <source>Error interacting with the device</source>
        <translation>与设备交互时出错</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>UAS</source>
        <translation>未授权访问</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>事件</translation>
    </message>
</context>
<context>
    <name>SearchTextPicker</name>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
</context>
<context>
    <name>ShowTokenInfoDialog</name>
    <message>
        <source>Просмотр носителя</source>
        <translation>查看设备信息</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>     Serial number</source>
        <translation>     序列号</translation>
    </message>
    <message>
        <source>     Initialized</source>
        <translation>     已初始化</translation>
    </message>
    <message>
        <source>     State of secured partition</source>
        <translation>     安全分区状态</translation>
    </message>
    <message>
        <source>     Secured partition</source>
        <translation>     安全分区</translation>
    </message>
    <message>
        <source>     Size of secured partition</source>
        <translation>     安全分区大小</translation>
    </message>
    <message>
        <source>     Version of software</source>
        <translation>     软件版本</translation>
    </message>
    <message>
        <source>     Fullname</source>
        <translation>     姓名</translation>
    </message>
    <message>
        <source>     Account number of the SKZI</source>
        <translation>     密码保护工具登记号</translation>
    </message>
    <message>
        <source>     The date of the current initialization</source>
        <translation>     当前初始化日期</translation>
    </message>
    <message>
        <source>     Days of till the re-initialization</source>
        <translation>     距重新初始化的天数</translation>
    </message>
    <message>
        <source>     Access control</source>
        <translation>     访问控制</translation>
    </message>
    <message>
        <source>     Inactivity of the device</source>
        <translation>     设备无活动时间</translation>
    </message>
    <message>
        <source>     The complexity and length
     of user passwords</source>
        <translation>     用户密码的
     复杂度和长度</translation>
    </message>
    <message>
        <source>     The number of unsuccessful password
     entry in one session</source>
        <translation>     单次会话中密码
     输入失败次数</translation>
    </message>
    <message>
        <source>     The limit of password expiration</source>
        <translation>     密码有效期限制</translation>
    </message>
    <message>
        <source>     The number of unsuccessful
     password entry attempts</source>
        <translation>     密码输入
     失败次数</translation>
    </message>
    <message>
        <source>     The number of previous password
     values that the new one does
     not match</source>
        <translation>     新密码不得
     与之相同的
     历史密码数量</translation>
    </message>
</context>
<context>
    <name>SigninDialog</name>
    <message>
        <source>User password</source>
        <translation>用户密码</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Administrator password</source>
        <translation>管理员密码</translation>
    </message>
    <message>
        <source>Reset to factory settings</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Incorrect password of administrator</source>
        <translation>管理员密码错误</translation>
    </message>
    <message>
        <source>Incorrect password of user</source>
        <translation>用户密码错误</translation>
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
        <translation>未找到已注册的用户</translation>
    </message>
    <message>
        <source>You must to mount the secured partitoin of admin device for get access to this mode</source>
        <translation>要访问此模式，必须连接管理员设备的安全分区</translation>
    </message>
    <message>
        <source>Nothing for connection</source>
        <translation>没有可连接的分区</translation>
    </message>
    <message>
        <source>Nothing for disconention</source>
        <translation>没有可断开的分区</translation>
    </message>
    <message>
        <source>Secured partition connected successfuly</source>
        <translation>安全分区已成功连接</translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>设备未连接</translation>
    </message>
    <message>
        <source>The secured partition of the admin device is connected, but the system has not mounted its volumes yet. Wait until it appears in the file manager and try again.</source>
        <translation>管理员设备的安全分区已连接，但系统尚未挂载其卷。请等待它出现在文件管理器中后重试。</translation>
    </message>
</context>
<context>
    <name>dialogs</name>
    <message>
        <source>The device is not connected</source>
        <translation>设备未连接</translation>
    </message>
</context>
<context>
    <name>DeviceWorkHost</name>
    <message>
        <source>Waiting for the drive to answer.</source>
        <translation>正在等待驱动器响应。</translation>
    </message>
    <message>
        <source>Waiting for the drive %1 to answer.</source>
        <translation>正在等待驱动器 %1 响应。</translation>
    </message>
    <message>
        <source>Waiting for the drive to answer: %1.</source>
        <translation>正在等待驱动器响应：%1。</translation>
    </message>
    <message>
        <source>Waiting for the drive %1 to answer: %2.</source>
        <translation>正在等待驱动器 %1 响应：%2。</translation>
    </message>
</context>
<context>
    <name>WaitSteps</name>
    <message>
        <source>reading the account</source>
        <translation>读取账户</translation>
    </message>
    <message>
        <source>checking the password</source>
        <translation>检查密码</translation>
    </message>
    <message>
        <source>reading the drive's state</source>
        <translation>读取驱动器状态</translation>
    </message>
    <message>
        <source>reading the drive's details</source>
        <translation>读取驱动器详细信息</translation>
    </message>
    <message>
        <source>checking the secured partition</source>
        <translation>检查安全分区</translation>
    </message>
    <message>
        <source>connecting the secured partition</source>
        <translation>连接安全分区</translation>
    </message>
    <message>
        <source>disconnecting the secured partition</source>
        <translation>断开安全分区</translation>
    </message>
    <message>
        <source>clearing the secured partition</source>
        <translation>清除安全分区</translation>
    </message>
    <message>
        <source>making a new encryption key</source>
        <translation>生成新的加密密钥</translation>
    </message>
    <message>
        <source>closing the session</source>
        <translation>关闭会话</translation>
    </message>
    <message>
        <source>restarting the drive</source>
        <translation>重新启动驱动器</translation>
    </message>
    <message>
        <source>changing the password</source>
        <translation>更改密码</translation>
    </message>
    <message>
        <source>changing the factory reset password</source>
        <translation>更改恢复出厂设置密码</translation>
    </message>
    <message>
        <source>unlocking the account</source>
        <translation>解锁账户</translation>
    </message>
    <message>
        <source>switching the mode of the open partition</source>
        <translation>切换开放分区的模式</translation>
    </message>
    <message>
        <source>initializing the random number generator</source>
        <translation>初始化随机数生成器</translation>
    </message>
    <message>
        <source>testing the random number generator</source>
        <translation>测试随机数生成器</translation>
    </message>
    <message>
        <source>initializing the drive</source>
        <translation>初始化驱动器</translation>
    </message>
    <message>
        <source>reading the initialization template</source>
        <translation>读取初始化模板</translation>
    </message>
    <message>
        <source>saving the initialization template</source>
        <translation>保存初始化模板</translation>
    </message>
    <message>
        <source>restoring the factory settings</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>exporting the journal</source>
        <translation>导出事件日志</translation>
    </message>
</context>
<context>
    <name>QuitWaitNote</name>
    <message>
        <source>checking the secured partition before the program closes</source>
        <translation>程序关闭前检查安全分区</translation>
    </message>
    <message>
        <source>disconnecting the secured partition before the program closes</source>
        <translation>程序关闭前断开安全分区</translation>
    </message>
    <message>
        <source>closing the session before the program closes</source>
        <translation>程序关闭前关闭会话</translation>
    </message>
    <message>
        <source>Do not remove the drive until the program has closed.</source>
        <translation>在程序关闭之前，请勿拔出驱动器。</translation>
    </message>
    <message>
        <source>The program is closing</source>
        <translation>程序正在关闭</translation>
    </message>
</context>
</TS>
