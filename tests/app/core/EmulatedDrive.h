#pragma once
// A drive for application tests: the in-process chip emulator behind a Device
// with the callback transport. The drive can be pulled out (every exchange
// then goes unanswered) and single answers can be scripted.

#include <atomic>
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

class EmulatedDrive {
public:
    using Script = std::function<std::optional<Bytes>(const Bytes& command)>;

    explicit EmulatedDrive(const std::string& serial = "STX10001",
                           const std::string& name = "Stolvex Virtual Drive 00 00", chipemu::ChipConfig config = {})
        : m_chip(std::make_shared<chipemu::Chip>(withSerial(config, serial))), m_state(std::make_shared<State>())
    {
        auto chip = m_chip;
        auto state = m_state;
        device = std::make_shared<Device>(BaseApplet::CCID, name, serial,
                                          CallbackTransport::factory([chip, state](const Bytes& command) -> Bytes {
                                              Script script;
                                              {
                                                  std::lock_guard<std::mutex> lock(state->mutex);
                                                  if (state->gone)
                                                      return {};
                                                  script = state->script;
                                                  if (mainCode(command) >= 0) {
                                                      state->codes.push_back(mainCode(command));
                                                      state->commands.push_back(command);
                                                  }
                                              }
                                              if (script)
                                                  if (auto answer = script(command))
                                                      return *answer;
                                              return chip->transmit(command);
                                          }));
    }

    chipemu::Chip& chip() { return *m_chip; }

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
};

// An answer of only a status word.
inline Bytes statusWord(uint16_t sw)
{
    return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)};
}

} // namespace apptest
