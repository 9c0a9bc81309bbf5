#pragma once
// What the journal export and erase dialogs share: the default folder, the
// folder picker, writing the CSV file, and the core's export-then-clear on
// the primary device with its failures shown.

#include <functional>
#include <vector>

#include <QString>

#include "core/journal_transfer.h"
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

// Writes the journal into a new CSV file in the folder, written and closed
// when ok; otherwise why is the user's sentence (the folder and the system's
// reason) and the reason is logged.
JournalTransfer::Written writeToFolder(const QString& folder, const std::vector<EventItem>& journal);

// writeToFolder, with a failure shown in an error box over parent.
bool exportToFolder(QWidget* parent, const QString& folder, const std::vector<EventItem>& journal);

// The primary device's journal, read afresh, written into the folder and
// cleared on the device once the file is complete (JournalTransfer). The
// device work runs off the GUI thread while the dialog is busy. Every
// failure is shown over the dialog before then(status) runs on the GUI
// thread: no device, the device's refusal of the read or the clear, or why
// the file could not be written. Dropped with the dialog.
void exportThenClear(BaseDialog* dialog, const QString& folder,
                     std::function<void(JournalTransfer::Result::Status status)> then);

} // namespace JournalExport
