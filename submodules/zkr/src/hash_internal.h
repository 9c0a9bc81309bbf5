// Shared pieces of the hash implementations: the work-area layout, the
// per-algorithm entry points and byte-order helpers.
#ifndef ZKR_HASH_INTERNAL_H
#define ZKR_HASH_INTERNAL_H

#include <cstring>

#include "vector_paths.h"
#include "zkr_hash.h"

namespace zkr_detail {

// The block buffer sits in the second half of the work area for every
// algorithm; the chaining state (and GOST counters) in the first half,
// except Streebog's sigma which uses the last 64 bytes.
constexpr size_t kBufferOffset = 128;

inline uint8_t* hash_buffer(zkr_hash_ctx* c)
{
    return c->work.b + kBufferOffset;
}

inline uint32_t load_le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void store_le32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t load_be32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
inline void store_be32(uint8_t* p, uint32_t v)
{
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}
inline uint64_t load_be64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}
inline void store_be64(uint8_t* p, uint64_t v)
{
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}
inline uint64_t load_le64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}
inline void store_le64(uint8_t* p, uint64_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    std::memcpy(p, &v, 8);
}
inline uint32_t rol32(uint32_t x, unsigned n)
{
    return (x << n) | (x >> (32 - n));
}
inline uint32_t ror32(uint32_t x, unsigned n)
{
    return (x >> n) | (x << (32 - n));
}
inline uint64_t ror64(uint64_t x, unsigned n)
{
    return (x >> n) | (x << (64 - n));
}

// Sets the fields every hash init sets; the caller then sets the initial value.
inline void hash_setup(zkr_hash_ctx* c, int32_t id, size_t digest, size_t block,
                       void (*compress)(zkr_hash_ctx*, const uint8_t*), void (*last)(zkr_hash_ctx*, uint8_t*, size_t),
                       void (*reset)(zkr_hash_ctx*))
{
    std::memset(c, 0, sizeof *c);
    c->id = id;
    c->digest_length = digest;
    c->block_length = block;
    c->compress = compress;
    c->last = last;
    c->reset = reset;
}

// Streebog with the round keys of a fixed state computed once: for PBKDF2,
// whose every iteration hashes one block from the same keyed states.
struct StribogKeys {
    uint64_t k[13][8];
    bool vector; // in the vector path's layout
};
// Streebog's compression through the table path or the vector path; the
// public inits take the vector path when stribog_vector_selected().
ZkrRet stribog_init_path(zkr_hash_ctx* c, int32_t id, bool vector);
// A constant-time form of Streebog's compression: whether the processor
// has its units (and the environment allows them), its known-answer test,
// and the compression itself.
struct StribogForm {
    bool (*present)();
    bool (*self_test)();
    void (*g)(uint64_t h[8], const uint64_t n[8], const uint64_t m[8]);
};
// The form Streebog takes: an index into FORMS, or -1 for the tables. The
// tables serve only when no form is present and passes its known answers;
// among several that do, fastest_path keeps one (TIMER as there).
int stribog_choose(const StribogForm* forms, int count, const PathTimer* timer);
// The vector form is this engine's one constant-time form: taken whenever
// the processor allows it and it passes its known-answer test (decided once
// per process).
bool stribog_vector_selected();
// Keys for compressing the next block from c (c must hold no buffered bytes),
// for the path c was initialised with.
void stribog_prepare(const zkr_hash_ctx* c, StribogKeys* keys);
// The digest of c's message followed by one 64-byte block, c left unchanged.
void stribog_one_block(const zkr_hash_ctx* c, const StribogKeys* keys, const uint8_t* block, uint8_t* out);

// PBKDF2-HMAC-Streebog-512 with Streebog on the path given.
ZkrRet pbkdf2_stribog512_path(bool vector, const uint8_t* password, size_t password_length, const uint8_t* salt,
                              size_t salt_length, uint64_t iterations, uint8_t* output, size_t output_length);

} // namespace zkr_detail

extern "C" ZkrRet zkr_hash_sha256_init_portable(zkr_hash_ctx* c);

#endif
