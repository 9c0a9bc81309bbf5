/*
 * Checks a list of file checksums, a device checksum and the list's own closing checksum, all as
 * upper-case Streebog-256 hex text. verify_checksums_file loads the list through RegularFile, and
 * verify_checksums_file_intl then takes it line by line, adding each line to the text to be hashed
 * before judging it. Path entries go through checkEntry, which opens and hashes the named file
 * under its own size bound. A malformed list throws, while a mismatch only leaves the ok flag of
 * its group false.
 */
#include "core/checksums_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "stolvex/Logger.h"
#include "zkr_hash.h"

namespace {

constexpr std::size_t kStribog256Length = 32;
// Two hex digits for each of the 32 digest bytes.
constexpr std::size_t kChecksumHexLength = 64;
constexpr std::size_t kReadPiece = std::size_t(1) << 20;

// A regular file opened for reading, refused before any byte is read when it
// is anything else or larger than the bound. The open does not wait: an
// ordinary open of a FIFO blocks until a writer comes.
class RegularFile {
public:
    // openError: the prefix of the message for a failed open, errno follows.
    RegularFile(const std::string& path, std::uint64_t maxBytes, const std::string& openError)
        : m_path(path), m_max(maxBytes)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) {
            // Saved at once, because building the message may allocate and change errno.
            const int err = errno;
            throw std::runtime_error(openError + std::to_string(err));
        }
        struct stat st {};
        // Asks the open descriptor, not the path, so the checks apply to the very file that will
        // be read even if the path is replaced meanwhile. A constructor that throws gets no
        // destructor call, hence the explicit close in each branch below.
        if (::fstat(m_fd, &st) != 0) {
            ::close(m_fd);
            throw std::runtime_error("Cannot determine file size for: " + path);
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(m_fd);
            throw std::runtime_error("Not a regular file: " + path);
        }
        if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
            ::close(m_fd);
            throw std::runtime_error("File too large: " + path);
        }
        m_size = static_cast<std::uint64_t>(st.st_size);
    }
    ~RegularFile() { ::close(m_fd); }
    // A copy would close the same descriptor twice.
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    std::uint64_t size() const { return m_size; }

    // Hands every piece to sink until the end; a file that grows past the
    // bound while it is read is refused all the same.
    template <class Sink> void readAll(Sink&& sink)
    {
        std::string piece(kReadPiece, '\0');
        std::uint64_t total = 0;
        for (;;) {
            const ssize_t n = ::read(m_fd, &piece[0], piece.size());
            // A signal that interrupts the read before any byte arrives is no error; the read is
            // simply repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::runtime_error("Error reading file: " + m_path);
            if (n == 0)
                return;
            // Counted before the sink is called, so the sink never receives bytes beyond the
            // bound.
            total += static_cast<std::uint64_t>(n);
            if (total > m_max)
                throw std::runtime_error("File too large: " + m_path);
            sink(reinterpret_cast<const uint8_t*>(piece.data()), static_cast<std::size_t>(n));
        }
    }

private:
    std::string m_path;
    std::uint64_t m_max;
    std::uint64_t m_size = 0;
    int m_fd = -1;
};

// getline that gives up once more than `budget` bytes have been taken from
// the stream in all, so one endless line cannot grow without bound.
bool boundedGetline(std::istream& in, std::string& line, std::size_t& budget)
{
    line.clear();
    std::streambuf* buf = in.rdbuf();
    bool any = false;
    for (;;) {
        // The end is tested before the budget, so a stream of exactly the budget's size is still
        // accepted; one byte more throws. Line feeds count towards the budget too.
        const int c = buf ? buf->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            // A last line without LF is returned with only eofbit set, which lets the caller tell
            // it from a terminated one. The next call finds nothing, sets failbit as well and
            // returns false.
            in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
            return any;
        }
        if (budget == 0)
            throw std::runtime_error("This file bytes file is too large.");
        --budget;
        any = true;
        if (c == '\n')
            return true;
        line.push_back(static_cast<char>(c));
    }
}

void stripLineEnds(std::string& line)
{
    // Removes CR and LF wherever they stand in the line, so a list saved with CRLF hashes the same
    // as one with LF.
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }), line.end());
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    // "/opt/app/list" gives "/opt/app", while "/list" keeps its slash, since an empty result would
    // mean the working directory.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string resolveEntry(const std::string& baseDir, const std::string& entry)
{
    if (baseDir.empty() || entry.empty() || entry.front() == '/')
        return entry;
    return baseDir + "/" + entry;
}

std::string hexDigest(const std::string& data)
{
    const auto digest = get_hash_stribog256(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return to_hex(digest.data(), digest.size(), std::string());
}

// One path entry: an unreadable file is a failed entry with no computed text.
CSVerifyResult checkEntry(const std::string& baseDir, const std::string& entry, const std::string& expected)
{
    CSVerifyResult result;
    result.entry = entry;
    result.expected = expected;
    try {
        const auto digest = hash_file_stribog256(resolveEntry(baseDir, entry));
        result.computed = to_hex(digest.data(), digest.size(), std::string());
        result.ok = result.computed == result.expected;
    } catch (const std::exception&) {
        // A missing, oversized or unreadable file ends here, so the remaining lines of the list
        // are still checked.
        result.computed.clear();
        result.ok = false;
    }
    return result;
}

} // namespace

std::string read_file(const std::string& path, std::size_t maxBytes)
{
    RegularFile file(path, maxBytes, "Cannot open file " + path + ". errno ");
    std::string data;
    // The size at opening is only a hint for the allocation; the string still grows if the file
    // does.
    data.reserve(static_cast<std::size_t>(file.size()));
    file.readAll(
        [&data](const uint8_t* bytes, std::size_t n) { data.append(reinterpret_cast<const char*>(bytes), n); });
    return data;
}

std::vector<uint8_t> hash_file_stribog256(const std::string& path, std::uint64_t maxBytes)
{
    RegularFile file(path, maxBytes, "Cannot open file " + path + ". errno ");
    zkr_hash_ctx context;
    if (zkr_hash_init(ZKR_HASH_STRIBOG256, &context) != ZKR_SUCCESS)
        throw std::runtime_error("Hashing failed");
    // An exception from the sink passes through readAll, and the file's destructor closes the
    // descriptor.
    file.readAll([&context](const uint8_t* bytes, std::size_t n) {
        if (zkr_hash_update(&context, bytes, n) != ZKR_SUCCESS)
            throw std::runtime_error("Hashing failed");
    });
    std::vector<uint8_t> digest(kStribog256Length);
    if (zkr_hash_final_s(&context, digest.data(), digest.size()) != ZKR_SUCCESS)
        throw std::runtime_error("Hashing failed");
    return digest;
}

std::vector<uint8_t> get_hash_stribog256(const uint8_t* data, std::size_t length)
{
    std::vector<uint8_t> digest(kStribog256Length);
    if (zkr_hash_once_s(ZKR_HASH_STRIBOG256, data, length, digest.data(), digest.size()) != ZKR_SUCCESS)
        throw std::runtime_error("Hashing failed");
    return digest;
}

std::string to_hex(const uint8_t* bytes, std::size_t length, const std::string& separator)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Slightly generous: bytes 0A and FF with ":" reserve 6 characters and give the 5 of "0A:FF".
    out.reserve(length * (2 + separator.size()));
    for (std::size_t i = 0; i < length; ++i) {
        if (i != 0)
            out += separator;
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::vector<std::string> split(const std::string& text, const std::string& delimiter)
{
    if (delimiter.empty())
        throw std::invalid_argument("split: empty delimiter");
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(delimiter, start);
        if (at == std::string::npos) {
            // The rest after the last delimiter is always a piece, even an empty one: "a:" gives
            // "a" and "", and an empty text gives one empty piece.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

CSVerifyAnswer verify_checksums_file_intl(std::istream& in, const std::vector<uint8_t>& device,
                                          const std::string& baseDir)
{
    CSVerifyAnswer answer;
    std::string line;
    // One budget for the whole stream, header included, reduced by every boundedGetline call.
    std::size_t budget = kChecksumsFileMaxBytes;
    if (!boundedGetline(in, line, budget))
        throw std::runtime_error("This file bytes file is empty or has no header.");
    stripLineEnds(line);

    std::string hashed = line;
    std::string lastLine = line;
    bool lastEndedWithLf = !in.eof();
    bool haveFinal = false;
    bool applicationFailed = false;
    std::string finalChecksum;

    for (unsigned lineNo = 1; boundedGetline(in, line, budget); ++lineNo) {
        lastEndedWithLf = !in.eof();
        stripLineEnds(line);
        lastLine = line;
        if (line.empty())
            continue;

        // Exactly one colon is allowed, so a path that contains a colon is refused as invalid
        // syntax.
        const auto parts = split(line, ":");
        if (parts.size() != 2)
            throw std::runtime_error("This file bytes file has invalid syntax on the line " + std::to_string(lineNo));
        // Tested before the line joins the hashed text, because the closing checksum cannot cover
        // itself. Anything after this line is left unread.
        if (parts[0].empty()) {
            finalChecksum = parts[1];
            haveFinal = true;
            break;
        }
        // Added without its line end and before the entry is judged, so a failed entry still
        // counts in the list's own checksum.
        hashed += line;

        if (parts[0] == "$") {
            answer.firmware.expected = parts[1];
            if (!device.empty())
                answer.firmware.computed = to_hex(device.data(), device.size(), std::string());
            answer.firmware.ok = answer.firmware.computed == answer.firmware.expected;
        } else if (!applicationFailed) {
            // The group keeps the first entry that fails, so one good entry
            // cannot hide a bad one before it.
            answer.application = checkEntry(baseDir, parts[0], parts[1]);
            applicationFailed = !answer.application.ok;
        }
    }

    if (!haveFinal)
        finalChecksum = lastEndedWithLf ? std::string() : lastLine;
    // Also refuses a list that ends with LF but has no final line, since its checksum is then
    // empty. Only the length is tested; wrong characters show up as a mismatch below.
    if (finalChecksum.size() != kChecksumHexLength)
        throw std::runtime_error("This file bytes file has invalid final checksum syntax or length.");

    answer.file.computed = hexDigest(hashed);
    answer.file.expected = finalChecksum;
    // The comparison is case-sensitive, so lower-case digits in the list do not match.
    answer.file.ok = answer.file.computed == answer.file.expected;
    SX_LOG(SX_LOG_DEBUG, "Checksums in the file bytes file verified");
    return answer;
}

CSVerifyAnswer verify_checksums_file(const std::string& path, const std::vector<uint8_t>& device)
{
    std::string content;
    {
        RegularFile file(path, kChecksumsFileMaxBytes, "Cannot open file " + path + " errno ");
        file.readAll([&content](const uint8_t* bytes, std::size_t n) {
            content.append(reinterpret_cast<const char*>(bytes), n);
        });
    }
    std::istringstream in(content);
    return verify_checksums_file_intl(in, device, directoryOf(path));
}
