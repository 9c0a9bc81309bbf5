/*
 * Serves a chip through one sector of an ordinary file. The host writes a request frame there, and
 * a worker thread checks it, passes the APDU to the chip and overwrites the same sector with the
 * answer. Because the answer has a different magic, a handled request no longer parses and is not
 * run twice. A mutex keeps the worker and setServing from using the sector together, and the
 * control flags can delay, withhold or stop answers.
 */
#include "chipemu/TunnelServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace chipemu {

const char* const TunnelServer::kFileNames[5] = {"readme.pdf", "stolvex.exe", "Windows/stolvex.exe",
                                                 "Windows_x64/stolvex.exe", "Windows_x86/stolvex.exe"};

namespace {
// Ten bytes of each magic are copied and compared: the nine characters and the terminating zero.
const char kMagicRequest[] = "CCID2MSCD";
const char kMagicAnswer[] = "MSCD2CCID";
} // namespace

std::uint32_t TunnelServer::crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        // The subtraction yields all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch. For empty input the two inversions cancel and
        // the CRC is 0.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

Bytes TunnelServer::requestFrame(const Bytes& apdu)
{
    Bytes f(kSectorSize, 0);
    std::memcpy(f.data(), kMagicRequest, 10);
    for (std::size_t i = 0; i < 4 && i < apdu.size(); ++i)
        f[12 + i] = apdu[i];
    // The length field takes the full APDU size, while the copy below is capped at the room after
    // the 64-byte header. An APDU that does not fit therefore gives a frame that parseRequest
    // refuses.
    setU32(f.data() + 16, static_cast<std::uint32_t>(apdu.size()));
    setU32(f.data() + 20, 1);
    std::size_t n = std::min(apdu.size(), kSectorSize - 64);
    if (n)
        std::memcpy(f.data() + 64, apdu.data(), n);
    setU32(f.data() + 56, crc32(apdu.data(), n));
    // The header CRC covers bytes 0 to 59, including the payload CRC at 56, so it must be written
    // last.
    setU32(f.data() + 60, crc32(f.data(), 60));
    return f;
}

// An empty answer with pending set to 1 tells the host to keep waiting, and 0 marks the final
// answer. The length field holds the number of bytes copied, at most kMaxAnswer.
Bytes TunnelServer::answerFrame(const Bytes& header4, const Bytes& answer, std::uint32_t pending)
{
    Bytes f(kSectorSize, 0);
    std::memcpy(f.data(), kMagicAnswer, 10);
    for (std::size_t i = 0; i < 4 && i < header4.size(); ++i)
        f[12 + i] = header4[i];
    std::size_t n = std::min(answer.size(), kMaxAnswer);
    setU32(f.data() + 16, static_cast<std::uint32_t>(n));
    setU32(f.data() + 20, pending);
    if (n)
        std::memcpy(f.data() + 64, answer.data(), n);
    setU32(f.data() + 56, crc32(answer.data(), n));
    setU32(f.data() + 60, crc32(f.data(), 60));
    return f;
}

// Expects a whole sector at s. The length is bounded before the CRC runs over the payload, which
// keeps a damaged length from reading past the sector.
bool TunnelServer::parseRequest(const std::uint8_t* s, Bytes& apdu)
{
    if (std::memcmp(s, kMagicRequest, 10) != 0)
        return false;
    std::uint32_t len = getU32(s + 16);
    if (len > kSectorSize - 64 || getU32(s + 20) != 1)
        return false;
    if (crc32(s + 64, len) != getU32(s + 56) || crc32(s, 60) != getU32(s + 60))
        return false;
    apdu.assign(s + 64, s + 64 + len);
    return true;
}

// Writes its outputs only after both CRCs match, and hands the pending flag to the caller
// unchecked.
bool TunnelServer::parseAnswer(const std::uint8_t* s, Bytes& answer, std::uint32_t& pending)
{
    if (std::memcmp(s, kMagicAnswer, 10) != 0)
        return false;
    std::uint32_t len = getU32(s + 16);
    if (len > kMaxAnswer)
        return false;
    if (crc32(s + 64, len) != getU32(s + 56) || crc32(s, 60) != getU32(s + 60))
        return false;
    answer.assign(s + 64, s + 64 + len);
    pending = getU32(s + 20);
    return true;
}

TunnelServer::TunnelServer(Chip& chip, std::string directory) : m_chip(chip), m_dir(std::move(directory)) {}

TunnelServer::~TunnelServer()
{
    stop();
}

bool TunnelServer::start(std::string* error)
{
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        return false;
    };
    std::string path;
    // The first name that exists as a regular file wins. If none does, the first entry in the list
    // is created.
    for (const char* name : kFileNames) {
        std::string p = m_dir + "/" + name;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) {
            path = p;
            break;
        }
    }
    if (path.empty())
        path = m_dir + "/" + kFileNames[0];
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail("cannot open " + path);
    struct stat st {};
    // serveOnce needs a full sector from each read, so a file below kMinFileSize is extended to
    // 65536 bytes. Larger files keep their size.
    if (::fstat(fd, &st) != 0 || (st.st_size < static_cast<off_t>(kMinFileSize) && ::ftruncate(fd, 65536) != 0)) {
        ::close(fd);
        return fail("cannot size " + path);
    }
    m_fd = fd;
    m_path = path;
    // Notification is optional: if it cannot be set up, m_inotify stays negative and run falls
    // back to short sleeps.
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0 && ::inotify_add_watch(m_inotify, path.c_str(), IN_MODIFY) < 0) {
        ::close(m_inotify);
        m_inotify = -1;
    }
    // Must be set before the thread starts, or run could see false and end at once.
    m_running = true;
    m_thread = std::thread(&TunnelServer::run, this);
    return true;
}

// The worker uses both descriptors, so it is joined before they are closed. Later calls find
// nothing left to join or close.
void TunnelServer::stop()
{
    if (m_running.exchange(false) && m_thread.joinable())
        m_thread.join();
    if (m_inotify >= 0)
        ::close(m_inotify);
    m_inotify = -1;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TunnelServer::setServing(bool on)
{
    // Waits for an exchange in progress, including its injected delays, before the state changes.
    std::lock_guard<std::mutex> lock(m_ioMutex);
    if (on && !m_serving && m_fd >= 0) {
        std::uint8_t sector[kSectorSize];
        Bytes apdu;
        // A request left from the time when serving was off is marked as pending, so it is not run
        // late once serving resumes.
        if (::pread(m_fd, sector, kSectorSize, kSectorOffset) == static_cast<ssize_t>(kSectorSize) &&
            parseRequest(sector, apdu))
            writeSector(answerFrame(Bytes(sector + 12, sector + 16), {}, 1));
    }
    m_serving = on;
    m_control.silent = false;
}

bool TunnelServer::writeSector(const Bytes& frame)
{
    ssize_t w = ::pwrite(m_fd, frame.data(), kSectorSize, kSectorOffset);
    if (w != static_cast<ssize_t>(kSectorSize))
        return false;
    ::fdatasync(m_fd);
    return true;
}

bool TunnelServer::serveOnce()
{
    std::lock_guard<std::mutex> lock(m_ioMutex);
    if (!m_serving)
        return false;
    std::uint8_t sector[kSectorSize];
    // The host writes with O_DIRECT, which invalidates the page cache, so a
    // buffered read sees its frame.
    if (::pread(m_fd, sector, kSectorSize, kSectorOffset) != static_cast<ssize_t>(kSectorSize))
        return false;
    Bytes apdu;
    if (!parseRequest(sector, apdu))
        return false;
    Bytes header(sector + 12, sector + 16);
    // The count is taken and cleared in one step, so it affects this request alone. A count of 3
    // holds the answer back by about 45 ms.
    for (unsigned n = m_control.pendingFrames.exchange(0); n > 0; --n) {
        writeSector(answerFrame(header, {}, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(15)); // the host polls every 10 ms
    }
    if (m_control.silent) {
        // Never answered: the host polls until it gives up.
        writeSector(answerFrame(header, {}, 1));
        return true;
    }
    Bytes answer = m_chip.transmit(apdu);
    if (unsigned ms = m_control.takeAnswerDelayMs())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    // The chip has already run the command here, so its state has moved on even though the host
    // gets no answer.
    if (m_control.dropNext.exchange(false)) {
        // No answer at all; mark the request as seen so it is not served again.
        writeSector(answerFrame(header, {}, 1));
        return true;
    }
    // An oversized answer is replaced by a bare status word; answerFrame would otherwise cut it
    // short and lose the real one.
    if (answer.size() > kMaxAnswer)
        answer = Bytes{0x67, 0x00};
    ++m_answered;
    writeSector(answerFrame(header, answer, 0));
    m_chip.takeRebootRequest(); // the volume stays; nothing to reconnect
    // The cut is applied after the answer is written, so the host still receives the reply to the
    // command that caused it. Silence leaves later requests pending, while the other kind leaves
    // them unread until setServing turns serving on.
    if (m_control.cutsOff(m_chip.takeCutRequest())) {
        if (m_control.cut == FrontEndControl::Silence)
            m_control.silent = true;
        else
            m_serving = false;
    }
    return true;
}

void TunnelServer::run()
{
    while (m_running) {
        serveOnce();
        if (m_inotify >= 0) {
            // inotify wakes us on the host's write; the 2 ms timeout covers
            // writes that do not raise IN_MODIFY (O_DIRECT on some filesystems).
            pollfd p{m_inotify, POLLIN, 0};
            if (::poll(&p, 1, 2) > 0) {
                char buf[4096];
                // The descriptor is non-blocking, so the loop ends once the queue is empty. Events
                // left in it would make the next poll return at once.
                while (::read(m_inotify, buf, sizeof buf) > 0) {
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace chipemu
