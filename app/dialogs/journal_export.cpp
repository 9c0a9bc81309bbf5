#include "dialogs/journal_export.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "core/sx_parsers.h"
#include "dialogs/dialog_helpers.h"
#include "dialogs/journal_csv.h"
#include "stolvex/Device.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/MessageFBox.h"
#include "ui/TextTables.h"

namespace JournalExport {

namespace {

void makeFolder(const QString& path)
{
    if (!QDir(path).exists() && !QDir().mkpath(path))
        qWarning() << "Create dir was failure:" << path;
}

void showError(QWidget* parent, const QString& text)
{
    MessageFBox box(text, parent, MessageFBox::Error);
    box.exec();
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

bool readJournal(QWidget* parent, std::vector<EventItem>& journal)
{
    std::shared_ptr<Device> device = dialogs::primaryDevice();
    if (!device) {
        dialogs::showNoDevice(parent);
        return false;
    }
    try {
        journal = Parsers::EventItemParser::parseFromBytes(device->readEventLog());
        return true;
    } catch (const std::exception& e) {
        qWarning() << "Error where read event log: " << e.what();
        showError(parent, dialogs::errorText(e));
    }
    return false;
}

bool clearEventLog(QWidget* parent)
{
    std::shared_ptr<Device> device = dialogs::primaryDevice();
    if (!device)
        return false;
    try {
        device->clearEventLog();
        return true;
    } catch (const StolvexAppletException& e) {
        const QString text = dialogs::errorText(e);
        qWarning() << "Error whare trying to erase event log: " << text;
        showError(parent, text);
    } catch (const std::exception& e) {
        qWarning() << "Error whare trying to erase event log: " << e.what();
        showError(parent, dialogs::errorText(e));
    } catch (...) {
        qWarning() << "Unknown Error whare trying to erase event log";
    }
    return false;
}

} // namespace JournalExport
