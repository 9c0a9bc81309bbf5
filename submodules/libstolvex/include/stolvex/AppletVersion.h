#pragma once
// The first four bytes of the GET INFO APPLET VERSION answer.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AppletVersion {
    std::array<uint8_t, 4> bytes{};

    AppletVersion() = default;
    AppletVersion(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) : bytes{b0, b1, b2, b3} {}
    // The first four bytes of an answer; a shorter answer gives 0.0.0.0.
    static AppletVersion fromAnswer(const std::vector<uint8_t>& answer);

    std::string str() const;
    bool operator==(const AppletVersion& o) const { return bytes == o.bytes; }
};
static_assert(sizeof(AppletVersion) == 4, "applet version is 4 bytes");
