#pragma once
// A chip emulator card on the private pcscd's first vpcd reader, served in
// the benchmark's own process (run the pcsc cases under
// tests/support/with-pcscd).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "chipemu/Chip.h"
#include "chipemu/VpcdClient.h"
#include "stolvex/BaseApplet.h"
#include "stolvex/Logger.h"
#include "stolvex/PcscTransport.h"

namespace benchsupport {

using Bytes = std::vector<uint8_t>;

struct PcscCard {
    chipemu::Chip chip;
    std::unique_ptr<chipemu::VpcdClient> client;
    std::string reader;

    bool start(benchmark::State& state)
    {
        const char* port = std::getenv("STOLVEX_VPCD_PORT_0");
        const char* name = std::getenv("STOLVEX_READER_0");
        if (!port || !name) {
            state.SkipWithError("needs the private pcscd: run under tests/support/with-pcscd");
            return false;
        }
        reader = name;
        client.reset(new chipemu::VpcdClient(chip, "127.0.0.1", std::atoi(port)));
        if (!client->start()) {
            state.SkipWithError("pcscd did not accept the virtual card");
            return false;
        }
        // pcscd powers the card up on its own time: wait until a SELECT
        // goes through.
        const Bytes select = {0x00, 0xA4, 0x04, 0x00, 0x0E, 0xA0, 0x00, 0x00, 0x07, 0x31,
                              0x00, 0x0B, 0xD0, 0xA1, 0x53, 0x74, 0x6F, 0x6C, 0x76};
        for (int i = 0; i < 500; ++i) {
            try {
                PcscTransport probe(reader);
                Bytes answer;
                if (probe.exchange(select, answer))
                    return true;
            } catch (const std::exception&) {
            }
            sx_sleep(10);
        }
        state.SkipWithError("the virtual card did not appear");
        return false;
    }
};

} // namespace benchsupport
