#pragma once
// Hex text to bytes for test vectors: pairs of digits, blanks between them
// allowed ("0a1B 2c"). A bad digit or an odd digit count throws
// std::invalid_argument, so a typing error in a vector cannot pass quietly.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

std::vector<uint8_t> fromHex(const std::string& text);

} // namespace testsupport
