// The one mapping from a failure to the sentence a user reads.
#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "apptestsupport/Failures.h"
#include "ui/messages/device_error_text.h"
#include "stolvex/CardException.h"
#include "stolvex/ChecksumAppletException.h"
#include "stolvex/ConfigurationAppletException.h"
#include "stolvex/DeviceRetired.h"
#include "stolvex/JournalAccessBlocked.h"
#include "stolvex/SespakeError.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/messages/TextTables.h"

namespace {

using apptest::appletText;
using apptest::caught;

// One failure and what has to be made of it. The thrower raises the exception, shown is the
// complete expected text, and wrongPassword is the expected answer to whether the user should be
// told the password was wrong.
struct Case {
    const char* name;
    // A function and not a stored exception, so the real type is thrown and rows can throw things
    // unrelated to std::exception, such as an int.
    std::function<void()> thrower;
    QString shown;
    bool wrongPassword;
};

// Runs under every language: the applet texts follow the system language,
// the program's own sentences are the untranslated sources here.
TEST(DeviceErrorTextByLanguage, EveryFailureReadsAsASentenceWithoutInternalNames)
{
    // Three rows share this sentence: a card reported removed, a transport timeout and a
    // runtime_error with the tunnel's message. Reaching the same text from different types is part
    // of what is tested.
    const QString silent = QStringLiteral("The drive did not answer. Check that it is connected and try again");
    // The first five rows count as a wrong password, and four of them must read exactly like
    // status word 0x6703, whatever type carried the refusal. One type can also lead to different
    // results: SespakeError gives the password text for two of its codes but the secure connection
    // text for ZKR_SUCCESS. A runtime_error is told apart by its message: the one about no answer
    // reads as a silent drive, others as the general failure. Codes without a text of their own
    // are shown as hexadecimal digits, so 0x6A82 reads 6A82.
    const Case cases[] = {
        {"wrong password", [] { throw StolvexAppletException(0x6703); }, appletText(0x6703), true},
        // The chip's failed key exchange of a wrong password.
        {"key exchange refused", [] { throw StolvexAppletException(0x6755); }, appletText(0x6703), true},
        {"host could not confirm", [] { throw SespakeError("Fail confirm MACb", ZKR_SESPAKE_FAIL_AUTH); },
         appletText(0x6703), true},
        {"too short for a password point", [] { throw SespakeError("Fail calculate Qpw", ZKR_WRONG_LENGTH); },
         appletText(0x6703), true},
        {"refused by the session", [] { throw PasswordRefusedError(QStringLiteral("Current password is incorrect")); },
         QStringLiteral("Current password is incorrect"), true},
        {"account blocked", [] { throw StolvexAppletException(0x6704); },
         appletText(0x6704) + QStringLiteral("\nOnly the administrator can unblock the account."), false},
        // Refusals whose name leaves open what to do say who mends them, and how.
        {"full journal", [] { throw StolvexAppletException(0x6760); },
         appletText(0x6760) +
             QStringLiteral("\nThe drive's event log is full, and the drive refuses this until the log "
                            "is cleared. Ask the administrator to export the event log and clear it."),
         false},
        {"no session", [] { throw StolvexAppletException(0x6708); },
         appletText(0x6708) +
             QStringLiteral("\nThe drive's session has ended. Sign in again and repeat the operation."),
         false},
        {"status word outside the table", [] { throw StolvexAppletException(0x6A82); },
         QStringLiteral("The device reported error 6A82"), false},
        {"configuration applet", [] { throw ConfigurationAppletException(0x6A82); },
         QStringLiteral("The device reported error 6A82"), false},
        {"checksum applet", [] { throw ChecksumAppletException(0x6F00); },
         QStringLiteral("The device reported error 6F00"), false},
        {"card reported removed", [] { throw CardException(0x80100069); }, silent, false},
        {"reader gone", [] { throw CardException(0x80100009); }, QStringLiteral("The drive was removed"), false},
        {"reader unavailable", [] { throw CardException(0x80100017); }, QStringLiteral("The drive was removed"), false},
        {"transport timeout", [] { throw CardException(0x8010000A); }, silent, false},
        {"no answer in the tunnel", [] { throw std::runtime_error("No answer from the device"); }, silent, false},
        {"sharing violation", [] { throw CardException(0x8010000B); },
         QStringLiteral("The drive is in use by another program. Close that program and try again"), false},
        {"no PC/SC service", [] { throw CardException(0x8010001D); },
         QStringLiteral("The smart-card service is not running. Start it and try again"), false},
        {"other PC/SC result", [] { throw CardException(0x80100022); },
         QStringLiteral("The drive could not be reached (error 80100022)"), false},
        {"channel set-up failed", [] { throw SespakeError("Invalid U2 size", ZKR_SUCCESS); },
         QStringLiteral("A secure connection with the drive could not be set up. Reconnect the drive and try again"),
         false},
        {"journal blocked", [] { throw JournalAccessBlocked(); },
         QStringLiteral("Access to the event log is blocked on the device"), false},
        {"library's own error", [] { throw std::runtime_error("Journal: the device returned fewer bytes than asked"); },
         QStringLiteral("The operation on the drive failed. Try again"), false},
        {"not a standard exception", [] { throw 42; }, QStringLiteral("The operation on the drive failed. Try again"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure travels as an exception_ptr, which can carry any thrown type, so one call
        // serves the whole table, the thrown int included.
        const std::exception_ptr e = caught(c.thrower);
        const QString shown = DeviceErrors::userText(e);
        // The expected text partly comes from appletText(). If that were empty in some language,
        // the comparison below would still succeed with an empty result, and this check would
        // catch it.
        EXPECT_FALSE(shown.isEmpty());
        // Converted to std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(shown.toStdString(), c.shown.toStdString());
        // Prefixes and names that belong in the log and not in front of a user. They are searched
        // for as substrings, so SCARD_ covers any PC/SC constant, and a name that slipped into an
        // expected text as well would still be found.
        for (const char* internal : {"SCARD_", "SW_", "ZKR_", "VQ_GOST", "SESPAKE", "Journal:", "CS_MISSING"})
            EXPECT_FALSE(shown.contains(QLatin1String(internal))) << internal;
        // Asked of the same exception, so the sentence and the classification cannot drift apart.
        // A blocked account is expected to answer false although it, too, stops a sign-in.
        EXPECT_EQ(DeviceErrors::isWrongPassword(e), c.wrongPassword);
    }
}

// A refused step reads as the step that did not happen, then why: a status
// word without a text of its own as the refusal, what to do and its code;
// a named refusal and a silent drive by their own sentences. A drive that
// left and the program's own sentences (a failed restart after the change)
// stand alone: the step's sentence would not be true of them.
TEST(DeviceErrorTextByLanguage, ARefusedStepNamesTheStepAndTheWayOn)
{
    using Step = DeviceErrors::Step;
    // The part that follows the step's own line when the code has no text. userText() renders the
    // same 0x6A82 as a plain report of the code; here the advice comes first and the code stands
    // last, on a line of its own.
    const QString refusedAdvice =
        QStringLiteral("The drive refused the command. Remove the drive, insert it again and repeat the operation; "
                       "if it is refused again, ask the administrator.\n(Device error 6A82)");
    // Serves both as the thrown message and as the complete expected text, which shows that no
    // step line is put in front of it.
    const QString restartFailed = QStringLiteral("The device could not be restarted");
    // Like the table above, with the step that was under way as a second input. The expected text
    // is the step's line, a line break and the reason, unless the failure has to stand alone.
    struct StepCase {
        const char* name;
        Step step;
        std::function<void()> thrower;
        QString shown;
    };
    // The first eight rows throw the same 0x6A82 for eight different steps, so only the first line
    // may change. The later rows reuse some steps and vary the reason: a code with a text and
    // advice of its own, a named refusal, a silent drive, a finished sentence and a thrown int. A
    // new step needs a row in the first group.
    const StepCase cases[] = {
        {"clear refused", Step::ClearPartition, [] { throw StolvexAppletException(0x6A82); },
         QStringLiteral("The secured partition was not cleared.\n") + refusedAdvice},
        {"new key refused", Step::NewEncryptionKey, [] { throw StolvexAppletException(0x6A82); },
         QStringLiteral("No new encryption key was made, and the secured partition was not cleared.\n") +
             refusedAdvice},
        {"disconnect refused", Step::DisconnectPartition, [] { throw StolvexAppletException(0x6A82); },
         QStringLiteral("The secured partition was not disconnected.\n") + refusedAdvice},
        {"connect refused", Step::ConnectPartition, [] { throw StolvexAppletException(0x6A82); },
         QStringLiteral("The secured partition was not connected.\n") + refusedAdvice},
        {"password change refused", Step::ChangePassword, [] { throw StolvexAppletException(0x6A82); },
         QStringLiteral("The password was not changed.\n") + refusedAdvice},
        {"mode switch refused", Step::SwitchMode, [] { throw StolvexAppletException(0x6A82); },
         QStringLiteral("The mode of the open partition was not changed.\n") + refusedAdvice},
        {"unlock refused", Step::UnlockAccount, [] { throw StolvexAppletException(0x6A82); },
         QStringLiteral("The account was not unlocked.\n") + refusedAdvice},
        {"initialization refused", Step::Initialize, [] { throw StolvexAppletException(0x6A82); },
         QStringLiteral("The device was not initialized.\n") + refusedAdvice},
        {"too few rights", Step::ClearPartition, [] { throw StolvexAppletException(0x670F); },
         QStringLiteral("The secured partition was not cleared.\n") + appletText(0x670F) +
             QStringLiteral("\nSign in again with an account that may do this, such as the administrator's, and "
                            "repeat the operation.")},
        {"named refusal", Step::UnlockAccount, [] { throw StolvexAppletException(0x6704); },
         QStringLiteral("The account was not unlocked.\n") + appletText(0x6704) +
             QStringLiteral("\nOnly the administrator can unblock the account.")},
        {"silent drive", Step::ClearPartition, [] { throw CardException(0x80100069); },
         QStringLiteral("The secured partition was not cleared.\nThe drive did not answer. Check that it is "
                        "connected and try again")},
        {"the program's own sentence", Step::SwitchMode, [restartFailed] { throw UserFacingError(restartFailed); },
         restartFailed},
        {"not a standard exception", Step::ChangePassword, [] { throw 42; },
         QStringLiteral("The password was not changed.\nThe operation on the drive failed. Try again")},
    };
    // The whole text is compared, line breaks included, so a changed order of step, reason and
    // advice fails as well.
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceErrors::stepFailedText(c.step, caught(c.thrower)).toStdString(), c.shown.toStdString());
    }
    // The caller's way on takes the general advice's place, and follows a
    // reason of its own; a drive that left still reads as its loss alone.
    const QString wayOn = QStringLiteral("Reset the drive first.");
    // Kept in a variable because an exception_ptr can be examined repeatedly without throwing
    // again.
    const auto refused = caught([] { throw StolvexAppletException(0x6A82); });
    // The result is built from four pieces: the step's line, the refusal, wayOn where the advice
    // to remove and insert the drive would stand, and the code. The general advice must be gone,
    // since two different instructions would contradict each other.
    EXPECT_EQ(DeviceErrors::stepFailedText(Step::Initialize, refused, wayOn),
              QStringLiteral("The device was not initialized.\nThe drive refused the command. Reset the drive "
                             "first.\n(Device error 6A82)"));
    // reasonText() takes no step and so begins with the reason itself. The silent drive's sentence
    // has advice of its own, which stays, and wayOn is added on the next line.
    EXPECT_EQ(DeviceErrors::reasonText(caught([] { throw CardException(0x80100069); }), wayOn),
              QStringLiteral("The drive did not answer. Check that it is connected and try again\n") + wayOn);
    // With the drive gone neither the step's line nor wayOn is of use to the user, so both are
    // dropped although both were passed in.
    EXPECT_EQ(DeviceErrors::stepFailedText(Step::Initialize, caught([] { throw DeviceRetired("STX1"); }), wayOn),
              DeviceErrors::driveLossText());
}

} // namespace
