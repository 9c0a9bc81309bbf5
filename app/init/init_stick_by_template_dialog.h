#pragma once
// Initialization of a slave device from the master's template: the owner's
// data and the new user's password on two pages, then the slave gets an
// administrator password derived from the master's newest master key, a
// generator seed from the master, the template and the user account; a CSV
// record of it is appended on the master's secured partition.
//
// Nothing is sent to the slave unless the master holds an unexpired master
// key, the master's secured partition is mounted, the slave is another
// drive than the master and its serial number can name a file. The slave is
// signed out on every way out; every password copy is wiped.
//
// The attempt runs off the GUI thread as one piece of work, in the order the
// drives get their commands; the dialog is busy and refuses to close until
// it has answered.

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

#include "core/device_operations.h"
#include "init/init_pages.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/SecureBuffer.h"
#include "ui/framework/BaseDialog.h"

class Device;
class QStackedWidget;

class Ui_InitStickByTmpDialog {
public:
    void setupUi(QDialog* dialog);

    QStackedWidget* stackedWidget = nullptr;
    InitPages::GeneralInfoFields generalInfo;
    InitPages::PasswordFields password;
    InitPages::ButtonRow generalButtons;
    InitPages::ButtonRow passwordButtons;
};

class InitStickByTemplateDialog : public BaseDialog {
    Q_OBJECT
public:
    InitStickByTemplateDialog(std::shared_ptr<Device> master, std::shared_ptr<Device> slave,
                              AdminTemplate adminTemplate, QWidget* parent = nullptr);
    ~InitStickByTemplateDialog() override;

    const AdditionalInitInformation& additionalInitInformation() const { return m_info; }

private Q_SLOTS:
    void onProcessingError(QString errorMessage);
    void on_back_btn_clicked();
    void on_next_btn_clicked();
    void on_cancle_btn_clicked();
    void on_init_btn_clicked();

private:
    bool currentPwdIsCorrectByPolicies() const;
    void resetPasswordLineEdits();

    // What one attempt on the pool thread came to.
    struct Attempt {
        QString refusal; // why the slave was not touched, or empty
        DeviceOperations::SlaveInit init = DeviceOperations::SlaveInit::SignInRefused;
        AdditionalInitInformation info;
        bool recorded = false;
        // False when the initialized slave could not be restarted.
        bool restarted = true;
        QString recordFailure; // for the log
        // Why this computer's record of unfinished initializations still
        // names the initialized slave, or empty.
        QString hostRecordNotice;
        // A device error before the slave was initialized, and its step.
        std::exception_ptr failure;
        DeviceOperations::SlaveInitStep step = DeviceOperations::SlaveInitStep::SignIn;
    };
    // The whole attempt, off the GUI thread: it touches no widget and no
    // application state. USERPASSWORD is wiped; device errors pass through.
    static Attempt initializeSlave(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                                   const AdminTemplate& tmpl, const QStringList& owner, SecureBuffer& userPassword);
    static void rebootInitedSlaveDevice(const std::shared_ptr<Device>& slave);
    // Why the slave must not be touched, or an empty text.
    static QString preconditionFailure(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave);
    // Appends the record; false, with the reason for the log, when it failed.
    static bool writeRecord(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                            const AdditionalInitInformation& info, QString* why);

    void refused(const QString& why);
    void warn(const QString& text);
    void showAttempt(const Attempt& attempt);
    // The warning for an attempt that a device error ended before the slave
    // was initialized: the step's sentence, the reason and what to do.
    QString failureText(const Attempt& attempt) const;
    static QString keyInstalledAdvice();
    // True when the slave already holds its new administrator key at STEP.
    static bool keyInstalled(DeviceOperations::SlaveInitStep step);
    // A drive that left during the attempt, or a slave past its new key that
    // stopped answering: told once, with the way on, and the dialog closed
    // (true).
    bool toldCut(const Attempt& attempt);

    Ui_InitStickByTmpDialog* ui;
    std::shared_ptr<Device> m_master;
    std::shared_ptr<Device> m_slave;
    const AdminTemplate m_template;
    AdditionalInitInformation m_info;
};
