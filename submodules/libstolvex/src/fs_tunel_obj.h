#pragma once
// The frame that carries one APDU through the tunnel file: a 64-byte
// little-endian header and the APDU, in one 512-byte sector.

#include <cstddef>
#include <cstdint>
#include <vector>

// CRC-32/ISO-HDLC (reflected 0xEDB88320, init and final xor 0xFFFFFFFF).
uint32_t crc32_func(const uint8_t* data, size_t length);

#define _MAGIC_SEND "CCID2MSCD"
#define _MAGIC_REPL "MSCD2CCID"

class fs_tunel_obj {
public:
    enum type { send = 0, recive = 1 };

    static constexpr size_t kHeaderSize = 64;
    static constexpr size_t kMaxAnswerLength = 261;

#pragma pack(push, 1)
    struct Header {
        char magic[10];
        uint16_t reserved0;
        uint8_t apduHeader[4];
        uint32_t length;
        uint32_t pending;
        uint8_t reserved1[32];
        uint32_t dataCrc;
        uint32_t headerCrc;
    };
#pragma pack(pop)
    static_assert(sizeof(Header) == kHeaderSize, "tunnel frame header is 64 bytes");

    fs_tunel_obj();
    // A request for a command (at least its four header bytes). Only `send`
    // may be built this way.
    fs_tunel_obj(const std::vector<uint8_t>& command, type t);
    // Parses a sector that passed isValid.
    fs_tunel_obj(const uint8_t* sector, size_t size);
    fs_tunel_obj(const fs_tunel_obj&) = default;
    fs_tunel_obj& operator=(const fs_tunel_obj&) = default;
    // The payload may be a password in the clear.
    ~fs_tunel_obj();

    // The 64-byte header followed by the data.
    std::vector<uint8_t> data() const;

    static bool isValid(const uint8_t* sector, size_t size);
    static bool isValid(const std::vector<uint8_t>& sector)
    {
        return isValid(sector.data(), sector.size());
    }

    const Header& header() const
    {
        return m_header;
    }
    const std::vector<uint8_t>& payload() const
    {
        return m_data;
    }
    type frameType() const
    {
        return _type;
    }
    bool isPending() const
    {
        return _pending;
    }

private:
    Header m_header;
    std::vector<uint8_t> m_data;
    type _type = send;
    bool _pending = false;
};
