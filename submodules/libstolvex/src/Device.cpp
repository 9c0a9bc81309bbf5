/*
 * Runs operations on one drive one after another. A public operation opens an OperationScope,
 * which takes the device's mutex, joins or begins the card transaction and, unless told otherwise,
 * selects the main applet; the methods with the a_ prefix do the work and rely on the scope being
 * open. The serial number and the checksum come from other applets, which borrow the main applet's
 * connection for that one operation. The destructor signs out if a session is still open.
 */
#include "stolvex/Device.h"

#include <stdexcept>

#include "stolvex/ByteOrder.h"
#include "stolvex/CardException.h"
#include "stolvex/ChecksumApplet.h"
#include "stolvex/ConfigurationApplet.h"
#include "stolvex/Logger.h"
#include "stolvex/ProcessQuit.h"

Device::TransactionGuard::TransactionGuard(Device& d) : m_device(d)
{
    // An operation that waited at the door while the quit began.
    stolvex::refuseCommandWhenQuitting();
    d.requireAttached();
    // The tunnel has no card object and no transaction, so this check and the begin below concern
    // CCID alone.
    if (d.transmitBy == BaseApplet::CCID && (!d.applet || !d.applet->hasCard()))
        throw std::runtime_error("Card object is not available");
    // Nested operations (signOut inside the destructor, for instance) share
    // the outermost operation's transaction.
    if (d.m_transactionDepth == 0 && d.transmitBy == BaseApplet::CCID) {
        try {
            d.applet->beginTransaction();
        } catch (const CardException& e) {
            // A reset by another client or a removal ends the chip's session.
            if (CardException::isChipAfresh(e.code)) {
                d.forgetSession();
                d.connectedLuns = 0;
            }
            throw;
        }
    }
    // Counted last: if the constructor throws, the destructor doesn't run, and the depth must not
    // have been raised.
    ++d.m_transactionDepth;
}

Device::TransactionGuard::~TransactionGuard()
{
    // The depth falls for either transport, but only the outermost guard over CCID ends the
    // transaction.
    if (--m_device.m_transactionDepth != 0 || m_device.transmitBy != BaseApplet::CCID)
        return;
    try {
        // Errors are logged and dropped, since an exception leaving a destructor would end the
        // process.
        m_device.applet->endTransaction();
    } catch (const std::exception& e) {
        SX_LOG(SX_LOG_ERROR, "Error ending transaction: %s", e.what());
    } catch (...) {
        SX_LOG(SX_LOG_ERROR, "Error ending transaction: unknown error");
    }
}

std::recursive_mutex& Device::OperationScope::openDoor(Device& d)
{
    // Asked before the mutex is taken, so a new operation doesn't queue for it during a quit; the
    // TransactionGuard asks again once the lock is held.
    stolvex::refuseCommandWhenQuitting();
    return d.m_mutex;
}

// The lock must be taken before the transaction starts and released after it ends, because the
// depth counter is guarded by the mutex.
Device::OperationScope::OperationScope(Device& d, Applet target) : m_lock(openDoor(d)), m_transaction(d)
{
    stolvex::noteWatchedDrive(d.serial);
    // Another applet may have been selected on this connection by an earlier operation, so the
    // main applet is selected anew each time.
    if (target == MainApplet)
        d.applet->select();
}

namespace {

// The main applet's connection lent to the configuration or checksum applet
// for one operation: inside the operation's PC/SC transaction a connection of
// their own would be refused.
class LentTransport : public ApduTransport {
public:
    explicit LentTransport(ApduTransport& owner) : m_owner(owner) {}
    TransmitBy transmitBy() const override { return m_owner.transmitBy(); }
    bool exchange(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer) override
    {
        return m_owner.exchange(command, answer);
    }
    unsigned attempts() const override { return m_owner.attempts(); }
    bool isAvailable() const override { return m_owner.isAvailable(); }
    Card* card() noexcept override { return m_owner.card(); }

private:
    // Borrowed, not owned: the main applet must keep its transport for as long as the borrower
    // lives.
    ApduTransport& m_owner;
};

} // namespace

std::unique_ptr<ApduTransport> Device::lendTransport()
{
    ApduTransport* own = applet->transport();
    // With no connection to lend, the borrower gets one of its own, built the same way as the main
    // applet's.
    if (!own)
        return m_factory ? m_factory(name, transmitBy) : makeDefaultTransport(name, transmitBy);
    return std::unique_ptr<ApduTransport>(new LentTransport(*own));
}

Device::Device(BaseApplet::TransmitBy by, const std::string& deviceName, const std::string& deviceSerial,
               const ApduTransportFactory& factory)
    : transmitBy(by), name(deviceName), m_factory(factory), serial(deviceSerial)
{
    applet = std::make_shared<StolvexApplet>(name, transmitBy, channel, m_factory);
    applet->setChannelLostHandler([this] { forgetSession(); });
    // A serial given by the caller is taken as it is; otherwise the drive is asked, and a failure
    // there makes the constructor throw.
    if (serial.empty())
        serial = getSerialNumber();
    serialKnown = !serial.empty();
}

Device::~Device()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A retired device's drive has left: whatever answers at its name now is
    // another drive, whose session is not this one's to end.
    if (authenticated && !rebooted && !retired) {
        try {
            signOut();
        } catch (const std::exception& e) {
            SX_LOG(SX_LOG_WARNING, "Sign-out at release failed: %s", e.what());
        } catch (...) {
            SX_LOG(SX_LOG_WARNING, "Sign-out at release failed");
        }
    }
    forgetSession();
    applet.reset();
}

void Device::requireAttached() const
{
    if (retired)
        throw DeviceRetired(serial);
}

std::string Device::getSerialNumber()
{
    // Answers without the lock or a command once the serial is known, even while another operation
    // runs.
    if (serialKnown)
        return serial;
    OperationScope scope(*this, OperationScope::OwnApplet);
    // Another thread may have read the serial while this one waited for the lock.
    if (!serial.empty())
        return serial;
    ConfigurationApplet config(lendTransport());
    const Bytes value = config.getData(SERIAL_NUMBER);
    serial.assign(value.begin(), value.end());
    // Set after the serial is complete, because the check at the top reads it without the lock. An
    // empty value leaves it false, so the next call asks again.
    serialKnown = !serial.empty();
    return serial;
}

Device::Bytes Device::getMPO_Checksum()
{
    // OwnApplet skips selecting the main applet, as ChecksumApplet selects its own on
    // construction.
    OperationScope scope(*this, OperationScope::OwnApplet);
    ChecksumApplet checksum(lendTransport());
    return checksum.getChecksum();
}

AppletVersion Device::getAppletVersion()
{
    OperationScope scope(*this);
    return AppletVersion::fromAnswer(applet->getAppletVersion());
}

std::vector<uint32_t> Device::getAccountIds()
{
    OperationScope scope(*this);
    return a_getAccountIds();
}

AccountParameters Device::getAccountInfoById(uint32_t accountId)
{
    OperationScope scope(*this);
    return a_getAccountInfoById(accountId);
}

MemoryCardInfo Device::getMemoryCardInfo()
{
    OperationScope scope(*this);
    return a_getMemoryCardInfo();
}

Device::Bytes Device::rebootDevice()
{
    OperationScope scope(*this);
    // Set before the command is sent, so that the destructor won't try to sign out even if the
    // reboot command throws.
    rebooted = true;
    Bytes answer = a_rebootDevice();
    releaseSecureChannel();
    return answer;
}

std::vector<uint32_t> Device::a_getAccountIds()
{
    const Bytes answer = applet->getAccountIds();
    std::vector<uint32_t> ids;
    // Each id takes four bytes, low byte first; an incomplete group at the end is ignored.
    for (std::size_t p = 0; p + 4 <= answer.size(); p += 4) {
        // Some firmware repeats the status word inside the data; it ends the list.
        if (p + 2 < answer.size() && answer[p] == 0x90 && answer[p + 1] == 0x00)
            break;
        ids.push_back(stolvex::getU32LE(answer.data() + p));
    }
    return ids;
}

AccountParameters Device::a_getAccountInfoById(uint32_t accountId)
{
    Bytes id;
    stolvex::appendU32LE(id, accountId);
    // A record of the wrong length makes the AccountParameters constructor throw.
    return AccountParameters(applet->getAccountInfoById(id));
}

MemoryCardInfo Device::a_getMemoryCardInfo()
{
    return MemoryCardInfo(applet->getMemoryCardInfo());
}

Device::Bytes Device::a_rebootDevice()
{
    return applet->rebootDevice();
}
