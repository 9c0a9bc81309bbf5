#pragma once

// A minimal host for tests: builds main-applet commands, opens the secure
// channel with the libgcrypt SESPAKE client and protects commands while it
// is open. The transport is a function, so the same host drives the chip
// in-process, through pcscd or through the tunnel file.
#include "chipemu/Chip.h"
#include "chipemu/SecureMessaging.h"
#include "chipemu/Sespake.h"
#include "chipemu/StatusWords.h"

#include <functional>

class ChipHost {
public:
    using Transmit = std::function<chipemu::Bytes(const chipemu::Bytes&)>;

    explicit ChipHost(chipemu::Chip& chip) : m_transmit([&chip](const chipemu::Bytes& c) { return chip.transmit(c); })
    {
    }
    explicit ChipHost(Transmit t) : m_transmit(std::move(t)) {}

    chipemu::Bytes raw(const chipemu::Bytes& apdu) { return m_transmit(apdu); }

    static chipemu::Bytes command(std::uint8_t p1, std::uint8_t p2, const chipemu::Bytes& data,
                                  std::uint32_t time = 1700000000)
    {
        chipemu::Bytes c{0x80, 0xA6, p1, p2, static_cast<std::uint8_t>(4 + data.size())};
        chipemu::putU32(c, time);
        c.insert(c.end(), data.begin(), data.end());
        return c;
    }

    static std::uint16_t split(const chipemu::Bytes& answer, chipemu::Bytes& out)
    {
        if (answer.size() < 2)
            return 0;
        std::size_t n = answer.size();
        out.assign(answer.begin(), answer.end() - 2);
        return static_cast<std::uint16_t>(answer[n - 2] << 8 | answer[n - 1]);
    }

    std::uint16_t clear(std::uint8_t p1, std::uint8_t p2, const chipemu::Bytes& data, chipemu::Bytes& out)
    {
        return split(raw(command(p1, p2, data)), out);
    }

    // Protected while the channel is open, in clear otherwise. A refused
    // answer MAC gives 0.
    std::uint16_t send(std::uint8_t p1, std::uint8_t p2, const chipemu::Bytes& data, chipemu::Bytes& out)
    {
        if (!sm.isOpen())
            return clear(p1, p2, data, out);
        chipemu::Bytes wrapped = sm.wrapCommand(command(p1, p2, data));
        chipemu::Bytes answer = sm.unwrapAnswer(raw(wrapped));
        if (answer.empty())
            return 0;
        return split(answer, out);
    }
    std::uint16_t send(std::uint8_t p1, std::uint8_t p2, const chipemu::Bytes& data = {})
    {
        chipemu::Bytes ignored;
        return send(p1, p2, data, ignored);
    }

    std::uint16_t select(const chipemu::Bytes& aid, chipemu::Bytes* out = nullptr)
    {
        chipemu::Bytes c{0x00, 0xA4, 0x04, 0x00, static_cast<std::uint8_t>(aid.size())};
        c.insert(c.end(), aid.begin(), aid.end());
        chipemu::Bytes o;
        std::uint16_t s = split(raw(c), o);
        if (out)
            *out = o;
        return s;
    }

    // SESPAKE opening as the host does it: salt from the record in clear,
    // INIT and FINISH in clear, SET SECURE CHANNEL STATE 3 protected.
    std::uint16_t openChannel(std::uint32_t id, const chipemu::Bytes& password)
    {
        sm.close();
        chipemu::Bytes rec, idb;
        chipemu::putU32(idb, id);
        std::uint16_t s = clear(0x00, 0x03, idb, rec);
        if (s != chipemu::sw::OK)
            return s;
        if (rec.size() != chipemu::Account::kRecordSize)
            return 4;
        chipemu::Bytes salt(rec.begin() + 68, rec.begin() + 84);
        chipemu::SespakeClient client(id, password, salt);
        chipemu::Bytes u1 = client.start();
        if (u1.empty())
            return 1;
        chipemu::Bytes data = idb, u2, macA, macB;
        data.insert(data.end(), u1.begin(), u1.end());
        if ((s = clear(0x20, 0x00, data, u2)) != chipemu::sw::OK)
            return s;
        if (!client.answer(u2, macA))
            return 2;
        if ((s = clear(0x20, 0x01, macA, macB)) != chipemu::sw::OK)
            return s;
        if (!client.verifyServer(macB))
            return 3;
        sm.open(client.sharedKey());
        return send(0x20, 0x02, chipemu::Bytes{3});
    }

    std::uint16_t signIn(std::uint32_t id, const chipemu::Bytes& password)
    {
        std::uint16_t s = sm.isOpen() ? chipemu::sw::OK : openChannel(id, password);
        if (s != chipemu::sw::OK)
            return s;
        chipemu::Bytes data;
        chipemu::putU32(data, id);
        data.insert(data.end(), password.begin(), password.end());
        return send(0x40, 0x00, data);
    }

    chipemu::SecureMessaging sm;

private:
    Transmit m_transmit;
};
