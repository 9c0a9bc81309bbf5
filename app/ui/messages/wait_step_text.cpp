#include "ui/messages/wait_step_text.h"

#include <QCoreApplication>

#include <iterator>

namespace WaitSteps {

namespace {

// In the order of Step.
const char* const kSteps[] = {
    QT_TRANSLATE_NOOP("WaitSteps", "reading the account"),
    QT_TRANSLATE_NOOP("WaitSteps", "reading the drive's state"),
    QT_TRANSLATE_NOOP("WaitSteps", "reading the drive's details"),
    QT_TRANSLATE_NOOP("WaitSteps", "checking the secured partition"),
    QT_TRANSLATE_NOOP("WaitSteps", "connecting the secured partition"),
    QT_TRANSLATE_NOOP("WaitSteps", "disconnecting the secured partition"),
    QT_TRANSLATE_NOOP("WaitSteps", "clearing the secured partition"),
    QT_TRANSLATE_NOOP("WaitSteps", "making a new encryption key"),
    QT_TRANSLATE_NOOP("WaitSteps", "signing in"),
    QT_TRANSLATE_NOOP("WaitSteps", "closing the session"),
    QT_TRANSLATE_NOOP("WaitSteps", "restarting the drive"),
    QT_TRANSLATE_NOOP("WaitSteps", "changing the password"),
    QT_TRANSLATE_NOOP("WaitSteps", "changing the factory reset password"),
    QT_TRANSLATE_NOOP("WaitSteps", "unlocking the account"),
    QT_TRANSLATE_NOOP("WaitSteps", "switching the mode of the open partition"),
    QT_TRANSLATE_NOOP("WaitSteps", "initializing the random number generator"),
    QT_TRANSLATE_NOOP("WaitSteps", "testing the random number generator"),
    QT_TRANSLATE_NOOP("WaitSteps", "initializing the drive"),
    QT_TRANSLATE_NOOP("WaitSteps", "reading the initialization template"),
    QT_TRANSLATE_NOOP("WaitSteps", "saving the initialization template"),
    QT_TRANSLATE_NOOP("WaitSteps", "restoring the factory settings"),
    QT_TRANSLATE_NOOP("WaitSteps", "exporting the journal"),
};
static_assert(std::size(kSteps) == static_cast<size_t>(Step::ExportJournal) + 1, "a text for every step");

} // namespace

const char* logText(Step step)
{
    return kSteps[static_cast<size_t>(step)];
}

QString text(Step step)
{
    return QCoreApplication::translate("WaitSteps", logText(step));
}

} // namespace WaitSteps
