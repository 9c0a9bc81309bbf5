/*
 * Builds, checks and parses the tunnel's frames, protecting payload and header with a CRC-32 each.
 * Outgoing, the command constructor fills the header and data() joins it to the payload; incoming,
 * a sector goes through isValid first and then to the parsing constructor, which checks no CRC
 * itself. The header is copied as raw memory, so its byte order is right only on a little-endian
 * host.
 */
#include "fs_tunel_obj.h"

#include "stolvex/SecureBuffer.h"

#include "stolvex/Logger.h"

#include <cassert>
#include <cstring>

namespace {

uint32_t readU32(const uint8_t* p)
{
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would not
    // fit when shifted by 24.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

struct CrcTable {
    uint32_t t[256];
    CrcTable()
    {
        // Each entry is its index after eight reflected CRC steps. Index 128 shifts down to 1 in
        // seven steps, and the eighth makes it 0xEDB88320.
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
    }
};

} // namespace

uint32_t crc32_func(const uint8_t* data, size_t length)
{
    static const CrcTable table;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table.t[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

fs_tunel_obj::fs_tunel_obj()
{
    memset(&m_header, 0, sizeof m_header);
}

fs_tunel_obj::~fs_tunel_obj()
{
    stolvex::secureWipe(m_data);
}

fs_tunel_obj::fs_tunel_obj(const std::vector<uint8_t>& command, type t) : fs_tunel_obj()
{
    assert(t == send && "You can't send the recive message to device");
    (void)t;
    assert(command.size() >= 4);
    memcpy(m_header.magic, _MAGIC_SEND, sizeof _MAGIC_SEND); // nine characters and the zero byte
    for (size_t i = 0; i < 4 && i < command.size(); ++i)
        m_header.apduHeader[i] = command[i];
    m_header.length = static_cast<uint32_t>(command.size());
    m_header.pending = 1;
    m_data = command;
    // Must precede the header CRC, whose 60 bytes include this field at offset 56.
    m_header.dataCrc = crc32_func(m_data.data(), m_data.size());
    m_header.headerCrc = crc32_func(reinterpret_cast<const uint8_t*>(&m_header), 60);
    _type = send;
    _pending = true;
}

fs_tunel_obj::fs_tunel_obj(const uint8_t* sector, size_t size) : fs_tunel_obj()
{
    if (size < kHeaderSize) {
        SX_LOG(SX_LOG_WARNING, "data for obj create is low");
        return;
    }
    memcpy(&m_header, sector, kHeaderSize);
    const size_t length = m_header.length;
    const size_t available = size - kHeaderSize;
    // The copy is cut to what the sector holds, while m_header.length keeps the claimed value:
    // 1000 in a 512-byte sector yields 448 bytes.
    m_data.assign(sector + kHeaderSize, sector + kHeaderSize + (length < available ? length : available));
    _pending = m_header.pending != 0;
    // With neither magic the type stays at its default, send.
    if (memcmp(sector, _MAGIC_REPL, 9) == 0)
        _type = recive;
    else if (memcmp(sector, _MAGIC_SEND, 9) == 0)
        _type = send;
    else
        SX_LOG(SX_LOG_WARNING, "Incorrect data for _type converting");
}

std::vector<uint8_t> fs_tunel_obj::data() const
{
    std::vector<uint8_t> out(kHeaderSize + m_data.size());
    memcpy(out.data(), &m_header, kHeaderSize);
    if (!m_data.empty())
        memcpy(out.data() + kHeaderSize, m_data.data(), m_data.size());
    return out;
}

bool fs_tunel_obj::isValid(const uint8_t* sector, size_t size)
{
    if (!sector || size < 72)
        return false;
    if (memcmp(sector, _MAGIC_SEND, 9) != 0 && memcmp(sector, _MAGIC_REPL, 9) != 0)
        return false;
    const uint32_t length = readU32(sector + 16);
    // The data must also lie inside what was read.
    if (length > kMaxAnswerLength || kHeaderSize + length > size)
        return false;
    if (crc32_func(sector + kHeaderSize, length) != readU32(sector + 56))
        return false;
    return crc32_func(sector, 60) == readU32(sector + 60);
}
