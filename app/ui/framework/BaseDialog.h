#pragma once
#include <exception>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPointer>

class QCloseEvent;
class QLabel;
class QTimer;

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
// While the work runs the dialog is busy: the wait cursor is shown, every
// control is disabled (so nothing starts a second operation on the device),
// and close, Escape and reject() are refused with a short note that the
// operation is still running; accept() and done() are left to the callback.
// The busy state ends just before the callback runs, so the callback may
// show boxes, close the dialog or start the next step. When the dialog is
// destroyed first, the callback is dropped (see core/async_task.h).
//
// A dialog whose work only reads (nothing is lost when its answer is thrown
// away) may choose BusyClose::AfterWork instead: a close asked for while
// busy is then remembered, the note says so, and once the work has answered
// the dialog is rejected without running the callback.
class BaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit BaseDialog(QWidget* parent = nullptr);
    ~BaseDialog() override;

    // Logs e and shows its user text in a modal Error box; always true.
    Q_INVOKABLE virtual bool handleLocalException(const std::exception& e);

    // The user text for a failure (DeviceErrors::userText).
    static QString userText(const std::exception& e);

    // True from runDeviceWork until its callback is about to run.
    bool isBusy() const { return m_busy; }

    // What a close asked for while busy does.
    enum class BusyClose { Refuse, AfterWork };
    void setBusyClose(BusyClose mode) { m_busyClose = mode; }

    // The notes shown when the dialog is asked to close while busy.
    static QString busyText();
    static QString closesAfterWorkText();

    // The busy state of device work (see AsyncTask::runDeviceWork): begin
    // when work is handed off; finish when its answer is back, which is
    // false when the answer is no longer wanted (the dialog was asked to
    // close meanwhile and is rejected once the last work has answered).
    // Several works may overlap; the dialog is busy until the last answers.
    void beginDeviceWork();
    bool finishDeviceWork();

public Q_SLOTS:
    void handleChildError();
    // Refused, with the busy note, while device work runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Shows the busy note for a few seconds.
    void tellBusy();
    // The busy state by hand, for a dialog that runs a worker thread of its
    // own: on when the worker starts, off when its result or error arrived.
    void setBusy(bool busy);

private:
    bool m_busy = false;
    BusyClose m_busyClose = BusyClose::Refuse;
    bool m_rejectPending = false;
    int m_works = 0;
    bool m_hadOwnCursor = false;
    std::vector<QPointer<QWidget>> m_disabled;
    QLabel* m_busyNote = nullptr;
    QTimer* m_busyNoteTimer = nullptr;
};
