/*
 * Maps each wait step to a short phrase in the user's language. One switch does the whole job: the
 * caller passes a step and gets back a translated fragment, lower case and with no closing mark,
 * so that it can stand inside a longer sentence. No state is kept and no text is stored, so each
 * call asks the installed translators again and a language change shows at the next call.
 */
#include "ui/messages/wait_step_text.h"

#include <QCoreApplication>

namespace WaitSteps {

QString text(Step step)
{
    // There is no default branch, so a compiler that checks switches over enums can report a step
    // added to the enum without a phrase here.
    switch (step) {
    case Step::ReadAccount:
        // Context and phrase stand as plain literals in every call because Qt's lupdate collects
        // them from the source text; a phrase built at run time would not be found. Both form the
        // lookup key, so a changed wording needs its translation renewed.
        return QCoreApplication::translate("WaitSteps", "reading the account");
    case Step::CheckPassword:
        return QCoreApplication::translate("WaitSteps", "checking the password");
    case Step::ReadDriveState:
        return QCoreApplication::translate("WaitSteps", "reading the drive's state");
    case Step::ReadDriveDetails:
        return QCoreApplication::translate("WaitSteps", "reading the drive's details");
    case Step::CheckPartition:
        return QCoreApplication::translate("WaitSteps", "checking the secured partition");
    case Step::ConnectPartition:
        return QCoreApplication::translate("WaitSteps", "connecting the secured partition");
    case Step::DisconnectPartition:
        return QCoreApplication::translate("WaitSteps", "disconnecting the secured partition");
    case Step::ClearPartition:
        return QCoreApplication::translate("WaitSteps", "clearing the secured partition");
    case Step::NewEncryptionKey:
        return QCoreApplication::translate("WaitSteps", "making a new encryption key");
    case Step::SignOut:
        return QCoreApplication::translate("WaitSteps", "closing the session");
    case Step::Restart:
        return QCoreApplication::translate("WaitSteps", "restarting the drive");
    case Step::ChangePassword:
        return QCoreApplication::translate("WaitSteps", "changing the password");
    case Step::ChangeResetPassword:
        return QCoreApplication::translate("WaitSteps", "changing the factory reset password");
    case Step::UnlockAccount:
        return QCoreApplication::translate("WaitSteps", "unlocking the account");
    case Step::SwitchMode:
        return QCoreApplication::translate("WaitSteps", "switching the mode of the open partition");
    case Step::InitializeGenerator:
        return QCoreApplication::translate("WaitSteps", "initializing the random number generator");
    case Step::TestGenerator:
        return QCoreApplication::translate("WaitSteps", "testing the random number generator");
    case Step::Initialize:
        return QCoreApplication::translate("WaitSteps", "initializing the drive");
    case Step::ReadTemplate:
        return QCoreApplication::translate("WaitSteps", "reading the initialization template");
    case Step::SaveTemplate:
        return QCoreApplication::translate("WaitSteps", "saving the initialization template");
    case Step::FactoryReset:
        return QCoreApplication::translate("WaitSteps", "restoring the factory settings");
    case Step::ExportJournal:
        return QCoreApplication::translate("WaitSteps", "exporting the journal");
    }
    // Reached just for a value outside the enumerators, such as a cast integer; the caller then
    // gets a null string.
    return QString();
}

} // namespace WaitSteps
