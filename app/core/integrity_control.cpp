#include "core/integrity_control.h"

#include "core/async_task.h"
#include "stolvex/Logger.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The running executable itself, whatever the command line called it; empty
// when it cannot be told (then no checksum file is found).
std::string executablePath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Through the checksum file's own reader: a regular file within its bound
// only, so a FIFO or a device in its place fails instead of blocking.
std::string readWhole(const std::string& path)
{
    std::string bytes = read_file(path, kChecksumsFileMaxBytes);
    if (bytes.empty())
        throw std::runtime_error("Checksums file is empty: " + path);
    return bytes;
}

// An entry as the verifier opens it: relative to the checksum file's folder.
std::string entryPath(const std::string& checksumFile, const std::string& entry)
{
    if (entry.empty() || entry.front() == '/')
        return entry;
    const std::size_t slash = checksumFile.find_last_of('/');
    if (slash == std::string::npos)
        return entry;
    return (slash == 0 ? std::string("/") : checksumFile.substr(0, slash)) + "/" + entry;
}

} // namespace

FileIdentity FileIdentity::of(const std::string& path)
{
    FileIdentity id;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return id;
    id.known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return id;
}

std::vector<uint8_t> from_hex(const std::string& text)
{
    std::vector<uint8_t> out;
    if (text.empty())
        return out;
    if (text.size() % 2 != 0)
        throw std::runtime_error("Hex string without separator must have an even length: " + text);
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0)
            throw std::runtime_error(std::string("Invalid hex character: ") + text[i]);
        if (lo < 0)
            throw std::runtime_error(std::string("Invalid hex character: ") + text[i + 1]);
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return out;
}

CSFilePath& CSFilePath::instance()
{
    static CSFilePath path;
    return path;
}

CSFilePath::CSFilePath()
{
    const std::string program = executablePath();
    if (!program.empty())
        m_path = locate(program);
}

std::string CSFilePath::locate(const std::string& programPath)
{
    const std::size_t slash = programPath.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? std::string(".") : programPath.substr(0, slash);
    const std::string candidate = dir + "/" + "sxverify.txt";
    // Asked without opening: opening a FIFO put in its place would block.
    if (::access(candidate.c_str(), R_OK) == 0) {
        SX_LOG(SX_LOG_INFO, "CS File is exist: %s", candidate.c_str());
        return candidate;
    }
    SX_LOG(SX_LOG_WARNING, "CS File doesn't exist: %s", candidate.c_str());
    return std::string();
}

void CSFileRamParser::parse(const std::string& bytes)
{
    std::vector<std::string> lines = split(bytes, "\n");
    // A file ending in a line end has no further (empty) line.
    if (!lines.empty() && lines.back().empty() && !bytes.empty())
        lines.pop_back();
    if (lines.empty())
        throw std::runtime_error("This file bytes file is empty or has no header.");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line;
        for (char c : lines[i])
            if (c != '\r' && c != '\n')
                line.push_back(c);
        if (line.empty())
            continue;
        const std::vector<std::string> parts = split(line, ":");
        if (parts.size() != 2)
            throw std::runtime_error("This file bytes file has invalid syntax on the line " + std::to_string(i + 1));
        BaseCSObject object{parts[1], from_hex(parts[1])};
        if (parts[0] == "$") {
            firmware = object;
        } else if (parts[0].empty()) {
            finalChecksum = object;
            return;
        } else {
            application = object;
            entries.push_back(parts[0]);
        }
    }
}

integrity_control& integrity_control::instance()
{
    static integrity_control control(CSFilePath::instance().path());
    return control;
}

integrity_control::integrity_control(const std::string& path) : m_path(path)
{
    if (!m_path.empty())
        load();
}

integrity_control::~integrity_control()
{
    // The hash thread reads nothing of ours, but let it end first.
    if (m_pending.valid())
        m_pending.wait();
}

integrity_control::Identities integrity_control::identities() const
{
    Identities ids;
    ids.checksumFile = FileIdentity::of(m_path);
    for (const std::string& entry : m_entries)
        ids.entries.push_back(FileIdentity::of(entryPath(m_path, entry)));
    return ids;
}

void integrity_control::load()
{
    CSFileRamParser parser;
    try {
        CSFileRam = readWhole(m_path);
        parser.parse(CSFileRam);
    } catch (const std::exception& e) {
        SX_LOG(SX_LOG_ERROR, "%s", e.what());
        return;
    }
    m_entries = parser.entries;
    m_firmwareMayPass = parser.firmware.text.empty();
    m_verifiedIdentities = identities();
    // The listed files (the program itself, tens of megabytes) are hashed
    // while the rest of start-up goes on.
    m_pending = AsyncTask::compute([path = m_path] { return verify_checksums_file(path, {}); });
}

void integrity_control::settle()
{
    if (!m_pending.valid())
        return;
    try {
        const CSVerifyAnswer answer = m_pending.get();
        m_file.approved = answer.file.ok;
        m_file.checksum = answer.file.computed;
        m_application.approved = answer.application.ok;
        m_application.checksum = answer.application.expected;
        m_internalSoft.approved = answer.firmware.ok;
        m_internalSoft.checksum = answer.firmware.expected;
        m_firmwareExpected = answer.firmware.expected;
        // A file changed while it was read: its verdict is not reused later.
        const Identities after = identities();
        bool same = after.checksumFile == m_verifiedIdentities.checksumFile &&
                    after.entries.size() == m_verifiedIdentities.entries.size();
        for (std::size_t i = 0; same && i < after.entries.size(); ++i)
            same = after.entries[i] == m_verifiedIdentities.entries[i];
        m_verified = same;
    } catch (...) {
        // The verifier's refusal leaves every result not approved.
    }
}

const integrity_control& integrity_control::settled() const
{
    // The results are filled in once, on the thread that asks first.
    const_cast<integrity_control*>(this)->settle();
    return *this;
}

bool integrity_control::isOk() const
{
    // Before the hash is in, a firmware result that is already known to
    // fail decides without waiting for it.
    if (m_pending.valid() && !m_firmwareMayPass)
        return false;
    return fileChecksumIsOk() && applicationIsOk() && InternalSoftIsOk();
}

void integrity_control::reCheckWithNewFirmwareCS(const std::vector<uint8_t>& firmware)
{
    settle();
    if (firmware.empty()) {
        m_internalSoft.approved = false;
        m_firmwareMayPass = false;
        return;
    }
    if (m_path.empty())
        return;
    if (m_verified) {
        const Identities now = identities();
        bool same = now.checksumFile == m_verifiedIdentities.checksumFile;
        for (std::size_t i = 0; same && i < now.entries.size(); ++i)
            same = now.entries[i] == m_verifiedIdentities.entries[i];
        if (same) {
            // Nothing on disk changed since it was verified: only the
            // firmware entry is compared, as the verifier does.
            m_internalSoft.approved = to_hex(firmware.data(), firmware.size(), std::string()) == m_firmwareExpected;
            m_internalSoft.checksum = m_firmwareExpected;
            return;
        }
        m_verified = false;
    }
    try {
        const CSVerifyAnswer answer = verify_checksums_file(m_path, firmware);
        m_internalSoft.approved = answer.firmware.ok;
        m_internalSoft.checksum = answer.firmware.expected;
    } catch (...) {
        // Unchanged.
    }
}
