#pragma once
// Windows-1251 alphabets of the device's passwords and the counters over them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/sx_password_policies.h"

// The alphabets as Windows-1251 byte tables.
namespace SXAlphabets {
extern const uint8_t uppercase[58]; // A-Z, then 0xC0-0xDF (no 0xA8)
extern const uint8_t lowercase[58]; // a-z, then 0xE0-0xFF (no 0xB8)
extern const uint8_t digits[10];
extern const uint8_t symbols[32]; // printable ASCII punctuation, no space
} // namespace SXAlphabets

// A non-owning view of one byte table.
class Alphabet {
public:
    Alphabet(const uint8_t* bytes, std::size_t length) : m_bytes(bytes), m_length(length) {}
    virtual ~Alphabet() = default;

    bool contains(uint8_t byte) const;
    const uint8_t* bytes() const { return m_bytes; }
    std::size_t length() const { return m_length; }

    // The alphabet of a character class (0-3).
    static Alphabet forPolicy(SXPasswordPolicies::policy p);

private:
    const uint8_t* m_bytes;
    std::size_t m_length;
};

class AlphabetValidator {
public:
    explicit AlphabetValidator(const Alphabet& alphabet) : m_alphabet(&alphabet) {}
    // How many bytes of the text are members of the alphabet.
    unsigned check(const std::vector<uint8_t>& text) const;

private:
    const Alphabet* m_alphabet;
};

class TextValidator {
public:
    explicit TextValidator(std::vector<const Alphabet*> alphabets) : m_alphabets(std::move(alphabets)) {}
    // One entry per alphabet of the list with its member count.
    std::map<const Alphabet*, unsigned> check(const std::vector<uint8_t>& text) const;

private:
    std::vector<const Alphabet*> m_alphabets;
};

class TextEncodingConverter {
public:
    // ASCII is kept, А-я, Ё and ё become their Windows-1251 bytes, and every
    // other non-ASCII byte is dropped. The result may hold a secret: the caller
    // wipes it.
    static std::vector<uint8_t> toWin1251(const std::string& utf8);
    static std::vector<uint8_t> toWin1251(const char* utf8, std::size_t length);
};
