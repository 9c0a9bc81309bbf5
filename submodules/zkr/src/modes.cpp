// CTR and OMAC1 (GOST R 34.13-2015) over any zkr_engine, the Magma
// one-shots and the three padding procedures.
#include <cstring>

#include "magma_internal.h"
#include "vector_paths.h"
#include "zkr_magma.h"
#include "zkr_random.h"

namespace {

// Encrypts in counter mode, computes and checks OMAC1 codes, and pads messages, over engines with
// 8-byte or 16-byte blocks. An init call checks its arguments, clears the context and stores an
// update callback in it; data then passes through that callback, which carries unused key stream
// or a partial block over to the next call. zkr_omac1_sign_s finishes the MAC by padding and
// applying a subkey, and leaves the context as it was. The one-shot functions run these steps on
// stack objects and wipe them after use. Faster Magma paths are taken only when no key meshing
// callback is set.
inline uint64_t load_u64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void store_u64(uint8_t* p, uint64_t v)
{
    std::memcpy(p, &v, 8);
}

// Big-endian addition of a small value to an n-byte counter (wrapping).
inline void counter_add(uint8_t* c, size_t n, uint8_t v)
{
    // The 8-byte case adds in a host integer, byte-swapped on the way in and out, which assumes a
    // little-endian host. A carry out of the top byte is dropped, so ff..ff plus 1 becomes zero.
    if (n == 8) {
        uint64_t x = __builtin_bswap64(load_u64(c)) + v;
        store_u64(c, __builtin_bswap64(x));
        return;
    }
    count_array_be_n(c, n, v);
}

inline void xor_bytes(uint8_t* out, const uint8_t* in, const uint8_t* ks, size_t n)
{
    // Both words are loaded before the store, so out may be the same buffer as in.
    if (n == 8) {
        store_u64(out, load_u64(in) ^ load_u64(ks));
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(in[i] ^ ks[i]);
}

inline void hook(zkr_key_meshing_fn fn, zkr_engine* e, size_t n)
{
    // nullkm_count is compared by address and stands for "no meshing". Zero lengths are skipped
    // too, which happens when ctr_update starts with no key stream left over.
    if (fn && fn != nullkm_count && n)
        fn(e, n);
}

// position counts the bytes of the current segment already used, and position equal to s means
// none are left. The call spends that remainder first and only then makes new segments, so without
// key meshing a message split over several calls gives the same output as one call.
ZkrRet ctr_update(void* context, zkr_engine* e, const uint8_t* in, size_t length, uint8_t* out)
{
    zkr_ctr_ctx* c = static_cast<zkr_ctr_ctx*>(context);
    if (!out)
        return ZKR_WRONG_OUTPUT;
    const size_t n = c->block_size, s = c->segment_length;
    // The later steps rely on these limits: four blocks of at most 16 bytes fit the local ks
    // buffer, and a position above s would make s - position wrap around to a huge count.
    if (n != e->block_size || n > 16 || s == 0 || s > n || c->position > s)
        return ZKR_WRONG_CONTEXT;

    // The rest of the current segment.
    size_t k = s - c->position;
    // With s = 8, position = 5 and length = 2, k drops from 3 to 2 and position ends at 7; the
    // last key-stream byte waits for the next call.
    if (k > length)
        k = length;
    for (size_t i = 0; i < k; ++i)
        out[i] = static_cast<uint8_t>(in[i] ^ c->key_stream[c->position + i]);
    c->position += k;
    hook(c->key_meshing, e, k);
    in += k;
    out += k;
    length -= k;

    // A Magma engine: all whole segments in one pass on its CTR path, counter
    // 0 read as a number; a last partial segment takes one key-stream block
    // from the same code.
    if (n == 8 && s == 8 && length && (!c->key_meshing || c->key_meshing == nullkm_count) &&
        zkr_detail::magma_is_engine(e)) {
        // For 20 bytes this gives 2 whole blocks and a rest of 4, so the counter moves on by 3 in
        // total.
        const size_t blocks = length / 8;
        uint64_t counter = __builtin_bswap64(load_u64(c->counters));
        if (blocks)
            zkr_detail::magma_ctr_blocks(e, counter, in, out, blocks);
        counter += blocks;
        const size_t rest = length % 8;
        if (rest) {
            // Running the CTR code over zeros yields the bare key stream. The whole block is kept,
            // so that a later call can continue from byte number rest.
            const uint8_t zero[8] = {0};
            zkr_detail::magma_ctr_blocks(e, counter, zero, c->key_stream, 1);
            ++counter;
            for (size_t i = 0; i < rest; ++i)
                out[8 * blocks + i] = static_cast<uint8_t>(in[8 * blocks + i] ^ c->key_stream[i]);
        }
        // When there is no rest, key_stream was not refreshed here; position = s marks it as used
        // up, so its old bytes are not read again.
        c->position = rest ? rest : s;
        // The other paths expect four consecutive counters, so all four are rebuilt from the next
        // unused value.
        for (uint64_t b = 0; b < 4; ++b)
            store_u64(c->counters + 8 * b, __builtin_bswap64(counter + b));
        return ZKR_SUCCESS;
    }

    // Four counters at a time through the engine's four-block operation;
    // they sit one after another in the counter area.
    if (e->encrypt_block_4 && e->multi_block == 4 && 4 * n <= sizeof c->counters) {
        uint8_t ks[64];
        while (length >= 4 * s) {
            e->encrypt_block_4(e, c->counters, ks);
            // The batch used counters x to x+3, so adding 4 to each gives x+4 to x+7, ready for
            // the next batch.
            for (int b = 0; b < 4; ++b)
                counter_add(c->counters + b * n, n, 4);
            for (int b = 0; b < 4; ++b) {
                // Only the first s bytes of each n-byte key-stream block are used. With n = 16 and
                // s = 4, a batch covers 16 message bytes, not 64.
                xor_bytes(out, in, ks + b * n, s);
                hook(c->key_meshing, e, s);
                in += s;
                out += s;
            }
            length -= 4 * s;
            std::memcpy(c->key_stream, ks + 3 * n, n);
            c->position = s;
        }
        zkr_explicit_zeromem(ks, sizeof ks);
    }

    // Handles what the batch loop left, or everything when the engine has no four-block operation,
    // including a last segment shorter than s.
    while (length) {
        e->encrypt_block(e, c->counters, c->key_stream);
        // Only the first counter was encrypted, yet all four move by one so that they stay
        // consecutive for a later batch.
        for (int b = 0; b < 4; ++b)
            counter_add(c->counters + b * n, n, 1);
        k = length < s ? length : s;
        xor_bytes(out, in, c->key_stream, k);
        // A short last segment leaves position below s, and the next call takes up the rest of
        // this key-stream block.
        c->position = k;
        hook(c->key_meshing, e, k);
        in += k;
        out += k;
        length -= k;
    }
    return ZKR_SUCCESS;
}

bool engine_usable(const zkr_engine* e)
{
    return e && e->encrypt_block && e->decrypt_block;
}

// K := K << 1, xored with R when the top bit was set.
void omac_double(uint8_t* out, const uint8_t* in, size_t n)
{
    // The constant depends on the block size. in[0] >> 7 is 0 or 1, so the subtraction gives a
    // mask of all zeros or all ones: the 8-byte value 80 00 .. 00 doubles to 00 .. 00 1B.
    const uint8_t r = n == 8 ? 0x1B : 0x87;
    // The subkeys are secret: the reduction is masked in, not branched on.
    const uint8_t reduce = static_cast<uint8_t>(r & (0u - (in[0] >> 7)));
    for (size_t i = 0; i + 1 < n; ++i)
        out[i] = static_cast<uint8_t>(in[i] << 1 | in[i + 1] >> 7);
    out[n - 1] = static_cast<uint8_t>(in[n - 1] << 1 ^ reduce);
}

// Chains blocks as CBC does: each is XORed into the state, which is then encrypted in place. A
// cache fill equal to n means the last complete block is already in the state, while a smaller
// nonzero fill is a partial block still waiting.
ZkrRet omac1_update(void* context, zkr_engine* e, const uint8_t* data, size_t length, uint8_t*)
{
    zkr_omac1_ctx* c = static_cast<zkr_omac1_ctx*>(context);
    const size_t n = c->block_size;
    if (n != e->block_size || (n != 8 && n != 16) || c->cache.size != n)
        return ZKR_WRONG_CONTEXT;
    // No partial block waiting: whole blocks go straight through Magma's
    // own chain, the last complete one included.
    if (n == 8 && length >= 8 && (c->cache.fill == 0 || c->cache.fill == n) &&
        (!c->key_meshing || c->key_meshing == nullkm_count) && zkr_detail::magma_is_engine(e)) {
        // At least one block is certain here because length >= 8. For 20 bytes, two blocks go into
        // the state and the last 4 bytes fall through to the cache loop.
        const size_t blocks = length / 8;
        zkr_detail::magma_mac_blocks(e, c->state, data, blocks);
        data += 8 * blocks;
        length -= 8 * blocks;
        // Tells zkr_omac1_sign_s that the message so far ends in a complete block. The cache bytes
        // themselves are not filled, which works because signing reads them only when fill is not
        // n.
        c->cache.fill = static_cast<uint16_t>(n);
    }
    while (length) {
        const uint8_t* block;
        size_t used = zkr_cache_next(&c->cache, data, length, &block);
        if (!used)
            break;
        // A null block means the bytes were only stored and there is nothing to encrypt yet.
        if (block) {
            if (n == 8) {
                store_u64(c->state, load_u64(c->state) ^ load_u64(block));
            } else {
                for (size_t i = 0; i < n; ++i)
                    c->state[i] ^= block[i];
            }
            e->encrypt_block(e, c->state, c->state);
            hook(c->key_meshing, e, n);
        }
        data += used;
        length -= used;
    }
    return ZKR_SUCCESS;
}

ZkrRet omac1_finalization(void* context, zkr_engine* e, const uint8_t* in, size_t length, uint8_t* out,
                          size_t* out_length)
{
    zkr_omac1_ctx* c = static_cast<zkr_omac1_ctx*>(context);
    if (!out_length)
        return ZKR_WRONG_OUTPUT;
    // A null out is a size query: it reports the full MAC length and neither absorbs data nor
    // signs.
    if (!out) {
        *out_length = c->block_size;
        return ZKR_SUCCESS;
    }
    if (length) {
        ZkrRet r = zkr_cipher_update(c, e, in, length, nullptr);
        if (r != ZKR_SUCCESS)
            return r;
    }
    // The caller's *out_length asks for a shorter MAC, capped at the block size. A value of 0 is
    // refused by zkr_omac1_sign_s, and *out_length is rewritten only on success.
    size_t n = *out_length < c->block_size ? *out_length : c->block_size;
    ZkrRet r = zkr_omac1_sign_s(c, e, out, n);
    if (r == ZKR_SUCCESS)
        *out_length = n;
    return r;
}

} // namespace

extern "C" {

// Does nothing; its address serves as the mark that hook and the fast paths test for.
void nullkm_count(zkr_engine*, size_t) {}

// s is the number of key-stream bytes taken from each block, from 1 to n. The context is not
// touched until the arguments have passed their checks.
ZkrRet zkr_ctr_init(zkr_ctr_ctx* c, size_t n, const uint8_t* iv, size_t iv_length, size_t s)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    if (n != 8 && n != 16)
        return ZKR_WRONG_PARAMS;
    if (s == 0 || s > n)
        return ZKR_WRONG_S;
    if (!iv || iv_length > n)
        return ZKR_WRONG_IV;
    std::memset(c, 0, sizeof *c);
    c->update = ctr_update;
    c->finalization = nullptr;
    c->key_meshing = nullkm_count;
    // Starting at the end of a segment means no key stream exists yet, so the first update has to
    // make a block.
    c->position = s;
    c->segment_length = s;
    c->block_size = n;
    // A short IV fills the leading bytes, and the memset above leaves the rest zero. With n = 8,
    // the IV 12 34 56 78 gives the first counter 12 34 56 78 00 00 00 00, and the next three end
    // in 01, 02 and 03.
    std::memcpy(c->counters, iv, iv_length);
    for (size_t i = 1; i < 4; ++i) {
        std::memcpy(c->counters + i * n, c->counters, n);
        count_array_be_n(c->counters + i * n, n, static_cast<uint8_t>(i));
    }
    return ZKR_SUCCESS;
}

ZkrRet zkr_ctr_once(zkr_engine* e, const uint8_t* iv, size_t iv_length, size_t s, const uint8_t* input, size_t length,
                    uint8_t* output)
{
    if (!e)
        return ZKR_WRONG_ENGINE;
    zkr_ctr_ctx c;
    ZkrRet r = zkr_ctr_init(&c, e->block_size, iv, iv_length, s);
    if (r == ZKR_SUCCESS)
        r = zkr_cipher_update(&c, e, input, length, output);
    zkr_explicit_zeromem(&c, sizeof c); // key stream
    return r;
}

ZkrRet zkr_magma_ctr(const uint8_t* key, const uint8_t* iv, size_t iv_length, size_t s, const uint8_t* input,
                     size_t length, uint8_t* output)
{
    zkr_engine e;
    ZkrRet r = zkr_magma_init(&e, key);
    if (r != ZKR_SUCCESS)
        return r;
    r = zkr_ctr_once(&e, iv, iv_length, s, input, length, output);
    zkr_engine_wipe(&e);
    return r;
}

// The cleared context provides the zero starting state of the chain. Only K1 is stored; K2 is
// derived from it at signing time, when the message turns out to end in a partial block.
ZkrRet zkr_omac1_init(zkr_omac1_ctx* c, zkr_engine* e)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    if (!engine_usable(e))
        return ZKR_WRONG_ENGINE;
    if (e->block_size == 0)
        return ZKR_WRONG_ENGINE;
    if (e->block_size != 8 && e->block_size != 16)
        return ZKR_WRONG_PARAMS;
    const size_t n = e->block_size;
    std::memset(c, 0, sizeof *c);
    zkr_cache_init(&c->cache, static_cast<uint16_t>(n));
    c->update = omac1_update;
    c->finalization = omac1_finalization;
    c->key_meshing = nullkm_count;
    c->block_size = n;
    // Encrypting the zero block gives the value that is doubled into K1. It is wiped because both
    // subkeys follow from it.
    uint8_t l[16] = {0};
    e->encrypt_block(e, l, l);
    omac_double(c->k1, l, n);
    zkr_explicit_zeromem(l, sizeof l);
    return ZKR_SUCCESS;
}

// Works on local copies and changes neither state nor cache, so the same context can be signed
// again or given more data afterwards. A mac_length below the block size returns the leading bytes
// of the full MAC.
ZkrRet zkr_omac1_sign_s(zkr_omac1_ctx* c, zkr_engine* e, uint8_t* mac, size_t mac_length)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    if (!engine_usable(e))
        return ZKR_WRONG_ENGINE;
    if (!mac)
        return ZKR_WRONG_OUTPUT;
    const size_t n = c->block_size;
    if (mac_length == 0 || mac_length > n)
        return ZKR_WRONG_S;
    if ((n != 8 && n != 16) || e->block_size != n || c->cache.size != n)
        return ZKR_WRONG_CONTEXT;
    uint8_t x[16], k2[16], last[16];
    if (c->cache.fill == n) {
        // The last block is complete and already inside the state: undo its
        // encryption and redo it with K1 folded in.
        e->decrypt_block(e, c->state, x);
        for (size_t i = 0; i < n; ++i)
            x[i] ^= c->k1[i];
        e->encrypt_block(e, x, x);
    } else {
        // Reached for a partial last block and also for an empty message. With n = 8 and no data,
        // last becomes 80 00 .. 00 and K2 is used, not K1.
        std::memcpy(last, c->cache.data, c->cache.fill);
        ZkrRet r = zkr_pad_block(3, n, last, c->cache.fill, n);
        if (r != ZKR_SUCCESS)
            return r;
        omac_double(k2, c->k1, n);
        for (size_t i = 0; i < n; ++i)
            x[i] = static_cast<uint8_t>(c->state[i] ^ last[i] ^ k2[i]);
        e->encrypt_block(e, x, x);
        zkr_explicit_zeromem(k2, sizeof k2);
        zkr_explicit_zeromem(last, sizeof last);
    }
    std::memcpy(mac, x, mac_length);
    zkr_explicit_zeromem(x, sizeof x);
    return ZKR_SUCCESS;
}

ZkrRet zkr_omac1_verify_s(zkr_omac1_ctx* c, zkr_engine* e, const uint8_t* mac, size_t mac_length)
{
    // The order of these codes matches zkr_omac1_sign_s: context first, then engine, then the
    // missing MAC.
    if (!mac)
        return c ? (engine_usable(e) ? ZKR_WRONG_OUTPUT : ZKR_WRONG_ENGINE) : ZKR_WRONG_CONTEXT;
    uint8_t expected[16];
    // mac_length needs no check of its own: signing refuses 0 and lengths above the block size
    // before it writes to expected.
    ZkrRet r = zkr_omac1_sign_s(c, e, expected, mac_length);
    if (r == ZKR_SUCCESS && !zkr_ct_equal(expected, mac, mac_length))
        r = ZKR_WRONG_SIGNATURE;
    zkr_explicit_zeromem(expected, sizeof expected);
    return r;
}

ZkrRet zkr_omac1_sign_once_s(zkr_engine* e, const uint8_t* data, size_t length, uint8_t* mac, size_t mac_length)
{
    zkr_omac1_ctx c;
    ZkrRet r = zkr_omac1_init(&c, e);
    if (r == ZKR_SUCCESS)
        r = zkr_cipher_update(&c, e, data, length, nullptr);
    if (r == ZKR_SUCCESS)
        r = zkr_omac1_sign_s(&c, e, mac, mac_length);
    // Reached on failure as well, since the context may hold K1 and the chaining state.
    zkr_explicit_zeromem(&c, sizeof c);
    return r;
}

ZkrRet zkr_omac1_verify_once_s(zkr_engine* e, const uint8_t* data, size_t length, const uint8_t* mac, size_t mac_length)
{
    zkr_omac1_ctx c;
    ZkrRet r = zkr_omac1_init(&c, e);
    if (r == ZKR_SUCCESS)
        r = zkr_cipher_update(&c, e, data, length, nullptr);
    if (r == ZKR_SUCCESS)
        r = zkr_omac1_verify_s(&c, e, mac, mac_length);
    zkr_explicit_zeromem(&c, sizeof c);
    return r;
}

ZkrRet zkr_magma_omac1_sign_s(const uint8_t* key, const uint8_t* data, size_t length, uint8_t* mac, size_t mac_length)
{
    zkr_engine e;
    ZkrRet r = zkr_magma_init(&e, key);
    if (r != ZKR_SUCCESS)
        return r;
    r = zkr_omac1_sign_once_s(&e, data, length, mac, mac_length);
    zkr_engine_wipe(&e);
    return r;
}

ZkrRet zkr_magma_omac1_verify_s(const uint8_t* key, const uint8_t* data, size_t length, const uint8_t* mac,
                                size_t mac_length)
{
    zkr_engine e;
    ZkrRet r = zkr_magma_init(&e, key);
    if (r != ZKR_SUCCESS)
        return r;
    r = zkr_omac1_verify_once_s(&e, data, length, mac, mac_length);
    zkr_engine_wipe(&e);
    return r;
}

ZkrRet zkr_magma_omac1_sign(const uint8_t* key, const uint8_t* data, size_t length, uint8_t* mac)
{
    return zkr_magma_omac1_sign_s(key, data, length, mac, 8);
}

// Turns a data length into its padded length. With n = 8, length 5 becomes 8 under all three
// procedures, length 8 becomes 8, 16 and 8, and length 0 becomes 0, 8 and 8.
ZkrRet zkr_pad_length(int procedure, size_t n, size_t* length)
{
    if (n != 8 && n != 16)
        return ZKR_WRONG_PARAMS;
    if (!length)
        return ZKR_WRONG_OUTPUT;
    if (procedure < 1 || procedure > 3)
        return ZKR_WRONG_PADDING;
    const size_t r = *length % n;
    switch (procedure) {
    case 1:
        if (r)
            *length += n - r;
        break;
    // Between 1 and n bytes are added even to whole blocks, so there is room for the 0x80 mark
    // every time.
    case 2:
        *length += n - r;
        break;
    case 3:
        if (*length == 0)
            *length = n;
        else if (r)
            *length += n - r;
        break;
    }
    return ZKR_SUCCESS;
}

// position is the length of the data already in buffer. Procedure 2 with n = 8 and position 5
// writes 80 00 00 into bytes 5 to 7; procedure 1 writes three zeros there.
ZkrRet zkr_pad_block(int procedure, size_t n, uint8_t* buffer, size_t position, size_t capacity)
{
    if (n == 0)
        return ZKR_WRONG_PARAMS;
    size_t end = position;
    ZkrRet r = zkr_pad_length(procedure, n, &end);
    if (r != ZKR_SUCCESS)
        return r;
    // Tested before the buffer check, so a null buffer is accepted when no padding is needed.
    if (end == position)
        return ZKR_SUCCESS;
    if (!buffer)
        return ZKR_WRONG_INPUT;
    if (capacity < end)
        return ZKR_WRONG_LENGTH;
    std::memset(buffer + position, 0, end - position);
    if (procedure != 1)
        buffer[position] = 0x80;
    return ZKR_SUCCESS;
}

} // extern "C"
