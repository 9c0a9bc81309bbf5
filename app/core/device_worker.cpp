/*
 * Runs one device operation on a thread and turns its failure into a signal. run() catches
 * whatever work() throws as an exception pointer, then sends it either as driveLeft or as
 * errorOccurred with the text from deviceErrorText. Success sends nothing here, since work()
 * reports it itself. run() reads the watch and the drive-loss flag without a lock, so both must be
 * set before start().
 */
#include "core/device_worker.h"

#include "core/program_quit.h"

#include "ui/messages/device_error_text.h"
#include "core/device_meta_types.h"
#include "stolvex/DeviceRetired.h"
#include "stolvex/StolvexAppletException.h"

#include <optional>

namespace {

// The serial of the drive whose door refused the run, or nothing.
std::optional<QString> driveThatLeft(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DeviceRetired& gone) {
        return QString::fromStdString(gone.serial());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QString deviceErrorText(const std::exception_ptr& error, const QString& stdFormat, const QString& undefinedText)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const QString text = DeviceErrors::userText(e);
        // The applet's refusals and the program's own sentences read best alone.
        const bool alone = DeviceErrors::isWrongPassword(e) || dynamic_cast<const StolvexAppletException*>(&e) ||
                           dynamic_cast<const UserFacingError*>(&e);
        // With the format "Reading failed: %1" and the text "No answer" this gives "Reading
        // failed: No answer".
        return alone ? text : stdFormat.arg(text);
    } catch (...) {
        return undefinedText;
    }
}

QString appletErrorText(const StolvexAppletException& e)
{
    return DeviceErrors::userText(e);
}

// A parent would delete the worker itself, so a self-deleting one ignores PARENT.
DeviceWorker::DeviceWorker(Lifetime lifetime, QObject* parent)
    : QThread(lifetime == Lifetime::SelfDeleting ? nullptr : parent)
{
    registerDeviceMetaTypes();
    if (lifetime == Lifetime::SelfDeleting)
        connect(this, &QThread::finished, this, &QObject::deleteLater);
}

DeviceWorker::~DeviceWorker()
{
    // Returns at once when the thread never started or has already finished.
    wait();
}

void DeviceWorker::run()
{
    const proc::WorkerThreadScope counted; // the quit waits for it
    const stolvex::AnswerWatchScope watched(m_watch);
    const std::exception_ptr failure = [this]() -> std::exception_ptr {
        try {
            work();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    }();
    if (!failure)
        return;
    // Without this flag a drive that left is reported through errorOccurred like other failures.
    if (m_reportDriveLoss) {
        if (const std::optional<QString> serial = driveThatLeft(failure)) {
            Q_EMIT driveLeft(*serial);
            return;
        }
    }
    Q_EMIT errorOccurred(deviceErrorText(failure, errorFormat(), undefinedErrorText()),
                         DeviceErrors::isWrongPassword(failure));
}
