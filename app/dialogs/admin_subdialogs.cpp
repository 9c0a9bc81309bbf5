#include "dialogs/admin_subdialogs.h"

#include <QCoreApplication>
#include <QDialog>

#include "stolvex/Logger.h"
#include "ui/MessageFBox.h"

namespace AdminSubdialogs {

namespace {

// Until the dialog is part of the program the command says so and ends
// rejected, so nothing is sent to either device.
int unavailable(const char* what, QWidget* parent)
{
    SX_LOG(SX_LOG_WARNING, "%s is not available", what);
    MessageFBox box(QCoreApplication::translate("ManageDevicesDialog", "This operation is not available"), parent,
                    MessageFBox::Warning);
    box.exec();
    return QDialog::Rejected;
}

} // namespace

int editTemplate(const std::shared_ptr<Device>&, QWidget* parent)
{
    return unavailable("The template editor", parent);
}

int initializeByTemplate(const std::shared_ptr<Device>&, const std::shared_ptr<Device>&, const AdminTemplate&,
                         QWidget* parent)
{
    return unavailable("The initialization by template", parent);
}

int changeSlaveUserPassword(const std::shared_ptr<Device>&, const std::shared_ptr<Device>&, QWidget* parent)
{
    return unavailable("The password change of another device", parent);
}

} // namespace AdminSubdialogs
