#pragma once
// Host side of the main applet's command set: CLA 80, INS A6, the operation in
// P1 P2, the host's UTC time ahead of the data. Protected commands go through
// the owning Device's secure channel while it is established.

#include <cstdint>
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

    // Builds the transport for the name and selects the applet. The channel
    // belongs to the owning Device, which outlives the applet.
    StolvexApplet(const std::string &name, TransmitBy by, SecureChannel &channel,
                  const ApduTransportFactory &factory = {});
    StolvexApplet(std::unique_ptr<ApduTransport> transport, SecureChannel &channel);
    ~StolvexApplet() override;

    void select() override;
    using BaseApplet::select;
    // The answer data without the status word (unwrapped under the secure
    // channel). A status word other than 9000 throws StolvexAppletException.
    void send(const Bytes &command, Bytes &answer) override;
    using BaseApplet::send;

    // " | <name>" of a command for the log, or "" when it has none.
    static std::string apduName(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2);

    // Command methods: each returns the answer data.
    Bytes getAppletVersion();
    Bytes getMemoryCardInfo();
    Bytes getAccountIds();
    Bytes getAccountInfoById(const Bytes &idLE);
    Bytes generateRandomSequence(const Bytes &count);
    uint32_t getDeviceStatus();
    Bytes readEventLog(const Bytes &offsetAndCount);
    uint32_t getDiskSectorCount(uint8_t lun);
    Bytes getInternalDevice(uint16_t offset, uint8_t length);
    Bytes createAccount(const Bytes &record);
    Bytes updateAccountInfo(const Bytes &record);
    Bytes deleteAccount(const Bytes &idLE);
    Bytes updateInternalDSPState(const Bytes &seedAndMac);
    Bytes updateEventLog(const Bytes &journalParameters);
    Bytes clearMemoryCard(uint8_t lun);
    Bytes updateLifecycleState(const Bytes &state);
    Bytes setDiskEncryptionType(const Bytes &lunAndType);
    Bytes generateNewEncryptionDisksKey(const Bytes &password);
    Bytes writeInternalDevice(uint16_t offset, const Bytes &data);
    Bytes setTunnelingSupport(const Bytes &lunAndFlag);
    Bytes startSecureChannelSetup(const Bytes &idAndU1);
    Bytes finishSecureChannelSetup(const Bytes &macA);
    Bytes setSecureChannelStatus(const Bytes &state);
    Bytes rebootDevice();
    Bytes updateDiskConnectionStatus(const Bytes &lunAndState);
    Bytes checkPassword(const Bytes &idAndPassword);
    Bytes changePassword(const Bytes &idAndPassword);
    Bytes enterGuestMode();
    Bytes resetToFactorySettings(const Bytes &password);
    Bytes changeFactoryResetPassword(const Bytes &lengthsAndPasswords);
    Bytes setAdministratorKey(const Bytes &idAndKey);

protected:
    // Status words are examined in send.
    void throwAppletException(int sw) override;

private:
    enum class Data { Plain, Secret };
    // Builds 80 A6 P1 P2 Lc time data and sends it. lc < 0: Lc = 4 + data
    // length; otherwise the operation's fixed Lc, which the data must match.
    // Secret command buffers are overwritten once send returned or failed.
    Bytes command(uint8_t p1, uint8_t p2, const Bytes &data, int lc = -1, Data kind = Data::Plain);
    // Whether the command carrying this code holds secret data.
    static bool isSecretCode(uint8_t code);
    // Whether the answer to this code may hold secrets.
    static bool isSecretAnswerCode(uint8_t code);

    SecureChannel &m_channel;
};
