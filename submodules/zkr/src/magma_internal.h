// Magma entry points that the modes use when the engine is Magma itself.
#ifndef ZKR_MAGMA_INTERNAL_H
#define ZKR_MAGMA_INTERNAL_H

#include "zkr_core.h"

namespace zkr_detail {

// True when the engine's block operations are Magma's own.
bool magma_is_engine(const zkr_engine* engine);

// state := E(state ^ block) over whole 8-byte blocks, the chain kept in
// registers between blocks.
void magma_mac_blocks(const zkr_engine* engine, uint8_t* state, const uint8_t* data, size_t blocks);

}  // namespace zkr_detail

#endif
