#pragma once
// The steps the files of the device operations share (device_operations.h
// is their contract): included by those files alone.

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "core/device_operations.h"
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

// Puts the drive in PendingInits before anything changes it, with the trace
// its entry is judged by: the time in INFO, which the initialization writes,
// and the record the drive holds now, which a cut before the record leaves.
// With LIFECYCLELAST (the life cycle is the initialization's last command)
// also the life cycle it holds now: that life cycle where the drive held
// another tells the end. Only reads go to the drive before the first write
// succeeded.
std::string beginInitialization(const std::shared_ptr<Device>& device, const AdditionalInitInformation& info,
                                bool lifecycleLast);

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
