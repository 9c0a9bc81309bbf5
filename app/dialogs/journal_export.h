#pragma once
// What the journal export and erase dialogs share: the default folder, the
// folder picker, writing the CSV file, reading the journal afresh and
// emptying it on the primary device.

#include <functional>
#include <vector>

#include <QString>

#include "core/sx_structs.h"

class BaseDialog;
class QWidget;

namespace JournalExport {

// The folder the path field starts with: "<Documents>/stolvex/event logs",
// Documents as the desktop reports it, else the home folder. Both folders
// are created when missing (a failure is only logged).
QString defaultFolder();

// The directory chooser; the current folder when the user cancels.
QString pickFolder(QWidget* parent, const QString& current);

// Writes the journal into a new CSV file in the folder. On failure the
// reason is logged and shown in an error box over parent.
bool exportToFolder(QWidget* parent, const QString& folder, const std::vector<EventItem>& journal);

// Reads the primary device's journal again, so that records logged since
// the page read it are exported too. The command runs off the GUI thread
// while the dialog is busy; then(true, journal) follows on the GUI thread, or
// then(false, {}) once the reason was shown over the dialog (no device, or
// the device failed). Dropped with the dialog.
void readJournal(BaseDialog* dialog, std::function<void(bool ok, std::vector<EventItem> journal)> then);

// Empties the primary device's journal, like readJournal off the GUI thread;
// then(false) when there is no device or it refused (device errors were
// shown in an error box over the dialog).
void clearEventLog(BaseDialog* dialog, std::function<void(bool ok)> then);

} // namespace JournalExport
