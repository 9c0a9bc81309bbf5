#pragma once
// A Device on the in-process chip emulator. Every APDU the Device sends is
// recorded (with the PC/SC transaction marks) and handed to the emulator,
// unless a test scripts the answer to a command.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "stolvex/ApduTransport.h"
#include "stolvex/Device.h"
#include "chipemu/Chip.h"

namespace chiptest {

using Bytes = std::vector<uint8_t>;

// One recorded event: a command, or a transaction mark.
struct Event {
    enum Kind { Command, Begin, End } kind;
    Bytes apdu;
};

class RecordingTransport : public ApduTransport {
public:
    struct Shared {
        std::mutex mutex;
        std::vector<Event> events;
        chipemu::Chip* chip = nullptr;
        // Returns an answer to use instead of the chip's, or nothing.
        std::function<std::optional<Bytes>(const Bytes&)> script;
        bool failEndTransaction = false;
        bool available = true;
    };

    RecordingTransport(std::shared_ptr<Shared> s, TransmitBy by) : m_s(std::move(s)), m_by(by) {}

    TransmitBy transmitBy() const override { return m_by; }
    bool exchange(const Bytes& command, Bytes& answer) override
    {
        std::function<std::optional<Bytes>(const Bytes&)> script;
        {
            std::lock_guard<std::mutex> lock(m_s->mutex);
            m_s->events.push_back({Event::Command, command});
            script = m_s->script;
        }
        if (script) {
            if (auto a = script(command)) {
                if (a->empty())
                    return false;
                answer = *a;
                return true;
            }
        }
        answer = m_s->chip->transmit(command);
        return !answer.empty();
    }
    unsigned attempts() const override { return 3; }
    bool isAvailable() const override { return m_s->available; }
    void beginTransaction() override
    {
        std::lock_guard<std::mutex> lock(m_s->mutex);
        m_s->events.push_back({Event::Begin, {}});
    }
    void endTransaction() override
    {
        {
            std::lock_guard<std::mutex> lock(m_s->mutex);
            m_s->events.push_back({Event::End, {}});
        }
        if (m_s->failEndTransaction)
            throw std::runtime_error("card removed");
    }

private:
    std::shared_ptr<Shared> m_s;
    TransmitBy m_by;
};

inline bool isSelect(const Bytes& c)
{
    return c.size() >= 4 && c[0] == 0x00 && c[1] == 0xA4;
}
inline bool isMain(const Bytes& c, uint8_t p1, uint8_t p2)
{
    return c.size() >= 4 && c[0] == 0x80 && c[1] == 0xA6 && c[2] == p1 && c[3] == p2;
}
// Data after the time of a main-applet command.
inline Bytes dataOf(const Bytes& c)
{
    return c.size() > 9 ? Bytes(c.begin() + 9, c.end()) : Bytes();
}
inline uint32_t timeOf(const Bytes& c)
{
    return c.size() >= 9 ? static_cast<uint32_t>(c[5] | c[6] << 8 | c[7] << 16 | static_cast<uint32_t>(c[8]) << 24) : 0;
}
inline Bytes withSw(Bytes data, uint16_t sw = 0x9000)
{
    data.push_back(static_cast<uint8_t>(sw >> 8));
    data.push_back(static_cast<uint8_t>(sw));
    return data;
}
// The clock the commands are stamped by: time() reads a coarser clock that
// may still show the previous second.
inline uint32_t nowUtc()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

class ChipDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_shared = std::make_shared<RecordingTransport::Shared>();
        m_shared->chip = &chip;
        chip.setPermissive(true);
    }

    ApduTransportFactory factory(ApduTransport::TransmitBy by = ApduTransport::CCID)
    {
        auto s = m_shared;
        return [s, by](const std::string&, ApduTransport::TransmitBy) {
            return std::unique_ptr<ApduTransport>(new RecordingTransport(s, by));
        };
    }

    void open(const std::string& serial = "STX10001", ApduTransport::TransmitBy by = ApduTransport::CCID)
    {
        device = std::make_unique<Device>(by, "Stolvex Virtual Drive 00 00", serial, factory(by));
        clearLog();
    }

    void script(std::function<std::optional<Bytes>(const Bytes&)> f)
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->script = std::move(f);
    }
    // Answers the given main-applet code with a fixed answer.
    void answer(uint8_t p1, uint8_t p2, const Bytes& reply)
    {
        script([=](const Bytes& c) -> std::optional<Bytes> {
            if (isMain(c, p1, p2))
                return reply;
            return std::nullopt;
        });
    }

    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        return m_shared->events;
    }
    // The commands sent, without transaction marks.
    std::vector<Bytes> commands()
    {
        std::vector<Bytes> out;
        for (const auto& e : events())
            if (e.kind == Event::Command)
                out.push_back(e.apdu);
        return out;
    }
    // The main-applet commands, without SELECTs.
    std::vector<Bytes> mainCommands()
    {
        std::vector<Bytes> out;
        for (const auto& c : commands())
            if (!isSelect(c))
                out.push_back(c);
        return out;
    }
    void clearLog()
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->events.clear();
    }

    // Header and Lc, a current time, then the data.
    static void expectCommand(const Bytes& c, std::initializer_list<uint8_t> headerLc, const Bytes& data)
    {
        ASSERT_GE(c.size(), 9u);
        EXPECT_EQ(Bytes(c.begin(), c.begin() + 5), Bytes(headerLc));
        const uint32_t t = timeOf(c);
        EXPECT_LE(t, nowUtc());
        EXPECT_GE(t + 10, nowUtc());
        EXPECT_EQ(dataOf(c), data);
    }

    chipemu::Chip chip;
    std::shared_ptr<RecordingTransport::Shared> m_shared;
    std::unique_ptr<Device> device;
};

} // namespace chiptest
