#pragma once
// What the initialization dialogs ask of a device off the GUI thread. Unlike
// DeviceOperations::restart, nothing here touches the application state, so
// these run on a pool thread; the caller reads the primary device again on
// the GUI thread when it has to.

#include <memory>

class Device;

namespace InitOperations {

// Restarts the device. A device that did not restart gets its session ended,
// as the restart would have done, and DeviceOperations::RestartFailed is
// thrown: the program then holds an older picture of the device than the
// device itself, which the caller reads again.
void restartKeepingState(const std::shared_ptr<Device>& device);

// Whether the device controller still holds the device (a null device is
// not held). Safe off the GUI thread: the controller locks its store.
bool stillHeld(const std::shared_ptr<Device>& device);

} // namespace InitOperations
