#pragma once
// What an administrator reads when a device's generator could not be seeded
// or controlled: the step that failed and its reason. The main window and the
// administration dialog (for another drive) show the same sentences.

#include <QString>

#include <exception>

namespace DeviceOperations {
class SeedingFailed;
}

namespace GeneratorFailureText {

// The step the seeding stopped at, its reason and what is left on the device.
QString seedingStep(const DeviceOperations::SeedingFailed& failed);

// The regulatory control that could not run, its reason and what to do.
QString controlNotCarriedOut(const std::exception_ptr& cause);

} // namespace GeneratorFailureText
