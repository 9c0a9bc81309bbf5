#pragma once
// The dialogs the administration dialog opens on the master and the slave,
// each run modally; the result is the dialog's (QDialog::Accepted or
// Rejected).

#include <memory>

#include "stolvex/AdminTemplate.h"

class Device;
class QWidget;

namespace AdminSubdialogs {

// The template editor for the device.
int editTemplate(const std::shared_ptr<Device>& device, QWidget* parent);
// Initialization of the slave from the master's template.
int initializeByTemplate(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                         const AdminTemplate& tmpl, QWidget* parent);
// A new password for the slave's user, set with the master's keys.
int changeSlaveUserPassword(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                            QWidget* parent);

} // namespace AdminSubdialogs
