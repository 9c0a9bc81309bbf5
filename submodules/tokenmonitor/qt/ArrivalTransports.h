#pragma once
// Tunnel transports for the Device made for a volume's arrival: with the
// probe's timings until settle(), so that a drive which falls silent while
// its applet is selected is given up within the probe's time, and with the
// drive's own timings from then on (every transport of that Device, made
// before or after). PC/SC transports are the usual ones.

#include "stolvex/ApduTransport.h"

#include <atomic>
#include <memory>

class ArrivalTransports {
public:
    ArrivalTransports();
    ApduTransportFactory factory() const;
    void settle();

private:
    std::shared_ptr<std::atomic<bool>> m_settled;
};
