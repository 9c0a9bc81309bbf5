#pragma once
// What the initialization dialogs ask off the GUI thread, beside the device
// operations: nothing here touches the application state.

#include <memory>

class Device;

namespace InitOperations {

// Whether the device controller still holds the device (a null device is
// not held). Safe off the GUI thread: the controller locks its store.
bool stillHeld(const std::shared_ptr<Device>& device);

} // namespace InitOperations
