#pragma once
// What the window tests share: the primary drive (the in-process chip behind
// a real Device, attached to the device controller and read by the
// application state), a hook for dialogs that a test must fill in while they
// run modally, and a capture of every log line.

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QByteArray>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "apptestsupport/EmulatedDrive.h"
#include "apptestsupport/ModalAnswerer.h"
#include "ui/framework/BaseDialog.h"

namespace dlgtest {

using apptest::Bytes;

// Runs fn once on the first active modal widget that is a T, as soon as it
// shows (polled on the event loop; gives up after timeoutMs, or when OWNER
// goes, so that a wait for a box that never came ends with its test).
template <class T> void whenModal(std::function<void(T*)> fn, int timeoutMs = 10000, QObject* owner = qApp)
{
    auto* timer = new QTimer(owner);
    auto left = std::make_shared<int>(timeoutMs / 5);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn, left]() {
        T* found = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!found && --*left > 0)
            return;
        timer->stop();
        timer->deleteLater();
        if (found)
            fn(found);
    });
    timer->start();
}

// The applet error table's text for a status word.
QString appletText(uint16_t sw);

// Widgets of a window by object name.
QLineEdit* field(QWidget* window, const char* name);
QPushButton* button(QWidget* window, const char* name);
QWidget* child(QWidget* window, const char* name);
QString labelText(QWidget* window, const char* name);

// Waits until the dialog has finished (accepted or rejected).
bool waitFinished(QDialog& dialog, int ms = 10000);
// Waits until the dialog's device work has answered (it is no longer busy).
bool waitIdle(const BaseDialog& dialog, int ms = 10000);

// An answerer for the message boxes, created when the first one shows (so
// that it never answers the dialogs that come before it).
using LateAnswerer = std::shared_ptr<std::unique_ptr<apptest::ModalAnswerer>>;
LateAnswerer answerBoxesWhenShown(QList<apptest::ModalAnswer> answers);

// Types into a line edit of a window as a user would (the input filter sees
// every character).
void typeInto(QWidget* window, const char* objectName, const QString& text);
// Types the three fields of a password change (current_pwd_le, new_pwd_le,
// approve_new_pwd_le) and presses change_btn.
void submitPasswordChange(QWidget* window, const QString& current, const QString& fresh, const QString& confirmation);
// Clicks a button of a window by object name.
void clickOn(QWidget* window, const char* objectName);

QString text(const Bytes& bytes);
// The UTF-8 bytes of a typed text, as the device receives a password.
Bytes bytesOf(const QString& s);

// The drive the dialogs work on.
class PrimaryDrive {
public:
    // FactoryFresh: no user, the administrator password typeable (kAdminPassword);
    // Untouched: as the drive leaves the factory, the factory administrator
    // password still in place.
    enum class Setup { FactoryFresh, WithUser, Untouched };
    explicit PrimaryDrive(Setup setup = Setup::WithUser);
    ~PrimaryDrive();
    PrimaryDrive(const PrimaryDrive&) = delete;
    PrimaryDrive& operator=(const PrimaryDrive&) = delete;

    // The drive leaves: every exchange goes unanswered and the controller
    // drops the device (the application state follows).
    void remove();

    apptest::EmulatedDrive& drive() { return m_drive; }
    std::shared_ptr<Device> device() { return m_drive.device; }
    chipemu::Chip& chip() { return m_drive.chip(); }

    // The administrator's password after set-up, as a user types it.
    static const QString kAdminPassword;
    // The user's password, as typed.
    static const QString kUserPassword;
    static const QString kFactoryResetPassword;

private:
    apptest::EmulatedDrive m_drive;
};

// The application state follows the controller's primary device, as the
// program wires it at start-up, for as long as this exists; afterwards the
// state's device information is dropped. Create it before the drive.
class FollowPrimaryDevice {
public:
    FollowPrimaryDevice();
    ~FollowPrimaryDevice();
    FollowPrimaryDevice(const FollowPrimaryDevice&) = delete;
    FollowPrimaryDevice& operator=(const FollowPrimaryDevice&) = delete;
};

// Every WriteLog line (debug level included) and every toolkit message while
// it exists.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    bool contains(const QString& needle) const;
    // The typed text, or its UTF-8 bytes in hexadecimal (as command dumps
    // print them), anywhere in the captured lines.
    bool containsSecret(const QString& typed) const;
    QStringList lines() const;
};

} // namespace dlgtest
