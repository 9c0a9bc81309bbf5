#pragma once
#include "ui/device_error_text.h"
// Device operations that windows ask for, each done in one place: seeding a
// device's generator and adding a master key, clearing a memory card,
// switching the open partition's life cycle, restarting a device, and the
// sign-out that ends every command on a slave device.
//
// They run on the calling thread and send their commands synchronously.
// Device errors leave them as exceptions unless a function says otherwise.
// Seeds, MACs and keys are overwritten before their memory is released, on
// every path.

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "stolvex/StolvexApplet.h"

class Device;

namespace DeviceOperations {

// The Magma-OMAC1 of SEED under the seed-authentication key, its 8 bytes as
// a little-endian number. False, MAC untouched and an error log line, when
// the engine fails.
bool seedMac(const std::vector<uint8_t>& seed, uint64_t& mac);

enum class SeedResult { Seeded, MacFailed };

// Gives the device's generator SEED with its MAC, then stores 32 random bytes
// from the device as a new master key. MacFailed: nothing was sent. SEED is
// wiped before returning or throwing.
SeedResult seedGeneratorAndAddMasterKey(const std::shared_ptr<Device>& device, std::vector<uint8_t>& seed);

// Clears the memory card of LUN; with NEWKEY the device first generates a new
// encryption key for it.
void clearMemoryCard(const std::shared_ptr<Device>& device, uint8_t lun, bool newKey);

// A restart that did not happen. what() is the user's sentence: the restart
// failed, why, and that the drive must be plugged in again (UTF-8).
class RestartFailed : public UserFacingError {
public:
    explicit RestartFailed(const QString& cause);
    QString text() const { return QString::fromUtf8(what()); }
};

// Restarts the device. A device that did not restart is still attached and
// holds the change that asked for the restart, while the program holds what
// it read before. Its session is ended, as the restart would have done; when
// it is the primary device the application state reads it again (so that the
// windows show it as it is). Then RestartFailed.
void restart(const std::shared_ptr<Device>& device);

// Switches the open partition's life cycle, then restarts the device into it
// (RestartFailed as restart()).
void switchLifecycleAndRestart(const std::shared_ptr<Device>& device, StolvexApplet::LIFECYCLE_STATE state);

// Signs a slave out when it goes out of scope, however the command ends:
// whenever a session or a secure channel is open, and always once armed (the
// host may already have forgotten a session that a failed command left on
// the chip). A slave that no longer answers leaves a log line, and the host
// forgets the session anyway.
class SlaveSignOut {
public:
    explicit SlaveSignOut(std::shared_ptr<Device> slave);
    ~SlaveSignOut();
    SlaveSignOut(const SlaveSignOut&) = delete;
    SlaveSignOut& operator=(const SlaveSignOut&) = delete;

    // Called right before the command signs the slave in.
    void arm() { m_armed = true; }

private:
    std::shared_ptr<Device> m_slave;
    bool m_armed = false;
};

} // namespace DeviceOperations
