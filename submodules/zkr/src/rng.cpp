// The software random generator (Magma in CTR mode), the 32-byte block test
// and the statistics of a sample.
#include <cstddef>
#include <cstring>

#include "zkr_rng.h"

namespace {

// Produces random bytes by encrypting zeros with Magma in counter mode and measures how random a
// buffer looks. Seeding draws bytes from a source, folds them into the seed key, derives two key
// and IV pairs from the resulting key stream and loads the second one for output. The 32-byte test
// guards both ends: derived keys must pass before the generator becomes ready, and an output block
// must pass before it counts as generated. The header's ready flag links the two halves, since
// requests are refused until seeding has set it to 1.
const uint8_t NIBBLE_LOOKUP[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
// Encrypting zeros in counter mode yields the bare key stream, which is the generator's output.
const uint8_t zeros[32] = {0};

// derive_keys writes through a pointer to seed and runs on into working, so a gap between the two
// fields would misplace the second key.
static_assert(offsetof(zkr_rng_ctx, working) == offsetof(zkr_rng_ctx, seed) + ZKR_RNG_SEED_SIZE,
              "seed and working areas form one 72-byte area");

// Ones, bit changes and the longest runs over the bits of a buffer, most
// significant bit of each byte first.
void bit_stats(const uint8_t* p, size_t n, zkr_rng_stats* st)
{
    uint64_t ones = 0, changes = 0, run = 0, longest0 = 0, longest1 = 0;
    // No bit equals -1, so the first bit opens a run without being counted as a change. The byte
    // 0xF0 gives 4 ones, 1 change and longest runs of 4 and 4. Runs carry over from one byte to
    // the next.
    int prev = -1;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = p[i];
        ones += NIBBLE_LOOKUP[b >> 4] + NIBBLE_LOOKUP[b & 15];
        for (int k = 7; k >= 0; --k) {
            const int bit = (b >> k) & 1;
            if (bit == prev) {
                ++run;
            } else {
                if (prev >= 0)
                    ++changes;
                run = 1;
                prev = bit;
            }
            if (bit) {
                if (run > longest1)
                    longest1 = run;
            } else if (run > longest0) {
                longest0 = run;
            }
        }
    }
    st->ones = ones;
    st->changes = changes;
    st->longest_zeros = longest0;
    st->longest_ones = longest1;
}

// Chi-square term by term in single precision, the square in 64 bits so
// that a stuck source cannot overflow it.
float chi_square(const uint64_t* counts, size_t values, uint64_t expected)
{
    float sum = 0.0f;
    for (size_t v = 0; v < values; ++v) {
        // The difference is signed because a count may lie below the expectation. With expected 4,
        // a count of 6 adds 2 * 2 / 4 = 1. The callers keep expected above zero, as it is the
        // divisor.
        const int64_t d = static_cast<int64_t>(counts[v]) - static_cast<int64_t>(expected);
        const uint64_t sq = static_cast<uint64_t>(d * d);
        sum += static_cast<float>(sq) / static_cast<float>(expected);
    }
    return sum;
}

ZkrRet load_ctr(zkr_rng_ctx* g, const uint8_t* key, const uint8_t* iv)
{
    // Sets the cipher key and restarts the counter, so the two always change together. The IV is
    // the four bytes that follow the 32-byte key in either area.
    ZkrRet r = zkr_magma_init(&g->engine, key);
    if (r == ZKR_SUCCESS)
        r = zkr_ctr_init(&g->ctr, 8, iv, 4, 8);
    return r;
}

// Step 5 of seeding: derive K1 V1 into the seed area and K2 V2 into the
// working area from the current key stream until both keys pass.
ZkrRet derive_keys(zkr_rng_ctx* g)
{
    uint8_t* area = g->seed; // seed followed by working, 72 bytes
    for (int round = 0; round < 5; ++round) {
        // Clearing before encrypting in place leaves pure key stream in the area. The counter is
        // not restarted between rounds, so a rejected pair is followed by new bytes.
        std::memset(area, 0, 2 * ZKR_RNG_SEED_SIZE);
        ZkrRet r = zkr_cipher_update(&g->ctr, &g->engine, area, 2 * ZKR_RNG_SEED_SIZE, area);
        if (r != ZKR_SUCCESS)
            return r;
        // The test covers the two 32-byte keys, not the four IV bytes behind them. On success the
        // working pair drives the output, while the seed pair stays in the context for the next
        // reseed to build on. After five rejected rounds ready is left at 0.
        if (dynamic_test_32(g->seed) && dynamic_test_32(g->working)) {
            r = load_ctr(g, g->working, g->working + 32);
            if (r != ZKR_SUCCESS)
                return r;
            g->header.ready = 1;
            return ZKR_SUCCESS;
        }
    }
    return ZKR_RNG_STAT_FAILED;
}

// Draws fresh bytes, folds them into the seed key and derives the keys.
ZkrRet reseed_from(zkr_rng_ctx* g)
{
    // The working area serves as scratch here; derive_keys overwrites it later.
    ZkrRet r = g->header.source(g->working, 32, g->header.user);
    if (r != ZKR_SUCCESS)
        return r;
    // XOR keeps what the old seed key contributed even if the source is poor. The four IV bytes of
    // the seed are left as they were.
    for (int i = 0; i < 32; ++i)
        g->seed[i] ^= g->working[i];
    r = load_ctr(g, g->seed, g->seed + 32);
    if (r != ZKR_SUCCESS)
        return r;
    return derive_keys(g);
}

void wipe_generator(zkr_rng_ctx* g)
{
    zkr_engine_wipe(&g->engine);
    zkr_rng_clear(g->seed, 2 * ZKR_RNG_SEED_SIZE);
    zkr_rng_clear(&g->ctr, sizeof g->ctr);
    // The wipe above fills ctr with random bytes, so the function pointer inside it has to be
    // reset or it would hold a meaningless address.
    g->ctr.update = nullptr;
}

ZkrRet software_rng_generate_block(void* context, uint8_t* out)
{
    zkr_rng_ctx* g = static_cast<zkr_rng_ctx*>(context);
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A rejected block is overwritten by the next 32 bytes of key stream. If five in a row
        // fail, out still holds the last rejected block, so the caller must go by the return code.
        ZkrRet r = zkr_cipher_update(&g->ctr, &g->engine, zeros, sizeof zeros, out);
        if (r != ZKR_SUCCESS)
            return r;
        if (dynamic_test_32(out))
            return ZKR_SUCCESS;
    }
    return ZKR_RNG_STAT_FAILED;
}

ZkrRet software_rng_update_state(void* context)
{
    zkr_rng_ctx* g = static_cast<zkr_rng_ctx*>(context);
    if (!g || !g->header.source)
        return ZKR_WRONG_ENGINE;
    // Dropping ready first means that a failure in any later step leaves the generator refusing
    // requests; derive_keys sets it again on success.
    g->header.ready = 0;
    ZkrRet r = g->header.source(g->working, 32, g->header.user);
    if (r != ZKR_SUCCESS)
        return r;
    for (int i = 0; i < 32; ++i)
        g->seed[i] ^= g->working[i];
    r = load_ctr(g, g->seed, g->seed + 32);
    if (r != ZKR_SUCCESS)
        return r;
    return derive_keys(g);
}

void setup(zkr_rng_ctx* g, zkr_random_source source, void* user)
{
    g->header.user = user;
    g->header.source = source ? source : generate_system_random;
    g->header.block_size = ZKR_RNG_BLOCK_SIZE;
    g->header.ready = 0;
    g->header.generate_block = software_rng_generate_block;
    g->header.update_state = software_rng_update_state;
}

} // namespace

extern "C" {

int dynamic_test_32(const uint8_t* block)
{
    if (!block)
        return 0;
    // The 32 bytes hold 64 nibbles over 16 values, hence the expected count of 4. An all-zero
    // block scores 60 * 60 / 4 + 15 * 4 = 960, far above the limit of 34.
    uint64_t counts[16] = {0};
    for (int i = 0; i < 32; ++i) {
        counts[block[i] >> 4]++;
        counts[block[i] & 15]++;
    }
    zkr_rng_stats st;
    bit_stats(block, 32, &st);
    const float chi = chi_square(counts, 16, 4);
    // The range for ones lies around 128, half of the 256 bits. The lower bounds on run length
    // also reject blocks that alternate too regularly.
    return chi <= 34.0f && st.ones >= 101 && st.ones <= 155 && st.changes >= 101 && st.changes <= 154 &&
           st.longest_zeros >= 5 && st.longest_zeros <= 24 && st.longest_ones >= 5 && st.longest_ones <= 24;
}

ZkrRet zkr_rng_test(const uint8_t* sample, size_t length, int kind, zkr_rng_stats* stats)
{
    if (!sample)
        return ZKR_WRONG_INPUT;
    if (length == 0)
        return ZKR_WRONG_LENGTH;
    if (!stats)
        return ZKR_WRONG_OUTPUT;
    // These minimum lengths keep the expected count at 2 or more for bytes and 1 or more for
    // nibbles, so chi_square does not divide by zero.
    if ((kind == 8 && length < 512) || (kind == 4 && length < 8))
        return ZKR_WRONG_LENGTH;
    if (kind != 4 && kind != 8)
        return ZKR_WRONG_PARAMS;
    std::memset(stats, 0, sizeof *stats);
    bit_stats(sample, length, stats);
    if (kind == 8) {
        uint64_t counts[256] = {0};
        for (size_t i = 0; i < length; ++i)
            counts[sample[i]]++;
        // The expectation is rounded down: 1000 bytes over 256 values give 3.
        stats->chi_square = chi_square(counts, 256, length / 256);
    } else {
        uint64_t counts[16] = {0};
        for (size_t i = 0; i < length; ++i) {
            counts[sample[i] >> 4]++;
            counts[sample[i] & 15]++;
        }
        // There are two nibbles per byte over 16 values, so the expectation is length / 8.
        stats->chi_square = chi_square(counts, 16, length / 8);
    }
    return ZKR_SUCCESS;
}

ZkrRet zkr_rng_init(zkr_rng_ctx* g, const uint8_t* seed, zkr_random_source source, void* user)
{
    if (!g)
        return ZKR_WRONG_ENGINE;
    // The seed is judged before the context is touched, so a bad seed leaves an existing generator
    // intact. The test reads 32 bytes, but the caller must supply ZKR_RNG_SEED_SIZE of them.
    if (!seed || !dynamic_test_32(seed))
        return ZKR_WRONG_SEED;
    std::memset(g, 0, sizeof *g);
    setup(g, source, user);
    std::memcpy(g->seed, seed, ZKR_RNG_SEED_SIZE);
    ZkrRet r = reseed_from(g);
    if (r != ZKR_SUCCESS) {
        wipe_generator(g);
        g->header.ready = 0;
    }
    return r;
}

ZkrRet zkr_rng_init_from_system(zkr_rng_ctx* g)
{
    if (!g)
        return ZKR_WRONG_ENGINE;
    std::memset(g, 0, sizeof *g);
    // The seed is not tested here; the keys derived from it are. A failed read may have filled
    // part of the seed, which is why it is cleared.
    if (generate_system_random(g->seed, ZKR_RNG_SEED_SIZE, nullptr) != ZKR_SUCCESS) {
        zkr_rng_clear(g->seed, ZKR_RNG_SEED_SIZE);
        return ZKR_UNKNOWN_ERROR;
    }
    setup(g, nullptr, nullptr);
    ZkrRet r = reseed_from(g);
    if (r != ZKR_SUCCESS) {
        wipe_generator(g);
        g->header.ready = 0;
    }
    return r;
}

ZkrRet zkr_rng_gen_random(void* generator, uint8_t* output, size_t length)
{
    if (!output)
        return ZKR_WRONG_INPUT;
    if (!generator) {
        if (!length)
            return ZKR_SUCCESS;
        return generate_system_random(output, length, nullptr);
    }
    // The header must be the first part of a generator's context, since the same pointer is used
    // as both.
    zkr_rng_header* h = static_cast<zkr_rng_header*>(generator);
    if (h->ready != 1)
        return ZKR_WRONG_ENGINE;
    if (!length)
        return ZKR_SUCCESS;
    if (!h->generate_block)
        return ZKR_WRONG_ENGINE;
    const size_t b = h->block_size;
    if (b == 0)
        return ZKR_WRONG_ENGINE;
    size_t pos = 0;
    // Whole blocks go straight into the output. With 32-byte blocks, a length of 70 takes two
    // blocks here and leaves 6 bytes for the scratch block. If a block fails, those before it stay
    // in the output.
    for (; length - pos >= b; pos += b) {
        ZkrRet r = h->generate_block(generator, output + pos);
        if (r != ZKR_SUCCESS)
            return r;
    }
    const size_t rest = length - pos;
    if (rest) {
        uint8_t scratch[128];
        // The generator writes a whole block into the scratch block.
        if (b > sizeof scratch)
            return ZKR_NOT_SUPPORTED;
        ZkrRet r = h->generate_block(generator, scratch);
        if (r == ZKR_SUCCESS)
            std::memcpy(output + pos, scratch, rest);
        // The unused end of the scratch block is generator output the caller was not given, so it
        // is wiped on success and on failure.
        zkr_rng_clear_ex(scratch, sizeof scratch, h->source, h->user);
        return r;
    }
    return ZKR_SUCCESS;
}

} // extern "C"
