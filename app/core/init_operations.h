#pragma once
// What the initialization dialogs ask off the GUI thread, beside the device
// operations: nothing here touches the application state.

#include <memory>

class Device;

namespace InitOperations {

// Whether the device controller still holds this very device for its drive
// (a null device is not held). A drive that left and came back is held as a
// new object, without the session the old one had, so the old object is no
// longer held. Safe off the GUI thread: the controller locks its store.
bool stillHeld(const std::shared_ptr<Device>& device);

} // namespace InitOperations
