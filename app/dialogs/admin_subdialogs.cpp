/*
 * Builds each dialog on the stack and runs it with exec(), so a call returns after the dialog has
 * closed and been destroyed.
 */
#include "dialogs/admin_subdialogs.h"

#include "dialogs/change_pwd_dialog.h"
#include "init/admin_template_editor.h"
#include "init/init_stick_by_template_dialog.h"

namespace AdminSubdialogs {

int editTemplate(const std::shared_ptr<Device>& device, QWidget* parent)
{
    EditTemplateDialog dialog(device, parent);
    return dialog.exec();
}

int initializeByTemplate(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                         const AdminTemplate& tmpl, QWidget* parent)
{
    InitStickByTemplateDialog dialog(master, slave, tmpl, parent);
    return dialog.exec();
}

int changeSlaveUserPassword(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                            QWidget* parent)
{
    // This dialog calls accept() once the slave has reported the change; cancelling, or failing to
    // read the slave's policy, ends in Rejected.
    ChangePwd4OtherDevDialog dialog(master, slave, parent);
    return dialog.exec();
}

} // namespace AdminSubdialogs
