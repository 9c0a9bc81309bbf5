// Writes the checksum file "sxverify.txt" for built programs:
//
//   sxverify-gen --firmware HEX --output DIR/sxverify.txt PROGRAM...
//
// Each program becomes one entry with its Streebog-256; a program in the
// output's folder is written by file name alone, so the folder can move.
// The file is written to a temporary name and renamed into place.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/checksums_file.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] = "usage: sxverify-gen --firmware HEX --output FILE [--header TEXT] PROGRAM...\n";

// The verifier compares upper-case text, so the reference is normalised here.
std::string firmwareReference(const std::string& hex)
{
    if (hex.empty() || hex.size() % 2 != 0)
        throw std::runtime_error("firmware checksum must be a non-empty, even number of hex digits");
    std::string upper;
    for (char c : hex) {
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            throw std::runtime_error(std::string("firmware checksum holds a non-hex character: ") + c);
        upper += c;
    }
    return upper;
}

std::string entryPath(const fs::path& program, const fs::path& outputDir)
{
    const fs::path absolute = fs::weakly_canonical(program);
    if (absolute.parent_path() == fs::weakly_canonical(outputDir))
        return absolute.filename().string();
    return absolute.string();
}

// Under the verifier's own bound, so no entry is written that it would refuse.
std::string checksumOfFile(const std::string& path)
{
    const auto digest = hash_file_stribog256(path, kChecksumEntryMaxBytes);
    return to_hex(digest.data(), digest.size(), std::string());
}

} // namespace

int main(int argc, char** argv)
{
    std::string firmware, output, header = "Stolvex checksums";
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--firmware" || arg == "--output" || arg == "--header") && i + 1 < argc) {
            std::string& target = arg == "--firmware" ? firmware : arg == "--output" ? output : header;
            target = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            programs.push_back(arg);
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (output.empty() || programs.empty()) {
        std::cerr << kUsage;
        return 2;
    }

    try {
        if (header.find_first_of("\r\n") != std::string::npos)
            throw std::runtime_error("the header must be one line");
        const fs::path outPath(output);
        const fs::path outDir = outPath.has_parent_path() ? outPath.parent_path() : fs::path(".");
        std::vector<std::string> lines{header};
        for (const auto& program : programs) {
            const std::string entry = entryPath(program, outDir);
            if (entry.find(':') != std::string::npos)
                throw std::runtime_error("a program path cannot hold ':': " + entry);
            lines.push_back(entry + ":" + checksumOfFile(program));
        }
        lines.push_back("$:" + firmwareReference(firmware));

        std::string hashed;
        for (const auto& line : lines)
            hashed += line;
        const auto digest = get_hash_stribog256(reinterpret_cast<const uint8_t*>(hashed.data()), hashed.size());

        const fs::path temp = outPath.string() + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            for (const auto& line : lines)
                out << line << '\n';
            out << ':' << to_hex(digest.data(), digest.size(), std::string()) << '\n';
            out.close();
            if (!out)
                throw std::runtime_error("cannot write " + temp.string());
        }
        fs::rename(temp, outPath);
    } catch (const std::exception& e) {
        std::cerr << "sxverify-gen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
