#pragma once
// One PC/SC context and card handle for one reader. Every PC/SC result other
// than SCARD_S_SUCCESS throws CardException; the flags change only on success.

#include <string>
#include <winscard.h>

class Card {
public:
    explicit Card(const std::string& readerName); // SCardEstablishContext (user scope)
    ~Card();                                      // releases the context, does not disconnect
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    void connect();                // shared mode, T=1
    void disconnect(bool unpower); // only when connected
    // After another client reset the card (SCARD_W_RESET_CARD): a new
    // handle state without powering the card down; no transaction is held.
    void reconnect();
    void beginTransaction();
    void endTransaction(); // only when in a transaction; leaves the card

    // SCardTransmit with T=1 protocol information; answerLength is the room
    // in answer on entry and the bytes received on return.
    static void transmit(SCARDHANDLE handle, const unsigned char* command, DWORD commandLength, unsigned char* answer,
                         DWORD* answerLength);

    const std::string& readerName() const { return m_readerName; }
    SCARDHANDLE handle() const { return m_handle; }
    bool isConnected() const { return m_connected; }
    bool isInTransaction() const { return m_inTransaction; }

private:
    std::string m_readerName;
    SCARDCONTEXT m_context = 0;
    SCARDHANDLE m_handle = 0;
    bool m_connected = false;
    bool m_inTransaction = false;
};
