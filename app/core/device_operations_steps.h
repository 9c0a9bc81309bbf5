#pragma once
// The steps the files of the device operations share (device_operations.h
// is their contract): included by those files alone.

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "core/device_operations.h"
#include "core/pending_inits.h"
#include "stolvex/DeviceRetired.h"
#include "stolvex/SecureBuffer.h"
#include "stolvex/Wipe.h"
#include "ui/framework/app_log.h"

class Device;

namespace DeviceOperations {

// The operations' user texts, in the context "DeviceOperations".
QString tr(const char* text);

// Runs one step; its failure leaves as SeedingFailed of that step. The door's
// refusal of a drive that left is no step's failure and leaves as it is.
template <typename F> inline auto seedingStep(SeedingFailed::Step step, F&& call) -> decltype(call())
{
    try {
        return call();
    } catch (const DeviceRetired&) {
        throw;
    } catch (...) {
        throw SeedingFailed(step, std::current_exception());
    }
}

// An initialization's entry in PendingInits.
struct BegunInitialization {
    std::string serial;
    PendingInits::Trace trace;
};

// Puts the drive in PendingInits before anything changes it, with the trace
// its entry is judged by: the time in INFO, which the initialization writes,
// the record the drive holds now, which a cut before the record leaves, and
// the life cycle it holds now: the read-only one the initialization sets
// where the drive held another tells its end (the wizard sends it last; the
// slave's last command sets again the administrator key it was given
// before). Only reads go to the drive before the first write succeeded.
BegunInitialization beginInitialization(const std::shared_ptr<Device>& device, const AdditionalInitInformation& info);

// Removes the entry of an initialization that ran to its end. Empty when it
// went, else what the user is told (see initDevice).
QString endInitialization(const BegunInitialization& begun);

// Whether the slave took SECRET: the answer of CALL, given the secret's bytes
// (wiped afterwards), or false after a failure, logged at LEVEL as FAILED
// with its reason.
template <class Call> bool slaveTakes(const SecureBuffer& secret, AppLogLevel level, const char* failed, Call call)
{
    try {
        std::vector<uint8_t> bytes = secret.toVector();
        stolvex::WipeGuard wipe(bytes);
        return call(bytes);
    } catch (const std::exception& e) {
        APP_LOG(level, "%s: %s", failed, e.what());
    }
    return false;
}

} // namespace DeviceOperations
