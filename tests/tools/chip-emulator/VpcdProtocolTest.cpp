// The vpcd wire protocol of the emulator's client, against a listener that
// plays pcscd's vpcd driver: control codes, APDUs, odd lengths, garbage.
#include "ChipHost.h"

#include "chipemu/VpcdClient.h"
#include "testsupport/PcscEnv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace chipemu;

namespace {

class FakeVpcd {
public:
    FakeVpcd()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~FakeVpcd()
    {
        dropClient();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    bool accept(int timeoutMs = 5000)
    {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        return m_client >= 0;
    }
    void dropClient()
    {
        if (m_client >= 0)
            ::close(m_client);
        m_client = -1;
    }
    void sendRaw(const Bytes& b) { ASSERT_EQ(::send(m_client, b.data(), b.size(), MSG_NOSIGNAL), (ssize_t)b.size()); }
    void sendFrame(const Bytes& payload)
    {
        Bytes m{static_cast<std::uint8_t>(payload.size() >> 8), static_cast<std::uint8_t>(payload.size())};
        m.insert(m.end(), payload.begin(), payload.end());
        sendRaw(m);
    }
    // One answer frame, or empty on timeout or close.
    Bytes receive(int timeoutMs = 3000)
    {
        Bytes hdr = readN(2, timeoutMs);
        if (hdr.size() != 2)
            return {};
        return readN(static_cast<std::size_t>(hdr[0] << 8 | hdr[1]), timeoutMs);
    }
    bool clientClosed(int timeoutMs = 3000)
    {
        pollfd p{m_client, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char c;
        return ::recv(m_client, &c, 1, MSG_PEEK) == 0;
    }

private:
    Bytes readN(std::size_t n, int timeoutMs)
    {
        Bytes out;
        while (out.size() < n) {
            pollfd p{m_client, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return {};
            std::uint8_t buf[512];
            ssize_t r = ::recv(m_client, buf, std::min(sizeof buf, n - out.size()), 0);
            if (r <= 0)
                return {};
            out.insert(out.end(), buf, buf + r);
        }
        return out;
    }
    int m_listen = -1, m_client = -1, m_port = 0;
};

} // namespace

TEST(VpcdProtocol, ControlCodesApdusAndGarbage)
{
    FakeVpcd vpcd;
    Chip chip;
    VpcdClient client(chip, "127.0.0.1", vpcd.port());
    // Connected is not ready: the reader has not talked to us yet.
    EXPECT_FALSE(client.start(50));
    ASSERT_TRUE(vpcd.accept());
    EXPECT_TRUE(client.connected());
    EXPECT_FALSE(client.ready());

    vpcd.sendFrame({0x04});
    EXPECT_EQ(vpcd.receive(), Chip::atr());
    EXPECT_TRUE(client.ready());
    // Power on, reset, an unknown code and an empty frame get no answer; the
    // next APDU is answered normally.
    vpcd.sendFrame({0x01});
    vpcd.sendFrame({0x02});
    vpcd.sendFrame({0x07});
    vpcd.sendFrame({});
    vpcd.sendFrame(ChipHost::command(0x00, 0x06, {}));
    EXPECT_EQ(vpcd.receive(), (Bytes{0x07, 0, 0, 0, 0x90, 0x00}));
    // Two frames in one segment.
    Bytes both{0x00, 0x01, 0x04};
    Bytes cmd = ChipHost::command(0x00, 0x00, {});
    both.push_back(0);
    both.push_back(static_cast<std::uint8_t>(cmd.size()));
    both.insert(both.end(), cmd.begin(), cmd.end());
    vpcd.sendRaw(both);
    EXPECT_EQ(vpcd.receive(), Chip::atr());
    Bytes ver = vpcd.receive();
    ASSERT_GE(ver.size(), 2u);
    EXPECT_EQ(ver[ver.size() - 2], 0x90);
    // Short and random APDUs get status words.
    vpcd.sendFrame({0xFF, 0xFF});
    EXPECT_EQ(vpcd.receive(), (Bytes{0x67, 0x00}));
    vpcd.sendFrame(Bytes(300, 0xA6));
    EXPECT_EQ(vpcd.receive().size(), 2u);

    // A truncated frame and a hang-up: the client reconnects.
    vpcd.sendRaw({0x00, 0x20, 0x80});
    vpcd.dropClient();
    ASSERT_TRUE(vpcd.accept());
    vpcd.sendFrame({0x04});
    EXPECT_EQ(vpcd.receive(), Chip::atr());

    // The drop switch closes the connection instead of answering.
    client.control().dropNext = true;
    vpcd.sendFrame(ChipHost::command(0x00, 0x06, {}));
    EXPECT_TRUE(vpcd.clientClosed());
    vpcd.dropClient();
    ASSERT_TRUE(vpcd.accept());

    // Removal closes the connection and waits; insertion connects again.
    client.remove();
    EXPECT_FALSE(client.connected());
    EXPECT_TRUE(vpcd.clientClosed());
    vpcd.dropClient();
    bool inserted = false;
    std::thread ins([&] { inserted = client.insert(5000); });
    ASSERT_TRUE(vpcd.accept());
    vpcd.sendFrame({0x04});
    EXPECT_EQ(vpcd.receive(), Chip::atr());
    ins.join();
    EXPECT_TRUE(inserted);
    EXPECT_TRUE(client.ready());
    client.stop();
}
