// The constant-time forms of Streebog and Magma: AVX-512/GFNI for both,
// and AVX2 for Magma alone. They compute exactly the functions of the
// table code with shuffles (and GF(2^8) affine instructions), so no memory
// access depends on key or data; each caller picks them only after the
// processor check and its own known-answer test.
#ifndef ZKR_VECTOR_PATHS_H
#define ZKR_VECTOR_PATHS_H

#include <cstddef>
#include <cstdint>

namespace zkr_detail {

// The ways one function can be computed: the expanded tables, the wide
// AVX-512 form, the 128-bit AVX-512 form for a lone Magma chain, the wide
// AVX2 form and the AVX2 form of a lone chain.
enum class Path { table, vector, chain, avx2, avx2_chain };
constexpr int kPathCount = 5;

// The instruction sets a whole engine's constant-time forms come from.
enum class Form { table, avx2, avx512 };

// The processor has AVX-512 F, BW, VL and VBMI and GFNI, and the operating
// system saves the opmask and zmm registers.
bool cpu_has_vector_units();
// The processor has AVX2 and the operating system saves the ymm registers.
bool cpu_has_avx2();
// Whether the environment masks units, read once: ZKR_FORCE_TABLE set to
// anything but "0" masks every vector form, ZKR_FORCE_AVX2 likewise masks
// the AVX-512/GFNI forms, as on a processor that has AVX2 alone.
bool table_forced();
bool avx2_forced();
// cpu_has_vector_units(), unless either override is set.
bool vector_units_allowed();
// cpu_has_avx2(), unless ZKR_FORCE_TABLE is set.
bool avx2_allowed();

// Which of COUNT ways of doing the same piece of work to keep here. Way 0
// is the default; another is kept only when, over
// kPathRounds alternating timed rounds after one warm-up run each, the
// median of its time over way 0's time in the same round is below
// kClearWin, and it is the lowest such median. Every way offered must be
// one the caller may take (with a secret key: constant-time forms only);
// the rule only saves time among them. A run is a few microseconds, so a
// choice costs a few hundred; callers make it once per process. RATIOS,
// when given, receives the COUNT medians (1 for way 0). TIMER, when given,
// stands in for the steady clock, so that the rule can be tried on timings
// its caller chooses.
constexpr int kMaxPaths = 4;
constexpr int kPathRounds = 15;
constexpr double kClearWin = 0.73;
struct PathTimer {
    // Seconds that one run of WAY took: runs RUN with CONTEXT, or stands in
    // for it.
    double (*time)(void* self, int way, void (*run)(void*), void* context);
    void* self;
};
int fastest_path(void (*const* runs)(void*), int count, void* context, double* ratios = nullptr,
                 const PathTimer* timer = nullptr);

// Streebog on eight-word values, word 0 least significant, as the table
// code keeps them. h := g_N(h, m).
void stribog_g_vector(uint64_t h[8], const uint64_t n[8], const uint64_t m[8]);
// The round keys of g_N(h, .), in the vector code's own layout.
void stribog_keys_vector(const uint64_t h[8], const uint64_t n[8], uint64_t keys[13][8]);
// A message that ends with block m after the state whose keys these are:
// h := g_N(h, m) with the keys, then the empty padding block under n (the
// counter after m), then g_0 with n and with sigma (the sum with m and the
// padding block in it). h is then the final value.
void stribog_keyed_block_vector(uint64_t h[8], const uint64_t keys[13][8], const uint64_t m[8], const uint64_t n[8],
                                const uint64_t sigma[8]);

// Magma with a 32-word schedule (the engine's enc_keys or dec_keys).
// Independent blocks (one or more); in and out may be the same buffer.
void magma_ecb_vector(const uint32_t* keys, const uint8_t* in, uint8_t* out, size_t blocks);
// out := in ^ E(counter), E(counter + 1), ... over whole 8-byte blocks; the
// counter is the big-endian block read as a number and wraps modulo 2^64.
void magma_ctr_vector(const uint32_t* keys, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks);
// state := E(state ^ block) over whole blocks (the OMAC1 chain).
void magma_mac_vector(const uint32_t* keys, uint8_t* state, const uint8_t* data, size_t blocks);

// The same chain for a lone block at a time on 128-bit registers: the
// S-boxes are per-byte shuffles of 16-byte tables, which answer in one
// cycle where the 64-byte permutes of the wide form take several. Needs
// AVX-512 BW and VL only.
void magma_mac_chain(const uint32_t* keys, uint8_t* state, const uint8_t* data, size_t blocks);
// One block through the same code; in and out may be the same buffer.
void magma_block_chain(const uint32_t* keys, const uint8_t* in, uint8_t* out);

// The AVX2 forms of the same functions, with the same contracts: many
// blocks 64 or 32 at a time (fewer go through one padded pass), the lone
// chain and single blocks on one dword of an xmm register.
void magma_ecb_avx2(const uint32_t* keys, const uint8_t* in, uint8_t* out, size_t blocks);
void magma_ctr_avx2(const uint32_t* keys, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks);
void magma_mac_avx2(const uint32_t* keys, uint8_t* state, const uint8_t* data, size_t blocks);
void magma_block_avx2(const uint32_t* keys, const uint8_t* in, uint8_t* out);

} // namespace zkr_detail

#endif
