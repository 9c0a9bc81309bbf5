#include "stolvex/Wipe.h"

#include "zkr_random.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/random.h>

namespace stolvex {

namespace {

// Kernel random bytes without opening the random device.
ZkrRet kernelRandom(uint8_t* buffer, std::size_t length, void*)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t r = getrandom(buffer + done, length - done, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return ZKR_UNKNOWN_ERROR;
        }
        done += static_cast<std::size_t>(r);
    }
    return ZKR_SUCCESS;
}

// Keeps the compiler from dropping stores into a buffer nobody reads again.
inline void keepStores(const void* p) noexcept
{
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

// A command wipes several buffers, and a system call for each costs more
// than the rest of the command. So each thread draws its wipe bytes from a
// ChaCha20 stream keyed from the kernel. After every refill the first 32
// bytes of the new output become the next key and are never handed out, so
// the stream in memory cannot give back bytes already used; handed-out bytes
// are zeroed in the pool. The key is drawn again from the kernel every
// kReseedRefills refills and in a child after fork.
constexpr std::size_t kKeySize = 32;      // taken from each refill
constexpr unsigned kReseedRefills = 1024; // at most 1 MiB per kernel key

// One 32-bit word of 4 or 16 blocks at once.
typedef uint32_t Lanes4 __attribute__((vector_size(16)));
typedef uint32_t Lanes16 __attribute__((vector_size(64)));
constexpr std::size_t kPoolMax = 64 * sizeof(Lanes16) / 4;

#define SX_ROTL(v, c) (((v) << (c)) | ((v) >> (32 - (c))))
#define SX_QUARTER(a, b, c, d)                                                                                         \
    do {                                                                                                               \
        x[a] += x[b];                                                                                                  \
        x[d] = SX_ROTL(x[d] ^ x[a], 16);                                                                               \
        x[c] += x[d];                                                                                                  \
        x[b] = SX_ROTL(x[b] ^ x[c], 12);                                                                               \
        x[a] += x[b];                                                                                                  \
        x[d] = SX_ROTL(x[d] ^ x[a], 8);                                                                                \
        x[c] += x[d];                                                                                                  \
        x[b] = SX_ROTL(x[b] ^ x[c], 7);                                                                                \
    } while (0)

// ChaCha20 (20 rounds): as many consecutive blocks as V has lanes, from the
// given counter, interleaved by 32-bit word (the pool holds the keystream
// bytes in another order, which matters not for a wipe). Vectors stay inside
// this body, so no vector crosses a call.
template <typename V>
__attribute__((always_inline)) inline void chachaBody(const uint32_t key[8], uint32_t counter, const uint32_t nonce[3],
                                                      uint8_t* out)
{
    static const uint32_t sigma[4] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    V in[16];
    for (int i = 0; i < 4; ++i)
        in[i] = V{} + sigma[i];
    for (int i = 0; i < 8; ++i)
        in[4 + i] = V{} + key[i];
    V block = V{};
    for (std::size_t l = 0; l < sizeof(V) / 4; ++l)
        block[l] = counter + static_cast<uint32_t>(l);
    in[12] = block;
    for (int i = 0; i < 3; ++i)
        in[13 + i] = V{} + nonce[i];
    V x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = in[i];
    for (int round = 0; round < 10; ++round) {
        SX_QUARTER(0, 4, 8, 12);
        SX_QUARTER(1, 5, 9, 13);
        SX_QUARTER(2, 6, 10, 14);
        SX_QUARTER(3, 7, 11, 15);
        SX_QUARTER(0, 5, 10, 15);
        SX_QUARTER(1, 6, 11, 12);
        SX_QUARTER(2, 7, 8, 13);
        SX_QUARTER(3, 4, 9, 14);
    }
    for (int i = 0; i < 16; ++i) {
        x[i] += in[i];
        std::memcpy(out + sizeof(V) * i, &x[i], sizeof(V));
    }
    explicit_bzero(in, sizeof in);
    explicit_bzero(x, sizeof x);
}

#undef SX_QUARTER
#undef SX_ROTL

// Sixteen blocks with AVX-512, whose rotate is one instruction.
__attribute__((target("avx512f"))) void chachaBlocks16(const uint32_t key[8], uint32_t counter, const uint32_t nonce[3],
                                                       uint8_t* out)
{
    chachaBody<Lanes16>(key, counter, nonce, out);
}

// Four blocks anywhere (SSE2 on x86-64).
void chachaBlocks4(const uint32_t key[8], uint32_t counter, const uint32_t nonce[3], uint8_t* out)
{
    chachaBody<Lanes4>(key, counter, nonce, out);
}

// Decided once, on first use (which may come before main).
bool wide() noexcept
{
    static const bool avx512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") != 0);
    return avx512;
}

// Bytes one refill makes.
inline std::size_t poolSize() noexcept
{
    return wide() ? 64 * 16 : 64 * 4;
}

// One refill's blocks into out (poolSize() bytes).
void chachaBlocks(const uint32_t key[8], uint32_t counter, const uint32_t nonce[3], uint8_t* out)
{
    if (wide())
        chachaBlocks16(key, counter, nonce, out);
    else
        chachaBlocks4(key, counter, nonce, out);
}

// Bumped in every child after fork: a child must not hand out the bytes its
// parent will.
std::atomic<unsigned> g_forkGeneration{1};

void onForkChild()
{
    g_forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Plain data, so it lives for the whole thread and needs no destructor
// order; StreamCloser clears it when the thread ends.
struct Stream {
    uint32_t key[8];
    uint8_t pool[kPoolMax];
    std::size_t pos;     // first byte not yet handed out
    unsigned refills;    // since the key came from the kernel
    unsigned generation; // fork generation of the key; 0: no key
    bool closed;         // the thread is ending: use the kernel directly
};

thread_local Stream t_stream;

struct StreamCloser {
    ~StreamCloser()
    {
        explicit_bzero(&t_stream, sizeof t_stream);
        t_stream.closed = true;
    }
};

thread_local StreamCloser t_closer;

bool reseed(Stream& s, unsigned generation)
{
    static const int atforkRegistered = pthread_atfork(nullptr, nullptr, onForkChild);
    if (atforkRegistered != 0)
        return false;
    (void)&t_closer; // makes sure the stream is cleared at thread exit
    if (kernelRandom(reinterpret_cast<uint8_t*>(s.key), sizeof s.key, nullptr) != ZKR_SUCCESS)
        return false;
    explicit_bzero(s.pool, sizeof s.pool);
    s.pos = poolSize();
    s.refills = 0;
    s.generation = generation;
    return true;
}

void refill(Stream& s)
{
    static const uint32_t nonce[3] = {0, 0, 0};
    chachaBlocks(s.key, 0, nonce, s.pool);
    std::memcpy(s.key, s.pool, kKeySize);
    explicit_bzero(s.pool, kKeySize);
    s.pos = kKeySize;
    if (++s.refills >= kReseedRefills) {
        uint32_t fresh[8];
        if (kernelRandom(reinterpret_cast<uint8_t*>(fresh), sizeof fresh, nullptr) == ZKR_SUCCESS) {
            for (int i = 0; i < 8; ++i)
                s.key[i] ^= fresh[i];
            s.refills = 0;
        }
        explicit_bzero(fresh, sizeof fresh);
    }
}

// Fills n bytes from this thread's stream; false when no key could be had.
bool streamRandom(uint8_t* p, std::size_t n) noexcept
{
    Stream& s = t_stream;
    if (s.closed)
        return false;
    const unsigned generation = g_forkGeneration.load(std::memory_order_relaxed);
    if (s.generation != generation && !reseed(s, generation))
        return false;
    const std::size_t size = poolSize();
    while (n > 0) {
        if (s.pos == size)
            refill(s);
        std::size_t take = size - s.pos;
        if (take > n)
            take = n;
        std::memcpy(p, s.pool + s.pos, take);
        std::memset(s.pool + s.pos, 0, take);
        s.pos += take;
        p += take;
        n -= take;
    }
    return true;
}

} // namespace

void secureWipe(void* p, std::size_t n) noexcept
{
    if (!p || n == 0)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(p);
    if (streamRandom(bytes, n) || kernelRandom(bytes, n, nullptr) == ZKR_SUCCESS) {
        keepStores(p);
        return;
    }
    // The engine's wipe: the system source, or its Lehmer fallback; it never fails.
    zkr_rng_clear(p, n);
}

bool constantTimeEqual(const uint8_t* a, const uint8_t* b, std::size_t n) noexcept
{
    uint8_t acc = 0;
    for (std::size_t i = 0; i < n; ++i)
        acc |= static_cast<uint8_t>(a[i] ^ b[i]);
    return acc == 0;
}

} // namespace stolvex
