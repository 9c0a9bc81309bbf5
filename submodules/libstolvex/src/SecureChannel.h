#pragma once

// Host side of the main applet's secure channel: a SESPAKE exchange opens it
// (establish), then every class-80 command is MACed and encrypted and every
// protected answer decrypted and verified under keys renewed every 1024 steps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SespakeError.h"

// Input of SecureChannel::establish, built by the Device for one opening.
struct SecureChannelSettings
{
    using Bytes = std::vector<uint8_t>;

    // Returns count random bytes from the chip (GET RANDOM).
    using RandomCallback = std::function<Bytes(size_t count)>;
    // Sends U1 (INIT SECURE CHANNEL) and returns U2; sends MACa (FINISH
    // SECURE CHANNEL) and returns MACb. Both in wire order.
    using ExchangeCallback = std::function<Bytes(const Bytes &message)>;
    // Host-side random source for the ephemeral SESPAKE scalar. Left empty it
    // is the engine's generator seeded from the system source; tests set it to
    // replay published exchanges.
    using HostRandom = std::function<void(uint8_t *out, size_t count)>;

    uint32_t curveId = 7; // ZKR_CURVE_TC26_256_B
    std::array<uint8_t, 4> identity{}; // account id, little-endian
    uint8_t qindIndex = 1;
    const uint8_t *qind = nullptr; // 64 bytes: X then Y, big-endian each
    Bytes salt;                    // 16 bytes of the account record

    RandomCallback random;
    ExchangeCallback firstMessage;
    ExchangeCallback confirmation;
    HostRandom hostRandom;

    ~SecureChannelSettings();
};

// The protocol point for index 1 on curve 7, shared with the chip's applet.
// It is the point RFC 8133 publishes for id-GostR3410-2001-CryptoPro-A-ParamSet
// (= id-tc26-gost-3410-2012-256-paramSetB): X then Y, big-endian each.
extern const std::array<uint8_t, 64> Qind;

class SecureChannel
{
public:
    static constexpr size_t WORK_BUFFER_SIZE = 512;
    static constexpr size_t MAC_SIZE = 4;
    static constexpr uint32_t KEY_RENEWAL_PERIOD = 1024;
    static constexpr size_t MAX_PROTECTED_LC = 250;
    static constexpr size_t MIN_PROTECTED_ANSWER = 6;
    static constexpr size_t MAX_PROTECTED_ANSWER = 258;

    SecureChannel();
    ~SecureChannel();
    SecureChannel(const SecureChannel &) = delete;
    SecureChannel &operator=(const SecureChannel &) = delete;

    bool isEstablished() const { return m_established; }

    // Back to the released state: not established, keys and counter zero.
    void release();

    // Runs the SESPAKE opening. Returns an empty pointer on success, otherwise
    // the exception that ended it (SespakeError, or what a callback threw).
    // Never throws itself.
    std::exception_ptr establish(const SecureChannelSettings &settings,
                                 const uint8_t *password, size_t passwordLength);

    // Re-derives the keys when the counter is a multiple of 1024.
    int updateKeys(); // ZkrRet

    // In place; buf must hold at least length + 5 bytes. Returns the
    // protected length, or 0 when the command cannot be protected (the
    // counter is then unchanged). Throws SespakeError on key-update failure.
    size_t encrypt_capdu(uint8_t *buf, size_t length);
    // In place. Returns data + status-word length, 2 for a bare status word,
    // or 0 when the answer is not accepted (length or MAC). Throws
    // SespakeError on key-update failure.
    size_t decrypt_rapdu(uint8_t *buf, size_t length);

    // Copying forms over a 512-byte work buffer that is wiped on every path.
    // Empty result when the in-place operation gave 0 or the input exceeds
    // the work buffer.
    std::vector<uint8_t> encrypt(const std::vector<uint8_t> &command);
    std::vector<uint8_t> decrypt(const std::vector<uint8_t> &answer);

    uint32_t counter() const { return m_keys.counter; }

private:
    bool m_established = false;
    // Contiguous so that release and the destructor wipe them as one block.
    struct Keys
    {
        uint8_t master[32];
        uint8_t sm[32];
        uint8_t mac[32];
        uint32_t counter;
    };
    static_assert(sizeof(Keys) == 100, "key block must be 100 bytes");
    Keys m_keys;

    void zeroKeys();
    void step();

    friend class SecureChannelTestAccess;
};
