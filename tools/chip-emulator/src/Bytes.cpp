#include "chipemu/Bytes.h"

#include <cctype>

namespace chipemu {

void wipe(void* data, std::size_t size)
{
    volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(data);
    while (size--)
        *p++ = 0;
}

std::string toHex(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 15]);
    }
    return s;
}

bool fromHex(const std::string& text, Bytes& out)
{
    out.clear();
    int hi = -1;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '\n' || c == '\t')
            continue;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(hi << 4 | v));
            hi = -1;
        }
    }
    return hi < 0;
}

Bytes hexBytes(const std::string& text)
{
    Bytes b;
    if (!fromHex(text, b))
        b.clear();
    return b;
}

} // namespace chipemu
