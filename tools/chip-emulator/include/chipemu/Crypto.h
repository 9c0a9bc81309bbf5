#pragma once

#include "chipemu/Bytes.h"

#include <string>

// The emulator's cryptography, all on libgcrypt.
namespace chipemu::crypto {

// Initializes libgcrypt once; safe to call from any thread, any number of times.
void init();

Bytes streebog256(const std::uint8_t* data, std::size_t size);
Bytes streebog512(const std::uint8_t* data, std::size_t size);
inline Bytes streebog256(const Bytes& b)
{
    return streebog256(b.data(), b.size());
}
Bytes hmacStreebog256(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* data, std::size_t size);
inline Bytes hmacStreebog256(const Bytes& key, const Bytes& data)
{
    return hmacStreebog256(key.data(), key.size(), data.data(), data.size());
}
// PBKDF2 with HMAC-Streebog-512.
Bytes pbkdf2Streebog512(const std::uint8_t* password, std::size_t passwordSize, const std::uint8_t* salt,
                        std::size_t saltSize, unsigned iterations, std::size_t outSize);
// KDF_GOSTR3411_2012_256: HMAC(key, 01 || label || 00 || seed || 01 00).
Bytes kdf256(const Bytes& key, const std::string& label, const Bytes& seed);

// Fills with random bytes; false on failure.
bool randomize(std::uint8_t* data, std::size_t size);

// Magma (GOST R 34.12-2015, 64-bit block) on libgcrypt's GOST 28147 with
// the TC26-Z S-box: libgcrypt reads key words and block halves
// little-endian, Magma big-endian.
class Magma {
public:
    explicit Magma(const std::uint8_t key[32]);
    ~Magma();
    Magma(const Magma&) = delete;
    Magma& operator=(const Magma&) = delete;
    bool ok() const { return m_handle != nullptr; }
    void encryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const;
    void decryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const;

private:
    void* m_handle = nullptr;
};

// GOST R 34.13-2015 CTR: counter block = iv (4 bytes) || 00 00 00 00, whole
// 8-byte segments.
Bytes magmaCtr(const Bytes& key, const std::uint8_t iv[4], const std::uint8_t* data, std::size_t size);
// GOST R 34.13-2015 MAC (OMAC1), full 8-byte output.
Bytes magmaOmac1(const Bytes& key, const std::uint8_t* data, std::size_t size);

} // namespace chipemu::crypto
