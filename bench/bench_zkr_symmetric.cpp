// The engine's symmetric side beside libgcrypt, on 16 KiB inputs. Rows
// named zkr take the path the engine chose for this processor; zkr_avx2
// rows run Magma's AVX2 forms (skipped on a processor without AVX2), and
// zkr_table rows force the portable table code for Streebog and Magma.
#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hash_internal.h"
#include "magma_internal.h"
#include "vector_paths.h"
#include "zkr.h"

namespace {

// Divides evenly into the units used below: 2048 blocks of 8 bytes, or 512 groups of four blocks.
constexpr size_t kSize = 16 * 1024;

// The initialiser of the static runs once, so rows can call this freely. Secure memory has to be
// turned off before the set-up is declared finished.
void gcrypt_ready()
{
    static bool done = [] {
        gcry_check_version(GCRYPT_VERSION);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}

// A fixed pattern, so both libraries work on the same bytes: 7, 138, then 269 cut to 13, and so
// on.
std::vector<uint8_t> input(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 131 + 7);
    return v;
}

const uint8_t kKey[32] = {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88, 0x77, 0x66, 0x55,
                          0x44, 0x33, 0x22, 0x11, 0x00, 0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5,
                          0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};

void hash_zkr(benchmark::State& state, int id)
{
    auto data = input(kSize);
    // Room for the 64-byte digest; the 256-bit ones fill the first half.
    uint8_t out[64];
    for (auto _ : state) {
        zkr_hash_once(id, data.data(), data.size(), out);
        benchmark::DoNotOptimize(out);
    }
    // Lets the library print bytes per second, which is what the rows of one algorithm are
    // compared by.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void hash_zkr_table(benchmark::State& state, int id)
{
    auto data = input(kSize);
    uint8_t out[64];
    for (auto _ : state) {
        zkr_hash_ctx c;
        // The false asks for the table code instead of the vector code. The context is set up
        // within the loop, so a round covers a whole hash from start to finish, as the one-shot
        // calls do.
        zkr_detail::stribog_init_path(&c, id, false);
        zkr_hash_update(&c, data.data(), data.size());
        zkr_hash_final(&c, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void hash_gcry(benchmark::State& state, int algo)
{
    gcrypt_ready();
    auto data = input(kSize);
    uint8_t out[64];
    for (auto _ : state) {
        gcry_md_hash_buffer(algo, out, data.data(), data.size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_streebog256_zkr(benchmark::State& s)
{
    hash_zkr(s, ZKR_HASH_STRIBOG256);
}
void BM_streebog256_table(benchmark::State& s)
{
    hash_zkr_table(s, ZKR_HASH_STRIBOG256);
}
void BM_streebog256_gcry(benchmark::State& s)
{
    hash_gcry(s, GCRY_MD_STRIBOG256);
}
void BM_streebog512_zkr(benchmark::State& s)
{
    hash_zkr(s, ZKR_HASH_STRIBOG512);
}
void BM_streebog512_table(benchmark::State& s)
{
    hash_zkr_table(s, ZKR_HASH_STRIBOG512);
}
void BM_streebog512_gcry(benchmark::State& s)
{
    hash_gcry(s, GCRY_MD_STRIBOG512);
}
void BM_gost94_zkr(benchmark::State& s)
{
    hash_zkr(s, ZKR_HASH_GOST3411_94);
}
void BM_gost94_gcry(benchmark::State& s)
{
    // The CP entry is libgcrypt's GOST R 34.11-94 with the CryptoPro S-boxes.
    hash_gcry(s, GCRY_MD_GOSTR3411_CP);
}
void BM_sha256_zkr(benchmark::State& s)
{
    hash_zkr(s, ZKR_HASH_SHA256);
}
void BM_sha256_gcry(benchmark::State& s)
{
    hash_gcry(s, GCRY_MD_SHA256);
}

// Which Magma engine a row runs: the one zkr_magma_init tunes to this
// processor, or one that keeps a form.
enum class Engine { tuned, avx2, table };

// False, with the row marked skipped, when the processor lacks the form.
bool magma_engine(benchmark::State& state, zkr_engine* e, Engine which)
{
    switch (which) {
    case Engine::tuned:
        zkr_magma_init(e, kKey);
        return true;
    case Engine::avx2:
        // Asked before the engine is set up, because AVX2 instructions fault on a processor
        // without them.
        if (!zkr_detail::cpu_has_avx2()) {
            state.SkipWithError("no AVX2");
            return false;
        }
        zkr_detail::magma_init_path(e, kKey, zkr_detail::Form::avx2);
        return true;
    // Leaves the switch for the shared ending, so the function returns a value on every path.
    case Engine::table:
        break;
    }
    zkr_detail::magma_init_path(e, kKey, zkr_detail::Form::table);
    return true;
}

// Both sides load the key once and run a fresh counter per message, of
// the row's size (16 KiB unless the row names one).
size_t message_size(const benchmark::State& state)
{
    // A row argument of 0 selects 16384 bytes; 64 is taken as 64. The row must have been
    // registered with an argument.
    return state.range(0) ? static_cast<size_t>(state.range(0)) : kSize;
}

void magma_ctr_zkr(benchmark::State& state, Engine which)
{
    const size_t size = message_size(state);
    auto data = input(size);
    std::vector<uint8_t> out(size);
    zkr_engine engine;
    // The engine has not been set up when this returns, so there is nothing to wipe.
    if (!magma_engine(state, &engine, which))
        return;
    // Half of the 8-byte block; the other half is the running counter. The libgcrypt row writes
    // out the same start as 12 34 56 78 followed by four zeros.
    const uint8_t iv[4] = {0x12, 0x34, 0x56, 0x78};
    for (auto _ : state) {
        zkr_ctr_ctx ctx;
        // A fresh counter for each message, so every round encrypts the same text with the same
        // key stream. For the 64-byte message this set-up is a visible share of the time.
        zkr_ctr_init(&ctx, 8, iv, 4, 8);
        zkr_cipher_update(&ctx, &engine, data.data(), data.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The engine holds the expanded key, so it is wiped after its last use, outside the loop.
    zkr_engine_wipe(&engine);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// libgcrypt's Magma (GOST 28147-89 with the parameter set Z) in MODE.
gcry_cipher_hd_t gcry_magma(int mode)
{
    gcrypt_ready();
    gcry_cipher_hd_t h;
    gcry_cipher_open(&h, GCRY_CIPHER_GOST28147, mode, 0);
    // An array and not a literal, because the control call takes a pointer to non-const data. The
    // identifier names the S-box set.
    char oid[] = "1.2.643.7.1.2.5.1.1";
    gcry_cipher_ctl(h, GCRYCTL_SET_SBOX, oid, 0);
    // The key is loaded once here and the handle used for the whole row, matching the engine made
    // once on the zkr side. The caller closes the handle.
    gcry_cipher_setkey(h, kKey, 32);
    return h;
}

void BM_magma_ctr_gcry(benchmark::State& state)
{
    const size_t size = message_size(state);
    auto data = input(size);
    std::vector<uint8_t> out(size);
    gcry_cipher_hd_t h = gcry_magma(GCRY_CIPHER_MODE_CTR);
    const uint8_t ctr[8] = {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0};
    for (auto _ : state) {
        // Encrypting moves the counter on, so it is put back before each message.
        gcry_cipher_setctr(h, ctr, 8);
        gcry_cipher_encrypt(h, out.data(), out.size(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    gcry_cipher_close(h);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The engine's four-block operation over 16 KiB (what a caller of the
// engine interface, not the modes, gets) beside libgcrypt's ECB.
void magma_ecb4_zkr(benchmark::State& state, Engine which)
{
    auto data = input(kSize);
    std::vector<uint8_t> out(kSize);
    zkr_engine engine;
    if (!magma_engine(state, &engine, which))
        return;
    for (auto _ : state) {
        // Each call takes four blocks of 8 bytes, so 16384 bytes need 512 calls. The engine is
        // passed to its own function pointer because a C structure has no implicit object.
        for (size_t i = 0; i < kSize; i += 32)
            engine.encrypt_block_4(&engine, data.data() + i, out.data() + i);
        benchmark::DoNotOptimize(out.data());
    }
    zkr_engine_wipe(&engine);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_magma_ecb_gcry(benchmark::State& state)
{
    auto data = input(kSize);
    std::vector<uint8_t> out(kSize);
    gcry_cipher_hd_t h = gcry_magma(GCRY_CIPHER_MODE_ECB);
    for (auto _ : state) {
        // The whole buffer goes in one call, whereas the zkr rows pay for an indirect call every
        // 32 bytes.
        gcry_cipher_encrypt(h, out.data(), out.size(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    gcry_cipher_close(h);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void magma_omac_zkr(benchmark::State& state, Engine which)
{
    auto data = input(kSize);
    zkr_engine engine;
    if (!magma_engine(state, &engine, which))
        return;
    uint8_t mac[8];
    for (auto _ : state) {
        zkr_omac1_ctx ctx;
        zkr_omac1_init(&ctx, &engine);
        // The update call is the one the counter mode uses; here the output is null, as a MAC
        // produces no text. The tag comes from the signing call after it.
        zkr_cipher_update(&ctx, &engine, data.data(), data.size(), nullptr);
        zkr_omac1_sign_s(&ctx, &engine, mac, 8);
        benchmark::DoNotOptimize(mac);
    }
    zkr_engine_wipe(&engine);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// The bare OMAC1 chain on each of the engine's paths, whichever one the
// engine picked: what the choice at first use compares.
void magma_chain(benchmark::State& state, zkr_detail::Path path)
{
    auto data = input(kSize);
    zkr_engine engine;
    // The engine serves here as a holder of the S-box and round keys. The functions below are
    // called directly, so its form does not decide which code is timed.
    zkr_detail::magma_init_path(&engine, kKey, zkr_detail::Form::table);
    // Not cleared between rounds: each round carries on from the last chain value, which makes the
    // work one long dependent chain.
    uint8_t chain[8] = {0};
    for (auto _ : state) {
        switch (path) {
        case zkr_detail::Path::table:
            // The length is counted in blocks: 16384 / 8 is 2048. The table path takes the S-box
            // as well; the other calls get just the round keys.
            zkr_detail::magma_mac_table(engine.sbox, engine.enc_keys, chain, data.data(), kSize / 8);
            break;
        case zkr_detail::Path::vector:
            zkr_detail::magma_mac_vector(engine.enc_keys, chain, data.data(), kSize / 8);
            break;
        case zkr_detail::Path::chain:
            zkr_detail::magma_mac_chain(engine.enc_keys, chain, data.data(), kSize / 8);
            break;
        case zkr_detail::Path::avx2_chain:
            zkr_detail::magma_mac_avx2(engine.enc_keys, chain, data.data(), kSize / 8);
            break;
        // None of the rows below passes this path, so the case does no work.
        case zkr_detail::Path::avx2:
            break;
        }
        benchmark::DoNotOptimize(chain);
    }
    zkr_engine_wipe(&engine);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_magma_chain_table(benchmark::State& s)
{
    magma_chain(s, zkr_detail::Path::table);
}
void BM_magma_chain_vector(benchmark::State& s)
{
    // magma_chain calls the path it is given without asking the processor, so the check has to
    // come before it.
    if (!zkr_detail::cpu_has_vector_units()) {
        s.SkipWithError("no vector units");
        return;
    }
    magma_chain(s, zkr_detail::Path::vector);
}
void BM_magma_chain_lone(benchmark::State& s)
{
    if (!zkr_detail::cpu_has_vector_units()) {
        s.SkipWithError("no vector units");
        return;
    }
    magma_chain(s, zkr_detail::Path::chain);
}
void BM_magma_chain_avx2(benchmark::State& s)
{
    // The AVX2 chain has its own check, as vector units alone do not imply AVX2.
    if (!zkr_detail::cpu_has_avx2()) {
        s.SkipWithError("no AVX2");
        return;
    }
    magma_chain(s, zkr_detail::Path::avx2_chain);
}

void BM_magma_omac_gcry(benchmark::State& state)
{
    gcrypt_ready();
    auto data = input(kSize);
    gcry_mac_hd_t h;
    // CMAC is another name for OMAC1, so this is the counterpart of magma_omac_zkr. The key is set
    // once, and the reset in the loop starts a new message under it.
    gcry_mac_open(&h, GCRY_MAC_CMAC_GOST28147, 0, nullptr);
    gcry_mac_setkey(h, kKey, 32);
    uint8_t mac[8];
    for (auto _ : state) {
        gcry_mac_reset(h);
        gcry_mac_write(h, data.data(), data.size());
        // The length goes in and out through the pointer, so it is set again for each read.
        size_t n = sizeof mac;
        gcry_mac_read(h, mac, &n);
        benchmark::DoNotOptimize(mac);
    }
    gcry_mac_close(h);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// Separate characters and not a string, so that sizeof gives 6 with no terminating zero counted.
const uint8_t kPassword[] = {'1', '2', '3', '4', '5', '6'};
const uint8_t kSalt[16] = {0x29, 0x23, 0xbe, 0x84, 0xe1, 0x6c, 0xd6, 0xae,
                           0x52, 0x90, 0x49, 0xf1, 0xf1, 0xbb, 0xe9, 0xeb};

void BM_pbkdf2_streebog512_2000_zkr(benchmark::State& state)
{
    // 64 bytes are exactly one Streebog-512 output, so PBKDF2 computes a single block and the 2000
    // rounds are run once. A longer output would repeat them for each further block.
    uint8_t out[64];
    for (auto _ : state) {
        zkr_pbkdf2_hmac(ZKR_HASH_STRIBOG512, kPassword, sizeof kPassword, kSalt, sizeof kSalt, 2000, out, sizeof out);
        benchmark::DoNotOptimize(out);
    }
    // An item is one PBKDF2 round, so the printed rate is rounds per second: 10 iterations count
    // as 20000 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2000);
}

void BM_pbkdf2_streebog512_2000_table(benchmark::State& state)
{
    uint8_t out[64];
    for (auto _ : state) {
        // The false keeps the derivation on the table code, the same switch as in hash_zkr_table.
        zkr_detail::pbkdf2_stribog512_path(false, kPassword, sizeof kPassword, kSalt, sizeof kSalt, 2000, out,
                                           sizeof out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2000);
}

void BM_pbkdf2_streebog512_2000_gcry(benchmark::State& state)
{
    gcrypt_ready();
    uint8_t out[64];
    for (auto _ : state) {
        gcry_kdf_derive(kPassword, sizeof kPassword, GCRY_KDF_PBKDF2, GCRY_MD_STRIBOG512, kSalt, sizeof kSalt, 2000,
                        sizeof out, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2000);
}

} // namespace

// The part of a name before the slash is the operation and the part after it the implementation,
// so a filter such as streebog256/ runs the rows to compare.
BENCHMARK(BM_streebog256_zkr)->Name("streebog256/zkr");
BENCHMARK(BM_streebog256_table)->Name("streebog256/zkr_table");
BENCHMARK(BM_streebog256_gcry)->Name("streebog256/libgcrypt");
BENCHMARK(BM_streebog512_zkr)->Name("streebog512/zkr");
BENCHMARK(BM_streebog512_table)->Name("streebog512/zkr_table");
BENCHMARK(BM_streebog512_gcry)->Name("streebog512/libgcrypt");
BENCHMARK(BM_gost94_zkr)->Name("gost94/zkr");
BENCHMARK(BM_gost94_gcry)->Name("gost94/libgcrypt");
BENCHMARK(BM_sha256_zkr)->Name("sha256/zkr");
BENCHMARK(BM_sha256_gcry)->Name("sha256/libgcrypt");
// Rows magma_ctr/NAME/SIZE: 0 is the 16 KiB message, 64 bytes is the secure
// channel's usual command, 1 KiB and 1 MiB the loops' own ground.
#define ZKR_CTR_SIZES ->Arg(0)->Arg(64)->Arg(1024)->Arg(1 << 20)
// The macro begins with an arrow, so it continues the registration and turns it into four rows,
// the largest with 1 << 20 = 1048576 bytes. The captured Engine value is passed as the second
// parameter.
BENCHMARK_CAPTURE(magma_ctr_zkr, zkr, Engine::tuned)->Name("magma_ctr/zkr") ZKR_CTR_SIZES;
BENCHMARK_CAPTURE(magma_ctr_zkr, avx2, Engine::avx2)->Name("magma_ctr/zkr_avx2") ZKR_CTR_SIZES;
BENCHMARK_CAPTURE(magma_ctr_zkr, table, Engine::table)->Name("magma_ctr/zkr_table") ZKR_CTR_SIZES;
BENCHMARK(BM_magma_ctr_gcry)->Name("magma_ctr/libgcrypt") ZKR_CTR_SIZES;
// No sizes are given from here on; these functions use kSize directly and do not read a row
// argument.
BENCHMARK_CAPTURE(magma_ecb4_zkr, zkr, Engine::tuned)->Name("magma_ecb4/zkr");
BENCHMARK_CAPTURE(magma_ecb4_zkr, avx2, Engine::avx2)->Name("magma_ecb4/zkr_avx2");
BENCHMARK_CAPTURE(magma_ecb4_zkr, table, Engine::table)->Name("magma_ecb4/zkr_table");
BENCHMARK(BM_magma_ecb_gcry)->Name("magma_ecb4/libgcrypt");
BENCHMARK_CAPTURE(magma_omac_zkr, zkr, Engine::tuned)->Name("magma_omac/zkr");
BENCHMARK_CAPTURE(magma_omac_zkr, avx2, Engine::avx2)->Name("magma_omac/zkr_avx2");
BENCHMARK_CAPTURE(magma_omac_zkr, table, Engine::table)->Name("magma_omac/zkr_table");
BENCHMARK(BM_magma_omac_gcry)->Name("magma_omac/libgcrypt");
// These rows time the bare chain without context set-up or final block, so their figures sit
// beside one another and not beside magma_omac.
BENCHMARK(BM_magma_chain_table)->Name("magma_mac_chain/table");
BENCHMARK(BM_magma_chain_vector)->Name("magma_mac_chain/vector");
BENCHMARK(BM_magma_chain_lone)->Name("magma_mac_chain/chain");
BENCHMARK(BM_magma_chain_avx2)->Name("magma_mac_chain/avx2");
BENCHMARK(BM_pbkdf2_streebog512_2000_zkr)->Name("pbkdf2_streebog512_2000/zkr");
BENCHMARK(BM_pbkdf2_streebog512_2000_table)->Name("pbkdf2_streebog512_2000/zkr_table");
BENCHMARK(BM_pbkdf2_streebog512_2000_gcry)->Name("pbkdf2_streebog512_2000/libgcrypt");
