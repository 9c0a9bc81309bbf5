/*
 * Connects a chip to a virtual card reader over TCP, where an open connection stands for an
 * inserted card. A worker thread connects, polls the socket and handles messages with a two-byte
 * length prefix, which are either one-byte control codes or APDUs. The public methods set flags
 * and wait on a condition variable while the worker opens and closes the socket; stop closes it
 * itself after joining the worker.
 */
#include "chipemu/VpcdClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace chipemu {

namespace {
void setQuickAck(int fd)
{
    int one = 1;
    // Without these every APDU waits for delayed ACKs (about 40 ms each).
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

// A single recv may return only part of a message, so reading continues until n bytes have
// arrived. An end of stream or an error returns false, while an interrupted call is retried.
bool readFull(int fd, std::uint8_t* buf, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(fd, buf + got, n - got, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    setQuickAck(fd); // Linux clears quick-ack mode after a while
    return true;
}
} // namespace

VpcdClient::VpcdClient(Chip& chip, std::string host, int port) : m_chip(chip), m_host(std::move(host)), m_port(port) {}

VpcdClient::~VpcdClient()
{
    stop();
}

bool VpcdClient::start(unsigned timeoutMs)
{
    // A second call starts no further thread and just reports the present connection state.
    if (m_running.exchange(true))
        return connected();
    m_inserted = true;
    m_thread = std::thread(&VpcdClient::run, this);
    return waitConnected(timeoutMs);
}

void VpcdClient::stop()
{
    if (!m_running.exchange(false))
        return;
    m_cv.notify_all();
    // The worker must be finished before the socket is closed, since it may still be reading from
    // it.
    if (m_thread.joinable())
        m_thread.join();
    closeSocket();
}

void VpcdClient::remove()
{
    m_inserted = false;
    m_control.silent = false;
    // The serving thread closes the socket; wait until it has.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::seconds(5), [this] { return m_fd.load() < 0; });
}

// Also brings the card back after a cut, because handleMessage signals that by clearing m_inserted
// or by setting the silent flag.
bool VpcdClient::insert(unsigned timeoutMs)
{
    m_control.silent = false;
    m_inserted = true;
    m_cv.notify_all();
    return waitConnected(timeoutMs);
}

bool VpcdClient::reconnect(unsigned timeoutMs)
{
    remove();
    return insert(timeoutMs);
}

bool VpcdClient::waitConnected(unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Notifications from connectOnce and handleMessage cause the condition to be tested again. At
    // the timeout the result is whatever ready() reports then.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ready(); });
}

bool VpcdClient::connectOnce()
{
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    std::string port = std::to_string(m_port);
    if (getaddrinfo(m_host.c_str(), port.c_str(), &hints, &res) != 0)
        return false;
    int fd = -1;
    // A host name may resolve to several IPv4 and IPv6 addresses, which are tried in order until
    // one accepts.
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0)
            break;
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    if (fd < 0)
        return false;
    setQuickAck(fd);
    {
        // The greeting flag is cleared together with storing the new socket, so a waiter cannot
        // pair this connection with the greeting of the previous one.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_greeted = false;
        m_fd = fd;
    }
    m_cv.notify_all();
    return true;
}

void VpcdClient::closeSocket()
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The exchange hands the descriptor to one caller, so it is closed once and the chip is
        // powered off only if a connection existed.
        fd = m_fd.exchange(-1);
    }
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        m_chip.powerOff(); // the card left the reader
    }
    m_cv.notify_all();
}

bool VpcdClient::sendFrame(const Bytes& payload)
{
    int fd = m_fd.load();
    if (fd < 0 || payload.size() > 0xFFFF)
        return false;
    // The length goes first, high byte first: a 258-byte payload is preceded by 01 02. This is why
    // larger payloads than 0xFFFF are refused.
    Bytes msg{static_cast<std::uint8_t>(payload.size() >> 8), static_cast<std::uint8_t>(payload.size())};
    msg.insert(msg.end(), payload.begin(), payload.end());
    std::size_t sent = 0;
    while (sent < msg.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process.
        ssize_t r = ::send(fd, msg.data() + sent, msg.size() - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        sent += static_cast<std::size_t>(r);
    }
    return true;
}

// Handles one complete message. Returning false makes run close the socket, so it is used for
// failures and for deliberate disconnections alike.
bool VpcdClient::handleMessage()
{
    int fd = m_fd.load();
    std::uint8_t hdr[2];
    if (!readFull(fd, hdr, 2))
        return false;
    std::size_t len = static_cast<std::size_t>(hdr[0] << 8 | hdr[1]);
    Bytes msg(len);
    if (len && !readFull(fd, msg.data(), len))
        return false;
    // A successful connect only shows that the port accepts connections; the first full message
    // shows that the other side is talking.
    if (!m_greeted) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_greeted = true;
        }
        m_cv.notify_all();
    }
    if (len == 0)
        return true; // nothing to answer
    // An APDU has at least four bytes, so a single byte can be read as a control code without
    // ambiguity. Of these codes only 4 gets a reply.
    if (len == 1) {
        switch (msg[0]) {
        case 0:
            m_chip.powerOff();
            return true;
        case 1:
            m_chip.powerOn();
            return true;
        case 2:
            m_chip.reset();
            return true;
        case 4:
            return sendFrame(Chip::atr());
        default:
            return true; // unknown control codes are ignored
        }
    }
    // Control codes are handled above, so power and reset still work while APDUs go unanswered.
    if (m_control.silent)
        return true;
    Bytes answer = m_chip.transmit(msg);
    if (unsigned ms = m_control.takeAnswerDelayMs())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (m_control.dropNext.exchange(false)) {
        // m_inserted stays true, so the worker reconnects by itself after the pause in run.
        m_dropRequested = true;
        return false;
    }
    bool ok = sendFrame(answer);
    ++m_answered;
    // Checked after sending, so the reply to the triggering command still goes out. Clearing
    // m_inserted keeps the card away until insert is called, unlike a drop or a reboot.
    if (m_control.cutsOff(m_chip.takeCutRequest())) {
        if (m_control.cut == FrontEndControl::Silence) {
            m_control.silent = true;
        } else {
            m_inserted = false;
            return false;
        }
    }
    if (m_chip.takeRebootRequest()) {
        m_dropRequested = true;
        return false;
    }
    return ok;
}

void VpcdClient::run()
{
    while (m_running) {
        if (!m_inserted) {
            if (m_fd.load() >= 0)
                closeSocket();
            std::unique_lock<std::mutex> lock(m_mutex);
            // The wait has no condition, so the loop tests the flags again after each wake-up. A
            // missed notification costs at most about 20 ms.
            m_cv.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        if (m_fd.load() < 0) {
            if (!connectOnce()) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cv.wait_for(lock, std::chrono::milliseconds(20));
            }
            continue;
        }
        pollfd p{m_fd.load(), POLLIN, 0};
        // The short timeout lets the loop notice a removal or a stop while no data arrives.
        int r = ::poll(&p, 1, 20);
        if (r < 0 && errno != EINTR) {
            closeSocket();
            continue;
        }
        if (r <= 0)
            continue;
        if (!handleMessage()) {
            closeSocket();
            if (m_dropRequested.exchange(false)) {
                // A dropped answer or a reboot: gone for longer than pcscd's
                // 400 ms presence poll, so the reader reports the removal.
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            }
        }
    }
}

} // namespace chipemu
