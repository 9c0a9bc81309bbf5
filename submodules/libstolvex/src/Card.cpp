/*
 * Wraps one PC/SC context and the card connection made through it, turning each failed call except
 * the context's release into a CardException. The methods change the connection and transaction
 * flags only after the PC/SC call has succeeded, so a throw leaves them as they were.
 */
#include "stolvex/Card.h"

#include "stolvex/CardException.h"

namespace {

void check(LONG rc)
{
    // Going through uint32_t keeps the code positive where LONG is 32 bits wide: 0x8010000C stays
    // that value instead of being sign-extended.
    if (rc != SCARD_S_SUCCESS)
        throw CardException(static_cast<int64_t>(static_cast<uint32_t>(rc)));
}

} // namespace

Card::Card(const std::string& readerName) : m_readerName(readerName)
{
    check(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &m_context));
}

Card::~Card()
{
    SCardReleaseContext(m_context);
}

void Card::connect()
{
    DWORD activeProtocol = 0;
    SCARDHANDLE handle = 0;
    check(
        SCardConnect(m_context, m_readerName.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &handle, &activeProtocol));
    m_handle = handle;
    m_connected = true;
}

void Card::disconnect(bool unpower)
{
    if (!m_connected)
        return;
    check(SCardDisconnect(m_handle, unpower ? SCARD_UNPOWER_CARD : SCARD_LEAVE_CARD));
    m_connected = false;
}

void Card::reconnect()
{
    DWORD activeProtocol = 0;
    check(SCardReconnect(m_handle, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, SCARD_LEAVE_CARD, &activeProtocol));
    // After a reconnect no transaction counts as held, so a later endTransaction does nothing
    // until a new one begins.
    m_inTransaction = false;
}

void Card::beginTransaction()
{
    check(SCardBeginTransaction(m_handle));
    m_inTransaction = true;
}

void Card::endTransaction()
{
    if (!m_inTransaction)
        return;
    check(SCardEndTransaction(m_handle, SCARD_LEAVE_CARD));
    m_inTransaction = false;
}

void Card::transmit(SCARDHANDLE handle, const unsigned char* command, DWORD commandLength, unsigned char* answer,
                    DWORD* answerLength)
{
    check(SCardTransmit(handle, SCARD_PCI_T1, command, commandLength, nullptr, answer, answerLength));
}
