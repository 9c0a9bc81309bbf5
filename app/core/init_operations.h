#pragma once
// What the initialization dialogs ask off the GUI thread, beside the device
// operations: nothing here touches the application state.

#include <memory>

class Device;
struct AdditionalData;

namespace InitOperations {

// Whether an initialization ran to its end, judged by the descriptive record
// it writes after the user account, its password and policy: the record's
// first piece and its last (the time of initialization) must both be
// written. A drive that a pulled plug, a crash or a quit left with an account
// but no whole record is not initialized, so it can be initialized again.
// The life cycle and the partition's cipher type come later still but tell
// nothing: the administrator switches the life cycle himself.
bool initializationFinished(const AdditionalData& record);

} // namespace InitOperations
