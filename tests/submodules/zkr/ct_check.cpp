// Magma's AVX2 forms, the modes over them and CTR's counter set-up with
// the key, the data and the counter marked undefined for valgrind's
// memcheck. Memcheck reports each branch taken on,
// and each memory address computed from, an undefined value, so a clean run
// shows that the forms depend on the secrets only through arithmetic: a
// table look-up indexed by key or data fails it. Run under valgrind; the
// outputs are declared defined only to compare them with the table code.
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>

#include "magma_internal.h"
#include "vector_paths.h"
#include "zkr.h"

namespace {

using zkr_detail::Form;

int failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::printf("FAILED: %s differs from the table code\n", what);
        ++failures;
    }
}

template <size_t N> void secret(uint8_t (&b)[N])
{
    VALGRIND_MAKE_MEM_UNDEFINED(b, N);
}

template <size_t N> bool same(uint8_t (&a)[N], uint8_t (&b)[N])
{
    VALGRIND_MAKE_MEM_DEFINED(a, N);
    VALGRIND_MAKE_MEM_DEFINED(b, N);
    return std::memcmp(a, b, N) == 0;
}

// Filler that differs from call to call.
template <size_t N> void fill(uint8_t (&b)[N], unsigned seed)
{
    for (size_t i = 0; i < N; ++i)
        b[i] = static_cast<uint8_t>(seed * 167 + i * 31 + (i >> 3));
}

// A 16-byte "cipher" that only copies, so that CTR's counter handling on
// 16-byte blocks runs on its own.
void copy_block(const zkr_engine*, const uint8_t* in, uint8_t* out)
{
    std::memmove(out, in, 16);
}
void copy_block_4(const zkr_engine*, const uint8_t* in, uint8_t* out)
{
    std::memmove(out, in, 64);
}

// CTR over a secret initial vector of a whole block, whose set-up and
// stepping carry through every byte: the counters, the key stream and the
// output must come from arithmetic alone.
void check_counters(const uint8_t* key, const uint8_t* in)
{
    zkr_engine wide{};
    wide.encrypt_block = wide.decrypt_block = copy_block;
    wide.encrypt_block_4 = wide.decrypt_block_4 = copy_block_4;
    wide.multi_block = 4;
    wide.block_size = 16;
    // Low bytes near a carry, so that one step carries into the bytes above.
    uint8_t iv8[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}, iv16[16];
    std::memset(iv16, 0xFF, sizeof iv16);
    iv16[0] = 0x7F;
    iv16[15] = 0xFE;
    constexpr size_t kLength = 16 * 9 + 5;
    uint8_t plain[3][kLength], secret_iv[3][kLength];
    for (int pass = 0; pass < 2; ++pass) {
        uint8_t(&out)[3][kLength] = pass ? secret_iv : plain;
        if (pass) {
            secret(iv8);
            secret(iv16);
        }
        zkr_magma_ctr(key, iv8, 8, 8, in, kLength, out[0]);
        zkr_magma_ctr(key, iv8, 8, 4, in, kLength, out[1]);
        zkr_ctr_once(&wide, iv16, 16, 16, in, kLength, out[2]);
    }
    check(same(secret_iv[0], plain[0]), "CTR from a secret 8-byte initial vector");
    check(same(secret_iv[1], plain[1]), "CTR with 4-byte segments from a secret initial vector");
    check(same(secret_iv[2], plain[2]), "CTR on 16-byte blocks from a secret initial vector");
}

} // namespace

int main()
{
    if (!RUNNING_ON_VALGRIND) {
        std::printf("run this under valgrind's memcheck: alone it shows nothing\n");
        return 2;
    }
    if (!zkr_detail::cpu_has_avx2()) {
        std::printf("this processor has no AVX2: no form to check\n");
        return 0;
    }
    uint8_t key[32], in[200 * 8], iv[8];
    fill(key, 1);
    fill(in, 2);
    fill(iv, 3);
    uint64_t counter;
    std::memcpy(&counter, iv, 8);
    const size_t counts[] = {1, 4, 8, 9, 31, 32, 33, 70, 127, 128, 129, 200};
    constexpr size_t kCounts = sizeof counts / sizeof counts[0];

    // The table code's answers first, while everything is defined.
    zkr_engine table, avx2;
    zkr_detail::magma_init_path(&table, key, Form::table);
    uint8_t ecb_t[kCounts][200 * 8] = {}, ctr_t[kCounts][200 * 8] = {};
    for (size_t i = 0; i < kCounts; ++i) {
        for (size_t b = 0; b < counts[i]; ++b)
            zkr_detail::magma_block_table(&table, table.enc_keys, in + 8 * b, ecb_t[i] + 8 * b);
        zkr_detail::magma_ctr_table(&table, counter, in, ctr_t[i], counts[i]);
    }
    uint8_t chain_t[8] = {0}, one_t[8], ct_t[200 * 8 - 3], mac_t[4];
    zkr_detail::magma_mac_table(table.sbox, table.enc_keys, chain_t, in, 70);
    zkr_detail::magma_block_table(&table, table.dec_keys, in, one_t);
    zkr_ctr_once(&table, iv, 4, 8, in, sizeof ct_t, ct_t);
    zkr_omac1_sign_once_s(&table, in, sizeof in - 5, mac_t, sizeof mac_t);
    zkr_engine_wipe(&table);

    // Then the AVX2 forms on secrets: every count around their groups of
    // 8, 32 and 128 blocks, the counter secret too.
    secret(key);
    secret(in);
    secret(iv);
    VALGRIND_MAKE_MEM_UNDEFINED(&counter, sizeof counter);
    zkr_detail::magma_init_path(&avx2, key, Form::avx2);
    for (size_t i = 0; i < kCounts; ++i) {
        uint8_t a[200 * 8] = {0};
        zkr_detail::magma_ecb_avx2(avx2.enc_keys, in, a, counts[i]);
        check(same(a, ecb_t[i]), "many blocks");
        std::memset(a, 0, sizeof a);
        zkr_detail::magma_ctr_avx2(avx2.enc_keys, counter, in, a, counts[i]);
        check(same(a, ctr_t[i]), "CTR");
    }
    uint8_t chain[8] = {0}, one[8];
    zkr_detail::magma_mac_avx2(avx2.enc_keys, chain, in, 70);
    check(same(chain, chain_t), "the MAC chain");
    zkr_detail::magma_block_avx2(avx2.dec_keys, in, one);
    check(same(one, one_t), "one block");

    // The modes as the secure channel runs them, through the engine the
    // public init chose (the AVX2 one under valgrind, which has no AVX-512).
    if (zkr_detail::magma_paths().form != Form::avx2) {
        std::printf("FAILED: the engine did not choose its AVX2 forms here\n");
        return 1;
    }
    uint8_t ct[200 * 8 - 3], mac[4];
    zkr_magma_ctr(key, iv, 4, 8, in, sizeof ct, ct);
    zkr_magma_omac1_sign_s(key, in, sizeof in - 5, mac, sizeof mac);
    check(same(ct, ct_t), "zkr_magma_ctr");
    check(same(mac, mac_t), "zkr_magma_omac1_sign_s");
    zkr_engine_wipe(&avx2);
    check_counters(key, in);
    std::printf("%s\n", failures ? "constant-time check: wrong results" : "constant-time check: done");
    return failures ? 1 : 0;
}
