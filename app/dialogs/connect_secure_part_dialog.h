#pragma once
// Connects the secured partition of the drive that was primary when the
// dialog opened, for one account with the account's password, optionally
// read-only. The password check and the
// connection run on a worker thread; after a wrong password the dialog shows
// the attempts that remain, after any other failure only what happened.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "dialogs/dialog_helpers.h"
#include "stolvex/DeviceLUNStatus.h"
#include "ui/framework/BaseDialog.h"
#include "ui/messages/wait_step_text.h"

class Device;
class QCloseEvent;
class Ui_ConnectSecurePartDialog;

class ConnectSecurePartDialog : public BaseDialog {
    Q_OBJECT
public:
    ConnectSecurePartDialog(uint32_t accountId, QWidget* parent = nullptr);
    ~ConnectSecurePartDialog() override;

    // Makes app_global_state::connectSecuredPartition() run this dialog,
    // modally and without parent, for the account it found. Start-up calls
    // it once.
    static void registerWithApplicationState();

    // The counters this dialog shows after a wrong password, as lines for
    // another dialog's box: the attempts left and, once few are left, those
    // before the password is blocked.
    static QString attemptsLeftText(int attemptsLeft, int attemptsBeforeBlock);

    // True while a connection attempt runs; the dialog cannot be left then.
    bool connecting() const { return m_connecting; }

public Q_SLOTS:
    void reject() override;

private Q_SLOTS:
    void on_connect_btn_clicked();
    void on_change_pwd_btn_clicked();
    void onSecuredPartitionExecuted(DeviceLUNStatus answer);
    void onPasswordCheckError(const QString& errorMessage, bool passwordRefused);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void wipePassword();
    // Busy while the drive does STEP (and answers), or idle again.
    void setConnecting(bool connecting, WaitSteps::Step step = WaitSteps::Step::ConnectPartition);
    // After the account's policy was read: the worker connects.
    void startConnecting(const std::shared_ptr<Device>& device);
    void showNotConnected();
    // Reads the account's counters again off the GUI thread, then calls
    // then(true when they could be read).
    void updateCounters(std::function<void(bool)> then);
    void showCounters();
    // By the counters last read: no attempt is left.
    bool accountBlocked() const;
    // Tells WHY with who can unblock the account, and closes: a blocked
    // account has nothing to try here.
    void tellBlocked(const QString& why);

    uint32_t m_accountId;
    dialogs::DialogDrive m_drive;
    std::vector<uint8_t> m_password;
    int m_attemptsLeft = 0;
    int m_attemptsBeforeBlock = 0;
    bool m_connecting = false;
    Ui_ConnectSecurePartDialog* ui;
};
