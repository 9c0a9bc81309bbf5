#include "core/integrity_control.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include <unistd.h>

#include "core/checksums_file.h"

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

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open file " + path + " error: " + std::strerror(errno));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw std::runtime_error("Cannot determine file size for: " + path);
    if (static_cast<std::uint64_t>(size) > kChecksumsFileMaxBytes)
        throw std::runtime_error("Checksums file is too large: " + path);
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(&bytes[0], size))
        throw std::runtime_error("Error reading file: " + path);
    if (bytes.empty())
        throw std::runtime_error("Checksums file is empty: " + path);
    return bytes;
}

} // namespace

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
    std::ifstream probe(candidate, std::ios::binary);
    if (probe) {
        std::cout << "CS File is exist: " << candidate << std::endl;
        return candidate;
    }
    std::cout << "CS File doesn't exist: " << candidate << std::endl;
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

void integrity_control::load()
{
    try {
        CSFileRam = readWhole(m_path);
        CSFileRamParser().parse(CSFileRam);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return;
    }
    try {
        const CSVerifyAnswer answer = verify_checksums_file(m_path, {});
        m_file.approved = answer.file.ok;
        m_file.checksum = answer.file.computed;
        m_application.approved = answer.application.ok;
        m_application.checksum = answer.application.expected;
        m_internalSoft.approved = answer.firmware.ok;
        m_internalSoft.checksum = answer.firmware.expected;
    } catch (...) {
        // The verifier's refusal leaves every result not approved.
    }
}

bool integrity_control::isOk() const
{
    return fileChecksumIsOk() && applicationIsOk() && InternalSoftIsOk();
}

void integrity_control::reCheckWithNewFirmwareCS(const std::vector<uint8_t>& firmware)
{
    if (firmware.empty()) {
        m_internalSoft.approved = false;
        return;
    }
    if (m_path.empty())
        return;
    try {
        const CSVerifyAnswer answer = verify_checksums_file(m_path, firmware);
        m_internalSoft.approved = answer.firmware.ok;
        m_internalSoft.checksum = answer.firmware.expected;
    } catch (...) {
        // Unchanged.
    }
}
