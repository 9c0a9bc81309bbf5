// Chip answers, as the fuzzer writes them, fed through the callback transport
// into the Device's operations: the records, the journal reader, the storage
// areas and random bytes (the sign-in has a target of its own,
// fuzz_key_exchange: it is a hundred times slower). Each command takes the
// next piece of the input as its answer (a length byte, then the bytes;
// length 0 is no answer at all). Exceptions are expected; a crash, a hang or
// undefined behaviour is a find.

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

    std::unique_ptr<Device> device;
    try {
        device = std::make_unique<Device>(BaseApplet::CCID, "fuzz", "FUZZ0001", factory);
    } catch (const std::exception&) {
        return 0;
    }
    // Each operation on its own: one that throws must not stop the others.
    auto run = [](auto&& operation) {
        try {
            operation();
        } catch (const std::exception&) {
        }
    };
    const uint8_t order = in.byte();
    run([&] { device->getAppletVersion(); });
    run([&] { device->getAccountIds(); });
    run([&] { device->getAccountInfoById(order & 7); });
    run([&] { device->getMemoryCardInfo().str(); });
    run([&] { device->readEventLog(); });
    run([&] { device->getAdminTemplate(); });
    run([&] { device->getAdditionalInitInformation(); });
    run([&] { device->getMasterKeys(); });
    run([&] { device->diskIsConnected(1); });
    run([&] { device->getDiskSectorCount(1); });
    run([&] { device->generateRandomSequence(order); });
    return 0;
}
