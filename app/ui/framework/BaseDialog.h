#pragma once
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include <QDialog>

#include "ui/framework/BusyNote.h"
#include "ui/framework/DeviceWorkHost.h"
#include "ui/messages/device_error_text.h"

class QCloseEvent;

// Base of every dialog. An exception thrown from one of its event handlers
// or slots arrives at handleLocalException (see ErrorAwareApplication); the
// dialog shows it in an Error box and stays open, so a failed operation never
// ends silently.
//
// Device work. A dialog never waits for the drive on the GUI thread: it hands
// the commands to AsyncTask::runDeviceWork (core/async_task.h) and continues
// in the callback.
//
//     AsyncTask::runDeviceWork(this, [device, password = std::move(password)]() mutable {
//                       return device->resetToFactorySettings(password);  // pool thread
//                   },
//                   [this](AsyncTask::Outcome<Bytes> answer) {             // GUI thread
//                       answer.get();   // a device error leaves here, like a throw
//                       accept();       // in a slot: handleLocalException shows it
//                   });
//
// The dialog's DeviceWorkHost keeps the books: while the work runs the
// dialog is busy (wait cursor, every control disabled, close, Escape and
// reject() refused with a short note that the operation is still running;
// accept() and done() are left to the callback). When the dialog is
// destroyed first, the callback is dropped (see core/async_task.h).
//
// A dialog whose work only reads (nothing is lost when its answer is thrown
// away) may choose BusyClose::AfterWork instead: a close asked for while
// busy is then remembered, the note says so, and once the work has answered
// the dialog is rejected without running the callback.
//
// A drive that left. The device controller retires the Device of a drive
// that leaves, and its door refuses every command with DeviceRetired (a
// drive that comes back is a new Device, without the old one's session).
// That error, from a command or from Device::requireAttached, ends at
// driveGone: the user reads the loss sentence once, however many dialogs
// opened over one another for the same drive share it, and the dialog
// closes as rejected. Nothing else in a dialog asks whether its drive is
// still the one.
class BaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit BaseDialog(QWidget* parent = nullptr);
    ~BaseDialog() override;

    // Logs e and shows its user text in a modal Error box; always true. A
    // DeviceRetired goes to driveGone instead.
    Q_INVOKABLE virtual bool handleLocalException(const std::exception& e);

    // What the user is advised once the drive has gone
    // (DeviceErrors::driveLossText).
    using DriveLossAdvice = DeviceErrors::DriveLossAdvice;
    // The loss is told with this advice, and TOLD is shared with the dialogs
    // opened over this one for the same drive (set once one of them told).
    void shareDriveLoss(std::shared_ptr<bool> told, DriveLossAdvice advice);
    // A drive the dialog sends to besides its own (a slave), named in the
    // title: nobody signed in to it, so its loss is told by its serial
    // number instead of the loss sentence.
    void nameOtherDrive(const QString& serial)
    {
        nameDriveInTitle(serial);
        m_otherDrive = serial;
    }
    // The sentence for the other drive that has gone: the one every dialog
    // tells, true also once the drive is back.
    static QString otherDriveLossText(const QString& serial);
    // Tells the loss unless a dialog sharing it told it already, then closes
    // as rejected. The administration dialog tells a slave's loss its own way.
    // SERIAL: the serial number of the drive that left.
    virtual void driveGone(const QString& serial);
    // The dialog told in its own words that its drive stopped answering: if
    // the drive is then seen to leave, the dialog closes without a second box.
    void driveLossToldAlready() { *m_driveLossTold = true; }
    bool driveLossTold() const { return *m_driveLossTold; }
    // The loss sentence, unless this dialog or one sharing the loss told it.
    void tellDriveLoss();
    // After a dialog opened over this one returned: when the loss was told,
    // this one closes as well (true).
    bool closeIfDriveLossTold();
    // The first step of every handleLocalException: true, after driveGone,
    // when E is the door's refusal of a drive that left.
    bool handledAsDriveLoss(const std::exception& e);

    // The user text for a failure (DeviceErrors::userText).
    static QString userText(const std::exception& e);

    // True from the start of device work until the last callback is about
    // to run.
    bool isBusy() const { return m_deviceWork->isBusy(); }

    // What a close asked for while busy does.
    enum class BusyClose { Refuse, AfterWork };
    void setBusyClose(BusyClose mode);

    // The notes shown when the dialog is asked to close while busy.
    static QString busyText();
    static QString closesAfterWorkText();

    // Adds the serial of the drive the dialog acts on to its title, for a
    // dialog about a drive other than the one the main window shows.
    void nameDriveInTitle(const QString& serial);
    // The width the title bar needs for the title whole, besides the window
    // manager's icon and buttons.
    static int titleWidth(const QString& title);

    // The host of the dialog's device work (AsyncTask::runDeviceWork).
    DeviceWorkHost& deviceWork() const { return *m_deviceWork; }

public Q_SLOTS:
    void handleChildError();
    // Refused, with the busy note, while device work runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Grows the dialog, before it shows and whenever its layout asks for more
    // while shown, where its texts in the language shown or its title in the
    // title bar need more than the form's size; every push button is at least
    // as wide as its text and the style's margins.
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    // Shows the busy note for a few seconds.
    void tellBusy();
    // A DeviceWorker_* thread of the dialog on its host: on when the worker
    // starts, naming what it waits for (AsyncTask::waitFor), off when its
    // result or error arrived. GUI thread only.
    void setBusy(bool busy, const DeviceWorkHost::Wait& wait = {});

private:
    void fitButtons();
    void growToFit();

    DeviceWorkHost* m_deviceWork;
    bool m_workerRunning = false;
    BusyClose m_busyClose = BusyClose::Refuse;
    BusyNote m_busyNote;
    std::shared_ptr<bool> m_driveLossTold = std::make_shared<bool>(false);
    DriveLossAdvice m_driveLossAdvice = DriveLossAdvice::SignInAgain;
    QString m_otherDrive;
};
