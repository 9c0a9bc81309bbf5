/*
 * Supplies the emulator's default passwords, seed key and checksum, and overrides settings from a
 * text file of key=value lines. Each line is trimmed, split at its first equals sign and stored
 * straight into the object. An error stops the reading at that line, so settings from the lines
 * before it stay in effect.
 */
#include "chipemu/ChipConfig.h"

#include <fstream>

namespace chipemu {

namespace {
// With trailingZero the terminator becomes part of the bytes: ten characters give eleven bytes.
// The administrator password is stored that way, the factory reset password without it.
Bytes ascii(const char* s, bool trailingZero = false)
{
    Bytes b;
    for (; *s; ++s)
        b.push_back(static_cast<std::uint8_t>(*s));
    if (trailingZero)
        b.push_back(0);
    return b;
}

std::string trim(const std::string& s)
{
    // Carriage returns count as blanks, so files with Windows line ends read the same.
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
} // namespace

Bytes ChipConfig::defaultAdminPassword()
{
    return ascii("1234567890", true);
}

Bytes ChipConfig::defaultFactoryResetPassword()
{
    return ascii("FactoryReset");
}

Bytes ChipConfig::defaultSeedKey()
{
    // These are 32 characters, the key length that magmaOmac1 requires.
    return ascii("Stolvex seed authentication key!");
}

Bytes ChipConfig::defaultChecksum()
{
    return hexBytes("3F9A1C27D84E6B05A2C8E17F4D3B9062C51E8A7D0F2B6C94E3A78D15B0C6F249");
}

bool ChipConfig::loadFile(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so the number in an error matches a text editor.
        ++n;
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            if (error)
                *error = "line " + std::to_string(n) + ": no '='";
            return false;
        }
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        Bytes hex;
        if (key == "admin_password") {
            adminPassword = ascii(value.c_str(), true);
        } else if (key == "factory_reset_password") {
            // The key and the value check share one condition: a seed_key that is not hex or not
            // 32 bytes long falls through to the last branch and is reported as a bad setting.
            factoryResetPassword = ascii(value.c_str());
        } else if (key == "seed_key" && fromHex(value, hex) && hex.size() == 32) {
            seedKey = hex;
        } else if (key == "checksum" && fromHex(value, hex)) {
            checksum = hex;
        } else if (key == "serial") {
            // Switches are on for exactly "1"; any other value, "true" included, turns them off
            // without an error.
            serial = value;
        } else if (key == "permissive") {
            permissive = value == "1";
        } else if (key == "bare_answers") {
            bareAnswers = value == "1";
        } else if (key == "strict") {
            strict = value == "1";
        } else {
            if (error)
                *error = "line " + std::to_string(n) + ": bad setting " + key;
            return false;
        }
    }
    return true;
}

} // namespace chipemu
