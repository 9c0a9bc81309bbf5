#pragma once
// A drive for application tests: the in-process chip emulator behind a Device
// with the callback transport. The drive can enter and leave the device
// controller as a monitored drive would, be pulled out (every exchange then
// goes unanswered), and single answers can be scripted.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chipemu/Chip.h"
#include "stolvex/CallbackTransport.h"
#include "stolvex/Device.h"

namespace apptest {

using Bytes = std::vector<uint8_t>;

// Main-applet operation code of a clear or protected command (P1 | P2 with
// the protection bit removed).
inline int mainCode(const Bytes& c)
{
    if (c.size() < 4 || c[0] != 0x80 || c[1] != 0xA6)
        return -1;
    return (c[2] & 0xFE) | c[3];
}

// Main-applet operation codes as mainCode gives them.
namespace opcodes {
constexpr int kGetVersion = 0x00;
constexpr int kGetIds = 0x02;
constexpr int kGetJournal = 0x07;
constexpr int kGetInfo = 0x0A;
constexpr int kCreateAccount = 0x10;
constexpr int kModifyAccount = 0x11;
constexpr int kDeleteAccount = 0x12;
constexpr int kUpdatePrng = 0x14;
constexpr int kUpdateJournal = 0x15;
constexpr int kClearCard = 0x16;
constexpr int kLifecycle = 0x17;
constexpr int kCipherType = 0x18;
constexpr int kGenerateKey = 0x19;
constexpr int kSetInfo = 0x1A;
constexpr int kTunnelling = 0x1C;
constexpr int kInitSecureChannel = 0x20;
constexpr int kReboot = 0x30;
constexpr int kDiskConnection = 0x31;
constexpr int kCheckPassword = 0x40;
constexpr int kModifyPassword = 0x41;
constexpr int kGuestMode = 0x42;
constexpr int kSetAdminKey = 0x45;
} // namespace opcodes

class EmulatedDrive {
public:
    using Script = std::function<std::optional<Bytes>(const Bytes& command)>;

    explicit EmulatedDrive(const std::string& serial = "STX10001",
                           const std::string& name = "Stolvex Virtual Drive 00 00", chipemu::ChipConfig config = {});
    // Leaves the controller if it is still there.
    ~EmulatedDrive();
    EmulatedDrive(const EmulatedDrive&) = delete;
    EmulatedDrive& operator=(const EmulatedDrive&) = delete;

    chipemu::Chip& chip() { return *m_chip; }

    // The device enters the controller, as when the monitor finds the drive.
    // After the first time it is a new Device (device changes), as a drive
    // that came back is.
    void insert();
    // The device leaves the controller (if it is there); the chip still
    // answers, so the drive can be inserted again.
    void remove();

    // Every exchange from now on goes unanswered, as after pulling the drive.
    void pullOut()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->gone = true;
    }
    void script(Script s)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->script = std::move(s);
    }
    // The main-applet operation codes sent so far, in order.
    std::vector<int> codes()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->codes;
    }
    // The main-applet commands sent so far (clear ones readable), in order.
    std::vector<Bytes> commands()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->commands;
    }
    void clearCodes()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->codes.clear();
        m_state->commands.clear();
    }

    // Signs in as the administrator with the factory password.
    bool signInAdmin();
    // Initializes the drive with one user account (id 1, LUN 1 read/write)
    // and signs out; the user's password is kUserPassword.
    void initializeWithUser();
    // Writes the master-key store image directly, keys with the given
    // creation times (oldest first).
    void storeMasterKeys(const std::vector<std::pair<Bytes, uint32_t>>& keys);

    std::shared_ptr<Device> device;

    static const Bytes kUserPassword;

private:
    struct State {
        std::mutex mutex;
        bool gone = false;
        Script script;
        std::vector<int> codes;
        std::vector<Bytes> commands;
    };
    static chipemu::ChipConfig withSerial(chipemu::ChipConfig c, const std::string& serial)
    {
        c.serial = serial;
        return c;
    }

    std::shared_ptr<chipemu::Chip> m_chip;
    std::shared_ptr<State> m_state;
    bool m_inserted = false;
    bool m_wasInserted = false;

    std::shared_ptr<Device> makeDevice(const std::string& name) const;
};

// An answer of only a status word.
inline Bytes statusWord(uint16_t sw)
{
    return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)};
}

// A script of a drive that refuses to restart: the restart command is
// answered with 670B, the drive stays in the process as it is.
inline std::optional<Bytes> refuseRestart(const Bytes& command)
{
    if (mainCode(command) == opcodes::kReboot)
        return statusWord(0x670B);
    return std::nullopt;
}

// Writes the chip's device-information storage straight to the chip, past
// the library's checks and stamps, as if the chip's own state changed.
void writeChipStorage(chipemu::Chip& chip, uint16_t offset, const Bytes& bytes);

// A script that answers the n-th command of `op` (0 = the first, as
// mainCode gives it) with `sw` and leaves every other to the chip.
EmulatedDrive::Script failNth(int op, uint16_t sw, int n = 0);

} // namespace apptest
