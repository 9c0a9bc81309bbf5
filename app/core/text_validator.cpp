/*
 * Holds the byte tables of the four character classes, counts how many bytes of a text belong to
 * them, and converts UTF-8 to the Windows-1251 bytes those counts expect. A text goes through
 * toWin1251 first and is then checked against the alphabet that forPolicy returns. A byte can be
 * in no class at all, such as a space or 0xA8: it adds to the length of the text but to no count.
 */
#include "core/text_validator.h"

#include <algorithm>

namespace SXAlphabets {

const uint8_t uppercase[58] = {
    'A',  'B',  'C',  'D',  'E',  'F',  'G',  'H',  'I',  'J',  'K',  'L',  'M',  'N',  'O',
    'P',  'Q',  'R',  'S',  'T',  'U',  'V',  'W',  'X',  'Y',  'Z',  0xC0, 0xC1, 0xC2, 0xC3,
    0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2,
    0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
};
const uint8_t lowercase[58] = {
    'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h',  'i',  'j',  'k',  'l',  'm',  'n',  'o',
    'p',  'q',  'r',  's',  't',  'u',  'v',  'w',  'x',  'y',  'z',  0xE0, 0xE1, 0xE2, 0xE3,
    0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2,
    0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};
const uint8_t digits[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
const uint8_t symbols[32] = {
    '!', '"', '#', '$', '%', '&', '\'', '(',  ')', '*', '+', ',', '-', '.', '/', ':',
    ';', '<', '=', '>', '?', '@', '[',  '\\', ']', '^', '_', '`', '{', '|', '}', '~',
};

} // namespace SXAlphabets

bool Alphabet::contains(uint8_t byte) const
{
    return std::find(m_bytes, m_bytes + m_length, byte) != m_bytes + m_length;
}

// The view points at tables that live as long as the process, so it can be copied and kept. sizeof
// equals the element count because the elements are single bytes. Special, like any value not
// named above it, takes the default branch.
Alphabet Alphabet::forPolicy(SXPasswordPolicies::policy p)
{
    switch (p) {
    case SXPasswordPolicies::LowerCase:
        return Alphabet(SXAlphabets::lowercase, sizeof SXAlphabets::lowercase);
    case SXPasswordPolicies::UpperCase:
        return Alphabet(SXAlphabets::uppercase, sizeof SXAlphabets::uppercase);
    case SXPasswordPolicies::Digits:
        return Alphabet(SXAlphabets::digits, sizeof SXAlphabets::digits);
    default:
        return Alphabet(SXAlphabets::symbols, sizeof SXAlphabets::symbols);
    }
}

// Repeated bytes count each time: "aa1" gives 2 for lowercase and 1 for digits.
unsigned AlphabetValidator::check(const std::vector<uint8_t>& text) const
{
    return static_cast<unsigned>(
        std::count_if(text.begin(), text.end(), [this](uint8_t b) { return m_alphabet->contains(b); }));
}

// Entries are keyed by address: a pointer listed twice gives one entry, while two Alphabet objects
// over the same table give two. The pointers must be valid during the call.
std::map<const Alphabet*, unsigned> TextValidator::check(const std::vector<uint8_t>& text) const
{
    std::map<const Alphabet*, unsigned> counts;
    for (const Alphabet* alphabet : m_alphabets)
        counts[alphabet] = AlphabetValidator(*alphabet).check(text);
    return counts;
}

std::vector<uint8_t> TextEncodingConverter::toWin1251(const std::string& utf8)
{
    return toWin1251(utf8.data(), utf8.size());
}

std::vector<uint8_t> TextEncodingConverter::toWin1251(const char* utf8, std::size_t length)
{
    std::vector<uint8_t> out;
    // Each step writes at most one byte per byte read, so the vector does not grow past this
    // reserve and leaves no unwiped older buffer behind.
    out.reserve(length);
    const auto* in = reinterpret_cast<const uint8_t*>(utf8);
    for (std::size_t i = 0; i < length;) {
        const uint8_t lead = in[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // An int, so that -1 can stand for "no next byte". It fails every range test below, and a
        // sequence cut off at the end is dropped.
        const int next = i + 1 < length ? in[i + 1] : -1;
        if (lead == 0xD0 && next >= 0x90 && next <= 0xBF) {
            // 0x90 + 0x30 = 0xC0 and 0xBF + 0x30 = 0xEF, one unbroken run; the letters after it
            // have lead byte 0xD1 and go from 0x80 + 0x70 = 0xF0 to 0xFF.
            out.push_back(static_cast<uint8_t>(next + 0x30));
            i += 2;
        } else if (lead == 0xD0 && next == 0x81) {
            out.push_back(0xA8);
            i += 2;
        } else if (lead == 0xD1 && next >= 0x80 && next <= 0x8F) {
            out.push_back(static_cast<uint8_t>(next + 0x70));
            i += 2;
        } else if (lead == 0xD1 && next == 0x91) {
            out.push_back(0xB8);
            i += 2;
        } else {
            ++i; // any other non-ASCII byte is dropped on its own
        }
    }
    return out;
}
