#pragma once
// The initialization wizard: seven pages (general information, access
// control, password policy, journal, data storage, interaction interface,
// user password); Initialize initializes the primary device with the
// template of the pages, the descriptive record and the user's password,
// offers to store the template on it and reboots it.
//
// The wizard keeps the drive it was opened for and never asks for the
// primary device again: before each step it checks that the controller still
// holds that very drive. A drive that went away, even one that came back
// (its session went with it), gets no further command; the user is told and
// the wizard closes. Every copy of the password is wiped on every way out.
//
// The device commands run off the GUI thread one step after the other
// (initialize, store the template, restart); the wizard is busy meanwhile and
// refuses to close.

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "init/init_pages.h"
#include "stolvex/AccountParameters.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "ui/framework/BaseDialog.h"

class Device;
class QStackedWidget;

// The wizard's form: its page stack and the widgets the dialog works with.
// Built in code from the shared page builders; every widget carries the
// object name the form defines.
class Ui_InitStickDialog {
public:
    void setupUi(QDialog* dialog);

    QStackedWidget* stackedWidget = nullptr;
    InitPages::GeneralInfoFields generalInfo;
    InitPages::SettingsPages settings;
    InitPages::PasswordFields password;
    QVector<InitPages::ButtonRow> buttons; // one per page
    QPushButton* init_btn = nullptr;
};

// The new user's account id: the account that initialization creates.
int getNewAccID();

class InitStickDialog : public BaseDialog {
    Q_OBJECT
public:
    // For the primary device as it is when the wizard opens.
    explicit InitStickDialog(QWidget* parent = nullptr);
    // For DEVICE, the drive the administrator chose.
    InitStickDialog(std::shared_ptr<Device> device, QWidget* parent);
    ~InitStickDialog() override;

    // True once the drive took the restart that ends the initialization.
    bool restartedDrive() const { return m_restarted; }
    // The descriptive record of the last Initialize (all zero before).
    const AdditionalInitInformation& additionalInitInformation() const { return m_info; }
    // The template and the new user's account record the pages give now.
    AdminTemplate makeTemplateFromUI();
    AccountParameters createNewUserAccountObjFromUI() const;

private Q_SLOTS:
    void on_limit_input_pwd_len();
    void on_limit_input_lofed();
    void back_btn_clicked();
    void next_btn_clicked();
    void on_init_btn_clicked();
    void onProcessingError(const QString& errorMessage);

private:
    // Writes the template, then then(true when it was written) once the
    // drive answered; a failure has been told.
    void saveTamplate(AdminTemplate& tmpl, std::function<void(bool saved)> then);
    bool offerSaveTemplate();
    // Restarts the device, then finishes the initialization.
    void rebootInitedDevice();
    void finishInitialization();
    bool currentPwdIsCorrectByPolicies() const;
    void showWarnings(QVector<QString> messages) const;
    void resetPasswordLineEdits();

    // True while the wizard's drive is still the one the controller holds.
    bool driveIsStillHere() const;

    Ui_InitStickDialog* ui;
    AdditionalInitInformation m_info;
    std::shared_ptr<Device> m_device; // the drive the wizard was opened for
    bool m_restarted = false;
};
