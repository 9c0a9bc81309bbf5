// Magma entry points that the modes use when the engine is Magma itself.
#ifndef ZKR_MAGMA_INTERNAL_H
#define ZKR_MAGMA_INTERNAL_H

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

// The processor allows the vector form and it passed its known-answer test
// (decided once per process); zkr_magma_init then gives engines the vector
// block operations.
bool magma_vector_selected();

// zkr_magma_init with the path given; the modes follow the engine's path.
ZkrRet magma_init_path(zkr_engine* engine, const uint8_t* key, bool vector);
// True when a Magma engine has the vector block operations.
bool magma_engine_vector(const zkr_engine* engine);

// One block through the tables whichever path is selected, with the given
// schedule (the engine's enc_keys or dec_keys).
void magma_block_table(const zkr_engine* engine, const uint32_t* keys, const uint8_t* in, uint8_t* out);

// True when the engine's block operations are Magma's own.
bool magma_is_engine(const zkr_engine* engine);

// state := E(state ^ block) over whole 8-byte blocks, the chain kept in
// registers between blocks, on the engine's path.
void magma_mac_blocks(const zkr_engine* engine, uint8_t* state, const uint8_t* data, size_t blocks);

} // namespace zkr_detail

#endif
