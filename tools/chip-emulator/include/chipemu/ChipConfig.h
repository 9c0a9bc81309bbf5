#pragma once

#include "chipemu/Bytes.h"

#include <string>

namespace chipemu {

// Settings of one emulated chip. The defaults are the test constants shared
// with the program's own settings (tests/support/README.md).
struct ChipConfig {
    // 8 ASCII alphanumerics; the same in the configuration applet, the
    // memory-card information and the reader name.
    std::string serial = "STX10001";
    // Factory administrator password exactly as the host sends it: ten
    // digits and a zero byte.
    Bytes adminPassword = defaultAdminPassword();
    Bytes factoryResetPassword = defaultFactoryResetPassword();
    // Magma-OMAC1 key that authenticates UPDATE PRNG seeds (32 bytes).
    Bytes seedKey = defaultSeedKey();
    // What the checksum applet answers to SELECT; empty gives 6F00.
    Bytes checksum = defaultChecksum();
    Bytes appletVersion{1, 2, 0, 7};

    // No command needs a session or a secure channel; an unauthenticated
    // caller acts as the administrator.
    bool permissive = false;
    // Successful protected answers as a bare status word instead of MAC'd.
    bool bareAnswers = false;
    // Refuse, with 6722, class-80 commands that need the channel but come in
    // clear while it is open.
    bool strict = false;
    // Consecutive failed channel openings before INIT answers 6727 until
    // the next reset.
    unsigned maxChannelFailures = 14;

    static Bytes defaultAdminPassword();
    static Bytes defaultFactoryResetPassword();
    static Bytes defaultSeedKey();
    static Bytes defaultChecksum();

    // key=value lines: admin_password, factory_reset_password, seed_key (hex),
    // checksum (hex), serial, permissive, bare_answers, strict (0/1).
    bool loadFile(const std::string& path, std::string* error = nullptr);
};

} // namespace chipemu
