#pragma once
// Small pieces the device dialogs share: taking a password out of a field
// without leaving copies behind, the primary device with the report shown
// when there is none, and the drive a dialog was opened for.

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/sx_password_policies.h"
#include "ui/framework/BaseDialog.h"

#include "stolvex/SecureBuffer.h"

class Device;
class DeviceWorker;
class QDialog;
class QLineEdit;
class QToolButton;
class QWidget;
class TextFieldsValidator;

namespace dialogs {

// The fewest characters a password field takes before its command is offered.
constexpr int kMinPasswordChars = 6;

// The UTF-8 bytes of the field's text. The temporary text and UTF-8 copies
// are overwritten before they are released; the field keeps its text.
std::vector<uint8_t> passwordBytes(const QLineEdit* field);

// The same bytes as a wiping buffer, for the worker threads.
SecureBuffer passwordSecret(const QLineEdit* field);

// A password field with its eye button: the button is checkable (checked
// hides the text) and the field takes only what the device's alphabet holds.
void setUpPasswordField(QToolButton* eye, QLineEdit* field);

// The three password fields of a password-change form (current, new and its
// confirmation), each with its eye button.
template <class Form> void setUpPasswordChangeFields(Form* form)
{
    setUpPasswordField(form->current_pwd_tbtn, form->current_pwd_le);
    setUpPasswordField(form->new_pwd_tbtn, form->new_pwd_le);
    setUpPasswordField(form->apprpve_new_pwd_tbtn, form->approve_new_pwd_le);
}

// Empties the field and overwrites the text it held (as far as the field's
// own buffer was the only holder).
void clearField(QLineEdit* field);

// Overwrites a string's own buffer, then empties it.
void wipe(QString& text);

// Overwrites the bytes, then empties the vector.
void wipe(std::vector<uint8_t>& bytes);

// The three texts of a password change as typed: the current password, the
// new one and its confirmation. Each is overwritten when this goes.
class TypedPasswords {
public:
    TypedPasswords(const QLineEdit* currentField, const QLineEdit* freshField, const QLineEdit* confirmationField);
    ~TypedPasswords();
    TypedPasswords(const TypedPasswords&) = delete;
    TypedPasswords& operator=(const TypedPasswords&) = delete;

    QString current;
    QString fresh;
    QString confirmation;
};

// The device controller's primary device, or empty.
std::shared_ptr<Device> primaryDevice();

// Tells the user that the operation needs a connected device.
void showNoDevice(QWidget* parent);

// The primary device; without one the user is told (over parent) and the
// result is empty.
std::shared_ptr<Device> primaryDeviceOrTell(QWidget* parent);

// The drive a dialog was opened for, kept for the dialog's whole life: its
// commands go to that drive or to none, never to whatever drive is primary
// at the press. Once the drive has left (even when it came back: its session
// went with it) the device's door refuses it and the dialogs' base tells the
// user and closes (BaseDialog::driveGone). Copies share whether that was
// told, so the dialogs opened over one another say it once, with the advice
// of the first.
class DialogDrive {
public:
    using Advice = BaseDialog::DriveLossAdvice;

    // The primary device at the opening.
    explicit DialogDrive(Advice advice = Advice::SignInAgain);
    DialogDrive(std::shared_ptr<Device> device, Advice advice);
    // The primary device at the opening, its loss told with the factory
    // reset's advice.
    static DialogDrive forFactoryReset() { return DialogDrive(Advice::StartResetAgain); }

    const std::shared_ptr<Device>& device() const { return m_device; }
    // DIALOG tells this drive's loss, with its advice and its shared flag.
    void bind(BaseDialog* dialog) const;
    // The device, or empty once DIALOG was closed because none was connected
    // at the opening (the user is told). Whether it is still the drive is
    // the door's question, asked by the command itself.
    std::shared_ptr<Device> orCloseIfNone(BaseDialog* dialog) const;
    // The same, for a step whose first command is not this dialog's to
    // answer: it opens another dialog, or hands the drive to a worker. The
    // door is asked now (DeviceOperations::requireAttached) and throws
    // DeviceRetired for a drive that left, which the dialogs' base tells.
    std::shared_ptr<Device> atTheDoor(BaseDialog* dialog) const;
    // The same drive, sharing what was told, with another advice (a dialog
    // opened over this one for another task).
    DialogDrive advising(Advice advice) const
    {
        DialogDrive copy(*this);
        copy.m_advice = advice;
        return copy;
    }

private:
    std::shared_ptr<Device> m_device;
    Advice m_advice;
    std::shared_ptr<bool> m_told;
};

// The opening of a dialog for DRIVE: DIALOG tells the drive's loss, FORM is
// built on it, and the window is a dialog with the fixed-size hint only.
template <class Form> void openFor(BaseDialog* dialog, Form* form, const DialogDrive& drive)
{
    drive.bind(dialog);
    form->setupUi(dialog);
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

// Starts WORKER (a DeviceWorker_* of DIALOG, its signals connected). A drive
// that left reaches BaseDialog::driveGone like every other command's refusal
// (told once, the dialog closes), after SETTLE has ended the run on the
// dialog's side; every other failure arrives as the worker's errorOccurred.
void startWorker(DeviceWorker* worker, BaseDialog* dialog, std::function<void()> settle);

// The text shown for an exception: the applet error's user text, else the
// exception's own text.
QString errorText(const std::exception& e);

// The host's check of a new password against an account's policy. The policy
// text is set to what the password lacks: the length line only when it is
// too short, then the missing classes (empty when nothing is missing).
bool checkNewPassword(const QString& password, const TextFieldsValidator& validator,
                      SXPasswordPolicies::SXPasswordPolicies4UI& policyText);

// The warning with the applet's text for a password outside the policy.
void showPolicyViolation(QWidget* parent);

// Whether the attempts left before an account's password is blocked are
// shown beside the attempts left after a wrong password: only once few are
// left.
bool showsAttemptsBeforeBlock(int attemptsBeforeBlock);

// Fixes a dialog at its design size, or taller where the texts of the
// installed language need more room than that size gives.
void fixSizeToFit(QWidget* dialog, const QSize& designSize);

} // namespace dialogs
