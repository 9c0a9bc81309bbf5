<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>BaseDialog</name>
    <message>
        <source>The operation is still running. Please wait until it ends.</source>
        <translation>操作はまだ実行中です。終了するまでお待ちください。</translation>
    </message>
    <message>
        <source>The window will close when the operation ends.</source>
        <translation>操作が終了するとウィンドウが閉じます。</translation>
    </message>
    <message>
        <source>%1 (drive %2)</source>
        <translation>%1（ドライブ %2）</translation>
    </message>
</context>
<context>
    <name>BioDlg</name>
    <message>
        <source>Enter the simbol</source>
        <translation>文字を入力してください</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Bio-sensor of random numbers</source>
        <translation>生体乱数センサー</translation>
    </message>
    <message>
        <source>Already</source>
        <translation>完了</translation>
    </message>
</context>
<context>
    <name>ChangeFactoryResetPassword</name>
    <message>
        <source>Changing the device reset password</source>
        <translation>デバイスのリセット用パスワードの変更</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>現在のパスワード</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>新しいパスワード</translation>
    </message>
    <message>
        <source>Password confirmation</source>
        <translation>パスワードの確認</translation>
    </message>
    <message>
        <source>The password must contain:</source>
        <translation>パスワードの条件:</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>変更</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>The new password and its confirmation don&apos;t match</source>
        <translation>新しいパスワードと確認用パスワードが一致しません</translation>
    </message>
</context>
<context>
    <name>ChangePwd4OtherDevDialog</name>
    <message>
        <source>Master key is not equal with slave key</source>
        <translation>マスターキーがスレーブデバイスのキーと一致しません</translation>
    </message>
    <message>
        <source>The slave device does not have other accounts insted of admin</source>
        <translation>スレーブデバイスには管理者以外のアカウントがありません</translation>
    </message>
</context>
<context>
    <name>ChangePwdDialog</name>
    <message>
        <source>Dialog</source>
        <translation>パスワードの変更</translation>
    </message>
    <message>
        <source>Current password</source>
        <translation>現在のパスワード</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>新しいパスワード</translation>
    </message>
    <message>
        <source>Password confirmation</source>
        <translation>パスワードの確認</translation>
    </message>
    <message>
        <source>The password must contain:</source>
        <translation>パスワードの条件:</translation>
    </message>
    <message>
        <source>Incorrect password</source>
        <translation>パスワードが正しくありません</translation>
    </message>
    <message>
        <source>Authentication attempts remaining</source>
        <translation>残りの認証試行回数</translation>
    </message>
    <message>
        <source>Password block attempts remaining</source>
        <translation>パスワードがロックされるまでの残り試行回数</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>変更</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Set a new administrator password</source>
        <translation>新しい管理者パスワードを設定してください</translation>
    </message>
    <message>
        <source>Set a new user password</source>
        <translation>新しいユーザーパスワードを設定してください</translation>
    </message>
    <message>
        <source>No users found</source>
        <translation>ユーザーが見つかりません</translation>
    </message>
    <message>
        <source>The new password and its confirmation don&apos;t match</source>
        <translation>新しいパスワードと確認用パスワードが一致しません</translation>
    </message>
    <message>
        <source>The new administrator password must differ from the factory password</source>
        <translation>新しい管理者パスワードは工場出荷時のパスワードと異なる必要があります</translation>
    </message>
</context>
<context>
    <name>ConnectSecurePartDialog</name>
    <message>
        <source>Connection secured partition</source>
        <translation>保護パーティションの接続</translation>
    </message>
    <message>
        <source>Enter password to connect secured patrition:</source>
        <translation>保護パーティションを接続するためのパスワードを入力してください:</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>パスワード</translation>
    </message>
    <message>
        <source>Incorrect Password</source>
        <translation>パスワードが正しくありません</translation>
    </message>
    <message>
        <source>Authentication attempts remaining </source>
        <translation>残りの認証試行回数 </translation>
    </message>
    <message>
        <source>Block password attempts remaining </source>
        <translation>パスワードがロックされるまでの残り試行回数 </translation>
    </message>
    <message>
        <source>Connecting in read only mode</source>
        <translation>読み取り専用モードで接続</translation>
    </message>
    <message>
        <source>Changing password</source>
        <translation>パスワードの変更</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>接続</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>This user must be change his password!</source>
        <translation>このユーザーはパスワードを変更する必要があります!</translation>
    </message>
    <message>
        <source>The secured partition was not connected</source>
        <translation>保護パーティションは接続されませんでした</translation>
    </message>
    <message>
        <source>This user can&apos;t change password by password policy</source>
        <translation>パスワードポリシーにより、このユーザーはパスワードを変更できません</translation>
    </message>
    <message>
        <source>Password change successful</source>
        <translation>パスワードが正常に変更されました</translation>
    </message>
</context>
<context>
    <name>DateRangePicker</name>
    <message>
        <source>Form</source>
        <translation>フォーム</translation>
    </message>
    <message>
        <source>from</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>to</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>並べ替え</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
</context>
<context>
    <name>DeviceErrors</name>
    <message>
        <source>The drive&apos;s event log is full, and the drive refuses this until the log is cleared. Ask the administrator to export the event log and clear it.</source>
        <translation>デバイスのイベントログが満杯のため、ログが消去されるまでこの操作は拒否されます。管理者にイベントログのエクスポートと消去を依頼してください。</translation>
    </message>
    <message>
        <source>The drive&apos;s session has ended. Sign in again and repeat the operation.</source>
        <translation>デバイスのセッションが終了しました。もう一度サインインして、操作をやり直してください。</translation>
    </message>
    <message>
        <source>The device reported error %1</source>
        <translation>デバイスがエラー %1 を報告しました</translation>
    </message>
    <message>
        <source>The drive was removed</source>
        <translation>デバイスが取り外されました</translation>
    </message>
    <message>
        <source>The drive did not answer. Check that it is connected and try again</source>
        <translation>デバイスが応答しません。接続を確認して、もう一度お試しください</translation>
    </message>
    <message>
        <source>The drive is in use by another program. Close that program and try again</source>
        <translation>デバイスは別のプログラムで使用中です。そのプログラムを閉じて、もう一度お試しください</translation>
    </message>
    <message>
        <source>The smart-card service is not running. Start it and try again</source>
        <translation>スマートカードサービスが実行されていません。起動して、もう一度お試しください</translation>
    </message>
    <message>
        <source>The drive could not be reached (error %1)</source>
        <translation>デバイスにアクセスできません (エラー %1)</translation>
    </message>
    <message>
        <source>A secure connection with the drive could not be set up. Reconnect the drive and try again</source>
        <translation>デバイスとの安全な接続を確立できませんでした。デバイスを接続し直して、もう一度お試しください</translation>
    </message>
    <message>
        <source>Access to the event log is blocked on the device</source>
        <translation>デバイスのイベントログへのアクセスはブロックされています</translation>
    </message>
    <message>
        <source>The operation on the drive failed. Try again</source>
        <translation>デバイスでの操作に失敗しました。もう一度お試しください</translation>
    </message>
    <message>
        <source>The drive was disconnected: sign in again</source>
        <translation>デバイスが切断されました: もう一度サインインしてください</translation>
    </message>
    <message>
        <source>The drive was disconnected: start the factory reset again</source>
        <translation>デバイスが切断されました: 工場出荷時設定へのリセットをもう一度始めてください</translation>
    </message>
    <message>
        <source>(Device error %1)</source>
        <translation>(デバイスのエラー %1)</translation>
    </message>
    <message>
        <source>No new encryption key was made, and the secured partition was not cleared.</source>
        <translation>新しい暗号鍵は作成されず、保護されたパーティションは消去されませんでした。</translation>
    </message>
    <message>
        <source>Only the administrator can unblock the account.</source>
        <translation>アカウントのブロックを解除できるのは管理者だけです。</translation>
    </message>
    <message>
        <source>The account was not unlocked.</source>
        <translation>アカウントのロックは解除されませんでした。</translation>
    </message>
    <message>
        <source>The drive refused the command. Remove the drive, insert it again and repeat the operation; if it is refused again, ask the administrator.</source>
        <translation>ドライブがコマンドを拒否しました。ドライブを取り外して再び挿入し、操作をやり直してください。再び拒否された場合は、管理者に連絡してください。</translation>
    </message>
    <message>
        <source>The mode of the open partition was not changed.</source>
        <translation>オープンセクションの操作モードは変更されませんでした。</translation>
    </message>
    <message>
        <source>The password was not changed.</source>
        <translation>パスワードは変更されませんでした。</translation>
    </message>
    <message>
        <source>The secured partition was not cleared.</source>
        <translation>保護されたパーティションは消去されませんでした。</translation>
    </message>
    <message>
        <source>The secured partition was not connected.</source>
        <translation>保護されたパーティションは接続されませんでした。</translation>
    </message>
    <message>
        <source>The secured partition was not disconnected.</source>
        <translation>保護されたパーティションは切断されませんでした。</translation>
    </message>
</context>
<context>
    <name>DeviceOperations</name>
    <message>
        <source>The device returned a key of the wrong length</source>
        <translation>デバイスが誤った長さの鍵を返しました</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>不明なエラー</translation>
    </message>
    <message>
        <source>The device could not be restarted: %1
Unplug the device and plug it in again.</source>
        <translation>デバイスを再起動できませんでした: %1
デバイスを取り外して、もう一度接続してください。</translation>
    </message>
    <message>
        <source>The initialization was not started: this computer&apos;s record of unfinished initializations cannot be written in the folder %1.</source>
        <translation>初期化は開始されませんでした: このコンピューターの未完了の初期化の記録をフォルダー %1 に書き込めません。</translation>
    </message>
    <message>
        <source>%1 is a file where a folder should be. Move or remove that file, and try again.</source>
        <translation>%1 はファイルですが、そこにはフォルダーが必要です。そのファイルを移動または削除してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>%1 is not a file the record can be kept in. Move or remove it, and try again.</source>
        <translation>%1 は記録を保存できるファイルではありません。移動または削除してから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>The disk may be full. Free space there, and try again.</source>
        <translation>ディスクがいっぱいの可能性があります。空き容量を作ってから、もう一度お試しください。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be written to. Make it writable, and try again.</source>
        <translation>フォルダー %1 に書き込めません。書き込み可能にしてから、もう一度お試しください。</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_CheckAdminPassword</name>
    <message>
        <source>Error while checking admin password: %1</source>
        <translation>管理者パスワードの確認中にエラーが発生しました: %1</translation>
    </message>
    <message>
        <source>Undefined error while checking admin password</source>
        <translation>管理者パスワードの確認中に不明なエラーが発生しました</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_ConnectSecuredPartition</name>
    <message>
        <source>Current password is incorrect</source>
        <translation>現在のパスワードが正しくありません</translation>
    </message>
    <message>
        <source>Undefined error where connecting secured partition</source>
        <translation>保護パーティションの接続中に不明なエラーが発生しました</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_FactoryReset</name>
    <message>
        <source>Error where reset to factory settings: %1</source>
        <translation>工場出荷時の設定へのリセット中にエラーが発生しました: %1</translation>
    </message>
    <message>
        <source>Undefined error where reset to factory settings</source>
        <translation>工場出荷時の設定へのリセット中に不明なエラーが発生しました</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_GetEventLog</name>
    <message>
        <source>Auth or device didn&apos;t set where running GetEventLog worker</source>
        <translation>イベントログの読み取りに必要な認証情報またはデバイスが設定されていません</translation>
    </message>
    <message>
        <source>Error where read event log: %1</source>
        <translation>イベントログの読み取り中にエラーが発生しました: %1</translation>
    </message>
    <message>
        <source>Undefined error where read event log</source>
        <translation>イベントログの読み取り中に不明なエラーが発生しました</translation>
    </message>
</context>
<context>
    <name>DeviceWorker_SignInUser</name>
    <message>
        <source>Undefined error while checking the user&apos;s password</source>
        <translation>ユーザーパスワードの確認中に不明なエラーが発生しました</translation>
    </message>
</context>
<context>
    <name>EditTemplateDialog</name>
    <message>
        <source>The template stored on the device could not be read. The pages show the default settings, and the stored template cannot be overwritten from here.</source>
        <translation>デバイスに保存されているテンプレートを読み取れませんでした。各ページには既定の設定が表示されています。ここから保存済みのテンプレートを上書きすることはできません。</translation>
    </message>
    <message>
        <source>The template could not be saved on the device: %1</source>
        <translation>テンプレートをデバイスに保存できませんでした: %1</translation>
    </message>
    <message>
        <source>The template could not be saved on the device.</source>
        <translation>テンプレートをデバイスに保存できませんでした。</translation>
    </message>
    <message>
        <source>Device Initialization</source>
        <translation>デバイスの初期化</translation>
    </message>
    <message>
        <source>Access control</source>
        <translation>アクセス制御</translation>
    </message>
    <message>
        <source>Password policy</source>
        <translation>パスワードポリシー</translation>
    </message>
    <message>
        <source>Journal settings</source>
        <translation>イベントログの設定</translation>
    </message>
    <message>
        <source>Data storage</source>
        <translation>データの保存</translation>
    </message>
    <message>
        <source>Interaction interface</source>
        <translation>通信インターフェース</translation>
    </message>
    <message>
        <source>Access Control</source>
        <translation>アクセス制御</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Require mandatory change of default password</source>
        <translation>既定のパスワードの変更を必須にする</translation>
    </message>
    <message>
        <source>The number of previous password values ​​that the new password</source>
        <translation>新しいパスワードと一致してはならない過去のパスワードの数</translation>
    </message>
    <message>
        <source>does not match</source>
        <translation>個</translation>
    </message>
    <message>
        <source>No device activity</source>
        <translation>デバイスの無操作</translation>
    </message>
    <message>
        <source>Auto disconnect secured partition after absence activity </source>
        <translation>操作がない場合に保護パーティションを自動的に切断する </translation>
    </message>
    <message>
        <source>Complexity and lenght of user password</source>
        <translation>ユーザーパスワードの複雑さと長さ</translation>
    </message>
    <message>
        <source>Minimum lenght of password</source>
        <translation>パスワードの最小長</translation>
    </message>
    <message>
        <source>Line letters (a-z)</source>
        <translation>小文字 (a-z)</translation>
    </message>
    <message>
        <source>Digitals (0-9)</source>
        <translation>数字 (0-9)</translation>
    </message>
    <message>
        <source>Capital letters (A-Z)</source>
        <translation>大文字 (A-Z)</translation>
    </message>
    <message>
        <source>Special (!.,~)</source>
        <translation>記号 (!.,~)</translation>
    </message>
    <message>
        <source>Limit of entering password</source>
        <translation>パスワード入力の制限</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts in one session</source>
        <translation>1 セッションあたりのパスワード入力の失敗回数</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts</source>
        <translation>パスワード入力の失敗回数</translation>
    </message>
    <message>
        <source>Limit of experation date</source>
        <translation>有効期限の制限</translation>
    </message>
    <message>
        <source>days</source>
        <translation>日</translation>
    </message>
    <message>
        <source>Journaling</source>
        <translation>ログ記録</translation>
    </message>
    <message>
        <source>Journal of device</source>
        <translation>デバイスのイベントログ</translation>
    </message>
    <message>
        <source>Notify user when log is full on: </source>
        <translation>ログの使用率が次の値に達したらユーザーに通知: </translation>
    </message>
    <message>
        <source>Select the data storage type</source>
        <translation>データの保存方式を選択してください</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>暗号化</translation>
    </message>
    <message>
        <source>Masking</source>
        <translation>マスキング</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Select the interaction interface</source>
        <translation>通信インターフェースを選択してください</translation>
    </message>
    <message>
        <source>MSCD (Mass Storage Class Devices)</source>
        <translation>MSCD (大容量記憶装置クラス)</translation>
    </message>
    <message>
        <source>It is recommended to use it, since working with the device does not require installing additional components in the operating system, as well as performing settings with the privileges of a privileged account</source>
        <translation>推奨: デバイスの使用にあたり、オペレーティングシステムへの追加コンポーネントのインストールや特権アカウントの権限による設定が不要です</translation>
    </message>
    <message>
        <source>CCID (Chip Card Interface Device)</source>
        <translation>CCID (チップカードインターフェースデバイス)</translation>
    </message>
    <message>
        <source>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account.</source>
        <translation>デバイスを使用するには、オペレーティングシステムに追加コンポーネントをインストールし、特権アカウントの権限で設定を行う必要があります。</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>分</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>分</translation>
    </message>
</context>
<context>
    <name>FactoryResetDialog</name>
    <message>
        <source>Dialog</source>
        <translation>工場出荷時の設定へのリセット</translation>
    </message>
    <message>
        <source>Reset to factory settings?</source>
        <translation>工場出荷時の設定にリセットしますか?</translation>
    </message>
    <message>
        <source>Attention. Executing of this case will to reset stik to the factory state. All data in the store will be lost! Aru you realy sure?</source>
        <translation>注意: この操作を実行すると、デバイスは工場出荷時の状態にリセットされます。ストレージ内のすべてのデータが失われます。本当によろしいですか?</translation>
    </message>
    <message>
        <source>Enter factory reset password</source>
        <translation>工場出荷時リセット用のパスワードを入力してください</translation>
    </message>
    <message>
        <source>Yes, I&apos;m Shure</source>
        <translation>はい、実行します</translation>
    </message>
    <message>
        <source>No, exit</source>
        <translation>いいえ、終了します</translation>
    </message>
</context>
<context>
    <name>FactoryResetSelectDialog</name>
    <message>
        <source>Dialog</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>Reset device to factory reset settings</source>
        <translation>デバイスを工場出荷時の設定にリセット</translation>
    </message>
    <message>
        <source>Run reset</source>
        <translation>リセットを実行</translation>
    </message>
    <message>
        <source>Change password
 of reset</source>
        <translation>リセット用
 パスワードの変更</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>The device has been reset to factory settings</source>
        <translation>デバイスは工場出荷時の設定にリセットされました</translation>
    </message>
    <message>
        <source>The factory reset password was changed</source>
        <translation>工場出荷時リセット用のパスワードが変更されました</translation>
    </message>
</context>
<context>
    <name>InitStickByTemplateDialog</name>
    <message>
        <source>The device to initialize already holds its new administrator key. Press Initialize to try again; once this window is closed, reset the device to its factory settings before initializing it again.</source>
        <translation>初期化するデバイスには、すでに新しい管理者キーが設定されています。「初期化」を押すと再試行できます。このウィンドウを閉じた後は、もう一度初期化する前にデバイスを工場出荷時の設定にリセットしてください。</translation>
    </message>
    <message>
        <source>Entered the passwords of user aren&apos;t equals</source>
        <translation>入力されたユーザーパスワードが一致しません</translation>
    </message>
    <message>
        <source>The device to initialize is the master device itself.</source>
        <translation>初期化するデバイスがマスターデバイス自身です。</translation>
    </message>
    <message>
        <source>The serial number of the device to initialize cannot name its record file.</source>
        <translation>初期化するデバイスのシリアル番号は記録ファイルの名前に使用できません。</translation>
    </message>
    <message>
        <source>The master device holds no valid master key. Create a new master key first.</source>
        <translation>マスターデバイスに有効なマスターキーがありません。先に新しいマスターキーを作成してください。</translation>
    </message>
    <message>
        <source>The master keys could not be read from the master device.</source>
        <translation>マスターデバイスからマスターキーを読み取れませんでした。</translation>
    </message>
    <message>
        <source>Failed to chack default password on slave device</source>
        <translation>スレーブデバイスの既定のパスワードを確認できませんでした</translation>
    </message>
    <message>
        <source>Reset the device to its factory settings before initializing it from the template.</source>
        <translation>テンプレートから初期化する前に、デバイスを工場出荷時の設定にリセットしてください。</translation>
    </message>
    <message>
        <source>Failed to install admin key on slave device</source>
        <translation>スレーブデバイスに管理者キーをインストールできませんでした</translation>
    </message>
    <message>
        <source>Failed to get new init sequense for DSCh</source>
        <translation>乱数生成器の新しい初期化シーケンスを取得できませんでした</translation>
    </message>
    <message>
        <source>The device was initialized, but its initialization record could not be written to the secured partition of the master device.</source>
        <translation>デバイスは初期化されましたが、初期化記録をマスターデバイスの保護パーティションに書き込めませんでした。</translation>
    </message>
    <message>
        <source> characters</source>
        <translation> 文字</translation>
    </message>
    <message>
        <source>The user&apos;s entered password does not comply with the password policy the minimum password length must be </source>
        <translation>入力されたユーザーパスワードはパスワードポリシーを満たしていません。パスワードの最小長は </translation>
    </message>
    <message>
        <source>Full name or SKZI account number cannot be empty.</source>
        <translation>氏名と暗号保護ツールの登録番号は必須です。</translation>
    </message>
    <message>
        <source>The user&apos;s password cannot be empty</source>
        <translation>ユーザーパスワードを空にすることはできません</translation>
    </message>
    <message>
        <source>The device could not be restarted. Unplug it and plug it in again before it is used.</source>
        <translation>デバイスを再起動できませんでした。使用する前に、いったん取り外して再び接続してください。</translation>
    </message>
    <message>
        <source>The device was initialized and its initialization record was written to the secured partition of the master device.</source>
        <translation>デバイスは初期化され、その初期化の記録はマスターデバイスの保護されたパーティションに書き込まれました。</translation>
    </message>
</context>
<context>
    <name>InitStickByTmpDialog</name>
    <message>
        <source>Device Initialization</source>
        <translation>デバイスの初期化</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>User password</source>
        <translation>ユーザーパスワード</translation>
    </message>
    <message>
        <source>Approve password</source>
        <translation>パスワードの確認</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>ユーザーパスワード</translation>
    </message>
    <message>
        <source>Department</source>
        <translation>部署</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>General Information</source>
        <translation>基本情報</translation>
    </message>
    <message>
        <source>Additional information</source>
        <translation>追加情報</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>役職</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Account number of SKZI</source>
        <translation>暗号保護ツールの登録番号</translation>
    </message>
    <message>
        <source>General information</source>
        <translation>基本情報</translation>
    </message>
    <message>
        <source>Initialize</source>
        <translation>初期化</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>氏名</translation>
    </message>
</context>
<context>
    <name>InitStickDialog</name>
    <message>
        <source>Entered the passwords of user aren&apos;t equals</source>
        <translation>入力されたユーザーパスワードが一致しません</translation>
    </message>
    <message>
        <source>The device could not be initialized: the data written to it did not read back correctly, and the device reverted the initialization. Try again.</source>
        <translation>デバイスを初期化できませんでした。書き込んだデータを正しく読み戻せなかったため、デバイスは初期化を取り消しました。もう一度お試しください。</translation>
    </message>
    <message>
        <source>The template was saved successfully</source>
        <translation>テンプレートが正常に保存されました</translation>
    </message>
    <message>
        <source>The device was initialized, but the template was not saved on it: %1</source>
        <translation>デバイスは初期化されましたが、テンプレートは保存されませんでした: %1</translation>
    </message>
    <message>
        <source>Device Initialization</source>
        <translation>デバイスの初期化</translation>
    </message>
    <message>
        <source>General information</source>
        <translation>基本情報</translation>
    </message>
    <message>
        <source>Access control</source>
        <translation>アクセス制御</translation>
    </message>
    <message>
        <source>Password policy</source>
        <translation>パスワードポリシー</translation>
    </message>
    <message>
        <source>Journal settings</source>
        <translation>イベントログの設定</translation>
    </message>
    <message>
        <source>Data storage</source>
        <translation>データの保存</translation>
    </message>
    <message>
        <source>Interaction interface</source>
        <translation>通信インターフェース</translation>
    </message>
    <message>
        <source>User password</source>
        <translation>ユーザーパスワード</translation>
    </message>
    <message>
        <source>General Information</source>
        <translation>基本情報</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Department</source>
        <translation>部署</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>役職</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>氏名</translation>
    </message>
    <message>
        <source>Additional information</source>
        <translation>追加情報</translation>
    </message>
    <message>
        <source>Account number of SKZI</source>
        <translation>暗号保護ツールの登録番号</translation>
    </message>
    <message>
        <source>Access Control</source>
        <translation>アクセス制御</translation>
    </message>
    <message>
        <source>Require mandatory change of default password</source>
        <translation>既定のパスワードの変更を必須にする</translation>
    </message>
    <message>
        <source>The number of previous password values ​​that the new password</source>
        <translation>新しいパスワードと一致してはならない過去のパスワードの数</translation>
    </message>
    <message>
        <source>does not match</source>
        <translation>個</translation>
    </message>
    <message>
        <source>No device activity</source>
        <translation>デバイスの無操作</translation>
    </message>
    <message>
        <source>Auto disconnect secured partition after absence activity </source>
        <translation>操作がない場合に保護パーティションを自動的に切断する </translation>
    </message>
    <message>
        <source>Complexity and lenght of user password</source>
        <translation>ユーザーパスワードの複雑さと長さ</translation>
    </message>
    <message>
        <source>Minimum lenght of password</source>
        <translation>パスワードの最小長</translation>
    </message>
    <message>
        <source>Line letters (a-z)</source>
        <translation>小文字 (a-z)</translation>
    </message>
    <message>
        <source>Digitals (0-9)</source>
        <translation>数字 (0-9)</translation>
    </message>
    <message>
        <source>Capital letters (A-Z)</source>
        <translation>大文字 (A-Z)</translation>
    </message>
    <message>
        <source>Special (!.,~)</source>
        <translation>記号 (!.,~)</translation>
    </message>
    <message>
        <source>Limit of entering password</source>
        <translation>パスワード入力の制限</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts in one session</source>
        <translation>1 セッションあたりのパスワード入力の失敗回数</translation>
    </message>
    <message>
        <source>Number of unsuccessful password attempts</source>
        <translation>パスワード入力の失敗回数</translation>
    </message>
    <message>
        <source>Limit of experation date</source>
        <translation>有効期限の制限</translation>
    </message>
    <message>
        <source>days</source>
        <translation>日</translation>
    </message>
    <message>
        <source>Journaling</source>
        <translation>ログ記録</translation>
    </message>
    <message>
        <source>Journal of device</source>
        <translation>デバイスのイベントログ</translation>
    </message>
    <message>
        <source>Notify user when log is full on: </source>
        <translation>ログの使用率が次の値に達したらユーザーに通知: </translation>
    </message>
    <message>
        <source>Select the data storage type</source>
        <translation>データの保存方式を選択してください</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>暗号化</translation>
    </message>
    <message>
        <source>Masking</source>
        <translation>マスキング</translation>
    </message>
    <message>
        <source>Select the interaction interface</source>
        <translation>通信インターフェースを選択してください</translation>
    </message>
    <message>
        <source>MSCD (Mass Storage Class Devices)</source>
        <translation>MSCD (大容量記憶装置クラス)</translation>
    </message>
    <message>
        <source>It is recommended to use it, since working with the device does not require installing additional components in the operating system, as well as performing settings with the privileges of a privileged account</source>
        <translation>推奨: デバイスの使用にあたり、オペレーティングシステムへの追加コンポーネントのインストールや特権アカウントの権限による設定が不要です</translation>
    </message>
    <message>
        <source>CCID (Chip Card Interface Device)</source>
        <translation>CCID (チップカードインターフェースデバイス)</translation>
    </message>
    <message>
        <source>To work with the device, you will need to install additional components in the operating system, as well as perform settings with the privileges of a privileged account.</source>
        <translation>デバイスを使用するには、オペレーティングシステムに追加コンポーネントをインストールし、特権アカウントの権限で設定を行う必要があります。</translation>
    </message>
    <message>
        <source>User Password</source>
        <translation>ユーザーパスワード</translation>
    </message>
    <message>
        <source>Initialize</source>
        <translation>初期化</translation>
    </message>
    <message>
        <source>Approve password</source>
        <translation>パスワードの確認</translation>
    </message>
    <message>
        <source>minute</source>
        <translation>分</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>分</translation>
    </message>
    <message>
        <source> characters</source>
        <translation> 文字</translation>
    </message>
    <message>
        <source>The user&apos;s entered password does not comply with the password policy the minimum password length must be </source>
        <translation>入力されたユーザーパスワードはパスワードポリシーを満たしていません。パスワードの最小長は </translation>
    </message>
    <message>
        <source>The user&apos;s password cannot be empty</source>
        <translation>ユーザーパスワードを空にすることはできません</translation>
    </message>
    <message>
        <source>Full name or SKZI account number cannot be empty.</source>
        <translation>氏名と暗号保護ツールの登録番号は必須です。</translation>
    </message>
</context>
<context>
    <name>IntegrityCtrlDialog</name>
    <message>
        <source>Integrity control</source>
        <translation>整合性チェック</translation>
    </message>
    <message>
        <source>Checksums</source>
        <translation>チェックサム</translation>
    </message>
    <message>
        <source>File of checksums</source>
        <translation>チェックサムファイル</translation>
    </message>
    <message>
        <source>Checksum of managment application</source>
        <translation>管理アプリケーションのチェックサム</translation>
    </message>
    <message>
        <source>Checksum of internal software</source>
        <translation>内蔵ソフトウェアのチェックサム</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>JournalEraseDialog</name>
    <message>
        <source>Dialog</source>
        <translation>イベントログの消去</translation>
    </message>
    <message>
        <source>Clear the journal?</source>
        <translation>イベントログを消去しますか?</translation>
    </message>
    <message>
        <source>Export data before cleaning</source>
        <translation>消去する前にデータをエクスポートする</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>パス</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Journal wasn&apos;t erased</source>
        <translation>イベントログは消去されませんでした</translation>
    </message>
</context>
<context>
    <name>JournalExportDialog</name>
    <message>
        <source>Export of journal</source>
        <translation>イベントログのエクスポート</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>パス</translation>
    </message>
    <message>
        <source>Delete data from journal after export</source>
        <translation>エクスポート後にイベントログのデータを削除する</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>エクスポート</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>JournalTransfer</name>
    <message>
        <source>The disk is full</source>
        <translation>ディスクがいっぱいです</translation>
    </message>
    <message>
        <source>The disk quota is used up</source>
        <translation>ディスクのクォータを使い切りました</translation>
    </message>
    <message>
        <source>There is no permission to write to this folder</source>
        <translation>このフォルダーへの書き込み権限がありません</translation>
    </message>
    <message>
        <source>The disk is read-only</source>
        <translation>ディスクは読み取り専用です</translation>
    </message>
    <message>
        <source>The folder does not exist</source>
        <translation>フォルダーが存在しません</translation>
    </message>
    <message>
        <source>The file is too large for this disk</source>
        <translation>ファイルがこのディスクには大きすぎます</translation>
    </message>
    <message>
        <source>The disk reported a write error</source>
        <translation>ディスクが書き込みエラーを報告しました</translation>
    </message>
    <message>
        <source>The system refused to write the file (error %1)</source>
        <translation>システムがファイルの書き込みを拒否しました (エラー %1)</translation>
    </message>
    <message>
        <source>The event log was written to the file, but the journal on the device was not cleared</source>
        <translation>イベントログはファイルに書き込まれましたが、デバイスのログは消去されていません</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Disconnect secured partition</source>
        <translation>保護されたパーティションの切断</translation>
    </message>
    <message>
        <source>Stolvex. Managment application</source>
        <translation>Stolvex 管理アプリケーション</translation>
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
        <translation>デバイス情報</translation>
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
        <translation>デバイス</translation>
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
        <translation>シリアル番号</translation>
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
        <translation>テキスト</translation>
    </message>
    <message>
        <source>Size of secured partition</source>
        <translation>保護パーティションのサイズ</translation>
    </message>
    <message>
        <source>Statuses</source>
        <translation>ステータス</translation>
    </message>
    <message>
        <source>Stick status</source>
        <translation>デバイスの状態</translation>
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
        <translation>初期化済み</translation>
    </message>
    <message>
        <source>State of secured partition</source>
        <translation>保護パーティションの状態</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>未接続</translation>
    </message>
    <message>
        <source>Integrity control</source>
        <translation>整合性チェック</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>Example</source>
        <translation>例</translation>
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
        <translation>アプリケーションについて</translation>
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
        <translation>保護パーティションを消去</translation>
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
        <translation>接続</translation>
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
        <translation>管理アプリケーション</translation>
    </message>
    <message>
        <source>font-size: 12px;
font-weight: 400;
color: rgba(35, 35, 35, 0.38);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version of application</source>
        <translation>アプリケーションのバージョン</translation>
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
        <translation>ビルド</translation>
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
        <translation>テクニカルサポート</translation>
    </message>
    <message>
        <source>Multichanel telephone</source>
        <translation>代表電話</translation>
    </message>
    <message>
        <source>8 800 000-00-00</source>
        <translation>8 800 000-00-00</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>メール</translation>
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
        <translation>本プログラムは著作権法により保護されています。本プログラムまたはその一部を無断で複製、改変、配布することは禁止されており、民事上および刑事上の責任を問われる場合があります。</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 500;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© Stolvex. All rights reserved.</source>
        <translation>© Stolvex. 無断転載を禁じます。</translation>
    </message>
    <message>
        <source>Device Administration</source>
        <translation>デバイスの管理</translation>
    </message>
    <message>
        <source>Open partition</source>
        <translation>公開パーティション</translation>
    </message>
    <message>
        <source>font-size: 14px;
font-weight: 400;
color: #232323;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More details</source>
        <translation>詳細</translation>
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
        <translation>管理者
パスワードの変更</translation>
    </message>
    <message>
        <source>Initialize PDSCh</source>
        <translation>乱数生成器の初期化</translation>
    </message>
    <message>
        <source>Initialize of device</source>
        <translation>デバイスの初期化</translation>
    </message>
    <message>
        <source>Regulatory control
of the PDSCH</source>
        <translation>乱数生成器の
定期点検</translation>
    </message>
    <message>
        <source>Journal of audit</source>
        <translation>監査ログ</translation>
    </message>
    <message>
        <source>Factory reset</source>
        <translation>工場出荷時リセット</translation>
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
        <translation>デバイスの
管理</translation>
    </message>
    <message>
        <source>Available device initialization operations </source>
        <translation>利用可能なデバイス初期化操作 </translation>
    </message>
    <message>
        <source>Clear
 secured partition</source>
        <translation>保護パーティションを
 消去</translation>
    </message>
    <message>
        <source>Change user
 password</source>
        <translation>ユーザー
 パスワードの変更</translation>
    </message>
    <message>
        <source>Unlocking the
 device</source>
        <translation>デバイスの
 ロック解除</translation>
    </message>
    <message>
        <source>Connecting
 secured partition</source>
        <translation>保護パーティションの
 接続</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>イベントログ</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>日時</translation>
    </message>
    <message>
        <source>NSD</source>
        <translation>不正アクセス</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>イベント</translation>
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
        <translation>エクスポート</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <source>Successful</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Have errors</source>
        <translation>エラーあり</translation>
    </message>
    <message>
        <source>Cryptographic keys are expired for %1 day(s).</source>
        <translation>暗号鍵の有効期限が %1 日前に切れています。</translation>
    </message>
    <message>
        <source>The drive %1 restarted; the window now shows the drive %2</source>
        <translation>デバイス %1 は再起動しました。ウィンドウには現在デバイス %2 が表示されています</translation>
    </message>
    <message>
        <source>Cryptographic keys are expiring in %1 day(s).</source>
        <translation>暗号鍵の有効期限まであと %1 日です。</translation>
    </message>
    <message>
        <source>Password is expired for %1 day(s).</source>
        <translation>パスワードの有効期限が %1 日前に切れています。</translation>
    </message>
    <message>
        <source>Password change due in %1 day(s).</source>
        <translation>パスワードの変更期限まであと %1 日です。</translation>
    </message>
    <message>
        <source>The log is full.</source>
        <translation>イベントログがいっぱいです。</translation>
    </message>
    <message>
        <source>The log is filled for %1%.</source>
        <translation>イベントログの使用率は %1% です。</translation>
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
        <translation>管理モードに入る</translation>
    </message>
    <message>
        <source>Unfound registred users</source>
        <translation>登録済みのユーザーが見つかりません</translation>
    </message>
    <message>
        <source>Password was changed successful</source>
        <translation>パスワードが正常に変更されました</translation>
    </message>
    <message>
        <source>Password changed successfuly</source>
        <translation>パスワードが正常に変更されました</translation>
    </message>
    <message>
        <source>User password was changed</source>
        <translation>ユーザーパスワードが変更されました</translation>
    </message>
    <message>
        <source>Firstly the admin password must be changed!</source>
        <translation>先に管理者パスワードを変更する必要があります!</translation>
    </message>
    <message>
        <source>Initialization of PRNG failed</source>
        <translation>乱数生成器の初期化に失敗しました</translation>
    </message>
    <message>
        <source>Initialization of PRNG was successful</source>
        <translation>乱数生成器の初期化が完了しました</translation>
    </message>
    <message>
        <source>The device did not accept the new seed of its generator: %1
The generator keeps its previous state and no master key was added.</source>
        <translation>デバイスは乱数生成器の新しいシードを受け付けませんでした: %1
乱数生成器は以前の状態のままで、マスターキーは追加されていません。</translation>
    </message>
    <message>
        <source>The generator was seeded, but the device gave no random numbers for the new master key: %1
No master key was added.</source>
        <translation>乱数生成器は初期化されましたが、デバイスは新しいマスターキー用の乱数を返しませんでした: %1
マスターキーは追加されていません。</translation>
    </message>
    <message>
        <source>The generator was seeded, but the new master key could not be stored on the device: %1
No master key was added.</source>
        <translation>乱数生成器は初期化されましたが、新しいマスターキーをデバイスに保存できませんでした: %1
マスターキーは追加されていません。</translation>
    </message>
    <message>
        <source>Sign in again and repeat the initialization of the PDSCh.</source>
        <translation>もう一度サインインして、乱数生成器の初期化をやり直してください。</translation>
    </message>
    <message>
        <source>Journal was export successful</source>
        <translation>イベントログが正常にエクスポートされました</translation>
    </message>
    <message>
        <source>Journal was erased</source>
        <translation>イベントログが消去されました</translation>
    </message>
    <message>
        <source>Sign in as administrator to connect or disconnect the user&apos;s secured partition</source>
        <translation>ユーザーのセキュアパーティションを接続または切断するには、管理者としてサインインしてください</translation>
    </message>
    <message>
        <source>The current mode of the open partition could not be recognized, so it was not changed</source>
        <translation>オープンパーティションの現在のモードを認識できなかったため、変更されませんでした</translation>
    </message>
    <message>
        <source>The regulatory control of the PDSCH could not be carried out.
%1</source>
        <translation>乱数生成器の定期制御を実行できませんでした。
%1</translation>
    </message>
    <message>
        <source>The device refused the request (code %1).</source>
        <translation>デバイスは要求を拒否しました（コード %1）。</translation>
    </message>
    <message>
        <source>The regulatory control of the PDSCH could not be carried out: the device gave no random numbers for the test.
%1
Repeat the control; if the device refuses again, initialize its PDSCh.</source>
        <translation>乱数生成器の定期制御を実行できませんでした。デバイスはテスト用の乱数を返しませんでした。
%1
制御をやり直してください。再び拒否された場合は、デバイスの乱数生成器を初期化してください。</translation>
    </message>
</context>
<context>
    <name>ManageDevicesDialog</name>
    <message>
        <source>Device administration</source>
        <translation>デバイスの管理</translation>
    </message>
    <message>
        <source>Choose the option:</source>
        <translation>操作を選択してください:</translation>
    </message>
    <message>
        <source>Serial Number №</source>
        <translation>シリアル番号</translation>
    </message>
    <message>
        <source>Status of device</source>
        <translation>デバイスの状態</translation>
    </message>
    <message>
        <source>Applay</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>The serial number of the device can&apos;t be used in a file name; the event log was not exported</source>
        <translation>デバイスのシリアル番号をファイル名に使用できないため、イベントログはエクスポートされませんでした</translation>
    </message>
    <message>
        <source>%1; the event log was not exported</source>
        <translation>%1。イベントログはエクスポートされませんでした</translation>
    </message>
    <message>
        <source>The event log could not be written to the secured partition; the journal of the device was not cleared</source>
        <translation>イベントログを保護パーティションに書き込めなかったため、デバイスのログは消去されませんでした</translation>
    </message>
    <message>
        <source>You didn&apos;t authanticate as administrator</source>
        <translation>管理者として認証されていません</translation>
    </message>
    <message>
        <source>Failed to get new init sequense for DSCh</source>
        <translation>乱数生成器の新しい初期化シーケンスを取得できませんでした</translation>
    </message>
    <message>
        <source>The PDSCh status has not been updated</source>
        <translation>乱数生成器の状態は更新されませんでした</translation>
    </message>
    <message>
        <source>Repeat the update of the PDSCh on this device.</source>
        <translation>このメディアで乱数生成器の更新をもう一度行ってください。</translation>
    </message>
    <message>
        <source>The PDSCh status has been updated</source>
        <translation>乱数生成器の状態が更新されました</translation>
    </message>
    <message>
        <source>The template has been written successfully</source>
        <translation>テンプレートが正常に保存されました</translation>
    </message>
    <message>
        <source>Connect the device to run the command on</source>
        <translation>コマンドを実行するデバイスを接続してください</translation>
    </message>
    <message>
        <source>Firstly you must to reset initializing device to factory settings</source>
        <translation>初期化するデバイスを先に工場出荷時の設定にリセットする必要があります</translation>
    </message>
    <message>
        <source>Master key is not equal with slave key</source>
        <translation>マスターキーがスレーブデバイスのキーと一致しません</translation>
    </message>
    <message>
        <source>The device %1 was disconnected: run the command again once it is connected</source>
        <translation>デバイス %1 は切断されました。接続されたら、もう一度コマンドを実行してください</translation>
    </message>
</context>
<context>
    <name>MasterPartition</name>
    <message>
        <source>The administrator&apos;s device is not connected</source>
        <translation>管理者のデバイスが接続されていません</translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device is not connected</source>
        <translation>管理者のデバイスの保護パーティションが接続されていません</translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device cannot be told apart from its other volumes</source>
        <translation>管理者のデバイスの保護パーティションを他のボリュームと区別できません</translation>
    </message>
    <message>
        <source>The secured partition of the administrator&apos;s device is not mounted</source>
        <translation>管理者のデバイスの保護パーティションがマウントされていません</translation>
    </message>
    <message>
        <source>Nothing can be written to the secured partition of the administrator&apos;s device:
%1</source>
        <translation>管理者のデバイスの保護パーティションに書き込めません:
%1</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>Dialog</source>
        <translation>メッセージ</translation>
    </message>
    <message>
        <source>Носитель разблокирован</source>
        <translation>デバイスのロックが解除されました</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Dialog</source>
        <translation>メッセージ</translation>
    </message>
</context>
<context>
    <name>MessageFBox</name>
    <message>
        <source>Information</source>
        <translation>情報</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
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
        <translation>最低 </translation>
    </message>
    <message>
        <source> symbols</source>
        <translation> 文字</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>フォルダーの選択</translation>
    </message>
    <message>
        <source>The journal could not be exported to the folder %1</source>
        <translation>イベントログをフォルダー %1 にエクスポートできませんでした</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>System tray doesn&apos;t support on this platform.</source>
        <translation>このプラットフォームではシステムトレイがサポートされていません。</translation>
    </message>
    <message>
        <source>Open application</source>
        <translation>アプリケーションを開く</translation>
    </message>
    <message>
        <source>Close application</source>
        <translation>アプリケーションを閉じる</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source> mins</source>
        <translation> 分</translation>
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
        <translation> 日</translation>
    </message>
    <message>
        <source>Not locked</source>
        <translation>ロックされていません</translation>
    </message>
    <message>
        <source>Locked</source>
        <translation>ロック済み</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>接続済み</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>未接続</translation>
    </message>
    <message>
        <source>
Allow user to change password – </source>
        <translation>
ユーザーによるパスワードの変更を許可 – </translation>
    </message>
    <message>
        <source>
Require mandatory change of default password – </source>
        <translation>
既定のパスワードの変更を必須にする – </translation>
    </message>
    <message>
        <source>
Minimum password length – </source>
        <translation>
パスワードの最小長 – </translation>
    </message>
    <message>
        <source>
Lowercase letters – </source>
        <translation>
小文字 – </translation>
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
大文字 – </translation>
    </message>
    <message>
        <source>
Special characters – </source>
        <translation>
記号 – </translation>
    </message>
    <message>
        <source>
Allow administrator to change password – </source>
        <translation>
管理者によるユーザーパスワードの変更を許可 – </translation>
    </message>
    <message>
        <source>
Disconnecting a secured partition via – </source>
        <translation>
保護パーティションの自動切断までの時間 – </translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>デバイスが接続されていません</translation>
    </message>
    <message>
        <source>Error interacting with the device</source>
        <translation>デバイスとの通信中にエラーが発生しました</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>時刻</translation>
    </message>
    <message>
        <source>UAS</source>
        <translation>不正アクセス</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>イベント</translation>
    </message>
</context>
<context>
    <name>SearchTextPicker</name>
    <message>
        <source>Search</source>
        <translation>検索</translation>
    </message>
</context>
<context>
    <name>ShowTokenInfoDialog</name>
    <message>
        <source>Просмотр носителя</source>
        <translation>デバイス情報の表示</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>     Serial number</source>
        <translation>     シリアル番号</translation>
    </message>
    <message>
        <source>     Initialized</source>
        <translation>     初期化済み</translation>
    </message>
    <message>
        <source>     State of secured partition</source>
        <translation>     保護パーティションの状態</translation>
    </message>
    <message>
        <source>     Secured partition</source>
        <translation>     保護パーティション</translation>
    </message>
    <message>
        <source>     Size of secured partition</source>
        <translation>     保護パーティションのサイズ</translation>
    </message>
    <message>
        <source>     Version of software</source>
        <translation>     ソフトウェアのバージョン</translation>
    </message>
    <message>
        <source>     Fullname</source>
        <translation>     氏名</translation>
    </message>
    <message>
        <source>     Account number of the SKZI</source>
        <translation>     暗号保護ツールの登録番号</translation>
    </message>
    <message>
        <source>     The date of the current initialization</source>
        <translation>     現在の初期化の日付</translation>
    </message>
    <message>
        <source>     Days of till the re-initialization</source>
        <translation>     再初期化までの日数</translation>
    </message>
    <message>
        <source>     Access control</source>
        <translation>     アクセス制御</translation>
    </message>
    <message>
        <source>     Inactivity of the device</source>
        <translation>     デバイスの無操作時間</translation>
    </message>
    <message>
        <source>     The complexity and length
     of user passwords</source>
        <translation>     ユーザーパスワードの
     複雑さと長さ</translation>
    </message>
    <message>
        <source>     The number of unsuccessful password
     entry in one session</source>
        <translation>     1 セッションあたりの
     パスワード入力の失敗回数</translation>
    </message>
    <message>
        <source>     The limit of password expiration</source>
        <translation>     パスワードの有効期限</translation>
    </message>
    <message>
        <source>     The number of unsuccessful
     password entry attempts</source>
        <translation>     パスワード入力の
     失敗回数</translation>
    </message>
    <message>
        <source>     The number of previous password
     values that the new one does
     not match</source>
        <translation>     新しいパスワードと
     一致してはならない
     過去のパスワードの数</translation>
    </message>
</context>
<context>
    <name>SigninDialog</name>
    <message>
        <source>User password</source>
        <translation>ユーザーパスワード</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>サインイン</translation>
    </message>
    <message>
        <source>Administrator password</source>
        <translation>管理者パスワード</translation>
    </message>
    <message>
        <source>Reset to factory settings</source>
        <translation>工場出荷時の設定にリセット</translation>
    </message>
    <message>
        <source>Sign In</source>
        <translation>サインイン</translation>
    </message>
    <message>
        <source>Cancle</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Incorrect password of administrator</source>
        <translation>管理者パスワードが正しくありません</translation>
    </message>
    <message>
        <source>Incorrect password of user</source>
        <translation>ユーザーパスワードが正しくありません</translation>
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
        <translation>登録済みのユーザーが見つかりません</translation>
    </message>
    <message>
        <source>You must to mount the secured partitoin of admin device for get access to this mode</source>
        <translation>このモードにアクセスするには、管理者デバイスの保護パーティションを接続する必要があります</translation>
    </message>
    <message>
        <source>Nothing for connection</source>
        <translation>接続するパーティションがありません</translation>
    </message>
    <message>
        <source>Nothing for disconention</source>
        <translation>切断するパーティションがありません</translation>
    </message>
    <message>
        <source>Secured partition connected successfuly</source>
        <translation>保護パーティションが正常に接続されました</translation>
    </message>
    <message>
        <source>The device is not connected</source>
        <translation>デバイスが接続されていません</translation>
    </message>
    <message>
        <source>The secured partition of the admin device is connected, but the system has not mounted its volumes yet. Wait until it appears in the file manager and try again.</source>
        <translation>管理者デバイスのセキュアパーティションは接続されていますが、システムがまだそのボリュームをマウントしていません。ファイルマネージャーに表示されるまで待ってから、もう一度お試しください。</translation>
    </message>
</context>
<context>
    <name>dialogs</name>
    <message>
        <source>The device is not connected</source>
        <translation>デバイスが接続されていません</translation>
    </message>
</context>
<context>
    <name>DeviceWorkHost</name>
    <message>
        <source>Waiting for the drive to answer.</source>
        <translation>ドライブの応答を待っています。</translation>
    </message>
    <message>
        <source>Waiting for the drive %1 to answer.</source>
        <translation>ドライブ %1 の応答を待っています。</translation>
    </message>
    <message>
        <source>Waiting for the drive to answer: %1.</source>
        <translation>ドライブの応答を待っています: %1。</translation>
    </message>
    <message>
        <source>Waiting for the drive %1 to answer: %2.</source>
        <translation>ドライブ %1 の応答を待っています: %2。</translation>
    </message>
</context>
<context>
    <name>WaitSteps</name>
    <message>
        <source>reading the account</source>
        <translation>アカウントの読み取り</translation>
    </message>
    <message>
        <source>checking the password</source>
        <translation>パスワードの確認</translation>
    </message>
    <message>
        <source>reading the drive's state</source>
        <translation>ドライブの状態の読み取り</translation>
    </message>
    <message>
        <source>reading the drive's details</source>
        <translation>ドライブの詳細の読み取り</translation>
    </message>
    <message>
        <source>checking the secured partition</source>
        <translation>保護されたパーティションの確認</translation>
    </message>
    <message>
        <source>connecting the secured partition</source>
        <translation>保護されたパーティションの接続</translation>
    </message>
    <message>
        <source>disconnecting the secured partition</source>
        <translation>保護されたパーティションの切断</translation>
    </message>
    <message>
        <source>clearing the secured partition</source>
        <translation>保護されたパーティションの消去</translation>
    </message>
    <message>
        <source>making a new encryption key</source>
        <translation>新しい暗号化キーの作成</translation>
    </message>
    <message>
        <source>closing the session</source>
        <translation>セッションの終了</translation>
    </message>
    <message>
        <source>restarting the drive</source>
        <translation>ドライブの再起動</translation>
    </message>
    <message>
        <source>changing the password</source>
        <translation>パスワードの変更</translation>
    </message>
    <message>
        <source>changing the factory reset password</source>
        <translation>工場出荷時リセット用パスワードの変更</translation>
    </message>
    <message>
        <source>unlocking the account</source>
        <translation>アカウントのロック解除</translation>
    </message>
    <message>
        <source>switching the mode of the open partition</source>
        <translation>オープンパーティションのモード切り替え</translation>
    </message>
    <message>
        <source>initializing the random number generator</source>
        <translation>乱数生成器の初期化</translation>
    </message>
    <message>
        <source>testing the random number generator</source>
        <translation>乱数生成器のテスト</translation>
    </message>
    <message>
        <source>initializing the drive</source>
        <translation>ドライブの初期化</translation>
    </message>
    <message>
        <source>reading the initialization template</source>
        <translation>初期化テンプレートの読み取り</translation>
    </message>
    <message>
        <source>saving the initialization template</source>
        <translation>初期化テンプレートの保存</translation>
    </message>
    <message>
        <source>restoring the factory settings</source>
        <translation>工場出荷時設定への復元</translation>
    </message>
    <message>
        <source>exporting the journal</source>
        <translation>イベントログのエクスポート</translation>
    </message>
</context>
<context>
    <name>QuitWaitNote</name>
    <message>
        <source>checking the secured partition before the program closes</source>
        <translation>プログラム終了前のセキュア領域の確認</translation>
    </message>
    <message>
        <source>disconnecting the secured partition before the program closes</source>
        <translation>プログラム終了前のセキュア領域の切断</translation>
    </message>
    <message>
        <source>closing the session before the program closes</source>
        <translation>プログラム終了前のセッションの終了</translation>
    </message>
    <message>
        <source>Do not remove the drive until the program has closed.</source>
        <translation>プログラムが終了するまでドライブを取り外さないでください。</translation>
    </message>
    <message>
        <source>The program is closing</source>
        <translation>プログラムを終了しています</translation>
    </message>
</context>
</TS>
