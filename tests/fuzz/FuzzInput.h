#pragma once
// Helpers shared by the fuzzing targets: a reader over libFuzzer's input and
// a quiet logger.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stolvex/Logger.h"

namespace fuzz {

// Takes pieces off the front of the input; past its end every piece is empty.
class Input {
public:
    Input(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return empty() ? 0 : m_data[m_pos++]; }
    std::vector<uint8_t> bytes(std::size_t n)
    {
        const std::size_t take = n < m_size - m_pos ? n : m_size - m_pos;
        std::vector<uint8_t> out(m_data + m_pos, m_data + m_pos + take);
        m_pos += take;
        return out;
    }
    // One length byte, then that many bytes.
    std::vector<uint8_t> piece() { return bytes(byte()); }
    std::vector<uint8_t> rest() { return bytes(m_size - m_pos); }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// No console lines and no system log: the targets run millions of times.
inline void quietLog()
{
    daemon_flag = 1;
    sxlog::setSyslogSink([](int, const char*) {});
}

} // namespace fuzz
