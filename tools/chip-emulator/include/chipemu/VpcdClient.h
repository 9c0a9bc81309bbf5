#pragma once

#include "chipemu/Chip.h"
#include "chipemu/FrontEndControl.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace chipemu {

// Plays the card for a vsmartcard vpcd reader: connects to the reader's TCP
// port (the card is "inserted" while connected) and answers its messages,
// each a 2-byte big-endian length and then a 1-byte control code (0 power
// off, 1 power on, 2 reset, 4 ATR) or a command APDU.
class VpcdClient {
public:
    VpcdClient(Chip& chip, std::string host, int port);
    ~VpcdClient();
    VpcdClient(const VpcdClient&) = delete;
    VpcdClient& operator=(const VpcdClient&) = delete;

    // Starts the serving thread, inserted; waits up to timeoutMs until the
    // reader has talked to the new connection (a TCP connect alone only
    // reaches the listen backlog; the driver takes it up after it has given
    // up an old one). False on timeout; the thread keeps trying.
    bool start(unsigned timeoutMs = 10000);
    void stop();

    // Card removal and insertion; both wait until done (insert: until
    // connected or timeoutMs).
    void remove();
    bool insert(unsigned timeoutMs = 10000);
    // Drop the connection and reconnect, as a reboot of the drive does.
    bool reconnect(unsigned timeoutMs = 10000);
    bool connected() const { return m_fd.load() >= 0; }
    // Connected and the reader has sent its first message on this connection.
    bool ready() const { return m_fd.load() >= 0 && m_greeted.load(); }

    FrontEndControl& control() { return m_control; }
    std::uint64_t answered() const { return m_answered.load(); }

private:
    void run();
    bool connectOnce();
    void closeSocket();
    bool handleMessage();
    bool sendFrame(const Bytes& payload);
    bool waitConnected(unsigned timeoutMs);

    Chip& m_chip;
    std::string m_host;
    int m_port;
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_inserted{true};
    std::atomic<bool> m_dropRequested{false};
    std::atomic<bool> m_greeted{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    FrontEndControl m_control;
    std::atomic<std::uint64_t> m_answered{0};
};

} // namespace chipemu
