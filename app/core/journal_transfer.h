#pragma once
// Export, then clear: the one sequence by which a device's journal leaves the
// device. The journal is read afresh (records logged since a window last read
// it are exported too), written and closed by the caller's writer, and
// cleared on the device only when the writer reports the file complete. A
// failed read or write clears nothing.
//
// Device work (the read, the clear and the end of a session) runs through
// the caller's runner, the window's helper that runs work off the GUI thread
// and continues on the GUI thread:
//
//     run(work, then)   // work() on a pool thread, then(AsyncTask::Outcome)
//
// AsyncTask::runDeviceWork bound to a dialog is one. The writer and done run
// where the runner continues (the GUI thread); done is not called when the
// runner drops the continuation (a dialog closed meanwhile).

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/async_task.h"
#include "core/sx_structs.h"

class Device;

namespace JournalTransfer {

// What the writer made of the records. why: the user's sentence when the
// file is incomplete or missing.
struct Written {
    bool ok = false;
    QString why;
};
using Writer = std::function<Written(const std::vector<EventItem>&)>;

struct Result {
    enum Status { Cleared, ReadFailed, WriteFailed, ClearFailed };
    Status status = ReadFailed;
    // The device's failure (ReadFailed, ClearFailed), or what the writer
    // threw (WriteFailed).
    std::exception_ptr error;
    // The writer's reason (WriteFailed).
    QString why;
};

struct Plan {
    Writer write;
    // Runs right before the read, in the same device work; what it throws
    // ends the sequence as ReadFailed (nothing is read).
    std::function<void()> before;
    // Released inside the last device work of the sequence (after the clear,
    // or in a work of its own after a failed write or with the failed read),
    // so whatever its release sends to a device goes off the GUI thread.
    std::shared_ptr<void> session;
};

// The device work of the steps, for the sequence below.
std::vector<EventItem> readRecords(const std::shared_ptr<Device>& device);
void clearRecords(const std::shared_ptr<Device>& device);

// The user's sentence for a writer that threw.
QString writeFailure(const std::exception& e);

// The user's sentence for a clear the device refused once the file was
// written: what was done and what was not, then the device's reason.
QString clearRefused(const QString& deviceReason);

// A failed file operation's errno as the user's sentence ("The disk is
// full"), in the user's language.
QString systemReason(int errorNumber);

template <class Run>
void exportThenClear(Run run, std::shared_ptr<Device> device, Plan plan, std::function<void(Result)> done)
{
    using Read = std::pair<std::vector<EventItem>, std::shared_ptr<void>>;
    run(
        [device, before = std::move(plan.before), session = std::move(plan.session)]() mutable {
            // Thrown past here, the session ends on this thread.
            std::shared_ptr<void> held = std::move(session);
            if (before)
                before();
            return Read(readRecords(device), std::move(held));
        },
        [run, device, write = std::move(plan.write), done = std::move(done)](AsyncTask::Outcome<Read> read) mutable {
            Result result;
            if (read.failed()) {
                result.error = read.exception();
                done(std::move(result));
                return;
            }
            Read got = read.get();
            Written written;
            try {
                written = write(got.first);
            } catch (const std::exception& e) {
                written.why = writeFailure(e);
                result.error = std::current_exception();
            }
            if (!written.ok) {
                if (got.second)
                    run([held = std::move(got.second)]() mutable { held.reset(); },
                        [](AsyncTask::Outcome<void> ended) { ended.get(); });
                result.status = Result::WriteFailed;
                result.why = written.why;
                done(std::move(result));
                return;
            }
            run(
                [device, held = std::move(got.second)]() mutable {
                    const std::shared_ptr<void> endAfter = std::move(held);
                    clearRecords(device);
                },
                [done = std::move(done)](AsyncTask::Outcome<void> cleared) {
                    Result r;
                    r.status = cleared.failed() ? Result::ClearFailed : Result::Cleared;
                    r.error = cleared.exception();
                    done(std::move(r));
                });
        });
}

} // namespace JournalTransfer
