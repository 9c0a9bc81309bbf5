#pragma once
// The one mapping from a failed operation's exception to the sentence a user
// reads, in the user's language. Every dialog, window and worker that shows a
// failure takes its text from here. Internal names (status-word symbols,
// PC/SC result names, engine result codes, the library's what() texts) go to
// the log at warning level, never into the returned text; a password never
// reaches either, since no exception carries one.

#include <QString>

#include <cstdint>
#include <exception>
#include <stdexcept>

class StolvexAppletException;

// A failure whose message is already a sentence for the user, in the user's
// language: shown as it stands.
class UserFacingError : public std::runtime_error {
public:
    explicit UserFacingError(const QString& text);
    QString text() const;
};

// The refusal of a password that the session or the device did not accept.
class PasswordRefusedError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

namespace DeviceErrors {

// What the user is advised once the drive has left, with its session.
enum class DriveLossAdvice { SignInAgain, StartResetAgain };
// The sentence for a drive that left (the door's DeviceRetired): the one
// every window tells.
QString driveLossText(DriveLossAdvice advice = DriveLossAdvice::SignInAgain);

// The user's sentence for a failure:
// - a main-applet status word: its text from the applet-error table, or
//   "The device reported error XXXX" for a word without one;
// - a configuration or checksum applet status word: the same generic text;
// - a PC/SC failure: the drive was removed (its reader is gone), did not
//   answer (its chip is silent or reported absent, whichever comes first),
//   is in use by another program, the smart-card service is not running, or
//   a generic text with the code;
// - a transport that got no answer: the drive did not answer;
// - a failed key exchange: the wrong-password text, or a text that the secure
//   connection failed;
// - a drive that left: driveLossText();
// - a UserFacingError: its own text;
// - anything else: a generic sentence.
QString userText(const std::exception& e);
// The same for a caught exception of any type (a non-standard one gets the
// generic sentence).
QString userText(const std::exception_ptr& e);

// The steps a refusal is told by: the caller names what did not happen.
enum class Step {
    ClearPartition,      // the user's clear of the secured partition
    NewEncryptionKey,    // the administrator's new key, which clears the partition
    ConnectPartition,    // the connection of the secured partition
    DisconnectPartition, // its disconnection
    ChangePassword,      // a password change
    SwitchMode,          // the switch of the open partition's mode
    UnlockAccount,       // the unlock of an account (on this drive or a slave)
    Initialize,          // the initialization of a drive (by the wizard or from the template)
};

// The sentence for STEP that failed with E: the step that did not happen,
// then why and what the user can do. A status word without a text of its
// own reads as a refusal with advice, its code as a detail. A drive that
// left reads as driveLossText() alone, and a UserFacingError as its own
// text (it says itself what was done, as a failed restart after a change).
QString stepFailedText(Step step, const std::exception& e);
QString stepFailedText(Step step, const std::exception_ptr& e);
// The same where the caller knows the way on: WAY_ON replaces the advice of
// a status word without a text of its own and follows every other reason.
QString stepFailedText(Step step, const std::exception_ptr& e, const QString& wayOn);
// Why a step failed, for a caller that names the step in its own sentence:
// userText(), but a status word without a text of its own reads as a
// refusal with advice, its code as a detail.
QString reasonText(const std::exception& e);
// The same for a caught exception, with WAY_ON as stepFailedText takes it.
QString reasonText(const std::exception_ptr& e, const QString& wayOn);

// Who can unblock a blocked account: told wherever a blocked account is.
QString unblockAdvice();
// The sentence for a blocked account, with unblockAdvice().
QString accountBlockedText();

// True when the drive gave no answer at all: it was removed or did not
// answer (the two sentences above); a refusal by the device is not.
bool driveDidNotAnswer(const std::exception_ptr& e);
// True for a main-applet refusal whose status word has no text of its own;
// CODE then gets the word in hexadecimal.
bool isUnnamedRefusal(const std::exception_ptr& e, QString* code = nullptr);

// True for a password the device refused: INVALID_PASSWORD, the failed key
// exchange of a wrong password (MAC_COMPARISON_ERROR from the chip, a
// confirmation the host could not verify, a password too short to make a
// password point) and PasswordRefusedError. Every
// other failure (a blocked account, a full journal, a missing drive) is not.
bool isWrongPassword(const std::exception& e);
bool isWrongPassword(const std::exception_ptr& e);

// A main-applet refusal seen through its base, so a window can tell the
// status words apart without the library's exception header.
const StolvexAppletException* appletError(const std::exception& e);
const std::exception& asException(const StolvexAppletException& e);
int64_t appletStatusWord(const StolvexAppletException& e);

} // namespace DeviceErrors
