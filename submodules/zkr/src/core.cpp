// Result names, memory and wiping helpers, mode dispatch, the partial-block
// cache and the byte-string helpers.
#include "zkr_core.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const kRetNames[] = {
    "ZKR_SUCCESS",
    "ZKR_UNKNOWN_ERROR",
    "ZKR_FUNCTION_FAILED",
    "ZKR_WRONG_CONTEXT",
    "ZKR_WRONG_LENGTH",
    "ZKR_WRONG_MODE",
    "ZKR_WRONG_KEY",
    "ZKR_WRONG_IV",
    "ZKR_WRONG_S",
    "ZKR_WRONG_PARAM_SET",
    "ZKR_WRONG_PADDING",
    "ZKR_WRONG_INPUT",
    "ZKR_WRONG_OUTPUT",
    "ZKR_WRONG_ENGINE",
    "ZKR_WRONG_SIGNATURE",
    "ZKR_WRONG_UKM",
    "ZKR_WRONG_SALT",
    "ZKR_WRONG_SEED",
    "ZKR_WRONG_LABEL",
    "ZKR_WRONG_PARAMS",
    "ZKR_NOT_SUPPORTED",
    "ZKR_RNG_STAT_FAILED",
    "ZKR_RSA_WRONG_E",
    "ZKR_RSA_WRONG_D",
    "ZKR_RSA_WRONG_PQ",
    "ZKR_RSA_WRONG_N",
    "ZKR_RSA_NOT_AVAILABLE",
    "ZKR_RSA_NOT_PRIME",
    "ZKR_RSA_FAIL_GENERATE_PRIME",
    "ZKR_SESPAKE_C1_EXPIRED",
    "ZKR_SESPAKE_C2_EXPIRED",
    "ZKR_SESPAKE_C3_EXPIRED",
    "ZKR_SESPAKE_FAIL_AUTH",
};
static_assert(sizeof(kRetNames) / sizeof(kRetNames[0]) == 33, "one name per result code");

inline uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store64(uint8_t* p, uint64_t v)
{
    std::memcpy(p, &v, 8);
}

// Big-endian addition of a small value: the carry runs through every byte
// as arithmetic, never as a branch, since a counter may start from a
// secret initial vector (CTR's).
void add_be(uint8_t* buffer, size_t length, unsigned value)
{
    unsigned carry = value;
    for (size_t i = length; i-- > 0;) {
        const unsigned sum = buffer[i] + carry;
        buffer[i] = static_cast<uint8_t>(sum);
        carry = sum >> 8;
    }
}
} // namespace

extern "C" {

const char* zkr_ret_string(int32_t code)
{
    if (code < 0 || code > 32)
        return "unknown";
    return kRetNames[code];
}

void* zkr_malloc(size_t size)
{
    return std::malloc(size);
}

void zkr_free(void* ptr)
{
    std::free(ptr);
}

void* zkr_memset(void* buffer, int value, size_t length)
{
    if (!buffer)
        return nullptr;
    if (length)
        std::memset(buffer, value, length);
    return buffer;
}

void* zkr_memcpy(void* destination, const void* source, size_t length)
{
    if (destination && source && length)
        std::memmove(destination, source, length);
    return destination;
}

int zkr_memcmp(const void* a, const void* b, size_t length)
{
    if (!a)
        return -1;
    if (!b)
        return 1;
    if (!length)
        return 0;
    return std::memcmp(a, b, length);
}

size_t zkr_strlen(const char* text)
{
    return text ? std::strlen(text) : 0;
}

int zkr_ct_equal(const void* a, const void* b, size_t length)
{
    if (!length)
        return 1;
    if (!a || !b)
        return 0;
    const volatile uint8_t* pa = static_cast<const volatile uint8_t*>(a);
    const volatile uint8_t* pb = static_cast<const volatile uint8_t*>(b);
    uint8_t diff = 0;
    for (size_t i = 0; i < length; ++i)
        diff |= static_cast<uint8_t>(pa[i] ^ pb[i]);
    // Map 0 -> 1 and anything else -> 0 without a data-dependent branch.
    return static_cast<int>((static_cast<uint32_t>(diff) - 1u) >> 31);
}

void zkr_zeromem(void* buffer, size_t length)
{
    zkr_memset(buffer, 0, length);
}

void zkr_explicit_zeromem(void* buffer, size_t length)
{
    if (!buffer || !length)
        return;
    std::memset(buffer, 0, length);
    // The barrier makes the stores observable, so they cannot be dropped as dead.
    __asm__ __volatile__("" : : "r"(buffer) : "memory");
}

ZkrRet zkr_engine_wipe(zkr_engine* engine)
{
    if (!engine)
        return ZKR_WRONG_ENGINE;
    if (!engine->wipe)
        return ZKR_NOT_SUPPORTED;
    engine->wipe(engine);
    return ZKR_SUCCESS;
}

ZkrRet zkr_cipher_update(void* context, zkr_engine* engine, const uint8_t* input, size_t length, uint8_t* output)
{
    zkr_mode_head* head = static_cast<zkr_mode_head*>(context);
    if (!head || !head->update)
        return ZKR_WRONG_CONTEXT;
    if (!engine || !engine->decrypt_block || !engine->encrypt_block || engine->block_size == 0)
        return ZKR_WRONG_ENGINE;
    if (!input)
        return length ? ZKR_WRONG_INPUT : ZKR_SUCCESS;
    if (!length)
        return ZKR_SUCCESS;
    return head->update(context, engine, input, length, output);
}

void zkr_cache_init(zkr_cache* cache, uint16_t size)
{
    if (!cache)
        return;
    cache->size = size > 16 ? 16 : size;
    cache->fill = 0;
}

size_t zkr_cache_next(zkr_cache* cache, const uint8_t* data, size_t length, const uint8_t** block)
{
    if (block)
        *block = nullptr;
    if (!cache || !length || !data || cache->size == 0)
        return 0;
    const size_t s = cache->size;
    size_t f = cache->fill;
    if (f == s)
        f = 0;
    if (f != 0) {
        size_t k = s - f;
        if (length < k)
            k = length;
        std::memcpy(cache->data + f, data, k);
        f += k;
        cache->fill = static_cast<uint16_t>(f);
        if (f == s && block)
            *block = cache->data;
        return k;
    }
    if (length < s) {
        std::memcpy(cache->data, data, length);
        cache->fill = static_cast<uint16_t>(length);
        return length;
    }
    cache->fill = static_cast<uint16_t>(s);
    if (block)
        *block = data;
    return s;
}

void count_array_be(uint8_t* buffer, size_t length)
{
    if (buffer)
        add_be(buffer, length, 1);
}

// The carry out of the last byte is at most 1: the same as adding 1 to
// the number the bytes before it form.
void count_array_be_n(uint8_t* buffer, size_t length, uint8_t value)
{
    if (buffer)
        add_be(buffer, length, value);
}

void zkr_bit_shift_left(uint8_t* buffer, size_t length, unsigned bits)
{
    if (!buffer || !length || bits == 0 || bits > 7)
        return;
    for (size_t i = 0; i + 1 < length; ++i)
        buffer[i] = static_cast<uint8_t>((buffer[i] << bits) | (buffer[i + 1] >> (8 - bits)));
    buffer[length - 1] = static_cast<uint8_t>(buffer[length - 1] << bits);
}

void zkr_xor(uint8_t* output, const uint8_t* a, const uint8_t* b, size_t length)
{
    if (!output || !a || !b)
        return;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
        store64(output + i, load64(a + i) ^ load64(b + i));
    for (; i < length; ++i)
        output[i] = static_cast<uint8_t>(a[i] ^ b[i]);
}

size_t zkr_xor_range(const uint8_t* input, const uint8_t* input_end, const uint8_t* key_stream,
                     const uint8_t* key_stream_end, uint8_t* output)
{
    if (!input || !key_stream || !output || input_end <= input || key_stream_end <= key_stream)
        return 0;
    size_t n = static_cast<size_t>(input_end - input);
    size_t m = static_cast<size_t>(key_stream_end - key_stream);
    if (m < n)
        n = m;
    zkr_xor(output, input, key_stream, n);
    return n;
}

uint8_t* zkr_reverse(uint8_t* buffer, size_t length)
{
    if (!buffer || !length)
        return buffer;
    for (size_t i = 0, j = length - 1; i < j; ++i, --j) {
        uint8_t t = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = t;
    }
    return buffer + length;
}

uint8_t* zkr_copy_reverse(uint8_t* destination, const uint8_t* source, size_t length)
{
    if (!destination || !length)
        return destination;
    if (!source)
        return destination + length;
    if (destination == source)
        return zkr_reverse(destination, length);
    for (size_t i = 0; i < length; ++i)
        destination[length - 1 - i] = source[i];
    return destination + length;
}

void zkr_split_reverse(uint8_t* buffer, size_t length)
{
    if (!buffer || !length)
        return;
    size_t half = length / 2;
    zkr_reverse(buffer, half);
    zkr_reverse(buffer + half, length - half);
}

int zkr_is_zero(const uint8_t* buffer, size_t length)
{
    if (!buffer)
        return length ? 0 : 1;
    uint8_t acc = 0;
    for (size_t i = 0; i < length; ++i)
        acc |= buffer[i];
    return acc == 0;
}

} // extern "C"
