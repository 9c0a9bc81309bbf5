/*
 * Moves one whole sector per call between memory and a file opened with O_DIRECT, so both
 * transfers go through a sector-aligned buffer instead of the caller's memory. A descriptor comes
 * from CreateFileHandle, serves WriteToFile and ReadFromFile, and ends in CloseFileHandler; -1
 * means "not open" in all of them. Both transfers take the same steps: check the arguments, seek,
 * allocate, make one system call, and demand a full sector from it. Seek and transfer are separate
 * calls on the descriptor's shared offset, so threads using one descriptor must be serialized by
 * the caller.
 */
#include "UnixFIOHelpers.h"

#include "stolvex/Logger.h"
#include "stolvex/Wipe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace UnixFIOHelpers {

namespace {

bool isPowerOfTwo(long v)
{
    // v & (v - 1) clears the lowest set bit, so only a single-bit value gives 0: 512 & 511 is 0,
    // but 768 & 767 is 512. Testing v > 0 first rejects 0 and keeps v - 1 from overflowing on the
    // smallest long.
    return v > 0 && (v & (v - 1)) == 0;
}

// A posix_memalign sector buffer, wiped and freed on every path: it holds a
// tunnel frame, and frames carry passwords in the clear.
struct AlignedBuffer {
    void* p = nullptr;
    size_t size = 0;
    // Also runs after a failed allocation: with p null and size 0 the wipe returns at once and
    // free does nothing.
    ~AlignedBuffer()
    {
        stolvex::secureWipe(p, size);
        free(p);
    }
};

// Empties a read buffer; what it held may be a frame with a password.
void discard(std::vector<uint8_t>& out)
{
    // Growing to the capacity never reallocates, and it brings bytes left beyond size() by an
    // earlier, longer content within reach of the wipe.
    out.resize(out.capacity());
    stolvex::secureWipe(out);
    out.clear();
}

// Checks shared by reads and writes; `what` is "WriteToFile" or "ReadFromFile".
bool checkArguments(const char* what, const char* offsetName, int fd, long offset, long sectorSize)
{
    if (fd == -1) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::%s: Invalid file descriptor.", what);
        return false;
    }
    if (!isPowerOfTwo(sectorSize)) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::%s: Invalid sector_size %ld. Must be a positive power of two.", what,
               sectorSize);
        return false;
    }
    // The sector size is already known to be positive, so the remainder cannot divide by zero.
    // With 512-byte sectors offset 1024 passes, while 1000 leaves 488 and is refused.
    if (offset < 0 || offset % sectorSize != 0) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::%s: %s %ld must be non-negative and aligned to sector_size %ld.", what,
               offsetName, offset, sectorSize);
        return false;
    }
    return true;
}

bool seekTo(const char* what, int fd, long offset)
{
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(-1)) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::%s: lseek error to offset %ld: %s", what, offset, strerror(errno));
        return false;
    }
    return true;
}

// posix_memalign also wants an alignment that is a multiple of the pointer size, so a sector size
// of 1 or 2 passes checkArguments but fails here. It returns its error code, hence strerror(rc)
// and not errno.
bool allocateAligned(const char* what, AlignedBuffer& buf, long sectorSize)
{
    const int rc = posix_memalign(&buf.p, static_cast<size_t>(sectorSize), static_cast<size_t>(sectorSize));
    buf.size = rc == 0 ? static_cast<size_t>(sectorSize) : 0;
    if (rc != 0) {
        // The pointer's value after a failure is not dependable, and the destructor will pass it
        // to free.
        buf.p = nullptr;
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::%s: posix_memalign failed. Error code: %d (%s)", what, rc, strerror(rc));
        return false;
    }
    return true;
}

} // namespace

bool CreateFileHandle(int& fd, const std::wstring& path)
{
    return CreateFileHandleInternal(fd, wstring_to_utf8_string(path));
}

bool CreateFileHandleInternal(int& fd, const std::string& utf8Path)
{
    // Set before any check, so every failure returns with fd at -1. A descriptor the caller still
    // held in it is not closed here.
    fd = -1;
    if (utf8Path.empty())
        return false;
    struct stat st;
    // A path that does not exist at this point fails here without a log line, before the open with
    // O_CREAT is reached.
    if (lstat(utf8Path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    // A link could send the sector (a password in clear among it) into a
    // user's file or a raw device: only the regular file itself is opened.
    const int opened = open(utf8Path.c_str(), O_RDWR | O_CREAT | O_DIRECT | O_SYNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (opened == -1) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::CreateFileHandle: Error opening file '%s': %s", utf8Path.c_str(),
               strerror(errno));
        return false;
    }
    // Asks the descriptor, not the path: the name may have come to mean something else between
    // lstat and open.
    if (fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::CreateFileHandle: '%s' is not a regular file", utf8Path.c_str());
        close(opened);
        return false;
    }
    fd = opened;
    return true;
}

bool OnFileSystemOf(int fd, const std::string& directory)
{
    struct stat file;
    struct stat dir;
    // Device numbers identify the file system. A failed fstat or stat also gives false, so false
    // can mean "could not be determined".
    return fstat(fd, &file) == 0 && stat(directory.c_str(), &dir) == 0 && file.st_dev == dir.st_dev;
}

bool WriteToFile(int fd, const void* data, size_t dataSize, long offset, long sectorSize)
{
    if (!checkArguments("WriteToFile", "write_offset", fd, offset, sectorSize))
        return false;
    if (dataSize > static_cast<size_t>(sectorSize)) {
        SX_LOG(SX_LOG_ERROR,
               "UnixFIOHelpers::WriteToFile: data_size %zu exceeds sector_size %ld. This function is designed to "
               "write a single sector.",
               dataSize, sectorSize);
        return false;
    }
    if (!seekTo("WriteToFile", fd, offset))
        return false;
    AlignedBuffer buf;
    if (!allocateAligned("WriteToFile", buf, sectorSize))
        return false;
    // The fresh memory is uninitialized; without this, old heap contents would reach the file
    // behind the data. 100 bytes in a 512-byte sector are followed by 412 zeros.
    memset(buf.p, 0, static_cast<size_t>(sectorSize));
    // With size 0 data may be null, which memcpy does not allow; an all-zero sector is then
    // written.
    if (dataSize)
        memcpy(buf.p, data, dataSize);
    const ssize_t n = write(fd, buf.p, static_cast<size_t>(sectorSize));
    if (n == -1) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::WriteToFile: WriteFile failed. Error: %s", strerror(errno));
        return false;
    }
    // A short write is not resumed; it counts as a failure although part of the sector may already
    // be in the file.
    if (n != sectorSize) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::WriteToFile: WriteFile wrote %zd bytes instead of expected %ld bytes.", n,
               sectorSize);
        return false;
    }
    return true;
}

bool ReadFromFile(int fd, std::vector<uint8_t>& out, long offset, long sectorSize)
{
    // Comes before the checks so that no failure, not even a bad argument, leaves an earlier frame
    // in out. Every false return hands back an empty vector.
    discard(out);
    if (!checkArguments("ReadFromFile", "read_offset", fd, offset, sectorSize))
        return false;
    if (!seekTo("ReadFromFile", fd, offset))
        return false;
    try {
        out.resize(static_cast<size_t>(sectorSize));
    } catch (const std::exception& e) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::ReadFromFile: Error allocating memory for read buffer: %s", e.what());
        discard(out);
        return false;
    }
    AlignedBuffer buf;
    if (!allocateAligned("ReadFromFile", buf, sectorSize)) {
        discard(out);
        return false;
    }
    const ssize_t n = read(fd, buf.p, static_cast<size_t>(sectorSize));
    if (n == -1) {
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::ReadFromFile: ReadFile failed. Error: %s", strerror(errno));
        discard(out);
        return false;
    }
    // At end of file read returns 0 and lands here; a partial sector is dropped, never passed on.
    if (n != sectorSize) {
        SX_LOG(SX_LOG_ERROR,
               "UnixFIOHelpers::ReadFromFile: ReadFile read %zd bytes instead of expected %ld bytes. (Possibly EOF or "
               "error)",
               n, sectorSize);
        discard(out);
        return false;
    }
    memcpy(out.data(), buf.p, static_cast<size_t>(sectorSize));
    return true;
}

void CloseFileHandler(int& fd)
{
    // A failed close is logged but not repeated: Linux has usually released the number already,
    // and a second close could hit a file another thread has just opened.
    if (fd != -1 && close(fd) != 0)
        SX_LOG(SX_LOG_ERROR, "UnixFIOHelpers::CloseFileHandler: Error closing file descriptor %d: %s", fd,
               strerror(errno));
    fd = -1;
}

std::string wstring_to_utf8_string(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            SX_LOG(SX_LOG_WARNING, "UnixFIOHelpers Warning: wstring_to_utf8_string conversion failed. Error: invalid "
                                   "code point");
            // Fallback: ASCII kept, everything else one '?'.
            std::string fallback;
            fallback.reserve(text.size());
            for (wchar_t w : text) {
                const uint32_t u = static_cast<uint32_t>(w);
                fallback.push_back(u <= 127 ? static_cast<char>(u) : '?');
            }
            return fallback;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // The lead byte takes the top bits and each following byte six more: U+00E9 gives 0xC0
            // | 3 and 0x80 | 0x29, that is C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace UnixFIOHelpers
