// The secure channel's answer unwrap over answers as the fuzzer writes them:
// length checks, decryption and the MAC comparison of a protected answer.

#include <vector>

#include "FuzzInput.h"
#include "stolvex/SecureChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SecureChannel channel;
    // The copying form over the work buffer, then the in-place form over a
    // buffer of exactly the input's size.
    const ChannelPlaintext plain = channel.decrypt(data, size);
    if (plain.size() > size)
        __builtin_trap();
    std::vector<uint8_t> buffer(data, data + size);
    const size_t n = channel.decrypt_rapdu(buffer.data(), buffer.size());
    if (n > buffer.size())
        __builtin_trap();
    // A command of the input's bytes: protection grows it by five at most.
    if (size >= 4 && size <= SecureChannel::kWorkBufferSize) {
        const std::vector<uint8_t> wrapped = channel.encrypt(data, size);
        if (wrapped.size() > size + 5)
            __builtin_trap();
    }
    return 0;
}
