// A sign-in whose chip answers come from the fuzzer: the account record with
// its salt, the chip's random bytes, the U2 point of INIT SECURE CHANNEL and
// the MAC of FINISH SECURE CHANNEL, then one protected command and sign-out.
// Same input format as fuzz_chip_answers.

#include <exception>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "stolvex/CallbackTransport.h"
#include "stolvex/Device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    fuzz::Input in(data, size);
    auto factory = CallbackTransport::factory([&in](const std::vector<uint8_t>&) { return in.piece(); });
    try {
        Device device(BaseApplet::CCID, "fuzz", "FUZZ0001", factory);
        std::vector<uint8_t> password = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0};
        if (device.signIn(in.byte() & 1, password)) {
            device.getAccountIds();
            device.signOut();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
