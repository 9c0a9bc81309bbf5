#pragma once
// An initialization dialog closes as soon as one of its drives has left,
// with the loss sentence of the dialogs' base (BaseDialog::driveGone), rather
// than at the next press: it never stays open over a drive that went, and
// never tells a loss after the drive came back (a drive that comes back is a
// new Device, without the old one's session). While the dialog's device
// work runs, the work's own end tells what became of it; the watch looks
// again once the dialog is idle.

#include <memory>
#include <string>
#include <utility>
#include <vector>

class BaseDialog;
class Device;

namespace InitPages {

// DRIVES: each drive with its serial number, read at the opening.
void closeWhenDriveLeaves(BaseDialog* dialog, std::vector<std::pair<std::shared_ptr<Device>, std::string>> drives);

} // namespace InitPages
