// Magma entry points that the modes use when the engine is Magma itself.
#ifndef ZKR_MAGMA_INTERNAL_H
#define ZKR_MAGMA_INTERNAL_H

#include "vector_paths.h"
#include "zkr_core.h"

namespace zkr_detail {

// The substitution π' of GOST R 34.12-2015 (id-tc26-gost-28147-param-Z);
// π'_0 acts on the least significant nibble.
inline constexpr uint8_t kMagmaPi[8][16] = {
    {12, 4, 6, 2, 10, 5, 11, 9, 14, 8, 13, 7, 0, 3, 15, 1}, {6, 8, 2, 3, 9, 10, 5, 12, 1, 14, 4, 7, 11, 13, 0, 15},
    {11, 3, 5, 8, 2, 15, 10, 13, 14, 1, 7, 4, 12, 9, 6, 0}, {12, 8, 2, 1, 13, 4, 15, 6, 7, 0, 10, 5, 3, 14, 9, 11},
    {7, 15, 5, 10, 8, 1, 6, 13, 0, 9, 3, 14, 11, 4, 2, 12}, {5, 13, 15, 6, 9, 2, 12, 10, 11, 7, 8, 1, 4, 3, 14, 0},
    {8, 14, 2, 5, 6, 9, 1, 12, 15, 4, 11, 0, 13, 10, 3, 7}, {1, 7, 14, 13, 0, 5, 8, 3, 4, 15, 10, 6, 9, 12, 11, 2},
};

// The path each Magma function takes on this processor. With a secret key
// a constant-time form is taken whenever the processor has one, even where
// the tables would be faster: the AVX-512/GFNI forms when those units are
// there, allowed and pass their known-answer test, else the AVX2 forms
// likewise, else the tables. Among the constant-time forms of one function
// fastest_path keeps one in a timing at first use (once per process).
struct MagmaPaths {
    Form form;  // the instruction set of the engine zkr_magma_init gives
    Path ctr;   // CTR key stream over whole blocks
    Path block; // the engine's single-block operations
    Path mac;   // the OMAC1 chain
    // Each candidate's time over the default form's in that timing,
    // indexed by Path (1 for the default, and for a candidate not timed).
    double ctr_ratio[kPathCount], block_ratio[kPathCount], mac_ratio[kPathCount];
};
const MagmaPaths& magma_paths();

// The functions of one instruction set's constant-time forms of Magma.
struct MagmaForms {
    Form form;
    bool (*present)(); // the processor has the units and the environment allows them
    void (*ecb)(const uint32_t*, const uint8_t*, uint8_t*, size_t);
    void (*ctr)(const uint32_t*, uint64_t, const uint8_t*, uint8_t*, size_t);
    void (*block)(const uint32_t*, const uint8_t*, uint8_t*);
    void (*mac)(const uint32_t*, uint8_t*, const uint8_t*, size_t);
    void (*other_mac)(const uint32_t*, uint8_t*, const uint8_t*, size_t); // a 128-bit lone chain, or null
};
// What magma_paths() decides, from FORMS (the widest first): the first that
// is present and gives the known answers, else the tables; between its two
// lone-chain forms, when it has two, fastest_path (TIMER as there).
MagmaPaths magma_choose(const MagmaForms* forms, int count, const PathTimer* timer);

// An engine that keeps the forms of one instruction set in every mode (the
// AVX-512 engine its wide form for blocks); zkr_magma_init gives the tuned
// engine of magma_paths().
ZkrRet magma_init_path(zkr_engine* engine, const uint8_t* key, Form form);
// The paths a Magma engine's blocks, CTR and MAC chain take.
Path magma_engine_block_path(const zkr_engine* engine);
Path magma_engine_ctr_path(const zkr_engine* engine);
Path magma_engine_mac_path(const zkr_engine* engine);

// One block through the tables whichever path is selected, with the given
// schedule (the engine's enc_keys or dec_keys).
void magma_block_table(const zkr_engine* engine, const uint32_t* keys, const uint8_t* in, uint8_t* out);

// True when the engine's block operations are Magma's own.
bool magma_is_engine(const zkr_engine* engine);

// state := E(state ^ block) over whole 8-byte blocks, the chain kept in
// registers between blocks: on the engine's MAC path, or on the tables
// with S-box table T and schedule KEYS.
void magma_mac_blocks(const zkr_engine* engine, uint8_t* state, const uint8_t* data, size_t blocks);
void magma_mac_table(const uint32_t* t, const uint32_t* keys, uint8_t* state, const uint8_t* data, size_t blocks);

// out := in ^ E(counter), E(counter + 1), ... over whole blocks, the counter
// the big-endian block read as a number (wrapping modulo 2^64): on the
// engine's CTR path, or on the tables.
void magma_ctr_blocks(const zkr_engine* engine, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks);
void magma_ctr_table(const zkr_engine* engine, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks);

} // namespace zkr_detail

#endif
