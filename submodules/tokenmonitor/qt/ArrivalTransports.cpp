/*
 * Builds transports that choose their timings anew at each call: the factory, its tunnel
 * transports and settle() share one atomic flag, which starts false and is only ever set to true.
 */
#include "ArrivalTransports.h"

#include "stolvex/TunnelFileTransport.h"

namespace {

class SettlingTunnelTransport : public ApduTransport {
public:
    SettlingTunnelTransport(const std::string& mountPoint, std::shared_ptr<std::atomic<bool>> settled)
        : m_probe(mountPoint, TunnelFileTransport::probeSettings()), m_usual(mountPoint), m_settled(std::move(settled))
    {
    }
    TransmitBy transmitBy() const override { return MSCD2CCID; }
    bool exchange(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer) override
    {
        return current().exchange(command, answer);
    }
    unsigned attempts() const override { return current().attempts(); }

private:
    // An exchange already under way when settle() runs ends with the timings it began with; the
    // next one takes the usual ones.
    TunnelFileTransport& current() { return m_settled->load() ? m_usual : m_probe; }
    const TunnelFileTransport& current() const { return m_settled->load() ? m_usual : m_probe; }

    TunnelFileTransport m_probe;
    TunnelFileTransport m_usual;
    std::shared_ptr<std::atomic<bool>> m_settled;
};

} // namespace

ArrivalTransports::ArrivalTransports() : m_settled(std::make_shared<std::atomic<bool>>(false)) {}

ApduTransportFactory ArrivalTransports::factory() const
{
    // The lambda holds its own share of the flag instead of `this`, because the Device built in
    // onConnectToken keeps its transports after the local ArrivalTransports is gone.
    std::shared_ptr<std::atomic<bool>> settled = m_settled;
    return [settled](const std::string& name, ApduTransport::TransmitBy by) -> std::unique_ptr<ApduTransport> {
        if (by == ApduTransport::MSCD2CCID)
            return std::unique_ptr<ApduTransport>(new SettlingTunnelTransport(name, settled));
        return makeDefaultTransport(name, by);
    };
}

void ArrivalTransports::settle()
{
    m_settled->store(true);
}
