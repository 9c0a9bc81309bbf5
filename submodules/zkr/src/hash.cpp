// Hash dispatch: identifiers, absorbing, finishing and the one-shots.
#include <cstring>

#include "hash_internal.h"
#include "zkr_hash.h"
#include "zkr_random.h"

using namespace zkr_detail;

namespace {

struct HashInfo {
    ZkrRet (*init)(zkr_hash_ctx*);
    size_t digest;
    size_t block;
};

const HashInfo kHashes[] = {
    {zkr_hash_gost3411_94_init, 32, 32}, {zkr_hash_stribog256_init, 32, 64}, {zkr_hash_stribog512_init, 64, 64},
    {zkr_hash_sha1_init, 20, 64},        {zkr_hash_sha224_init, 28, 64},     {zkr_hash_sha256_init, 32, 64},
    {zkr_hash_sha384_init, 48, 128},     {zkr_hash_sha512_init, 64, 128},
};

const HashInfo* info(int32_t id)
{
    if (id < 0 || id > 7)
        return nullptr;
    return &kHashes[id];
}

} // namespace

extern "C" {

size_t zkr_hash_digest_length(int32_t id)
{
    const HashInfo* i = info(id);
    return i ? i->digest : 0;
}

size_t zkr_hash_block_length(int32_t id)
{
    const HashInfo* i = info(id);
    return i ? i->block : 0;
}

ZkrRet zkr_hash_init(int32_t id, zkr_hash_ctx* context)
{
    const HashInfo* i = info(id);
    if (!i)
        return ZKR_WRONG_PARAMS;
    return i->init(context);
}

ZkrRet zkr_hash_update(zkr_hash_ctx* c, const uint8_t* data, size_t length)
{
    if (!c || !c->compress)
        return ZKR_WRONG_CONTEXT;
    if (!length)
        return ZKR_SUCCESS;
    if (!data)
        return ZKR_WRONG_INPUT;
    const size_t b = c->block_length;
    if (b == 0 || b > ZKR_HASH_MAX_BLOCK || c->fill >= b)
        return ZKR_WRONG_CONTEXT;
    uint8_t* buf = hash_buffer(c);
    if (c->fill) {
        size_t take = b - c->fill;
        if (take > length)
            take = length;
        std::memcpy(buf + c->fill, data, take);
        c->fill += take;
        data += take;
        length -= take;
        if (c->fill < b)
            return ZKR_SUCCESS;
        c->compress(c, buf);
        c->fill = 0;
    }
    // The compress functions read through byte loads that tolerate any
    // alignment, so whole blocks are taken straight from the caller.
    while (length >= b) {
        c->compress(c, data);
        data += b;
        length -= b;
    }
    if (length)
        std::memcpy(buf, data, length);
    c->fill = length;
    return ZKR_SUCCESS;
}

ZkrRet zkr_hash_final_s(zkr_hash_ctx* c, uint8_t* output, size_t n)
{
    if (!c || !c->last)
        return ZKR_WRONG_CONTEXT;
    if (!output)
        return ZKR_WRONG_OUTPUT;
    if (!n)
        return ZKR_SUCCESS;
    if (n > c->digest_length)
        return ZKR_WRONG_LENGTH;
    if (c->fill >= c->block_length)
        return ZKR_WRONG_CONTEXT;
    c->last(c, output, n);
    return ZKR_SUCCESS;
}

ZkrRet zkr_hash_final(zkr_hash_ctx* c, uint8_t* output)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    return zkr_hash_final_s(c, output, c->digest_length);
}

ZkrRet zkr_hash_reset(zkr_hash_ctx* c)
{
    if (!c || !c->reset)
        return ZKR_WRONG_CONTEXT;
    c->reset(c);
    return ZKR_SUCCESS;
}

ZkrRet zkr_hash_once_s(int32_t id, const uint8_t* data, size_t length, uint8_t* output, size_t n)
{
    zkr_hash_ctx c;
    ZkrRet r = zkr_hash_init(id, &c);
    if (r == ZKR_SUCCESS)
        r = zkr_hash_update(&c, data, length);
    if (r == ZKR_SUCCESS)
        r = zkr_hash_final_s(&c, output, n);
    // The state may be derived from secret input (keys, passwords).
    zkr_explicit_zeromem(&c, sizeof c);
    return r;
}

ZkrRet zkr_hash_once(int32_t id, const uint8_t* data, size_t length, uint8_t* output)
{
    const HashInfo* i = info(id);
    if (!i)
        return ZKR_WRONG_PARAMS;
    return zkr_hash_once_s(id, data, length, output, i->digest);
}

} // extern "C"
