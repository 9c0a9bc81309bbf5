#include "core/checksums_file.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "zkr_hash.h"

namespace {

constexpr std::size_t kStribog256Length = 32;
constexpr std::size_t kChecksumHexLength = 64;

void stripLineEnds(std::string& line)
{
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }), line.end());
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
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

// Streebog-256 of a file read in large sequential pieces, without holding
// it whole (the program itself is tens of megabytes).
std::string hexDigestOfFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        throw std::runtime_error("Cannot open file " + path + ". errno " + std::to_string(err));
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    zkr_hash_ctx ctx;
    zkr_hash_init(ZKR_HASH_STRIBOG256, &ctx);
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            throw std::runtime_error("Error reading file: " + path);
        }
        if (n == 0)
            break;
        zkr_hash_update(&ctx, buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    uint8_t digest[kStribog256Length];
    if (zkr_hash_final_s(&ctx, digest, sizeof digest) != ZKR_SUCCESS)
        throw std::runtime_error("Hashing failed");
    return to_hex(digest, sizeof digest, std::string());
}

// One path entry: an unreadable file is a failed entry with no computed text.
CSVerifyResult checkEntry(const std::string& baseDir, const std::string& entry, const std::string& expected)
{
    CSVerifyResult result;
    result.entry = entry;
    result.expected = expected;
    try {
        result.computed = hexDigestOfFile(resolveEntry(baseDir, entry));
        result.ok = result.computed == result.expected;
    } catch (const std::exception&) {
        result.computed.clear();
        result.ok = false;
    }
    return result;
}

} // namespace

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        const int err = errno;
        throw std::runtime_error("Cannot open file " + path + ". errno " + std::to_string(err));
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (!in || size < 0)
        throw std::runtime_error("Cannot determine file size for: " + path);
    std::string data;
    data.reserve(static_cast<std::size_t>(size));
    in.seekg(0, std::ios::beg);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("Error reading file: " + path);
    return data;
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
    if (!std::getline(in, line))
        throw std::runtime_error("This file bytes file is empty or has no header.");
    stripLineEnds(line);

    std::string hashed = line;
    std::string lastLine = line;
    bool lastEndedWithLf = !in.eof();
    bool haveFinal = false;
    bool applicationFailed = false;
    std::string finalChecksum;

    for (unsigned lineNo = 1; std::getline(in, line); ++lineNo) {
        lastEndedWithLf = !in.eof();
        stripLineEnds(line);
        lastLine = line;
        if (line.empty())
            continue;

        const auto parts = split(line, ":");
        if (parts.size() != 2)
            throw std::runtime_error("This file bytes file has invalid syntax on the line " + std::to_string(lineNo));
        if (parts[0].empty()) {
            finalChecksum = parts[1];
            haveFinal = true;
            break;
        }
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
    if (finalChecksum.size() != kChecksumHexLength)
        throw std::runtime_error("This file bytes file has invalid final checksum syntax or length.");

    answer.file.computed = hexDigest(hashed);
    answer.file.expected = finalChecksum;
    answer.file.ok = answer.file.computed == answer.file.expected;
    std::cout << "Checksums in the file bytes file verified" << std::endl;
    return answer;
}

CSVerifyAnswer verify_checksums_file(const std::string& path, const std::vector<uint8_t>& device)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        const int err = errno;
        throw std::runtime_error("Cannot open file " + path + " errno " + std::to_string(err));
    }
    return verify_checksums_file_intl(in, device, directoryOf(path));
}
