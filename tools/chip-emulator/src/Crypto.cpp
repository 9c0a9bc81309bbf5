/*
 * Wraps libgcrypt's GOST algorithms for the emulator: Streebog hashes, HMAC and key derivation,
 * random bytes, and the Magma block cipher with its CTR and OMAC1 modes. Each path into the
 * library runs init first. Magma objects borrow keyed cipher handles from a small cache per
 * thread, and both modes are built here from single-block encryptions. Most failures show as an
 * empty result, so callers have to look at the size.
 */
#include "chipemu/Crypto.h"

#include <gcrypt.h>

#include <cstring>
#include <mutex>

namespace chipemu::crypto {

// Runs once per process however many threads call it. Secure memory must be turned off before
// initialization is declared finished.
void init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

namespace {
Bytes hashOnce(int algo, std::size_t len, const std::uint8_t* data, std::size_t size)
{
    init();
    Bytes out(len);
    gcry_md_hash_buffer(algo, out.data(), data, size);
    return out;
}
} // namespace

Bytes streebog256(const std::uint8_t* data, std::size_t size)
{
    return hashOnce(GCRY_MD_STRIBOG256, 32, data, size);
}

Bytes streebog512(const std::uint8_t* data, std::size_t size)
{
    return hashOnce(GCRY_MD_STRIBOG512, 64, data, size);
}

// Returns an empty value if any libgcrypt step fails; those calls return zero on success, hence
// the negations. The handle is closed either way.
Bytes hmacStreebog256(const std::uint8_t* key, std::size_t keySize, const std::uint8_t* data, std::size_t size)
{
    init();
    gcry_mac_hd_t h;
    if (gcry_mac_open(&h, GCRY_MAC_HMAC_STRIBOG256, 0, nullptr))
        return {};
    Bytes out(32);
    std::size_t len = out.size();
    bool ok = !gcry_mac_setkey(h, key, keySize) && !gcry_mac_write(h, data, size) &&
              !gcry_mac_read(h, out.data(), &len) && len == 32;
    gcry_mac_close(h);
    if (!ok)
        out.clear();
    return out;
}

Bytes pbkdf2Streebog512(const std::uint8_t* password, std::size_t passwordSize, const std::uint8_t* salt,
                        std::size_t saltSize, unsigned iterations, std::size_t outSize)
{
    init();
    Bytes out(outSize);
    if (gcry_kdf_derive(password, passwordSize, GCRY_KDF_PBKDF2, GCRY_MD_STRIBOG512, salt, saltSize, iterations,
                        outSize, out.data()))
        out.clear();
    return out;
}

// The HMAC input is 01, label, 00, seed, 01 00. The last two bytes are the output length, 256
// bits, high byte first.
Bytes kdf256(const Bytes& key, const std::string& label, const Bytes& seed)
{
    Bytes in;
    in.push_back(1);
    in.insert(in.end(), label.begin(), label.end());
    in.push_back(0);
    in.insert(in.end(), seed.begin(), seed.end());
    in.push_back(1);
    in.push_back(0);
    return hmacStreebog256(key, in);
}

bool randomize(std::uint8_t* data, std::size_t size)
{
    init();
    // gcry_randomize has no return value to test, so this function reports success.
    gcry_randomize(data, size, GCRY_STRONG_RANDOM);
    return true;
}

namespace {

// Secure messaging keys one cipher four times per protected command with only
// two keys (SM and MAC) in play: keep the last few keyed handles per thread
// instead of opening and keying libgcrypt ciphers on every use.
class KeyedHandles {
public:
    ~KeyedHandles()
    {
        for (Slot& s : m_slots)
            drop(s);
    }

    // Returns the handle for a key, making one on a miss. The cache keeps ownership: the caller
    // must not close it, and it stays valid until the fourth further new key on this thread evicts
    // it.
    gcry_cipher_hd_t get(const std::uint8_t key[32])
    {
        for (Slot& s : m_slots)
            if (s.handle && std::memcmp(s.key, key, 32) == 0)
                return s.handle;
        gcry_cipher_hd_t h;
        if (gcry_cipher_open(&h, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB, 0))
            return nullptr;
        std::uint8_t k[32];
        // libgcrypt's GOST 28147 takes each 32-bit key word low byte first, Magma high byte first,
        // so bytes turn round within each word: 00 01 02 03 becomes 03 02 01 00. Cache lookups use
        // the key in its original order.
        for (int w = 0; w < 8; ++w)
            for (int i = 0; i < 4; ++i)
                k[4 * w + i] = key[4 * w + 3 - i];
        static char sbox[] = "1.2.643.7.1.2.5.1.1"; // TC26-Z
        bool ok = !gcry_cipher_ctl(h, GCRYCTL_SET_SBOX, sbox, 0) && !gcry_cipher_setkey(h, k, 32);
        wipe(k, sizeof k);
        // A failed setup leaves the slots untouched.
        if (!ok) {
            gcry_cipher_close(h);
            return nullptr;
        }
        // Slots are replaced in turn, not by last use. The old handle is closed and its key wiped
        // before the slot is filled again.
        Slot& s = m_slots[m_next];
        m_next = (m_next + 1) % kSlots;
        drop(s);
        std::memcpy(s.key, key, 32);
        s.handle = h;
        return h;
    }

private:
    struct Slot {
        std::uint8_t key[32] = {};
        gcry_cipher_hd_t handle = nullptr;
    };
    static constexpr std::size_t kSlots = 4;

    static void drop(Slot& s)
    {
        if (s.handle)
            gcry_cipher_close(s.handle);
        s.handle = nullptr;
        wipe(s.key, sizeof s.key);
    }

    Slot m_slots[kSlots];
    std::size_t m_next = 0;
};

} // namespace

Magma::Magma(const std::uint8_t key[32])
{
    init();
    // One cache per thread, so no locking is needed; a Magma object must be used on the thread
    // that made it. A null handle means the setup failed, and callers check ok() first.
    static thread_local KeyedHandles handles;
    m_handle = handles.get(key);
}

// The handle belongs to the per-thread cache.
Magma::~Magma() = default;

void Magma::encryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const
{
    // Magma and libgcrypt order the block's bytes oppositely, so it is reversed on the way in and
    // out. Working in a local copy lets in and out be the same buffer, which magmaOmac1 relies on.
    std::uint8_t r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = in[7 - i];
    gcry_cipher_encrypt(static_cast<gcry_cipher_hd_t>(m_handle), r, 8, nullptr, 0);
    for (int i = 0; i < 8; ++i)
        out[i] = r[7 - i];
}

void Magma::decryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const
{
    std::uint8_t r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = in[7 - i];
    gcry_cipher_decrypt(static_cast<gcry_cipher_hd_t>(m_handle), r, 8, nullptr, 0);
    for (int i = 0; i < 8; ++i)
        out[i] = r[7 - i];
}

// The keystream is XORed onto the data, so the same call encrypts and decrypts. A key that is not
// 32 bytes long gives an empty result.
Bytes magmaCtr(const Bytes& key, const std::uint8_t iv[4], const std::uint8_t* data, std::size_t size)
{
    if (key.size() != 32)
        return {};
    Magma m(key.data());
    if (!m.ok())
        return {};
    // The IV fills the upper four bytes and the block counter starts at zero in the lower four.
    std::uint8_t ctr[8] = {iv[0], iv[1], iv[2], iv[3], 0, 0, 0, 0};
    Bytes out(data, data + size);
    std::uint8_t ks[8];
    for (std::size_t off = 0; off < size; off += 8) {
        m.encryptBlock(ctr, ks);
        // A short last block uses part of the keystream: 13 bytes take 8 and then 5, with no
        // padding.
        for (std::size_t i = 0; i < 8 && off + i < size; ++i)
            out[off + i] ^= ks[i];
        // Adds one from the last byte upwards and carries on only while a byte rolls over from FF
        // to 00.
        for (int i = 7; i >= 0; --i)
            if (++ctr[i] != 0)
                break;
    }
    wipe(ks, sizeof ks);
    return out;
}

namespace {
// Doubles the block as a 64-bit field element: shift left by one, and fold a lost top bit back in
// with 0x1B.
void shiftLeft(std::uint8_t b[8])
{
    bool msb = b[0] & 0x80;
    for (int i = 0; i < 7; ++i)
        b[i] = static_cast<std::uint8_t>(b[i] << 1 | b[i + 1] >> 7);
    b[7] = static_cast<std::uint8_t>(b[7] << 1);
    if (msb)
        b[7] ^= 0x1B;
}
} // namespace

Bytes magmaOmac1(const Bytes& key, const std::uint8_t* data, std::size_t size)
{
    if (key.size() != 32)
        return {};
    Magma m(key.data());
    if (!m.ok())
        return {};
    // Encrypting a zero block and doubling it gives k1; doubling again gives k2. Which one is used
    // depends on whether the last block is full.
    std::uint8_t k1[8] = {0};
    m.encryptBlock(k1, k1);
    shiftLeft(k1);
    std::uint8_t k2[8];
    std::memcpy(k2, k1, 8);
    shiftLeft(k2);

    std::uint8_t state[8] = {0};
    // The last block is held back even when it is full: 16 bytes give one block here and 8 left
    // over, 36 bytes give four and 4 left over.
    std::size_t full = size == 0 ? 0 : (size - 1) / 8; // blocks before the last
    for (std::size_t b = 0; b < full; ++b) {
        for (int i = 0; i < 8; ++i)
            state[i] ^= data[8 * b + i];
        m.encryptBlock(state, state);
    }
    std::size_t rest = size - 8 * full;
    std::uint8_t last[8] = {0};
    if (rest)
        std::memcpy(last, data + 8 * full, rest);
    const std::uint8_t* k = k1;
    // A short or empty last block is padded with 0x80 and zeros and takes k2, so it cannot be
    // confused with a full block of the same bytes, which takes k1.
    if (rest < 8) {
        last[rest] = 0x80;
        k = k2;
    }
    for (int i = 0; i < 8; ++i)
        state[i] ^= last[i] ^ k[i];
    m.encryptBlock(state, state);
    Bytes out(state, state + 8);
    wipe(k1, 8);
    wipe(k2, 8);
    wipe(state, 8);
    return out;
}

} // namespace chipemu::crypto
