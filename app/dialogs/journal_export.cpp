#include "dialogs/journal_export.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "core/async_task.h"
#include "core/device_operations.h"
#include "core/sx_parsers.h"
#include "dialogs/dialog_helpers.h"
#include "dialogs/journal_csv.h"
#include "ui/framework/BaseDialog.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"

namespace JournalExport {

namespace {

void makeFolder(const QString& path)
{
    if (!QDir(path).exists() && !QDir().mkpath(path))
        qWarning() << "Create dir was failure:" << path;
}

void showError(QWidget* parent, const QString& text)
{
    MessageFBox::tell(text, parent, MessageFBox::Error);
}

// An applet error's user text, else the user text of a drive error.
QString deviceErrorText(const std::exception& e)
{
    if (DeviceOperations::isAppletRefusal(e))
        return dialogs::errorText(e);
    return BaseDialog::userText(e);
}

} // namespace

QString defaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QString base = documents + QStringLiteral("/stolvex");
    const QString folder = base + QStringLiteral("/event logs");
    makeFolder(base);
    makeFolder(folder);
    qDebug() << "Created dir: " << folder;
    return folder;
}

QString pickFolder(QWidget* parent, const QString& current)
{
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, QObject::tr("Select folder"), current, QFileDialog::ShowDirsOnly);
    return chosen.isEmpty() ? current : chosen;
}

bool exportToFolder(QWidget* parent, const QString& folder, const std::vector<EventItem>& journal)
{
    const JournalCsv::WriteResult written =
        JournalCsv::writeNew(folder, QDateTime::currentDateTime(), JournalCsv::document(journal));
    if (!written.ok) {
        qWarning() << written.error;
        showError(parent, QObject::tr("The journal could not be exported to the folder %1").arg(folder));
        return false;
    }
    qDebug() << "Export was finished, The data wrote into the file!";
    return true;
}

void readJournal(BaseDialog* dialog, std::function<void(bool ok, std::vector<EventItem> journal)> then)
{
    std::shared_ptr<Device> device = dialogs::primaryDevice();
    if (!device) {
        dialogs::showNoDevice(dialog);
        then(false, {});
        return;
    }
    AsyncTask::runDeviceWork(
        dialog, [device]() { return DeviceOperations::readEventLog(device); },
        [dialog, then = std::move(then)](AsyncTask::Outcome<std::vector<uint8_t>> read) {
            std::vector<EventItem> journal;
            try {
                journal = Parsers::EventItemParser::parseFromBytes(read.get());
            } catch (const std::exception& e) {
                qWarning() << "Error where read event log: " << e.what();
                showError(dialog, deviceErrorText(e));
                then(false, {});
                return;
            }
            then(true, std::move(journal));
        });
}

void clearEventLog(BaseDialog* dialog, std::function<void(bool ok)> then)
{
    std::shared_ptr<Device> device = dialogs::primaryDevice();
    if (!device) {
        then(false);
        return;
    }
    AsyncTask::runDeviceWork(
        dialog, [device]() { DeviceOperations::clearEventLog(device); },
        [dialog, then = std::move(then)](AsyncTask::Outcome<void> cleared) {
            try {
                cleared.get();
            } catch (const std::exception& e) {
                const QString text = deviceErrorText(e);
                if (DeviceOperations::isAppletRefusal(e))
                    qWarning() << "Error whare trying to erase event log: " << text;
                else
                    qWarning() << "Error whare trying to erase event log: " << e.what();
                showError(dialog, text);
                then(false);
                return;
            } catch (...) {
                qWarning() << "Unknown Error whare trying to erase event log";
                then(false);
                return;
            }
            then(true);
        });
}

} // namespace JournalExport
