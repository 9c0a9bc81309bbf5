// The generator's seeding: a device's own, with its new master key, and a
// slave's from its master (device_operations.h).
#include "core/device_operations.h"

#include "core/device_operations_steps.h"
#include "core/global_libstolvex_helper.h"
#include "stolvex/Device.h"
#include "stolvex/InitDSChObj.h"
#include "stolvex/SecureBuffer.h"
#include "stolvex/Wipe.h"
#include "ui/framework/app_log.h"
#include "zkr_random.h"

namespace DeviceOperations {

namespace {

constexpr std::size_t kSeedSize = 36;
constexpr std::size_t kMasterKeySize = 32;

} // namespace

SeedingFailed::SeedingFailed(Step step, std::exception_ptr cause)
    : std::runtime_error("Seeding the device's generator failed"), m_step(step), m_cause(std::move(cause))
{
}

SeedResult seedGeneratorAndAddMasterKey(const std::shared_ptr<Device>& device, std::vector<uint8_t>& seed)
{
    using Step = SeedingFailed::Step;
    stolvex::WipeGuard wipeSeed(seed);
    uint64_t mac = 0;
    stolvex::WipeGuard wipeMac(&mac, sizeof(mac));
    // The size is tested first, so seedMac is never given a seed of another length: 35 bytes end
    // in MacFailed before any command.
    if (seed.size() != kSeedSize || !seedMac(seed, mac)) {
        zkr_rng_clear(seed.data(), seed.size());
        return SeedResult::MacFailed;
    }
    seedingStep(Step::Seed, [&] { device->updateInternalDSPState(seed, mac); });
    // Wiped as soon as the device has them, not at return, so that neither outlives its use while
    // the key commands run. The guards cover the path where the update throws.
    zkr_rng_clear(seed.data(), seed.size());
    zkr_rng_clear(&mac, sizeof(mac));

    std::vector<uint8_t> key =
        seedingStep(Step::KeyDraw, [&] { return device->generateRandomSequence(kMasterKeySize); });
    // Guards the key before its length is checked, so a key of the wrong length is wiped as well.
    stolvex::WipeGuard wipeKey(key);
    // Thrown inside seedingStep so that a wrong length is reported under KeyDraw, like a failed
    // command. A 31-byte answer stops here and nothing is stored.
    if (key.size() != kMasterKeySize)
        seedingStep(Step::KeyDraw, [] { throw UserFacingError(tr("The device returned a key of the wrong length")); });
    seedingStep(Step::KeyStore, [&] { device->addMasterKey(key); });
    zkr_rng_clear(key.data(), key.size());
    return SeedResult::Seeded;
}

SlaveSeeding seedSlaveGenerator(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave)
{
    SecureBuffer password = genAdminPasswordForSlaveDev(master, slave);
    SlaveSignOut signOut(slave);
    // Armed before the sign-in is tried, because a sign-in that fails midway may leave a session
    // the host does not know of. From here on, every return and every throw signs the slave out.
    signOut.arm();
    if (!slaveTakes(password, APP_LOG_WARNING, "The slave device refused the derived administrator password",
                    [&slave](std::vector<uint8_t>& bytes) { return slave->signIn(0, bytes); }))
        return SlaveSeeding::KeyRefused;

    InitDSChObj seed;
    stolvex::WipeGuard wipeSeed(seed.seed);
    stolvex::WipeGuard wipeMac(&seed.mac, sizeof(seed.mac));
    // A seed whose MAC could not be computed is never sent.
    if (!genNewDeviceDSChBy(master, seed))
        return SlaveSeeding::MacFailed;
    seedingStep(SeedingFailed::Step::Seed, [&] {
        // Logs the device's own error, then passes it on so that seedingStep still sees the
        // failure and can name the step.
        try {
            slave->updateInternalDSPState(seed.seed, seed.mac);
        } catch (const std::exception& e) {
            APP_LOG(APP_LOG_ERROR, "Updating the PDSCh state failed: %s", e.what());
            throw;
        }
    });
    // Signs out explicitly so that an error here reaches the caller; the destructor of signOut,
    // still armed, would only log it.
    slave->signOut();
    return SlaveSeeding::Seeded;
}

} // namespace DeviceOperations
