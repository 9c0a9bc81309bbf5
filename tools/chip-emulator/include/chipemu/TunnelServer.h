#pragma once

#include "chipemu/Chip.h"
#include "chipemu/FrontEndControl.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace chipemu {

// The drive's side of the tunnel file: watches the 512-byte sector at
// 0x9400 of the tunnel file in a directory standing in for the mounted
// volume, acts on a request frame (magic "CCID2MSCD", valid CRCs, pending 1)
// and writes the answer frame ("MSCD2CCID", pending 0) with one 512-byte write.
class TunnelServer {
public:
    static constexpr std::size_t kSectorOffset = 0x9400;
    static constexpr std::size_t kSectorSize = 512;
    static constexpr std::size_t kMinFileSize = 0x9600;
    static constexpr std::size_t kMaxAnswer = 261;

    // Names in the order the host looks for them; the first present one is used.
    static const char* const kFileNames[5];

    TunnelServer(Chip& chip, std::string directory);
    ~TunnelServer();
    TunnelServer(const TunnelServer&) = delete;
    TunnelServer& operator=(const TunnelServer&) = delete;

    // Uses the first existing tunnel file (grown to kMinFileSize if short),
    // else creates "readme.pdf" of 64 KiB; then serves on a thread.
    bool start(std::string* error = nullptr);
    void stop();
    // remove/insert: stop/resume acting on requests. A request written while
    // removed is lost, as with a drive that was not there: on insertion it
    // is replaced by a busy frame.
    void setServing(bool on);
    const std::string& filePath() const { return m_path; }
    FrontEndControl& control() { return m_control; }
    std::uint64_t answered() const { return m_answered.load(); }

    // Frame helpers (also used by tests as the host side).
    static std::uint32_t crc32(const std::uint8_t* data, std::size_t size);
    static Bytes requestFrame(const Bytes& apdu);
    // The answer frame for answer bytes (data and SW), padded to 512 bytes.
    static Bytes answerFrame(const Bytes& header4, const Bytes& answer, std::uint32_t pending);
    // A request with valid CRCs and pending 1: its APDU; false otherwise.
    static bool parseRequest(const std::uint8_t* sector, Bytes& apdu);
    // An answer frame with valid CRCs: its data and pending word.
    static bool parseAnswer(const std::uint8_t* sector, Bytes& answer, std::uint32_t& pending);

private:
    void run();
    bool serveOnce();
    bool writeSector(const Bytes& frame);

    Chip& m_chip;
    std::string m_dir;
    std::string m_path;
    int m_fd = -1;
    int m_inotify = -1;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_serving{true};
    std::mutex m_ioMutex; // one of serveOnce and setServing at a time
    std::thread m_thread;
    FrontEndControl m_control;
    std::atomic<std::uint64_t> m_answered{0};
};

} // namespace chipemu
