// Magma block cipher (GOST R 34.12-2015) as a zkr_engine. The block
// operations run on the constant-time forms of magma_vector.cpp (AVX-512
// and GFNI) or magma_avx2.cpp (AVX2), which look nothing up by secret
// bytes, and on the expanded tables only where the processor has neither.
#include <cstring>
#include <initializer_list>

#include "hash_internal.h"
#include "magma_internal.h"
#include "vector_paths.h"
#include "zkr_magma.h"
#include "zkr_random.h"

using zkr_detail::kMagmaPi;
using zkr_detail::load_be32;
using zkr_detail::store_be32;

namespace {

struct SboxTable {
    uint32_t t[4 * 256];
};

// T_k[x] = ROL11((π'_{2k+1}[x >> 4] << 4 | π'_{2k}[x & 15]) << 8k).
constexpr SboxTable make_sbox()
{
    SboxTable r{};
    for (int k = 0; k < 4; ++k)
        for (int x = 0; x < 256; ++x) {
            uint32_t v = static_cast<uint32_t>(kMagmaPi[2 * k + 1][x >> 4] << 4 | kMagmaPi[2 * k][x & 15]) << (8 * k);
            r.t[256 * k + x] = (v << 11) | (v >> 21);
        }
    return r;
}

alignas(64) constexpr SboxTable CIPHER_SBOX_TC26_Z = make_sbox();

inline uint32_t g(const uint32_t* t, uint32_t a, uint32_t k)
{
    const uint32_t s = a + k;
    return t[s & 0xff] | t[256 + ((s >> 8) & 0xff)] | t[512 + ((s >> 16) & 0xff)] | t[768 + (s >> 24)];
}

// y ^ g(a + k) for a lone chain: the half being changed is folded in
// while the last look-ups are still on their way (the four words occupy
// disjoint bits, so OR and XOR agree), one step shorter per round.
inline uint32_t g_into(const uint32_t* t, uint32_t y, uint32_t a, uint32_t k)
{
    const uint32_t s = a + k;
    return (y ^ (t[s & 0xff] | t[256 + ((s >> 8) & 0xff)])) ^ (t[512 + ((s >> 16) & 0xff)] | t[768 + (s >> 24)]);
}

// y is a1 (the first four bytes), x is a0. The rounds alternate which half
// they update instead of swapping, so after 32 keys x holds the half that
// the last round changed, which the standard writes first.
inline void crypt_block(const uint32_t* t, const uint32_t* k, const uint8_t* in, uint8_t* out)
{
    uint32_t y = load_be32(in), x = load_be32(in + 4);
    for (int i = 0; i < 32; i += 2) {
        y ^= g(t, x, k[i]);
        x ^= g(t, y, k[i + 1]);
    }
    store_be32(out, x);
    store_be32(out + 4, y);
}

inline void crypt_block_4(const uint32_t* t, const uint32_t* k, const uint8_t* in, uint8_t* out)
{
    uint32_t y0 = load_be32(in), x0 = load_be32(in + 4);
    uint32_t y1 = load_be32(in + 8), x1 = load_be32(in + 12);
    uint32_t y2 = load_be32(in + 16), x2 = load_be32(in + 20);
    uint32_t y3 = load_be32(in + 24), x3 = load_be32(in + 28);
    for (int i = 0; i < 32; i += 2) {
        const uint32_t ka = k[i], kb = k[i + 1];
        y0 ^= g(t, x0, ka);
        y1 ^= g(t, x1, ka);
        y2 ^= g(t, x2, ka);
        y3 ^= g(t, x3, ka);
        x0 ^= g(t, y0, kb);
        x1 ^= g(t, y1, kb);
        x2 ^= g(t, y2, kb);
        x3 ^= g(t, y3, kb);
    }
    store_be32(out, x0);
    store_be32(out + 4, y0);
    store_be32(out + 8, x1);
    store_be32(out + 12, y1);
    store_be32(out + 16, x2);
    store_be32(out + 20, y2);
    store_be32(out + 24, x3);
    store_be32(out + 28, y3);
}

void magma_set_key(zkr_engine* e, const uint8_t* key)
{
    uint32_t kw[8];
    for (int i = 0; i < 8; ++i)
        kw[i] = load_be32(key + 4 * i);
    for (int i = 0; i < 24; ++i)
        e->enc_keys[i] = kw[i % 8];
    for (int i = 0; i < 8; ++i)
        e->enc_keys[24 + i] = kw[7 - i];
    for (int i = 0; i < 8; ++i)
        e->dec_keys[i] = kw[i];
    for (int i = 8; i < 32; ++i)
        e->dec_keys[i] = kw[7 - (i % 8)];
    zkr_explicit_zeromem(kw, sizeof kw);
}

void magma_get_key(const zkr_engine* e, uint8_t* out)
{
    for (int i = 0; i < 8; ++i)
        store_be32(out + 4 * i, e->enc_keys[i]);
}

// The block operations of each kind of engine. A table, vector (AVX-512)
// or AVX2 engine keeps its form in every mode; a tuned engine (the one
// zkr_magma_init gives) takes for its blocks, CTR and OMAC1 the path
// magma_paths() chose for each. On AVX2 there is one form per function, so
// its tuned engine is the AVX2 engine. The kinds are told apart by these
// addresses.
enum class Kind { table, vector, avx2, tuned_table, tuned_vector, tuned_chain };

// One block, or four, under the given key schedule on the kind's path; the
// encrypting and decrypting operations differ only in the schedule.
template <Kind K> void block_op(const zkr_engine* e, const uint32_t* keys, const uint8_t* in, uint8_t* out)
{
    if constexpr (K == Kind::vector || K == Kind::tuned_vector)
        zkr_detail::magma_ecb_vector(keys, in, out, 1);
    else if constexpr (K == Kind::tuned_chain)
        zkr_detail::magma_block_chain(keys, in, out);
    else if constexpr (K == Kind::avx2)
        zkr_detail::magma_block_avx2(keys, in, out);
    else
        crypt_block(e->sbox, keys, in, out);
}

template <Kind K> void blocks_4_op(const zkr_engine* e, const uint32_t* keys, const uint8_t* in, uint8_t* out)
{
    if constexpr (K == Kind::vector || K == Kind::tuned_vector)
        zkr_detail::magma_ecb_vector(keys, in, out, 4);
    else if constexpr (K == Kind::avx2)
        zkr_detail::magma_ecb_avx2(keys, in, out, 4);
    else
        crypt_block_4(e->sbox, keys, in, out);
}

template <Kind K> void encrypt_block_op(const zkr_engine* e, const uint8_t* in, uint8_t* out)
{
    block_op<K>(e, e->enc_keys, in, out);
}

template <Kind K> void decrypt_block_op(const zkr_engine* e, const uint8_t* in, uint8_t* out)
{
    block_op<K>(e, e->dec_keys, in, out);
}

template <Kind K> void encrypt_block_4_op(const zkr_engine* e, const uint8_t* in, uint8_t* out)
{
    blocks_4_op<K>(e, e->enc_keys, in, out);
}

template <Kind K> void decrypt_block_4_op(const zkr_engine* e, const uint8_t* in, uint8_t* out)
{
    blocks_4_op<K>(e, e->dec_keys, in, out);
}

constexpr Kind kKinds[] = {Kind::table,       Kind::vector,       Kind::avx2,
                           Kind::tuned_table, Kind::tuned_vector, Kind::tuned_chain};

bool kind_of(const zkr_engine* e, Kind* kind)
{
    using Op = void (*)(const zkr_engine*, const uint8_t*, uint8_t*);
    constexpr Op ops[] = {encrypt_block_op<Kind::table>,        encrypt_block_op<Kind::vector>,
                          encrypt_block_op<Kind::avx2>,         encrypt_block_op<Kind::tuned_table>,
                          encrypt_block_op<Kind::tuned_vector>, encrypt_block_op<Kind::tuned_chain>};
    for (std::size_t i = 0; i < sizeof ops / sizeof ops[0]; ++i)
        if (e->encrypt_block == ops[i]) {
            *kind = kKinds[i];
            return true;
        }
    return false;
}

void magma_wipe(zkr_engine* e)
{
    zkr_rng_clear(e->enc_keys, sizeof e->enc_keys + sizeof e->dec_keys);
    zkr_rng_clear(e->key_change, sizeof e->key_change);
}

uint8_t* magma_pending_key(zkr_engine* e)
{
    return e->key_change;
}

static_assert(offsetof(zkr_engine, dec_keys) == offsetof(zkr_engine, enc_keys) + 128,
              "the two schedules are wiped as one 256-byte area");

// GOST R 34.12-2015 A.2 and GOST R 34.13-2015 A.2.2 (CTR, IV 12345678).
constexpr uint8_t kTestKey[32] = {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88, 0x77, 0x66, 0x55,
                                  0x44, 0x33, 0x22, 0x11, 0x00, 0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5,
                                  0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};
constexpr uint8_t kTestPlain[8] = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
constexpr uint8_t kTestCipher[8] = {0x4e, 0xe9, 0x01, 0xe5, 0xc2, 0xd8, 0xca, 0x3d};
constexpr uint8_t kTestCtrPlain[32] = {0x92, 0xde, 0xf0, 0x6b, 0x3c, 0x13, 0x0a, 0x59, 0xdb, 0x54, 0xc7,
                                       0x04, 0xf8, 0x18, 0x9d, 0x20, 0x4a, 0x98, 0xfb, 0x2e, 0x67, 0xa8,
                                       0x02, 0x4c, 0x89, 0x12, 0x40, 0x9b, 0x17, 0xb5, 0x7e, 0x41};
constexpr uint8_t kTestCtrCipher[32] = {0x4e, 0x98, 0x11, 0x0c, 0x97, 0xb7, 0xb9, 0x3c, 0x3e, 0x25, 0x0d,
                                        0x93, 0xd6, 0xe8, 0x5d, 0x69, 0x13, 0x6d, 0x86, 0x88, 0x07, 0xb2,
                                        0xdb, 0xef, 0x56, 0x8e, 0xb6, 0x80, 0xab, 0x52, 0xa1, 0x2d};

using zkr_detail::MagmaForms;

// Known answers for the block and CTR forms, then the long CTR loop and the
// MAC chains against the checked block form.
bool self_test(const MagmaForms& f)
{
    zkr_engine e{};
    magma_set_key(&e, kTestKey);
    constexpr int kLong = 255;
    uint8_t a[kLong * 8], b[kLong * 8], c[kLong * 8];
    f.ecb(e.enc_keys, kTestPlain, a, 1);
    f.ecb(e.dec_keys, a, b, 1);
    bool ok = std::memcmp(a, kTestCipher, 8) == 0 && std::memcmp(b, kTestPlain, 8) == 0;
    f.block(e.enc_keys, kTestPlain, a);
    f.block(e.dec_keys, a, b);
    ok = ok && std::memcmp(a, kTestCipher, 8) == 0 && std::memcmp(b, kTestPlain, 8) == 0;
    f.ctr(e.enc_keys, 0x1234567800000000ull, kTestCtrPlain, a, 4);
    ok = ok && std::memcmp(a, kTestCtrCipher, 32) == 0;
    // 255 counters from just below 2^64, encrypted by the tables, and the
    // wrap among them. Every pass of each form is checked at its full size,
    // so that a fault in any of its blocks shows:
    //  - AVX-512 ECB: passes of 16 (16; the loop and a last pass of 15 in
    //    255); CTR: a loop of 128 (255), and a last pass of one to eight
    //    groups of 16 (16, 32, ..., 112, and 127 in 255 and alone);
    //  - AVX2 ECB: a loop of 32 and a padded last pass of 9 to 31 (255), the
    //    chain form for up to 8 (8); CTR: a loop of 128 (255), a last pass
    //    of one to four sets of 32 (32, 64, 96, 127) or, for up to 8
    //    blocks, the chain form's two halves of 4 (8).
    const uint64_t start = ~uint64_t{0} - 40;
    for (int i = 0; i < kLong; ++i) {
        store_be32(b + 8 * i, static_cast<uint32_t>((start + i) >> 32));
        store_be32(b + 8 * i + 4, static_cast<uint32_t>(start + i));
    }
    std::memcpy(c, b, sizeof c);
    for (int i = 0; i + 4 <= kLong; i += 4)
        crypt_block_4(CIPHER_SBOX_TC26_Z.t, e.enc_keys, c + 8 * i, c + 8 * i);
    for (int i = kLong / 4 * 4; i < kLong; ++i)
        crypt_block(CIPHER_SBOX_TC26_Z.t, e.enc_keys, c + 8 * i, c + 8 * i);
    for (int n : {kLong, 4, 8, 9, 16}) {
        f.ecb(e.enc_keys, b, a, static_cast<size_t>(n));
        ok = ok && std::memcmp(a, c, 8 * static_cast<size_t>(n)) == 0;
    }
    for (int n : {kLong, 8, 16, 32, 48, 64, 80, 96, 112, 127}) {
        std::memset(a, 0, sizeof a);
        f.ctr(e.enc_keys, start, a, a, static_cast<size_t>(n));
        ok = ok && std::memcmp(a, c, 8 * static_cast<size_t>(n)) == 0;
    }
    uint8_t expect[8] = {0};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 8; ++j)
            expect[j] ^= kTestCtrPlain[8 * i + j];
        crypt_block(CIPHER_SBOX_TC26_Z.t, e.enc_keys, expect, expect);
    }
    using Mac = void (*)(const uint32_t*, uint8_t*, const uint8_t*, size_t);
    const Mac macs[] = {f.mac, f.other_mac};
    for (Mac mac : macs) {
        uint8_t chain[8] = {0};
        if (mac) {
            mac(e.enc_keys, chain, kTestCtrPlain, 4);
            ok = ok && std::memcmp(chain, expect, 8) == 0;
        }
    }
    zkr_explicit_zeromem(&e, sizeof e);
    return ok;
}

using zkr_detail::Path;

// What the timing runs work on: a fixed public key and input, and the
// chosen instruction set's forms.
struct Bench {
    // Long enough that the timer's grain and the call overhead are small
    // beside the work (a few microseconds a run).
    static constexpr int kMacBlocks = 32, kSingleBlocks = 16;
    const MagmaForms* f;
    zkr_engine e{};
    uint8_t in[kMacBlocks * 8];
    uint8_t out[kMacBlocks * 8];
    uint8_t state[8];
    explicit Bench(const MagmaForms* forms) : f(forms)
    {
        magma_set_key(&e, kTestKey);
        for (std::size_t i = 0; i < sizeof in; ++i)
            in[i] = static_cast<uint8_t>(i * 131 + 7);
        std::memset(state, 0, sizeof state);
    }
};

// Single blocks one after another, as the secure channel and the MAC's
// last step use them: through the many-block form, or the lone chain's.
void block_wide_run(void* b)
{
    auto* t = static_cast<Bench*>(b);
    for (int i = 0; i < Bench::kSingleBlocks; ++i)
        t->f->ecb(t->e.enc_keys, t->in + 8 * i, t->out + 8 * i, 1);
}
void block_chain_run(void* b)
{
    auto* t = static_cast<Bench*>(b);
    for (int i = 0; i < Bench::kSingleBlocks; ++i)
        t->f->block(t->e.enc_keys, t->in + 8 * i, t->out + 8 * i);
}
void mac_wide_run(void* b)
{
    auto* t = static_cast<Bench*>(b);
    t->f->mac(t->e.enc_keys, t->state, t->in, Bench::kMacBlocks);
}
void mac_chain_run(void* b)
{
    auto* t = static_cast<Bench*>(b);
    t->f->other_mac(t->e.enc_keys, t->state, t->in, Bench::kMacBlocks);
}

// The constant-time forms this engine has, the widest first.
constexpr MagmaForms kForms[] = {
    {zkr_detail::Form::avx512, zkr_detail::vector_units_allowed, zkr_detail::magma_ecb_vector,
     zkr_detail::magma_ctr_vector, zkr_detail::magma_block_chain, zkr_detail::magma_mac_vector,
     zkr_detail::magma_mac_chain},
    {zkr_detail::Form::avx2, zkr_detail::avx2_allowed, zkr_detail::magma_ecb_avx2, zkr_detail::magma_ctr_avx2,
     zkr_detail::magma_block_avx2, zkr_detail::magma_mac_avx2, nullptr},
};

template <Kind K> void install(zkr_engine* e)
{
    e->encrypt_block = encrypt_block_op<K>;
    e->decrypt_block = decrypt_block_op<K>;
    e->encrypt_block_4 = encrypt_block_4_op<K>;
    e->decrypt_block_4 = decrypt_block_4_op<K>;
}

ZkrRet init_kind(zkr_engine* e, const uint8_t* key, Kind kind)
{
    if (!e)
        return ZKR_WRONG_ENGINE;
    if (!key)
        return ZKR_WRONG_KEY;
    std::memset(e, 0, sizeof *e);
    e->set_key = magma_set_key;
    e->get_key = magma_get_key;
    switch (kind) {
    case Kind::table:
        install<Kind::table>(e);
        break;
    case Kind::vector:
        install<Kind::vector>(e);
        break;
    case Kind::avx2:
        install<Kind::avx2>(e);
        break;
    case Kind::tuned_table:
        install<Kind::tuned_table>(e);
        break;
    case Kind::tuned_vector:
        install<Kind::tuned_vector>(e);
        break;
    case Kind::tuned_chain:
        install<Kind::tuned_chain>(e);
        break;
    }
    e->wipe = magma_wipe;
    e->pending_key = magma_pending_key;
    e->key_size = 32;
    e->multi_block = 4;
    e->block_size = 8;
    e->sbox = CIPHER_SBOX_TC26_Z.t;
    magma_set_key(e, key);
    return ZKR_SUCCESS;
}

} // namespace

namespace zkr_detail {

MagmaPaths magma_choose(const MagmaForms* forms, int count, const PathTimer* timer)
{
    MagmaPaths p{};
    p.form = Form::table;
    p.ctr = p.block = p.mac = Path::table;
    for (int i = 0; i < kPathCount; ++i)
        p.ctr_ratio[i] = p.block_ratio[i] = p.mac_ratio[i] = 1;
    // The first form the processor has that gives the known answers; a
    // form that fails them is never used, and the next one is tried.
    const MagmaForms* f = nullptr;
    for (int i = 0; i < count && !f; ++i)
        if (forms[i].present() && self_test(forms[i]))
            f = &forms[i];
    if (!f)
        return p;
    p.form = f->form;
    const bool avx512 = f->form == Form::avx512;
    p.ctr = avx512 ? Path::vector : Path::avx2;
    p.block = p.mac = avx512 ? Path::vector : Path::avx2_chain;
    if (!f->other_mac)
        return p;
    // Two lone-chain forms: the wide one is the default, the 128-bit one
    // kept where it is clearly faster.
    Bench bench(f);
    using Run = void (*)(void*);
    const Run block[] = {block_wide_run, block_chain_run};
    const Run mac[] = {mac_wide_run, mac_chain_run};
    double ratios[2];
    const int chain = static_cast<int>(Path::chain);
    if (fastest_path(block, 2, &bench, ratios, timer))
        p.block = Path::chain;
    p.block_ratio[chain] = ratios[1];
    if (fastest_path(mac, 2, &bench, ratios, timer))
        p.mac = Path::chain;
    p.mac_ratio[chain] = ratios[1];
    zkr_explicit_zeromem(&bench, sizeof bench);
    return p;
}

const MagmaPaths& magma_paths()
{
    static const MagmaPaths chosen = magma_choose(kForms, sizeof kForms / sizeof kForms[0], nullptr);
    return chosen;
}

ZkrRet magma_init_path(zkr_engine* e, const uint8_t* key, Form form)
{
    switch (form) {
    case Form::avx512:
        return init_kind(e, key, Kind::vector);
    case Form::avx2:
        return init_kind(e, key, Kind::avx2);
    case Form::table:
        break;
    }
    return init_kind(e, key, Kind::table);
}

Path magma_engine_block_path(const zkr_engine* e)
{
    Kind k = Kind::table;
    kind_of(e, &k);
    switch (k) {
    case Kind::vector:
    case Kind::tuned_vector:
        return Path::vector;
    case Kind::tuned_chain:
        return Path::chain;
    case Kind::avx2:
        return Path::avx2_chain;
    default:
        return Path::table;
    }
}

Path magma_engine_ctr_path(const zkr_engine* e)
{
    Kind k = Kind::table;
    kind_of(e, &k);
    if (k == Kind::table)
        return Path::table;
    if (k == Kind::vector)
        return Path::vector;
    if (k == Kind::avx2)
        return Path::avx2;
    return magma_paths().ctr;
}

Path magma_engine_mac_path(const zkr_engine* e)
{
    Kind k = Kind::table;
    kind_of(e, &k);
    if (k == Kind::table)
        return Path::table;
    if (k == Kind::vector)
        return Path::vector;
    if (k == Kind::avx2)
        return Path::avx2_chain;
    return magma_paths().mac;
}

void magma_block_table(const zkr_engine* e, const uint32_t* keys, const uint8_t* in, uint8_t* out)
{
    crypt_block(e->sbox, keys, in, out);
}

bool magma_is_engine(const zkr_engine* e)
{
    Kind k;
    return kind_of(e, &k) && e->sbox == CIPHER_SBOX_TC26_Z.t;
}

void magma_mac_table(const uint32_t* t, const uint32_t* k, uint8_t* state, const uint8_t* data, size_t blocks)
{
    uint32_t hi = load_be32(state), lo = load_be32(state + 4);
    for (size_t b = 0; b < blocks; ++b, data += 8) {
        uint32_t y = hi ^ load_be32(data), x = lo ^ load_be32(data + 4);
        for (int i = 0; i < 32; i += 2) {
            y = g_into(t, y, x, k[i]);
            x = g_into(t, x, y, k[i + 1]);
        }
        hi = x;
        lo = y;
    }
    store_be32(state, hi);
    store_be32(state + 4, lo);
}

void magma_mac_blocks(const zkr_engine* e, uint8_t* state, const uint8_t* data, size_t blocks)
{
    switch (magma_engine_mac_path(e)) {
    case Path::vector:
        magma_mac_vector(e->enc_keys, state, data, blocks);
        return;
    case Path::chain:
        magma_mac_chain(e->enc_keys, state, data, blocks);
        return;
    case Path::avx2_chain:
        magma_mac_avx2(e->enc_keys, state, data, blocks);
        return;
    case Path::table:
    case Path::avx2:
        magma_mac_table(e->sbox, e->enc_keys, state, data, blocks);
        return;
    }
}

void magma_ctr_table(const zkr_engine* e, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks)
{
    uint8_t c[32], ks[32];
    while (blocks) {
        const size_t n = blocks < 4 ? blocks : 4;
        for (size_t b = 0; b < 4; ++b) {
            store_be32(c + 8 * b, static_cast<uint32_t>((counter + b) >> 32));
            store_be32(c + 8 * b + 4, static_cast<uint32_t>(counter + b));
        }
        crypt_block_4(e->sbox, e->enc_keys, c, ks);
        for (size_t i = 0; i < 8 * n; ++i)
            out[i] = static_cast<uint8_t>(in[i] ^ ks[i]);
        counter += n;
        in += 8 * n;
        out += 8 * n;
        blocks -= n;
    }
    zkr_explicit_zeromem(ks, sizeof ks);
}

void magma_ctr_blocks(const zkr_engine* e, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks)
{
    switch (magma_engine_ctr_path(e)) {
    case Path::vector:
        magma_ctr_vector(e->enc_keys, counter, in, out, blocks);
        return;
    case Path::avx2:
        magma_ctr_avx2(e->enc_keys, counter, in, out, blocks);
        return;
    default:
        magma_ctr_table(e, counter, in, out, blocks);
        return;
    }
}

} // namespace zkr_detail

extern "C" {

const uint32_t* cipher_sbox_tc26_z(void)
{
    return CIPHER_SBOX_TC26_Z.t;
}

ZkrRet zkr_magma_init(zkr_engine* e, const uint8_t* key)
{
    if (!e)
        return ZKR_WRONG_ENGINE;
    if (!key)
        return ZKR_WRONG_KEY;
    const zkr_detail::MagmaPaths& p = zkr_detail::magma_paths();
    if (p.form == zkr_detail::Form::avx2)
        return init_kind(e, key, Kind::avx2);
    switch (p.block) {
    case zkr_detail::Path::vector:
        return init_kind(e, key, Kind::tuned_vector);
    case zkr_detail::Path::chain:
        return init_kind(e, key, Kind::tuned_chain);
    default:
        break;
    }
    return init_kind(e, key, Kind::tuned_table);
}

} // extern "C"
