// System random source, random wipe and the Lehmer fallback generator.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "zkr_random.h"
#include "zkr_random_internal.h"

namespace {

// Fills buffers with random bytes from a character device and overwrites buffers whose contents
// must not remain. A request passes from the entry points through a list of device paths to one
// open descriptor, and the next path is tried only when a device cannot be opened or is not a
// character device. The wipe writes zeros first and then random bytes over them; if the device
// gives nothing, an arithmetic generator supplies those bytes. No generator state is kept between
// calls.
const char* const devices[] = {"/dev/urandom"};

ZkrRet read_device(const char* path, uint8_t* buffer, size_t length, bool* try_next)
{
    *try_next = false;
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *try_next = true;
        return ZKR_UNKNOWN_ERROR;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        *try_next = true;
        return ZKR_UNKNOWN_ERROR;
    }
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    size_t got = 0;
    // A read may return fewer bytes than asked, so the loop resumes at got. Interrupted and
    // would-block reads are retried. End of file (r is 0) or another error fails with try_next
    // still false, which stops the caller from turning to another path.
    while (got < length) {
        ssize_t r = ::read(fd, buffer + got, length - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        ::close(fd);
        return ZKR_UNKNOWN_ERROR;
    }
    ::close(fd);
    return ZKR_SUCCESS;
}

// The stores must survive dead-store elimination: the buffer is usually
// released right after the wipe.
inline void barrier(void* p)
{
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

// Seed for the fallback wipe. It deliberately mixes only non-secret data
// (where the buffer is, its length, the clocks and the process id): seeding
// from the buffer's contents would leave a value derived from the secret.
uint32_t fallback_seed(const void* buffer, size_t length)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(buffer);
    uint64_t aa = static_cast<uint64_t>(a);
    // Folding the upper half down lets both halves of a 64-bit address affect the seed.
    uint32_t seed = static_cast<uint32_t>(aa ^ (aa >> 32)) ^ static_cast<uint32_t>(length);
    struct timespec ts;
    if (::clock_gettime(CLOCK_MONOTONIC, &ts) == 0)
        seed ^= static_cast<uint32_t>(ts.tv_nsec) * 2654435761u ^ static_cast<uint32_t>(ts.tv_sec);
    if (::clock_gettime(CLOCK_REALTIME, &ts) == 0)
        seed ^= static_cast<uint32_t>(ts.tv_nsec) ^ (static_cast<uint32_t>(ts.tv_sec) << 7);
    seed ^= static_cast<uint32_t>(::getpid()) << 16;
    return seed;
}

} // namespace

extern "C" {

ZkrRet zkr_system_random_from(const char* const* paths, size_t count, uint8_t* buffer, size_t length)
{
    if (!buffer)
        return ZKR_WRONG_INPUT;
    for (size_t i = 0; i < count; ++i) {
        bool try_next = false;
        ZkrRet r = read_device(paths[i], buffer, length, &try_next);
        if (r == ZKR_SUCCESS)
            return r;
        if (!try_next)
            return ZKR_UNKNOWN_ERROR;
    }
    return ZKR_UNKNOWN_ERROR;
}

ZkrRet generate_system_random(uint8_t* buffer, size_t length, void* /*user*/)
{
    return zkr_system_random_from(devices, sizeof(devices) / sizeof(devices[0]), buffer, length);
}

ZkrRet zkr_rng_gen_system_random(uint8_t* buffer, size_t length, void* user)
{
    if (!buffer)
        return ZKR_WRONG_INPUT;
    if (!length)
        return ZKR_SUCCESS;
    return generate_system_random(buffer, length, user);
}

ZkrRet zkr_rng_parkmiller_lcg(uint8_t* output, size_t length, uint32_t* state)
{
    if (!output && length)
        return ZKR_WRONG_CONTEXT;
    if (!length)
        return ZKR_SUCCESS;
    if (!state)
        return ZKR_WRONG_SEED;
    uint32_t x = *state;
    // Zero is a fixed point of the multiplication, so it is replaced by 1.
    if (x == 0)
        x = 1;
    // The state must stay within 1..4294967290. A start value equal to the modulus 4294967291
    // would reduce to zero and stay there.
    if (x > 0xFFFFFFFAu)
        x = 0xFFFFFFFAu;
    size_t i = 0;
    while (i < length) {
        // The product needs 64 bits before it is reduced. From state 1 the first x is 279470273
        // (0x10A860C1), written as C1 60 A8 10; with length 6 the next x supplies two more bytes
        // and its upper two are dropped.
        x = static_cast<uint32_t>((static_cast<uint64_t>(x) * 279470273u) % 4294967291u);
        for (int b = 0; b < 4 && i < length; ++b, ++i)
            output[i] = static_cast<uint8_t>(x >> (8 * b));
    }
    *state = x;
    return ZKR_SUCCESS;
}

void zkr_rng_clear_from(const char* const* paths, size_t count, void* buffer, size_t length)
{
    if (!buffer || !length)
        return;
    uint8_t* b = static_cast<uint8_t*>(buffer);
    // A one-byte read into the buffer itself probes the source, which decides between the device
    // and the fallback.
    if (zkr_system_random_from(paths, count, b, 1) == ZKR_SUCCESS) {
        std::memset(b, 0, length);
        barrier(b);
        // The result is ignored: if this longer read fails, the zeros written before it have
        // already replaced the old contents.
        zkr_system_random_from(paths, count, b, length);
        barrier(b);
        return;
    }
    uint32_t seed = fallback_seed(b, length);
    std::memset(b, 0, length);
    barrier(b);
    zkr_rng_parkmiller_lcg(b, length, &seed);
    barrier(b);
}

void zkr_rng_clear(void* buffer, size_t length)
{
    zkr_rng_clear_from(devices, sizeof(devices) / sizeof(devices[0]), buffer, length);
}

void zkr_rng_clear_ex(void* buffer, size_t length, zkr_random_source source, void* user)
{
    if (!buffer || !length)
        return;
    uint8_t* b = static_cast<uint8_t*>(buffer);
    // Zeroing comes first because the result of the source is not checked below.
    std::memset(b, 0, length);
    barrier(b);
    if (source)
        source(b, length, user);
    else
        generate_system_random(b, length, nullptr);
    barrier(b);
}

} // extern "C"
