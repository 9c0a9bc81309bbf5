/*
 * Turns hex text into bytes digit by digit, holding the first digit of a pair in high until the
 * second arrives; -1 there means none is waiting.
 */
#include "testsupport/Hex.h"

#include <stdexcept>

namespace testsupport {

namespace {

int digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw std::invalid_argument(std::string("not a hex digit: ") + c);
}

} // namespace

std::vector<uint8_t> fromHex(const std::string& text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    int high = -1;
    for (char c : text) {
        if (c == ' ')
            continue;
        const int d = digit(c);
        if (high < 0) {
            high = d;
        } else {
            // For "1B" high is 1 and d is 11, giving 16 + 11 = 27.
            out.push_back(static_cast<uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

} // namespace testsupport
