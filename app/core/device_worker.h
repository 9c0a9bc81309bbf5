#pragma once
// The base of the device worker threads: one device operation per run,
// reported only through queued signals, exactly one signal per run.
//
// Lifetime: a worker is never destroyed while its thread runs (the
// destructor waits for it; a subclass waits in its own destructor too, before
// the members that run() uses are released). A self-deleting worker is built
// without a parent and deletes itself once its thread has finished, so the
// window that started it may go first; its signals then reach nobody. An
// owned worker belongs to its parent (or to the caller's scope).
//
// Errors: run() lets no exception out. A failure is sent as errorOccurred
// with deviceErrorText of the worker's own format and undefined-error text;
// passwordRefused tells a wrong password from every other failure. A window
// that tells a drive's loss itself (reportDriveLoss) gets the door's refusal
// of a drive that left as driveLeft instead.

#include <QString>
#include <QThread>

#include <exception>
#include <memory>

#include "stolvex/ProcessQuit.h"

class StolvexAppletException;

// The sentence of a failed operation (DeviceErrors::userText): a main-applet
// status word, a UserFacingError or a wrong password alone, another standard
// exception as STDFORMAT with the sentence for %1, anything else as
// UNDEFINEDTEXT.
QString deviceErrorText(const std::exception_ptr& error, const QString& stdFormat, const QString& undefinedText);

// The sentence of a main-applet status word.
QString appletErrorText(const StolvexAppletException& e);

class DeviceWorker : public QThread {
    Q_OBJECT
public:
    ~DeviceWorker() override;

Q_SIGNALS:
    void errorOccurred(QString errorMessage, bool passwordRefused);
    // After reportDriveLoss(), in place of errorOccurred: the run's drive
    // (SERIAL) had left and its door refused the command.
    void driveLeft(QString serial);

protected:
    enum class Lifetime { SelfDeleting, Owned };
    DeviceWorker(Lifetime lifetime, QObject* parent);

    // The one device operation; it reports success through its own signal and
    // throws on failure.
    virtual void work() = 0;
    // "...: %1", filled with the sentence of a standard exception.
    virtual QString errorFormat() const = 0;
    // The text of an exception outside the standard hierarchy.
    virtual QString undefinedErrorText() const = 0;

public:
    // The commands of the run report to WATCH (a change's hold:
    // DeviceChangeHold::watchFor). Before start().
    void watchAnswers(std::shared_ptr<stolvex::AnswerWatch> watch) { m_watch = std::move(watch); }
    // The window tells a drive's loss itself (BaseDialog::driveGone): that
    // failure comes as driveLeft. Before start().
    void reportDriveLoss() { m_reportDriveLoss = true; }

private:
    void run() final;

    std::shared_ptr<stolvex::AnswerWatch> m_watch;
    bool m_reportDriveLoss = false;
};
