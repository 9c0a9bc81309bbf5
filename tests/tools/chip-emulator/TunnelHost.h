#pragma once

// The host's side of the tunnel file as the device library does it: one
// 512-byte O_DIRECT|O_SYNC write of the request at 0x9400, then O_DIRECT
// reads until an answer frame with pending 0 appears.
#include "chipemu/TunnelServer.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

struct TunnelHostResult {
    chipemu::Bytes answer;
    unsigned busyFrames = 0; // valid answer frames with pending != 0 seen
    bool answered = false;
};

inline TunnelHostResult tunnelTransmit(const std::string& file, const chipemu::Bytes& apdu,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    using chipemu::TunnelServer;
    TunnelHostResult res;
    int fd = ::open(file.c_str(), O_RDWR | O_DIRECT | O_SYNC | O_CLOEXEC);
    if (fd < 0)
        return res;
    void* mem = nullptr;
    if (posix_memalign(&mem, 4096, 4096) != 0) {
        ::close(fd);
        return res;
    }
    auto* buf = static_cast<std::uint8_t*>(mem);
    chipemu::Bytes frame = TunnelServer::requestFrame(apdu);
    std::memcpy(buf, frame.data(), 512);
    if (::pwrite(fd, buf, 512, TunnelServer::kSectorOffset) == 512) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        bool lastWasBusy = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::pread(fd, buf, 512, TunnelServer::kSectorOffset) == 512) {
                chipemu::Bytes a;
                std::uint32_t pending = 0;
                if (TunnelServer::parseAnswer(buf, a, pending)) {
                    if (pending == 0) {
                        res.answer = a;
                        res.answered = true;
                        break;
                    }
                    if (!lastWasBusy)
                        ++res.busyFrames;
                    lastWasBusy = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::free(mem);
    ::close(fd);
    return res;
}
