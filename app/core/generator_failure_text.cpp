/*
 * Turns a failed seeding, or a control that got no random numbers, into one translated text for
 * the user. Both functions take the reason from DeviceErrors and put it into a sentence at %1;
 * seedingStep picks the sentence by the step that failed, controlNotCarriedOut by whether the
 * device answered at all.
 */
#include "core/generator_failure_text.h"

#include <QCoreApplication>

#include "core/device_operations.h"
#include "ui/messages/device_error_text.h"

namespace GeneratorFailureText {

// The texts keep the main window's translation context, where they were
// first shown.
QString seedingStep(const DeviceOperations::SeedingFailed& failed)
{
    const QString reason = DeviceErrors::userText(failed.cause());
    QString step;
    // The step decides what the user is told about the device: after Seed the generator is as
    // before, after KeyDraw or KeyStore it has already taken its new seed.
    switch (failed.step()) {
    case DeviceOperations::SeedingFailed::Step::Seed:
        step = QCoreApplication::translate("MainWindow",
                                           "The device did not accept the new seed of its generator: %1\nThe "
                                           "generator keeps its previous state and no master key was added.");
        break;
    case DeviceOperations::SeedingFailed::Step::KeyDraw:
        step = QCoreApplication::translate("MainWindow",
                                           "The generator was seeded, but the device gave no random numbers for "
                                           "the new master key: %1\nNo master key was added.");
        break;
    case DeviceOperations::SeedingFailed::Step::KeyStore:
        step = QCoreApplication::translate("MainWindow",
                                           "The generator was seeded, but the new master key could not be stored "
                                           "on the device: %1\nNo master key was added.");
        break;
    }
    // The reason goes in after the translation, so that the source text looked up stays constant.
    return step.arg(reason);
}

QString controlNotCarriedOut(const std::exception_ptr& cause)
{
    QString reason = DeviceErrors::userText(cause);
    // A silent drive is told so, without advice about its generator.
    if (DeviceErrors::driveDidNotAnswer(cause))
        return QCoreApplication::translate("MainWindow",
                                           "The regulatory control of the PDSCH could not be carried out.\n%1")
            .arg(reason);
    // Filled through the pointer and read only when isUnnamedRefusal returns true; the bare code
    // then replaces the general reason.
    QString code;
    if (DeviceErrors::isUnnamedRefusal(cause, &code))
        reason = QCoreApplication::translate("MainWindow", "The device refused the request (code %1).").arg(code);
    return QCoreApplication::translate(
               "MainWindow", "The regulatory control of the PDSCH could not be carried out: the device gave no random "
                             "numbers for the test.\n%1\nRepeat the control; if the device refuses again, initialize "
                             "its PDSCh.")
        .arg(reason);
}

} // namespace GeneratorFailureText
