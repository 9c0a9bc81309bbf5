// Keystroke entropy generator.
#include <cmath>
#include <cstring>

#include "zkr_bio.h"
#include "zkr_hmac.h"

namespace {

const char ALPHABET[37] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
// The label of the R 50.1.113-2016 key-derivation examples.
const uint8_t ZKR_RNG_KDF_LABEL[4] = {0x26, 0xbd, 0xb8, 0x78};

double estimate_entropy(const zkr_bio_ctx* g)
{
    uint64_t n = 0, set[8] = {0};
    for (int s = 0; s < ZKR_BIO_SLOTS; ++s) {
        const uint64_t v = g->values[s];
        if (!v)
            continue;
        ++n;
        for (int j = 0; j < 8; ++j)
            set[j] += (v >> j) & 1;
    }
    if (n == 0)
        return 0.0;
    double fmin = 1.0, fmax = 0.0;
    for (int j = 0; j < 8; ++j) {
        const double f = static_cast<double>(set[j]) / static_cast<double>(n);
        if (f < fmin)
            fmin = f;
        if (f > fmax)
            fmax = f;
    }
    double p = (fmin < 1.0 - fmax ? fmin : 1.0 - fmax) - 0.49 / std::sqrt(2.0 * static_cast<double>(n));
    if (p <= 0.0)
        return 0.0;
    return -8.0 * static_cast<double>(n) * (p * std::log2(p) + (1.0 - p) * std::log2(1.0 - p));
}

ZkrRet bio_rng_update_state(void* context)
{
    zkr_bio_ctx* g = static_cast<zkr_bio_ctx*>(context);
    g->header.ready = 0;
    bool any = false;
    ZkrRet r = ZKR_SUCCESS;
    uint8_t pair[9], h[32];
    for (int step = 1; step <= ZKR_BIO_SLOTS && r == ZKR_SUCCESS; ++step) {
        const uint64_t slot = (g->position + step) % ZKR_BIO_SLOTS;
        const uint64_t v = g->values[slot];
        if (!v)
            continue;
        pair[0] = g->symbols[slot];
        for (int b = 0; b < 8; ++b)
            pair[1 + b] = static_cast<uint8_t>(v >> (8 * b));
        r = zkr_hash_once(ZKR_HASH_STRIBOG256, pair, sizeof pair, h);
        if (r == ZKR_SUCCESS)
            r = zkr_kdf_gost3411_2012_256(g->state, sizeof g->state, ZKR_RNG_KDF_LABEL, sizeof ZKR_RNG_KDF_LABEL, h,
                                          sizeof h, g->state);
        any = true;
    }
    zkr_rng_clear(pair, sizeof pair);
    zkr_rng_clear(h, sizeof h);
    if (r != ZKR_SUCCESS)
        return r;
    if (!any)
        return ZKR_FUNCTION_FAILED;
    g->header.ready = 1;
    return ZKR_SUCCESS;
}

void wipe_temporary(zkr_rng_ctx* t)
{
    zkr_engine_wipe(&t->engine);
    zkr_rng_clear(t, sizeof *t);
}

ZkrRet bio_rng_generate_block(void* context, uint8_t* out)
{
    zkr_bio_ctx* g = static_cast<zkr_bio_ctx*>(context);
    zkr_random_source src = g->header.source;
    if (!src)
        return ZKR_WRONG_ENGINE;
    uint8_t fresh[32], d[36];
    zkr_rng_ctx temp;
    std::memset(&temp, 0, sizeof temp);
    ZkrRet r = ZKR_WRONG_SEED;
    for (int attempt = 0; attempt < 5 && r == ZKR_WRONG_SEED; ++attempt) {
        r = src(fresh, sizeof fresh, g->header.user);
        if (r != ZKR_SUCCESS)
            break;
        r = zkr_kdf_tree_gost3411_2012_256(g->state, sizeof g->state, ZKR_RNG_KDF_LABEL, sizeof ZKR_RNG_KDF_LABEL,
                                           fresh, sizeof fresh, 1, 288, d);
        if (r != ZKR_SUCCESS)
            break;
        r = zkr_rng_init(&temp, d, src, g->header.user);
    }
    zkr_rng_clear_ex(d, sizeof d, src, g->header.user);
    zkr_rng_clear(fresh, sizeof fresh);
    if (r == ZKR_SUCCESS)
        r = temp.header.generate_block(&temp, out);
    wipe_temporary(&temp);
    return r;
}

} // namespace

extern "C" {

ZkrRet zkr_bio_init(zkr_bio_ctx* g, uint64_t required, zkr_rng_ctx* software)
{
    if (!g)
        return ZKR_WRONG_ENGINE;
    if (required == 0)
        return ZKR_WRONG_PARAMS;
    if (!software)
        return ZKR_WRONG_CONTEXT;
    std::memset(g, 0, sizeof *g);
    g->required = required;
    g->header.block_size = ZKR_RNG_BLOCK_SIZE;
    g->header.update_state = bio_rng_update_state;
    g->header.generate_block = bio_rng_generate_block;
    if (software->header.ready != 1) {
        ZkrRet r = zkr_rng_init_from_system(software);
        if (r != ZKR_SUCCESS)
            return r;
    }
    if (!software->header.source || !software->header.generate_block || !software->header.update_state)
        return ZKR_WRONG_CONTEXT;
    g->header.source = software->header.source;
    g->header.user = software->header.user;
    return zkr_rng_gen_random(software, g->state, sizeof g->state);
}

ZkrRet zkr_bio_init_from_system(zkr_bio_ctx* g, uint64_t required)
{
    zkr_rng_ctx temp;
    std::memset(&temp, 0, sizeof temp);
    ZkrRet r = zkr_bio_init(g, required, &temp);
    wipe_temporary(&temp);
    return r;
}

ZkrRet zkr_bio_get_char(zkr_bio_ctx* g)
{
    if (!g || !g->header.source)
        return ZKR_WRONG_ENGINE;
    uint8_t b;
    do {
        ZkrRet r = g->header.source(&b, 1, g->header.user);
        if (r != ZKR_SUCCESS)
            return r;
    } while (b >= 252);
    g->expected = static_cast<uint8_t>(ALPHABET[b / 7]);
    return ZKR_SUCCESS;
}

ZkrRet zkr_bio_accept(zkr_bio_ctx* g, int symbol, uint64_t value)
{
    if (!g)
        return ZKR_WRONG_ENGINE;
    if (value == 0)
        return ZKR_WRONG_PARAMS;
    const uint8_t c = static_cast<uint8_t>(symbol);
    const bool right = c == g->expected;
    if (right) {
        g->position = (g->position + 1) % ZKR_BIO_SLOTS;
        g->symbols[g->position] = c;
        g->values[g->position] = value;
    } else {
        const uint64_t p = g->position % ZKR_BIO_SLOTS;
        g->symbols[p] = 0;
        g->values[p] = 0;
        g->position = p == 0 ? ZKR_BIO_SLOTS - 1 : p - 1;
    }
    g->estimate = estimate_entropy(g);
    if (!right)
        return ZKR_WRONG_INPUT;
    if (g->estimate >= static_cast<double>(g->required))
        bio_rng_update_state(g);
    return ZKR_SUCCESS;
}

} // extern "C"
