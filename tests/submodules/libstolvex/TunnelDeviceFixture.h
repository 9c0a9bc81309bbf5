#pragma once
// Plays the chip's side of the tunnel file in a thread: watches the sector
// for a request and answers it with scripted sector images.

#include "fs_tunel_obj.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tunneltest {

inline void put32(std::vector<uint8_t>& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An answer sector; the flags break it the ways a faulty drive could.
struct AnswerFrame {
    std::vector<uint8_t> data;
    uint32_t pending = 0;
    const char* magic = "MSCD2CCID";
    bool badDataCrc = false;
    bool badHeaderCrc = false;
    uint32_t lengthOverride = 0; // non-zero: the length field says this
};

// request: the CLA INS P1 P2 the drive copies back into its answer (none: zeros).
inline std::vector<uint8_t> sectorOf(const AnswerFrame& a, const std::vector<uint8_t>& request = {})
{
    std::vector<uint8_t> s(512, 0);
    memcpy(s.data(), a.magic, 9);
    std::copy(request.begin(), request.begin() + std::min<size_t>(request.size(), 4), s.begin() + 12);
    const uint32_t length = a.lengthOverride ? a.lengthOverride : static_cast<uint32_t>(a.data.size());
    put32(s, 16, length);
    put32(s, 20, a.pending);
    std::copy(a.data.begin(), a.data.end(), s.begin() + 64);
    const size_t crcLength = length <= 448 ? length : a.data.size();
    put32(s, 56, crc32_func(s.data() + 64, crcLength) ^ (a.badDataCrc ? 1u : 0u));
    put32(s, 60, crc32_func(s.data(), 60) ^ (a.badHeaderCrc ? 1u : 0u));
    return s;
}

struct Step {
    std::vector<uint8_t> sector;
    // Held until this returns true (polled), or for holdMs when empty.
    std::function<bool()> until;
    int holdMs = 0;
};

class TunnelDevice {
public:
    using Script = std::function<std::vector<Step>(const std::vector<uint8_t>& command)>;

    TunnelDevice(const std::string& file, Script script) : m_file(file), m_script(std::move(script))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~TunnelDevice()
    {
        m_stop = true;
        m_thread.join();
    }
    std::vector<std::vector<uint8_t>> commands()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }

private:
    static constexpr long kOffset = 0x9400;

    bool readSector(int fd, std::vector<uint8_t>& out)
    {
        void* p = nullptr;
        if (posix_memalign(&p, 512, 512) != 0)
            return false;
        const bool ok = pread(fd, p, 512, kOffset) == 512;
        if (ok)
            out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + 512);
        free(p);
        return ok;
    }
    void writeSector(int fd, const std::vector<uint8_t>& s)
    {
        void* p = nullptr;
        if (posix_memalign(&p, 512, 512) != 0)
            return;
        memset(p, 0, 512);
        memcpy(p, s.data(), s.size() < 512 ? s.size() : 512);
        if (pwrite(fd, p, 512, kOffset) != 512)
            m_writeFailed = true;
        free(p);
    }
    static uint32_t get32(const std::vector<uint8_t>& b, size_t off)
    {
        return b[off] | b[off + 1] << 8 | b[off + 2] << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
    }
    // A host request: its own magic, pending 1, up to 448 bytes, both CRCs right.
    static bool isRequest(const std::vector<uint8_t>& s)
    {
        const uint32_t length = get32(s, 16);
        return memcmp(s.data(), "CCID2MSCD", 9) == 0 && get32(s, 20) == 1 && length <= 448 &&
               crc32_func(s.data() + 64, length) == get32(s, 56) && crc32_func(s.data(), 60) == get32(s, 60);
    }
    void run()
    {
        const int fd = open(m_file.c_str(), O_RDWR | O_DIRECT | O_SYNC);
        if (fd < 0)
            return;
        std::vector<uint8_t> last;
        std::vector<uint8_t> sector;
        while (!m_stop) {
            if (readSector(fd, sector) && sector != last && isRequest(sector)) {
                last = sector;
                const std::vector<uint8_t> command(sector.begin() + 64, sector.begin() + 64 + get32(sector, 16));
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_commands.push_back(command);
                }
                for (const Step& step : m_script(command)) {
                    writeSector(fd, step.sector);
                    last = step.sector;
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    if (step.until) {
                        while (!m_stop && !step.until() && std::chrono::steady_clock::now() < deadline)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    } else if (step.holdMs) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(step.holdMs));
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(fd);
    }

    std::string m_file;
    Script m_script;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_writeFailed{false};
    std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_commands;
    std::thread m_thread;
};

} // namespace tunneltest
