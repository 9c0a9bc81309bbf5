#include "stolvex/Device.h"

#include "tokenmonitor/CcidMonitor.h"

#include <pcsclite.h>
#include <winscard.h>

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cassert>
#include <cerrno>
#include <ctime>
#include <memory>

#include "stolvex/CardException.h"
#include "stolvex/Logger.h"
#include "stolvex/Remote2Exception.h"

namespace CCID {

namespace {

// Main-applet status word: a session of an earlier connection is still open.
constexpr int64_t kPreviousDiskDisconnectRequired = 0x6761;

// The reader whose state changes when readers come and go.
constexpr const char* kPnpNotification = "\\\\?PnP?\\Notification";

// The context no longer reaches a service: pcscd stopped, or was restarted
// and does not know the context.
bool serviceGone(LONG rv)
{
    return CardException::isServiceGone(static_cast<uint32_t>(rv));
}

// SCardListReaders into a buffer sized by the call itself. A reader that
// arrives between the size query and the listing makes the buffer short;
// that is retried a few times.
LONG listReaders(SCARDCONTEXT context, std::vector<std::string>& names)
{
    names.clear();
    LONG rv = SCARD_S_SUCCESS;
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD size = 0;
        rv = SCardListReaders(context, nullptr, nullptr, &size);
        if (rv != SCARD_S_SUCCESS)
            return rv;
        std::vector<char> buffer(size + 1, '\0');
        rv = SCardListReaders(context, nullptr, buffer.data(), &size);
        if (rv == SCARD_E_INSUFFICIENT_BUFFER)
            continue;
        if (rv != SCARD_S_SUCCESS)
            return rv;
        buffer.back() = '\0';
        for (const char* p = buffer.data(); *p && p < buffer.data() + buffer.size();) {
            std::string name(p);
            p += name.size() + 1;
            names.push_back(std::move(name));
        }
        return rv;
    }
    return rv;
}

} // namespace

void msleep(long milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec req{};
    req.tv_sec = milliseconds / 1000;
    req.tv_nsec = (milliseconds % 1000) * 1000000L;
    timespec rem{};
    while (nanosleep(&req, &rem) == -1 && errno == EINTR)
        req = rem;
}

Monitor::Monitor(ReaderCallback added, ReaderCallback removed, ErrorCallback error, long passPauseMs)
    : m_added(std::move(added)), m_removed(std::move(removed)), m_error(std::move(error)), m_passPauseMs(passPauseMs)
{
    SX_LOG(SX_LOG_INFO, "CCID was created");
}

Monitor::~Monitor()
{
    SX_LOG(SX_LOG_INFO, "CCID is deleting");
}

void Monitor::start()
{
    run_loop();
}

void Monitor::shutdown()
{
    std::lock_guard<std::mutex> lock(m_contextMutex);
    m_stop.store(true);
    if (m_haveContext)
        SCardCancel(static_cast<SCARDCONTEXT>(m_context));
    m_wake.notify_all();
}

void Monitor::pause(long ms)
{
    if (ms <= 0)
        return;
    std::unique_lock<std::mutex> lock(m_contextMutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

void Monitor::run_loop()
{
    bool served = false;  // the service was reached in this run
    bool awaited = false; // it went away and is awaited
    while (!m_stop.load()) {
        SCARDCONTEXT context = 0;
        const LONG rv = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context);
        if (rv != SCARD_S_SUCCESS) {
            // A service missing at start is waited for as one that went away
            // later, and said once: pcscd may be started (or socket-activated)
            // after the program.
            if (!awaited) {
                qDebug() << "Failed Establish PCSCD Context" << pcsc_stringify_error(rv);
                if (!served && rv == static_cast<LONG>(SCARD_E_NO_SERVICE) && m_error)
                    m_error("Service 'pcscd' didn't run");
                awaited = true;
            }
            pause(m_passPauseMs);
            continue;
        }
        if (awaited)
            SX_LOG(SX_LOG_INFO, served ? "The PC/SC service is back" : "The PC/SC service runs now");
        served = true;
        awaited = false;
        {
            std::lock_guard<std::mutex> lock(m_contextMutex);
            m_context = static_cast<long>(context);
            m_haveContext = true;
        }
        States states;
        bool alive = true;
        while (alive && !m_stop.load())
            alive = runPass(states) && !m_stop.load() && (m_passCut || waitForChange(states));
        {
            std::lock_guard<std::mutex> lock(m_contextMutex);
            m_haveContext = false;
        }
        SCardReleaseContext(context);
        if (!alive) {
            serviceLost();
            awaited = true;
            pause(m_passPauseMs);
        }
    }
}

void Monitor::serviceLost()
{
    SX_LOG(SX_LOG_WARNING, "The PC/SC service went away; waiting for it to return");
    // The drives it served cannot be reached any more, and a restarted
    // service gives them new handles: report them all gone now, as gone
    // with the service.
    std::vector<DeviceDetails> gone;
    {
        std::lock_guard<std::mutex> lock(m_readersMutex);
        for (const auto& entry : m_readers) {
            gone.push_back(entry.first);
            gone.back().withService = true;
        }
        m_readers.clear();
        m_eventCounts.clear();
    }
    for (const DeviceDetails& reader : gone)
        if (m_removed)
            m_removed(reader);
}

bool Monitor::runPass(States& states)
{
    SCARDCONTEXT context;
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        context = static_cast<SCARDCONTEXT>(m_context);
    }
    std::vector<std::string> names;
    const LONG listed = listReaders(context, names);
    if (serviceGone(listed))
        return false;
    // Departures are swept only when the listing says which readers are
    // there; a failed listing must not make connected drives "leave".
    const bool listingKnown = listed == SCARD_S_SUCCESS || listed == static_cast<LONG>(SCARD_E_NO_READERS_AVAILABLE);
    m_passCut = false;
    if (listingKnown) {
        if (names.size() >= kMaxReaders) {
            qDebug() << "run_loop"
                     << "ERROR: Too much Reader, MAX = " << kMaxReaders << ", available: " << kMaxReaders;
            names.resize(kMaxReaders);
        }
        // Read before the pass, so that a change during its probes ends the
        // wait that follows at once.
        if (!readStates(names, states))
            return false;
        handleReaders(names, states);
        _check_prev_cycle();
    }
    _cycle();
    return true;
}

bool Monitor::readStates(const std::vector<std::string>& names, States& states)
{
    states.clear();
    std::vector<SCARD_READERSTATE> query;
    for (const std::string& name : names) {
        if (name.find(kProductName) == std::string::npos)
            continue;
        SCARD_READERSTATE state{};
        state.szReader = name.c_str();
        state.dwCurrentState = SCARD_STATE_UNAWARE;
        query.push_back(state);
    }
    if (query.empty())
        return true;
    SCARDCONTEXT context;
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        context = static_cast<SCARDCONTEXT>(m_context);
    }
    const LONG rv = SCardGetStatusChange(context, 0, query.data(), static_cast<DWORD>(query.size()));
    if (serviceGone(rv))
        return false;
    if (rv != SCARD_S_SUCCESS && rv != static_cast<LONG>(SCARD_E_TIMEOUT))
        return true; // unknown states: the known readers are not judged this pass
    for (const SCARD_READERSTATE& state : query)
        states[state.szReader] = static_cast<unsigned long>(state.dwEventState & ~SCARD_STATE_CHANGED);
    return true;
}

bool Monitor::waitForChange(const States& states)
{
    std::vector<SCARD_READERSTATE> watch;
    for (const auto& entry : states) {
        // A state that could not be read would count as a change at once.
        if (entry.second == SCARD_STATE_UNAWARE || (entry.second & SCARD_STATE_UNKNOWN))
            continue;
        SCARD_READERSTATE state{};
        state.szReader = entry.first.c_str();
        state.dwCurrentState = entry.second;
        watch.push_back(state);
    }
    SCARD_READERSTATE pnp{};
    pnp.szReader = kPnpNotification;
    pnp.dwCurrentState = SCARD_STATE_UNAWARE;
    watch.push_back(pnp);
    SCARDCONTEXT context;
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        if (m_stop.load())
            return true;
        context = static_cast<SCARDCONTEXT>(m_context);
    }
    const auto begun = std::chrono::steady_clock::now();
    const LONG rv = SCardGetStatusChange(context, static_cast<DWORD>(m_passPauseMs), watch.data(),
                                         static_cast<DWORD>(watch.size()));
    if (serviceGone(rv))
        return false;
    if (rv == SCARD_S_SUCCESS || rv == static_cast<LONG>(SCARD_E_TIMEOUT) ||
        rv == static_cast<LONG>(SCARD_E_CANCELLED)) {
        m_waitFailed = false;
        return true;
    }
    // A reader that left meanwhile is looked at by the next pass at once;
    // any other failure, or a second one in a row, keeps the cadence.
    if (rv != static_cast<LONG>(SCARD_E_UNKNOWN_READER) || m_waitFailed) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
        pause(m_passPauseMs - static_cast<long>(spent.count()));
    }
    m_waitFailed = true;
    return true;
}

void Monitor::handleReaders(const std::vector<std::string>& names, const States& states)
{
    m_passCut = false;
    const size_t count = std::min(names.size(), kMaxReaders);
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = names[i];
        if (name.find(kProductName) == std::string::npos)
            continue;
        const auto found = states.find(name);
        const unsigned long state = found == states.end() ? 0 : found->second;
        if (_reader_appeared(name) == 0) {
            checkKnownReader(name, state);
            continue;
        }
        if (state & SCARD_STATE_EMPTY) {
            // Nothing to probe yet: stay unknown, so the card's arrival is
            // probed then, without an alert and a pause on every pass.
            _reader_remove(name);
            continue;
        }
        bool endPass = false;
        const bool reported = probe(name, endPass);
        if (reported) {
            std::lock_guard<std::mutex> lock(m_readersMutex);
            m_eventCounts[name] = state >> 16;
        }
        if (reported || endPass) {
            // The readers after this one are still present: keep them marked,
            // or the end of the pass would report them removed. They are
            // looked at by the next pass, which need not wait for a change.
            markSeen(names, i + 1);
            m_passCut = true;
            return;
        }
    }
    // Known readers beyond the limit are present too.
    markSeen(names, count);
}

bool Monitor::probe(const std::string& name, bool& endPass)
{
    std::unique_ptr<Device> device;
    try {
        device = std::make_unique<Device>(BaseApplet::CCID, name, std::string());
        device->getAppletVersion();
        if (m_added)
            m_added(DeviceDetails(name));
        return true;
    } catch (const Remote2Exception& e) {
        SX_LOG(SX_LOG_ALERT, "%s", e.what());
        if (e.code == kPreviousDiskDisconnectRequired && device) {
            try {
                device->signOut();
                SX_LOG(SX_LOG_WARNING, "Stopped previously opened session");
            } catch (...) {
                SX_LOG(SX_LOG_ERROR, "Failed to stop session");
            }
        }
        if ((static_cast<uint64_t>(e.code) & 0xFFFFFFFFu) == static_cast<uint32_t>(SCARD_W_REMOVED_CARD)) {
            SX_LOG(SX_LOG_ALERT, "%s: Remove", name.c_str());
            _reader_remove(name);
            endPass = true;
            return false;
        }
    } catch (const std::exception& e) {
        SX_LOG(SX_LOG_ERROR, "Probe of %s failed: %s", name.c_str(), e.what());
    } catch (...) {
        SX_LOG(SX_LOG_ERROR, "Probe of %s failed", name.c_str());
    }
    // Forget the reader so that a later pass probes it again instead of
    // leaving a drive that was busy once unreported for good.
    _reader_remove(name);
    device.reset();
    pause(kProbeFailurePauseMs); // a quit does not wait for it
    return false;
}

void Monitor::checkKnownReader(const std::string& name, unsigned long state)
{
    const unsigned long events = state >> 16;
    bool swapped = false;
    {
        std::lock_guard<std::mutex> lock(m_readersMutex);
        auto known = m_eventCounts.find(name);
        if (state != 0 && !(state & SCARD_STATE_EMPTY)) {
            // A changed counter on a full slot: the card was pulled and put
            // back (or another put in) between two passes.
            swapped = known != m_eventCounts.end() && known->second != events;
            m_eventCounts[name] = events;
        }
    }
    if (!(state & SCARD_STATE_EMPTY) && !swapped)
        return;
    _reader_remove(name);
    if (m_removed)
        m_removed(DeviceDetails(name));
    // A swapped card is probed again, and so reported added, on the next pass.
}

void Monitor::markSeen(const std::vector<std::string>& names, size_t from)
{
    std::lock_guard<std::mutex> lock(m_readersMutex);
    for (size_t i = from; i < names.size(); ++i) {
        auto known = m_readers.find(DeviceDetails(names[i]));
        if (known != m_readers.end())
            known->second = true;
    }
}

int Monitor::_reader_appeared(const std::string& reader_name)
{
    assert(!reader_name.empty());
    {
        std::lock_guard<std::mutex> lock(m_readersMutex);
        auto known = m_readers.find(DeviceDetails(reader_name));
        if (known != m_readers.end()) {
            known->second = true;
            return 0;
        }
    }
    return _reader_add(reader_name);
}

int Monitor::_reader_add(const std::string& reader_name)
{
    assert(!reader_name.empty());
    std::lock_guard<std::mutex> lock(m_readersMutex);
    m_readers[DeviceDetails(reader_name)] = true;
    return static_cast<int>(m_readers.size());
}

bool Monitor::_reader_remove(const std::string& reader_name)
{
    assert(!reader_name.empty());
    std::lock_guard<std::mutex> lock(m_readersMutex);
    m_eventCounts.erase(reader_name);
    return m_readers.erase(DeviceDetails(reader_name)) > 0;
}

void Monitor::_check_prev_cycle()
{
    std::lock_guard<std::mutex> lock(m_readersMutex);
    for (auto it = m_readers.begin(); it != m_readers.end(); ++it) {
        if (it->second)
            continue;
        const DeviceDetails gone = it->first;
        m_readers.erase(it);
        if (m_removed)
            m_removed(gone);
        return;
    }
}

void Monitor::_cycle()
{
    std::lock_guard<std::mutex> lock(m_readersMutex);
    for (auto& entry : m_readers)
        entry.second = false;
}

} // namespace CCID
