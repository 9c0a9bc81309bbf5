#pragma once
// Host side of the main applet's command set: CLA 80, INS A6, the operation in
// P1 P2, the host's UTC time ahead of the data. Protected commands go through
// the owning Device's secure channel while it is established.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stolvex/BaseApplet.h"
#include "stolvex/StolvexAppletException.h"

class SecureChannel;

class StolvexApplet : public BaseApplet {
public:
    using Bytes = std::vector<uint8_t>;

    enum LIFECYCLE_STATE : uint8_t {
        LIFECYCLE_OPEN_PARTITION_RW = 0,
        LIFECYCLE_OPEN_PARTITION_RO = 1,
    };
    // The LUN of the user's secured partition (user account 1's), the one
    // the program connects, disconnects and locks at its end.
    static constexpr uint8_t kSecuredLun = 1;
    enum DISK_STATE : uint8_t {
        DISK_NOT_AVAILABLE = 0,
        DISK_DISCONNECTED = 1,
        DISK_CONNECTED_RO = 2,
        DISK_CONNECTED_RW = 3,
    };
    enum ENCRYPTION_TYPE : uint8_t {
        ENCRYPTION_NONE = 0,
        ENCRYPTION_VQ_GOST_MAGMA = 1,
        ENCRYPTION_VQ_GOST_KUZNECHIK = 2,
        ENCRYPTION_TRW_MAGMA = 3,
        ENCRYPTION_TRW_KUZNECHIK = 4,
        ENCRYPTION_VQ_GOST_USECHONNAYA_MAGMA = 5,
    };
    enum SECURE_CHANNEL_STATE : uint8_t {
        SECURE_CHANNEL_CLOSED = 0,
        SECURE_CHANNEL_OPEN = 3,
    };

    static const Bytes AID; // A0 00 00 07 31 00 0B D0 A1 "Stolv"

    // The main applet's command set, the one place it is written: the methods
    // build their commands from it, the command log names them by it and the
    // log masks the secret ones by it. The code is P1 | P2 (P1 its high
    // nibble, P2 its low one).
    static constexpr int kVariableLc = -1; // Lc = 4 + data length
    struct Command {
        uint8_t code;
        const char* name;
        int lc;             // the fixed Lc, or kVariableLc
        bool secretCommand; // the data hold a password, key or seed
        bool secretAnswer;  // the answer may hold key material
    };
    static constexpr Command kCommands[] = {
        {0x00, "GET INFO APPLET VERSION", 0x04, false, false},
        {0x01, "GET INFO SD CARD", 0x04, false, false},
        {0x02, "GET INFO IDs", 0x04, false, false},
        {0x03, "GET INFO PARAMS BY ID", 0x08, false, false},
        {0x04, "GET INFO PARAMS BY LABEL", kVariableLc, false, false},
        {0x05, "GET RANDOM", 0x05, false, true}, // random bytes may become key material
        {0x06, "GET DEVICE STATE", 0x04, false, false},
        {0x07, "GET EVENT JOURNAL", 0x09, false, false},
        {0x08, "GET SECTORS", 0x05, false, false},
        {0x09, "GET CIPHER SPEED", kVariableLc, false, false},
        {0x0A, "GET ADDITIONAL DEVICE INFO DATA", 0x07, false, true}, // the storage holds the master keys
        {0x0B, "GET PASSWORDS COUNT", kVariableLc, false, false},
        {0x10, "CREATE ACCOUNT", kVariableLc, false, false},
        {0x11, "MODIFY ACCOUNT", kVariableLc, false, false},
        {0x12, "DELETE ACCOUNT", 0x08, false, false},
        {0x13, "UPDATE INFO SD CARD", kVariableLc, false, false},
        {0x14, "UPDATE PRNG", 0x30, true, true}, // the generator seed
        {0x15, "UPDATE JOURNAL", 0x14, false, false},
        {0x16, "CLEAR SD CARD", 0x05, false, false},
        {0x17, "UPDATE LIFECYCLE", 0x05, false, false},
        {0x18, "SET DISK CIPHER TYPE", 0x06, false, false},
        {0x19, "GENERATE DISK CIPHER KEY", kVariableLc, true, true},
        {0x1A, "SET DEVICE INFO DATA", kVariableLc, true, true}, // may carry the master keys
        {0x1B, "DELETE DEVICE INFO STORAGE", kVariableLc, false, false},
        {0x1C, "ON/OFF TUNNELLING", kVariableLc, false, false},
        {0x1D, "UPDATE POLICY SD CARD CLEAR", kVariableLc, false, false},
        {0x20, "INIT SECURE CHANNEL", 0x48, false, false},
        {0x21, "FINISH SECURE CHANNEL", 0x24, false, false},
        {0x22, "SET SECURE CHANNEL STATE", 0x05, false, false},
        {0x30, "REBOOT DEVICE", 0x04, false, false},
        {0x31, "UPDATE DISK CONNECTION STATE", 0x06, false, false},
        {0x40, "CHECK PASSWORD", kVariableLc, true, true},
        {0x41, "MODIFY PASSWORD", kVariableLc, true, true},
        {0x42, "ENTER GUEST MODE", 0x04, false, false},
        {0x43, "FACTORY RESET", kVariableLc, true, true},
        {0x44, "CHANGE FACTORY RESET PASSWORD", kVariableLc, true, true},
        {0x45, "SET ADMIN KEY", kVariableLc, true, true},
    };
    // The entry of a code, or null.
    static constexpr const Command* findCommand(uint8_t code)
    {
        for (const Command& c : kCommands)
            if (c.code == code)
                return &c;
        return nullptr;
    }
    // The entry of a complete APDU's header when it is a main-applet command, or null.
    static const Command* commandOf(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2)
    {
        return cla == 0x80 && ins == 0xA6 ? findCommand(static_cast<uint8_t>(p1 | p2)) : nullptr;
    }

    // Builds the transport for the name and selects the applet. The channel
    // belongs to the owning Device, which outlives the applet.
    StolvexApplet(const std::string& name, TransmitBy by, SecureChannel& channel,
                  const ApduTransportFactory& factory = {});
    StolvexApplet(std::unique_ptr<ApduTransport> transport, SecureChannel& channel);
    ~StolvexApplet() override;

    void select() override;
    using BaseApplet::select;
    // The answer data without the status word (unwrapped under the secure
    // channel). A status word other than 9000 throws StolvexAppletException.
    void send(const Bytes& command, Bytes& answer) override;
    using BaseApplet::send;

    // Called after the host's channel was released because the two sides can
    // no longer agree on it: a protected command without an answer (the
    // chip may have run it and stepped its counter), an answer of 6721 or
    // 6722, a card reset or removal; or because the chip says it holds no
    // session (6708), which it may end on its own. The owner drops its
    // session state then, so the next sign-in runs the key exchange afresh.
    void setChannelLostHandler(std::function<void()> handler) { m_onChannelLost = std::move(handler); }

    // " | <name>" of a command for the log, or "" when it has none.
    static std::string apduName(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2);

    // Command methods: each returns the answer data.
    Bytes getAppletVersion();
    Bytes getMemoryCardInfo();
    Bytes getAccountIds();
    Bytes getAccountInfoById(const Bytes& idLE);
    Bytes generateRandomSequence(const Bytes& count);
    uint32_t getDeviceStatus();
    Bytes readEventLog(const Bytes& offsetAndCount);
    uint32_t getDiskSectorCount(uint8_t lun);
    Bytes getInternalDevice(uint16_t offset, uint8_t length);
    Bytes createAccount(const Bytes& record);
    Bytes updateAccountInfo(const Bytes& record);
    Bytes deleteAccount(const Bytes& idLE);
    Bytes updateInternalDSPState(const Bytes& seedAndMac);
    Bytes updateEventLog(const Bytes& journalParameters);
    Bytes clearMemoryCard(uint8_t lun);
    Bytes updateLifecycleState(const Bytes& state);
    Bytes setDiskEncryptionType(const Bytes& lunAndType);
    Bytes generateNewEncryptionDisksKey(const Bytes& password);
    Bytes writeInternalDevice(uint16_t offset, const Bytes& data);
    Bytes setTunnelingSupport(const Bytes& lunAndFlag);
    Bytes startSecureChannelSetup(const Bytes& idAndU1);
    Bytes finishSecureChannelSetup(const Bytes& macA);
    Bytes setSecureChannelStatus(const Bytes& state);
    Bytes rebootDevice();
    Bytes updateDiskConnectionStatus(const Bytes& lunAndState);
    Bytes checkPassword(const Bytes& idAndPassword);
    Bytes changePassword(const Bytes& idAndPassword);
    Bytes enterGuestMode();
    Bytes resetToFactorySettings(const Bytes& password);
    Bytes changeFactoryResetPassword(const Bytes& lengthsAndPasswords);
    Bytes setAdministratorKey(const Bytes& idAndKey);

protected:
    // Status words are examined in send.
    void throwAppletException(int sw) override;

private:
    // Builds 80 A6 P1 P2 Lc time data for the table's entry of the code and
    // sends it; the data must match a fixed Lc. Secret command buffers are
    // overwritten once send returned or failed.
    Bytes command(uint8_t code, const Bytes& data = {});

    void channelLost(const char* why);

    SecureChannel& m_channel;
    std::function<void()> m_onChannelLost;
};
