#pragma once
// The password dialogs laid out as the program shows them, for the
// whole-program tests' clicks.

#include <QString>

#include <memory>

#include "ChipProvisioning.h"
#include "Desk.h"
#include "dialogs/change_pwd_dialog.h"
#include "stolvex/PasswordPolicy.h"

// The password dialogs as the program makes them, without a device to read.
// The policy text beside the fields sets the height of the upper row and so
// where the fields sit: the form shows the policy the drive was given.
struct LayoutOnlyChangePwd : ChangePwdDialog {
    LayoutOnlyChangePwd(Mode mode, IAM iam, Change change, PasswordPolicy policy)
        : ChangePwdDialog(mode, iam, change, nullptr, NoPolicyRead{})
    {
        setPolicy(policy);
    }
};

// The administrator's dialog for another account's new password, as it
// shows the provisioned user policy.
inline std::unique_ptr<QWidget> userPasswordLayout()
{
    return std::make_unique<LayoutOnlyChangePwd>(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin,
                                                 ChangePwdDialog::ChangeUser, provision::userPolicy());
}

// Types PASSWORD into both fields of that dialog once it takes input: the
// policy is read once the window is up, and the fields take input when
// Cancel is drawn as the idle form draws it. False when it never did.
inline bool typeNewPassword(unsigned long window, const desk::FormRects& rects, const QString& password,
                            const QString& shotName)
{
    using namespace desk;
    if (!waitFor([&] { return looksLike(screenshot(window, shotName), rects.image(), rects["cancle_btn"]); }, 5000))
        return false;
    clickAt(window, spot(rects["new_pwd_le"], Spot::Centre));
    type(password);
    clickAt(window, spot(rects["approve_new_pwd_le"], Spot::Centre));
    type(password);
    return true;
}
