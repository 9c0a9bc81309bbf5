/*
 * Supplies the folder handling and file writing behind the journal dialogs, and drives the export
 * that ends in clearing the device. A plain export goes from exportToFolder to writeToFolder,
 * which builds the CSV text and turns a failed write into a sentence for the user. The clearing
 * path hands that same writeToFolder to JournalTransfer as the plan's write step, runs the device
 * work through AsyncTask, and turns the final status into at most one error box before the
 * caller's callback runs.
 */
#include "dialogs/journal_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "ui/framework/app_log.h"
#include "core/async_task.h"
#include "core/device_change_hold.h"
#include "dialogs/dialog_helpers.h"
#include "dialogs/journal_csv.h"
#include "ui/framework/BaseDialog.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/device_error_text.h"

namespace JournalExport {

namespace {

void makeFolder(const QString& path)
{
    if (!QDir(path).exists() && !QDir().mkpath(path))
        APP_LOG(APP_LOG_WARNING, "Create dir was failure: %s", path.toUtf8().constData());
}

void showError(QWidget* parent, const QString& text)
{
    MessageFBox::tell(text, parent, MessageFBox::Error);
}

// The user's text of a device failure, empty for one of no standard type;
// the log keeps the failure itself.
QString shownFailure(const std::exception_ptr& error, const char* logPrefix)
{
    // Rethrowing is the way to reach the exception's type and text through an exception_ptr. The
    // pointer must not be null, which rethrow_exception does not allow.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_WARNING, "%s%s", logPrefix, e.what());
        return dialogs::errorText(e);
    } catch (...) {
        // The empty string makes exportThenClear fall back to DeviceErrors::userText.
        return QString();
    }
}

// Why the clear failed: a refusal without a text of its own with advice.
QString clearFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return DeviceErrors::reasonText(e);
    } catch (...) {
        APP_LOG(APP_LOG_WARNING, "Unknown Error whare trying to erase event log");
        return QCoreApplication::translate("DeviceErrors", "The operation on the drive failed. Try again");
    }
}

} // namespace

// With Documents at /home/u/Documents the result is /home/u/Documents/stolvex/event logs. The path
// is returned even if creating it failed, so such a failure reaches the user only when a file is
// written there.
QString defaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QString base = documents + QStringLiteral("/stolvex");
    const QString folder = base + QStringLiteral("/event logs");
    makeFolder(base);
    makeFolder(folder);
    APP_LOG(APP_LOG_DEBUG, "Created dir: %s", folder.toUtf8().constData());
    return folder;
}

QString pickFolder(QWidget* parent, const QString& current)
{
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, QObject::tr("Select folder"), current, QFileDialog::ShowDirsOnly);
    return chosen.isEmpty() ? current : chosen;
}

JournalTransfer::Written writeToFolder(const QString& folder, const std::vector<EventItem>& journal)
{
    JournalTransfer::Written out;
    // The whole CSV text is built in memory before the file is created, and the local time of this
    // call names the file.
    const JournalCsv::WriteResult written =
        JournalCsv::writeNew(folder, QDateTime::currentDateTime(), JournalCsv::document(journal));
    if (!written.ok) {
        APP_LOG(APP_LOG_WARNING, "%s", written.error.toUtf8().constData());
        out.why =
            QObject::tr("The journal could not be exported to the folder %1").arg(MessageFBox::quotedPath(folder));
        // A zero errorNumber means no system call gave a reason, so the folder sentence stands
        // alone; otherwise the reason follows on a second line.
        if (written.errorNumber != 0)
            out.why += QLatin1Char('\n') + JournalTransfer::systemReason(written.errorNumber);
        return out;
    }
    APP_LOG(APP_LOG_DEBUG, "Export was finished, The data wrote into the file!");
    out.ok = true;
    return out;
}

bool exportToFolder(QWidget* parent, const QString& folder, const std::vector<EventItem>& journal)
{
    const JournalTransfer::Written written = writeToFolder(folder, journal);
    if (!written.ok)
        showError(parent, written.why);
    return written.ok;
}

void exportThenClear(BaseDialog* dialog, const QString& folder,
                     std::function<void(JournalTransfer::Result::Status status)> then)
{
    std::shared_ptr<Device> device = dialogs::primaryDevice();
    // Without a device, then runs synchronously, before this function returns, and gets ReadFailed
    // because nothing was read, written or cleared.
    if (!device) {
        dialogs::showNoDevice(dialog);
        then(JournalTransfer::Result::ReadFailed);
        return;
    }
    // Generic parameters let this one runner take work with different result types; each next
    // receives the outcome of its work.
    auto run = [dialog](auto work, auto next) {
        AsyncTask::runDeviceWork(dialog, AsyncTask::waitFor(WaitSteps::Step::ExportJournal), std::move(work),
                                 std::move(next));
    };
    DeviceChangeHold::take(dialog, "journal export with delete");
    JournalTransfer::Plan plan;
    // The folder is captured by value because the write happens after this function may have
    // returned, when the caller's temporary string is gone.
    plan.write = [folder](const std::vector<EventItem>& journal) { return writeToFolder(folder, journal); };
    JournalTransfer::exportThenClear(
        run, std::move(device), std::move(plan), [dialog, then = std::move(then)](JournalTransfer::Result result) {
            switch (result.status) {
            case JournalTransfer::Result::Cleared:
                break;
            case JournalTransfer::Result::ReadFailed: {
                // An empty text means the exception was not a std::exception, so the general text
                // for the error is used.
                const QString text = shownFailure(result.error, "Error where read event log: ");
                showError(dialog, text.isEmpty() ? DeviceErrors::userText(result.error) : text);
                break;
            }
            case JournalTransfer::Result::WriteFailed:
                showError(dialog, result.why);
                break;
            case JournalTransfer::Result::ClearFailed:
                // The one box of this outcome: the file was written, the
                // journal stays on the device, and why.
                showError(dialog, JournalTransfer::clearRefused(clearFailure(result.error)));
                break;
            }
            // Runs last because the callback may accept or reject the dialog, which is the parent
            // of the boxes above.
            then(result.status);
        });
}

} // namespace JournalExport
