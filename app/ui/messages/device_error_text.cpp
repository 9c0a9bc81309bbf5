/*
 * Turns a failed drive operation into the sentence shown to the user and answers yes-or-no
 * questions about the failure. The text functions log the raw what() first, then textFor picks a
 * sentence by the exception's dynamic type; reasonFor wraps it with refusal wording, and stepText
 * puts the step that did not happen in front. Overloads that take an exception_ptr mostly unpack
 * it through judged and join the same path. The yes-or-no functions share cardFault, noAnswer and
 * exchangeRefusedPassword with the text functions, so an answer and the sentence shown agree. Some
 * of these tests compare what() wording, which must therefore match the library's exactly.
 */
#include "ui/messages/device_error_text.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <iterator>

#include "stolvex/CardException.h"
#include "stolvex/ChecksumAppletException.h"
#include "stolvex/ConfigurationAppletException.h"
#include "stolvex/DeviceRetired.h"
#include "stolvex/JournalAccessBlocked.h"
#include "ui/framework/app_log.h"
#include "stolvex/SespakeError.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/messages/TextTables.h"

// toStdString() encodes as UTF-8, and text() decodes what() the same way, so Russian text survives
// the trip through runtime_error.
UserFacingError::UserFacingError(const QString& text) : std::runtime_error(text.toStdString()) {}

QString UserFacingError::text() const
{
    return QString::fromUtf8(what());
}

namespace DeviceErrors {

namespace {

// The context must stay the same as in the QT_TRANSLATE_NOOP entries below, or their translations
// are not found.
QString tr(const char* text)
{
    return QCoreApplication::translate("DeviceErrors", text);
}

QString hexCode(int64_t code, int digits)
{
    // The cast drops the sign extension of a code held as a negative number: -2146435063 prints as
    // 80100009, not as sixteen digits. The width is a minimum filled with zeros, so 0x6A with 4
    // digits gives 006A and a longer code is not cut.
    return QStringLiteral("%1").arg(static_cast<uint32_t>(code), digits, 16, QLatin1Char('0')).toUpper();
}

QString unknownStatusWord(int64_t code)
{
    return tr("The device reported error %1").arg(hexCode(code, 4));
}

// What a PC/SC code means for the user. cardText words it and driveDidNotAnswer tests it, so
// moving a code to another group changes both.
enum class CardFault { Removed, Silent, InUse, NoService, Other };

CardFault cardFault(const CardException& e)
{
    // Comparing as unsigned 32 bits lets a code match its label whether it was stored signed or
    // unsigned.
    switch (static_cast<uint32_t>(e.code)) {
    // The reader itself is gone: so is the drive that holds it.
    case 0x80100009U: // SCARD_E_UNKNOWN_READER
    case 0x80100017U: // SCARD_E_READER_UNAVAILABLE
    case 0x8010002EU: // SCARD_E_NO_READERS_AVAILABLE
        return CardFault::Removed;
    // The reader is there but its chip is silent or reported absent. A chip
    // that stops answering is soon reported removed, in either order, and a
    // drive pulled out looks the same: one sentence, true of both.
    case 0x8010000CU: // SCARD_E_NO_SMARTCARD
    case 0x80100069U: // SCARD_W_REMOVED_CARD
    case 0x8010000AU: // SCARD_E_TIMEOUT
    case 0x80100013U: // SCARD_F_COMM_ERROR
    case 0x80100016U: // SCARD_E_NOT_TRANSACTED
    case 0x80100066U: // SCARD_W_UNRESPONSIVE_CARD
    case 0x80100067U: // SCARD_W_UNPOWERED_CARD
        return CardFault::Silent;
    case 0x8010000BU: // SCARD_E_SHARING_VIOLATION
        return CardFault::InUse;
    case 0x8010001DU: // SCARD_E_NO_SERVICE
    case 0x8010001EU: // SCARD_E_SERVICE_STOPPED
        return CardFault::NoService;
    default:
        return CardFault::Other;
    }
}

QString cardText(const CardException& e)
{
    switch (cardFault(e)) {
    case CardFault::Removed:
        return tr("The drive was removed");
    case CardFault::Silent:
        return tr("The drive did not answer. Check that it is connected and try again");
    case CardFault::InUse:
        return tr("The drive is in use by another program. Close that program and try again");
    case CardFault::NoService:
        return tr("The smart-card service is not running. Start it and try again");
    case CardFault::Other:
        break;
    }
    // Only a code outside the known groups is shown, at the full eight digits of a PC/SC result.
    return tr("The drive could not be reached (error %1)").arg(hexCode(e.code, 8));
}

// The library's texts for an exchange that got no usable answer.
bool noAnswer(const std::exception& e)
{
    // The whole text must be equal; a longer message that merely contains one of these does not
    // count.
    const char* what = e.what();
    return std::strcmp(what, "No answer from the device") == 0 ||
           std::strcmp(what, "Answer without a status word") == 0 ||
           std::strcmp(what, "PC/SC answer without a status word") == 0;
}

// The key exchange ended on the password itself: the engine refused it as a
// password point (a password shorter than any the device accepts), or the host
// could not verify the chip's confirmation because the two sides derived
// different keys, which a wrong password does.
bool exchangeRefusedPassword(const SespakeError& e)
{
    static const char kQpw[] = "[SESPAKE] Fail calculate Qpw";
    static const char kAuth[] = "ZKR_SESPAKE_FAIL_AUTH";
    const char* what = e.what();
    const std::size_t n = std::strlen(what);
    const std::size_t k = sizeof(kAuth) - 1;
    // The first text is matched as a prefix and the second as a suffix, so details may follow the
    // one or precede the other. sizeof counts the terminating zero, hence the - 1: k is 21, and a
    // 30-character message is compared from offset 9. The n >= k test comes first because a
    // shorter message would put the pointer before its start.
    return std::strncmp(what, kQpw, sizeof(kQpw) - 1) == 0 || (n >= k && std::strcmp(what + n - k, kAuth) == 0);
}

// What a user can do about a refusal that the status word's name leaves
// open: who mends it, and how. Empty when the name says enough.
QString adviceFor(int64_t code)
{
    // The texts here are added below the table's own text, so they say what to do and do not name
    // the error again.
    switch (code) {
    case PRE_AUTHENTICATION_REQUIRED:
        return tr("The drive's session has ended. Sign in again and repeat the operation.");
    case ACCOUNT_BLOCKED:
        return unblockAdvice();
    case INSUFFICIENT_PRIVILEGES:
        return tr("Sign in again with an account that may do this, such as the administrator's, and repeat the "
                  "operation.");
    case EVENT_LOG_UPDATE_REQUIRED:
        return tr("The drive's event log is full, and the drive refuses this until the log is cleared. Ask the "
                  "administrator to export the event log and clear it.");
    default:
        return QString();
    }
}

// Picks the sentence without logging; callers log, which keeps one log entry per failure. The
// first matching type wins, and noAnswer comes last because it looks only at the wording, after
// the types have had their say.
QString textFor(const std::exception& e)
{
    if (const auto* user = dynamic_cast<const UserFacingError*>(&e))
        return user->text();
    if (const auto* applet = dynamic_cast<const StolvexAppletException*>(&e)) {
        // The chip's failed key exchange is how a wrong password shows
        // when no channel is open yet.
        const int64_t code =
            applet->code == MAC_COMPARISON_ERROR ? static_cast<int64_t>(INVALID_PASSWORD) : applet->code;
        // A word the table lacks, such as 0x6A82, comes back empty and reads as "The device
        // reported error 6A82".
        const QString text = AppletExceptionToUser::errorsInstance[code];
        if (text.isEmpty())
            return unknownStatusWord(code);
        const QString advice = adviceFor(code);
        return advice.isEmpty() ? text : text + QLatin1Char('\n') + advice;
    }
    if (const auto* card = dynamic_cast<const CardException*>(&e))
        return cardText(*card);
    // This code is not looked up in the table, whose texts belong to the main applet's status
    // words.
    if (const auto* other = dynamic_cast<const Remote2Exception*>(&e))
        return unknownStatusWord(other->code);
    if (const auto* sespake = dynamic_cast<const SespakeError*>(&e)) {
        if (exchangeRefusedPassword(*sespake))
            return AppletExceptionToUser::errorsInstance[INVALID_PASSWORD];
        return tr("A secure connection with the drive could not be set up. Reconnect the drive and try again");
    }
    if (dynamic_cast<const DeviceRetired*>(&e))
        return driveLossText();
    if (dynamic_cast<const JournalAccessBlocked*>(&e))
        return tr("Access to the event log is blocked on the device");
    if (noAnswer(e))
        return tr("The drive did not answer. Check that it is connected and try again");
    return tr("The operation on the drive failed. Try again");
}

// The step that did not happen, in the order of Step.
constexpr const char* kStepSentences[] = {
    QT_TRANSLATE_NOOP("DeviceErrors", "The secured partition was not cleared."),
    QT_TRANSLATE_NOOP("DeviceErrors", "No new encryption key was made, and the secured partition was not cleared."),
    QT_TRANSLATE_NOOP("DeviceErrors", "The secured partition was not connected."),
    QT_TRANSLATE_NOOP("DeviceErrors", "The secured partition was not disconnected."),
    QT_TRANSLATE_NOOP("DeviceErrors", "The password was not changed."),
    QT_TRANSLATE_NOOP("DeviceErrors", "The mode of the open partition was not changed."),
    QT_TRANSLATE_NOOP("DeviceErrors", "The account was not unlocked."),
    QT_TRANSLATE_NOOP("DeviceErrors", "The device was not initialized."),
};
// Compares 8 sentences with Initialize's value 7 plus 1. Initialize must stay the last enumerator
// for this to count all steps, and a swapped order passes the check, so keep both lists in step by
// hand.
static_assert(std::size(kStepSentences) == static_cast<std::size_t>(Step::Initialize) + 1, "one sentence a step");

QString stepSentence(Step step)
{
    // The array holds untranslated source texts; translating here, at each call, uses the
    // translator installed at that moment.
    return tr(kStepSentences[static_cast<std::size_t>(step)]);
}

// WAY_ON, when given, is what the user does instead of the general advice.
QString reasonFor(const std::exception& e, const QString& wayOn = QString())
{
    if (const auto* applet = dynamic_cast<const StolvexAppletException*>(&e)) {
        // The same test as in isUnnamedRefusal, so that function is true for the refusals worded
        // here. For 0x6A82 the result is the refusal with its advice, then "(Device error 6A82)"
        // on a line of its own.
        if (AppletExceptionToUser::errorsInstance[applet->code].isEmpty()) {
            const QString refused =
                wayOn.isEmpty()
                    ? tr("The drive refused the command. Remove the drive, insert it again and repeat the operation; "
                         "if it is refused again, ask the administrator.")
                    : tr("The drive refused the command.") + QLatin1Char(' ') + wayOn;
            return refused + QLatin1Char('\n') + tr("(Device error %1)").arg(hexCode(applet->code, 4));
        }
    }
    // wayOn is added and does not replace adviceFor's line: INSUFFICIENT_PRIVILEGES with a wayOn
    // gives three lines, the table text, the advice and wayOn.
    return wayOn.isEmpty() ? textFor(e) : textFor(e) + QLatin1Char('\n') + wayOn;
}

// Why, for a failure of a type the program does not know.
QString unknownFailure(const QString& wayOn)
{
    // There is no what() to log for such a type, so this fixed line stands in for it and callers
    // need not log again.
    APP_LOG(APP_LOG_WARNING, "Device operation failed with an exception of unknown type");
    return wayOn.isEmpty() ? tr("The operation on the drive failed. Try again")
                           : tr("The operation on the drive failed.") + QLatin1Char(' ') + wayOn;
}

// The step that did not happen and why; a drive that left and the
// program's own sentences stand alone.
QString stepText(Step step, const std::exception& e, const QString& wayOn)
{
    // Logged before the early return, so the internal wording is kept even when the user sees a
    // sentence that stands alone.
    APP_LOG(APP_LOG_WARNING, "Device operation failed: %s", e.what());
    // Both the step sentence and wayOn are left out for these two types.
    if (dynamic_cast<const DeviceRetired*>(&e) || dynamic_cast<const UserFacingError*>(&e))
        return textFor(e);
    return stepSentence(step) + QLatin1Char('\n') + reasonFor(e, wayOn);
}

// KNOWN(the standard exception) for a caught exception, or UNKNOWN() for one
// of another type.
template <class Known, class Unknown> auto judged(const std::exception_ptr& e, Known known, Unknown unknown)
{
    // e must hold an exception, since rethrowing a null exception_ptr is undefined. The callback
    // runs inside the handler, while the caught object is certainly alive, and its result is
    // returned by value. Both callbacks must return the same type for auto to be deduced.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& caught) {
        return known(caught);
    } catch (...) {
        return unknown();
    }
}

} // namespace

QString driveLossText(DriveLossAdvice advice)
{
    return advice == DriveLossAdvice::SignInAgain ? tr("The drive was disconnected: sign in again")
                                                  : tr("The drive was disconnected: start the factory reset again");
}

QString unblockAdvice()
{
    return tr("Only the administrator can unblock the account.");
}

QString accountBlockedText()
{
    // Gives the same two lines as textFor does for ACCOUNT_BLOCKED, for a caller that has no
    // exception at hand.
    return AppletExceptionToUser::errorsInstance[ACCOUNT_BLOCKED] + QLatin1Char('\n') + unblockAdvice();
}

QString stepFailedText(Step step, const std::exception& e)
{
    return stepText(step, e, QString());
}

QString reasonText(const std::exception& e)
{
    APP_LOG(APP_LOG_WARNING, "Device operation failed: %s", e.what());
    return reasonFor(e);
}

QString stepFailedText(Step step, const std::exception_ptr& e)
{
    return stepFailedText(step, e, QString());
}

QString stepFailedText(Step step, const std::exception_ptr& e, const QString& wayOn)
{
    // Capturing wayOn by reference is sound because judged calls the lambda before it returns.
    // With an unknown type the step sentence still leads, followed by the general failure text.
    return judged(
        e, [step, &wayOn](const std::exception& known) { return stepText(step, known, wayOn); },
        [step, &wayOn] { return stepSentence(step) + QLatin1Char('\n') + unknownFailure(wayOn); });
}

QString reasonText(const std::exception_ptr& e, const QString& wayOn)
{
    return judged(
        e,
        [&wayOn](const std::exception& known) {
            // reasonFor does not log, so this lambda must; the other one leaves it to
            // unknownFailure.
            APP_LOG(APP_LOG_WARNING, "Device operation failed: %s", known.what());
            return reasonFor(known, wayOn);
        },
        [&wayOn] { return unknownFailure(wayOn); });
}

QString userText(const std::exception& e)
{
    APP_LOG(APP_LOG_WARNING, "Device operation failed: %s", e.what());
    return textFor(e);
}

QString userText(const std::exception_ptr& e)
{
    // The inner call takes the std::exception overload, which logs by itself, so only the unknown
    // case logs here.
    return judged(
        e, [](const std::exception& known) { return userText(known); },
        [] {
            APP_LOG(APP_LOG_WARNING, "Device operation failed with an exception of unknown type");
            return tr("The operation on the drive failed. Try again");
        });
}

bool driveDidNotAnswer(const std::exception_ptr& e)
{
    // Handlers are tried in order: a PC/SC failure is judged by its code, any other standard
    // exception by its what() text. A drive in use or a stopped service gives false, because
    // neither shows that the drive was silent.
    try {
        std::rethrow_exception(e);
    } catch (const CardException& card) {
        const CardFault fault = cardFault(card);
        return fault == CardFault::Removed || fault == CardFault::Silent;
    } catch (const std::exception& other) {
        return noAnswer(other);
    } catch (...) {
        return false;
    }
}

// code may be null, and it is written only when the result is true; on false the caller's string
// keeps its old value.
bool isUnnamedRefusal(const std::exception_ptr& e, QString* code)
{
    try {
        std::rethrow_exception(e);
    } catch (const StolvexAppletException& applet) {
        if (!AppletExceptionToUser::errorsInstance[applet.code].isEmpty())
            return false;
        if (code)
            *code = hexCode(applet.code, 4);
        return true;
    } catch (...) {
        return false;
    }
}

// Judges by type and code, not by the displayed text. A plain UserFacingError gives false even if
// its sentence speaks of a password; it has to be a PasswordRefusedError.
bool isWrongPassword(const std::exception& e)
{
    if (dynamic_cast<const PasswordRefusedError*>(&e))
        return true;
    // textFor shows both of these words as INVALID_PASSWORD; changing the pair here means changing
    // it there too.
    if (const auto* applet = dynamic_cast<const StolvexAppletException*>(&e))
        return applet->code == INVALID_PASSWORD || applet->code == MAC_COMPARISON_ERROR;
    if (const auto* sespake = dynamic_cast<const SespakeError*>(&e))
        return exchangeRefusedPassword(*sespake);
    return false;
}

bool isWrongPassword(const std::exception_ptr& e)
{
    return judged(
        e, [](const std::exception& known) { return isWrongPassword(known); }, [] { return false; });
}

// Null for any other exception. The pointer refers into e and is valid only as long as e is, so do
// not keep it beyond the catch block.
const StolvexAppletException* appletError(const std::exception& e)
{
    return dynamic_cast<const StolvexAppletException*>(&e);
}

// The conversion to the base needs the full class, which the header only declares, so it is done
// here. The result is the same object, not a copy.
const std::exception& asException(const StolvexAppletException& e)
{
    return e;
}

int64_t appletStatusWord(const StolvexAppletException& e)
{
    // The raw word as the device gave it: MAC_COMPARISON_ERROR is not turned into INVALID_PASSWORD
    // here, as textFor does.
    return e.code;
}

} // namespace DeviceErrors
