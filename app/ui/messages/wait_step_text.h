#pragma once
// The steps a window's device work waits for, in the user's words: the
// step half of the wait note (DeviceWorkHost::waitText), a fragment that
// reads after "Waiting for the drive … to answer:". Every window names its
// steps here, so one step reads the same wherever it runs.

#include <QString>

namespace WaitSteps {

enum class Step {
    ReadAccount,         // an account's state and password rules
    CheckPassword,       // the check of a password typed to sign in
    ReadDriveState,      // the drive's state before a dialog opens
    ReadDriveDetails,    // the details the information dialog shows
    CheckPartition,      // whether the secured partition is connected
    ConnectPartition,    // the connection of the secured partition
    DisconnectPartition, // its disconnection
    ClearPartition,      // the user's clear of the secured partition
    NewEncryptionKey,    // the administrator's new key, which clears it
    SignOut,             // the end of a session
    Restart,             // the drive's restart
    ChangePassword,      // a password change
    ChangeResetPassword, // the change of the factory-reset password
    UnlockAccount,       // the unlock of an account
    SwitchMode,          // the switch of the open partition's mode
    InitializeGenerator, // the seeding of the random number generator
    TestGenerator,       // the regulatory control of the generator
    Initialize,          // a drive's initialization
    ReadTemplate,        // the read of the initialization template
    SaveTemplate,        // its save
    FactoryReset,        // the return to factory settings
    ExportJournal,       // the read and clear of the journal for an export
};

// The fragment for STEP in the user's language.
QString text(Step step);

} // namespace WaitSteps
