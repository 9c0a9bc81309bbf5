#pragma once

// Host side of the main applet's secure channel: a SESPAKE exchange opens it
// (establish), then every class-80 command is MACed and encrypted and every
// protected answer decrypted and verified under keys renewed every 1024 steps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "stolvex/SecureBuffer.h"
#include "stolvex/SespakeError.h"

// The protocol point for index 1 on curve 7, shared with the chip's applet:
// the point RFC 8133 publishes for id-GostR3410-2001-CryptoPro-A-ParamSet
// (the same curve as id-tc26-gost-3410-2012-256-paramSetB). X then Y, each
// most significant byte first. Public, not a secret.
inline constexpr std::array<uint8_t, 64> Qind = {
    0xa6, 0x9d, 0x51, 0xca, 0xf1, 0xa3, 0x09, 0xfa, 0x9e, 0x9b, 0x66, 0x18, 0x77, 0x59, 0xb0, 0x17,
    0x4c, 0x27, 0x4e, 0x08, 0x03, 0x56, 0xf2, 0x3c, 0xfc, 0xbf, 0xe8, 0x4d, 0x39, 0x6a, 0xd7, 0xbb, //
    0x5d, 0x26, 0xf2, 0x9e, 0xcc, 0x2e, 0x9a, 0xc0, 0x40, 0x4d, 0xcf, 0x79, 0x86, 0xfa, 0x55, 0xfe,
    0x94, 0x98, 0x63, 0x62, 0x17, 0x0f, 0x54, 0xb9, 0x61, 0x64, 0x26, 0xa6, 0x59, 0x78, 0x6d, 0xac,
};

// An unprotected answer: data and status word, wiped on release.
using ChannelPlaintext = stolvex::WipingBytes;

// Input of SecureChannel::establish, built by the Device for one opening.
struct SecureChannelSettings {
    using Bytes = std::vector<uint8_t>;

    // Returns count random bytes from the chip (GET RANDOM). The exchange
    // still asks for them, but they travel in the clear and so never become
    // the host's secret scalar.
    using RandomCallback = std::function<Bytes(size_t count)>;
    // Sends U1 (INIT SECURE CHANNEL) and returns U2; sends MACa (FINISH
    // SECURE CHANNEL) and returns MACb. Points in wire order (each coordinate
    // most significant byte first).
    using ExchangeCallback = std::function<Bytes(const Bytes& message)>;
    // Source of the host's secret SESPAKE scalar. Empty means the engine's
    // generator seeded from the system source; tests replay published
    // exchanges through it.
    using HostRandom = std::function<void(uint8_t* out, size_t count)>;

    uint32_t curveId = 7;              // ZKR_CURVE_TC26_256_B
    std::array<uint8_t, 4> identity{}; // account id from the record, little-endian
    uint8_t qindIndex = 1;
    const uint8_t* qind = Qind.data(); // 64 bytes, must outlive establish
    SecureBuffer salt;                 // the record's 16-byte salt; a longer one is cut

    RandomCallback random;
    ExchangeCallback firstMessage;
    ExchangeCallback confirmation;
    HostRandom hostRandom;
};

class SecureChannel {
public:
    static constexpr size_t kWorkBufferSize = 512;
    static constexpr size_t kMacSize = 4;
    static constexpr uint32_t kKeyRenewalPeriod = 1024;
    static constexpr size_t kMaxProtectedLc = 250;
    static constexpr size_t kMinProtectedAnswer = 6;
    static constexpr size_t kMaxProtectedAnswer = 258;
    static constexpr size_t kKeySize = 32;

    SecureChannel();
    ~SecureChannel();
    SecureChannel(const SecureChannel&) = delete;
    SecureChannel& operator=(const SecureChannel&) = delete;

    bool isEstablished() const { return m_established; }

    // Back to the released state: not established, keys and counter zero.
    void release();

    // Runs the SESPAKE opening. Returns an empty pointer on success, otherwise
    // the exception that ended it (SespakeError, or what a callback threw);
    // the channel is then released. Never throws itself.
    std::exception_ptr establish(const SecureChannelSettings& settings, const uint8_t* password, size_t passwordLength);

    // Re-derives the keys when the counter is a multiple of 1024.
    ZkrRet updateKeys();

    // In place; buf must hold at least length + 5 bytes. Returns the
    // protected length, or 0 when the command cannot be protected (the
    // counter is then unchanged). Throws SespakeError when the key update
    // fails.
    size_t encrypt_capdu(uint8_t* buf, size_t length);
    // In place. Returns the length of data and status word, 2 for a bare
    // status word, or 0 when the answer is not accepted (length or MAC; after
    // a MAC failure the bytes are overwritten). Throws SespakeError when the
    // key update fails.
    size_t decrypt_rapdu(uint8_t* buf, size_t length);

    // Copying forms over a 512-byte work buffer that is wiped on every path.
    // Empty result when the in-place operation gave 0 or the input exceeds
    // the work buffer.
    std::vector<uint8_t> encrypt(const uint8_t* command, size_t length);
    std::vector<uint8_t> encrypt(const std::vector<uint8_t>& command)
    {
        return encrypt(command.data(), command.size());
    }
    std::vector<uint8_t> encrypt(const SecureBuffer& command) { return encrypt(command.data(), command.size()); }
    ChannelPlaintext decrypt(const uint8_t* answer, size_t length);
    ChannelPlaintext decrypt(const std::vector<uint8_t>& answer) { return decrypt(answer.data(), answer.size()); }
    ChannelPlaintext decrypt(const SecureBuffer& answer) { return decrypt(answer.data(), answer.size()); }

    // The message counter (0 right after opening).
    uint32_t counter() const { return m_keys.counter; }

private:
    bool m_established = false;
    // Contiguous so that release and the destructor wipe them as one block.
    struct Keys {
        uint8_t master[kKeySize];
        uint8_t sm[kKeySize];
        uint8_t mac[kKeySize];
        uint32_t counter;
    };
    static_assert(sizeof(Keys) == 100, "key block must be 100 bytes");
    Keys m_keys;

    struct Scratch;
    struct Work;
    size_t protect(uint8_t* buf, size_t length, Scratch& scratch);
    size_t unprotect(uint8_t* buf, size_t length, Scratch& scratch);
    void advanceCounter();

    friend class SecureChannelTestAccess;
};
