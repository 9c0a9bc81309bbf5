#pragma once

#include "chipemu/Bytes.h"
#include "chipemu/ChipConfig.h"
#include "chipemu/SecureMessaging.h"
#include "chipemu/Sespake.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace chipemu {

// One account as the chip keeps it: the 112-byte record's fields and the
// password as its SESPAKE point and a hash, never in clear.
struct Account {
    std::uint32_t id = 0;
    std::array<std::uint8_t, 64> label{};
    std::array<std::uint8_t, 16> salt{};
    std::uint32_t policy = 0;
    std::uint32_t userPrivileges = 0x80;
    std::uint32_t partitionPrivileges = 0;
    std::uint8_t attemptsLeftSession = 10;
    std::uint8_t attemptsPerSession = 10;
    std::uint8_t attemptsLeftTotal = 10;
    std::uint8_t attemptsTotal = 10;
    std::uint32_t opaqueWord1 = 100000;
    std::uint32_t opaqueWord2 = 100000;
    std::uint32_t passwordTime = 0;

    bool hasPassword = false;
    EcPoint qpw;
    Bytes passwordHash;
    std::vector<Bytes> history; // hashes of earlier passwords, newest first

    static constexpr std::size_t kRecordSize = 112;
    Bytes record() const;
    // Fields of a record image; false for a wrong length.
    static bool fromRecord(const Bytes& image, Account& out);
    Bytes saltBytes() const { return Bytes(salt.begin(), salt.end()); }
    std::string labelText() const;
};

namespace policy {
constexpr std::uint32_t kUpper = 1u << 0;
constexpr std::uint32_t kLower = 1u << 1;
constexpr std::uint32_t kDigits = 1u << 2;
constexpr std::uint32_t kSpecial = 1u << 3;
constexpr std::uint32_t kMustChange = 1u << 6;
constexpr std::uint32_t kMayChange = 1u << 7;
inline unsigned minLength(std::uint32_t p)
{
    return (p >> 8) & 0x1F;
}
inline unsigned lifetimeDays(std::uint32_t p)
{
    return (p >> 13) & 0x1FF;
}
inline unsigned historyCount(std::uint32_t p)
{
    return (p >> 22) & 0xF;
}
} // namespace policy

struct Partition {
    std::array<std::uint8_t, 16> name{};
    std::uint32_t sectors = 0;
    std::array<std::uint8_t, 2> flags{};
    std::uint8_t deviceType = 0;
};

// The persistent part of a chip.
struct ChipState {
    std::vector<Account> accounts;
    std::vector<Partition> partitions;
    Bytes storage; // device-information storage, 1024 bytes
    std::uint8_t lifecycle = 0;
    Bytes factoryResetHash;
    // Journal: records of 16 bytes; header fields kept apart.
    std::vector<std::array<std::uint8_t, 16>> journal;
    std::uint8_t journalState = 0; // bit 0 full, bit 1 blocked
    std::uint8_t journalMode = 0;  // bit 0 wrap
    std::uint8_t journalLast = 0;
    std::uint32_t journalTail = 0;

    static constexpr std::size_t kStorageSize = 1024;
    static constexpr std::size_t kJournalMaxRecords = 255;
};

// The emulated chip: the main, configuration and checksum applets over one
// state. transmit() is the in-process front end; the vpcd client and the
// tunnel server call it too. All public calls are thread-safe.
class Chip {
public:
    explicit Chip(ChipConfig config = {});

    // Command APDU in, answer (data then SW1 SW2) out. Never throws on bad input.
    Bytes transmit(const Bytes& command);

    // Card power and reset: clear the session, the channel, the LUN connections
    // and select the main applet.
    void powerOff();
    void powerOn();
    void reset();
    static Bytes atr();

    // Back to the factory state (keeps the configuration).
    void factoryState();

    // State file: load replaces the state; save writes it (atomically).
    bool load(const std::string& path, std::string* error = nullptr);
    bool save(const std::string& path, std::string* error = nullptr) const;
    // When set, the state is saved after every command that changed it.
    void setStateFile(const std::string& path);

    // Test switches.
    void setPermissive(bool on);
    void setBareAnswers(bool on);
    void setStrict(bool on);
    // GET RANDOM answers zero bytes (a generator that fails every
    // statistical test) until switched back.
    void setFixedRandom(bool on);
    // The next command gets this SW (no data, no processing).
    void setNextStatusWord(std::uint16_t sw);
    // The nth next command of one kind gets this SW (no data, no processing);
    // the others pass. A kind is a main-applet operation (P1 P2, the
    // protection bit of P1 ignored) or an instruction byte of any command.
    // Under the channel the command is unwrapped first, so the counters stay
    // in step as after any refusal. One kind is armed at a time.
    struct Target {
        enum Kind { Operation, Instruction } kind;
        std::uint16_t code; // P1 P2, or INS
    };
    void setStatusWordFor(Target target, std::uint16_t sw, unsigned nth = 1);
    // Disarms setNextStatusWord and setStatusWordFor.
    void clearStatusWords();
    // Once the nth next main-applet command with operation code P1 P2 (the
    // protection bit of P1 ignored) has been processed, whatever its answer,
    // the chip asks its front end to cut the drive off (takeCutRequest): a
    // drive pulled, or falling silent, right after that command.
    void setCutAfter(std::uint16_t operation, unsigned nth = 1);
    bool takeCutRequest();
    // The next protected answer carries a wrong MAC.
    void corruptNextMac();
    // Main-applet commands of operation code P1P2 (the secure-channel bit of
    // P1 left out) received since the last forgetServed().
    unsigned served(int p1p2) const;
    void forgetServed();
    // Journal up to capacity with the full bit set; or up to FREE records
    // short of it, so that what the host does next fills it.
    void fillJournal(unsigned free = 0);
    // Ephemeral scalar of the next channel openings (fixed test values).
    void setBetaSource(ScalarSource source);
    // Installs an account with a given salt and password (test provisioning,
    // e.g. the RFC 8133 example's values); replaces an account with that id.
    bool provisionAccount(const Account& account, const Bytes& password);
    // Last command was REBOOT DEVICE; clears the flag.
    bool takeRebootRequest();

    // Observers for tests and front ends.
    const ChipConfig& config() const { return m_config; }
    ChipState state() const;
    bool channelOpen() const;
    std::uint32_t channelCounter() const;
    std::optional<std::uint32_t> sessionAccount() const;
    std::uint8_t lunState(unsigned lun) const;
    bool tunnellingEnabled(unsigned lun = 0) const;
    Bytes memoryCardInfo() const;

    enum class Applet { None, Main, Configuration, Checksum };
    Applet selectedApplet() const;

    static const Bytes kMainAid;
    static const Bytes kConfigurationAid;
    static const Bytes kChecksumAid;

private:
    struct Request;
    Bytes process(const Bytes& command);
    Bytes select(const Bytes& command);
    Bytes configurationCommand(const Bytes& command);
    Bytes mainCommand(const Bytes& command);
    std::uint16_t dispatch(Request& r, Bytes& out);
    Bytes finishAnswer(const Request& r, std::uint16_t sw, const Bytes& data);

    std::uint16_t cmdVersion(Request& r, Bytes& out);
    std::uint16_t cmdIds(Request& r, Bytes& out);
    std::uint16_t cmdParamsById(Request& r, Bytes& out);
    std::uint16_t cmdRandom(Request& r, Bytes& out);
    std::uint16_t cmdDeviceState(Request& r, Bytes& out);
    std::uint16_t cmdJournal(Request& r, Bytes& out);
    std::uint16_t cmdSectors(Request& r, Bytes& out);
    std::uint16_t cmdGetDeviceInfo(Request& r, Bytes& out);
    std::uint16_t cmdCreateAccount(Request& r, Bytes& out);
    std::uint16_t cmdModifyAccount(Request& r, Bytes& out);
    std::uint16_t cmdDeleteAccount(Request& r, Bytes& out);
    std::uint16_t cmdUpdatePrng(Request& r, Bytes& out);
    std::uint16_t cmdUpdateJournal(Request& r, Bytes& out);
    std::uint16_t cmdClearCard(Request& r, Bytes& out);
    std::uint16_t cmdLifecycle(Request& r, Bytes& out);
    std::uint16_t cmdCipherType(Request& r, Bytes& out);
    std::uint16_t cmdGenerateKey(Request& r, Bytes& out);
    std::uint16_t cmdSetDeviceInfo(Request& r, Bytes& out);
    std::uint16_t cmdTunnelling(Request& r, Bytes& out);
    std::uint16_t cmdInitChannel(Request& r, Bytes& out);
    std::uint16_t cmdFinishChannel(Request& r, Bytes& out);
    std::uint16_t cmdChannelState(Request& r, Bytes& out);
    std::uint16_t cmdReboot(Request& r, Bytes& out);
    std::uint16_t cmdDiskConnection(Request& r, Bytes& out);
    std::uint16_t cmdCheckPassword(Request& r, Bytes& out);
    std::uint16_t cmdModifyPassword(Request& r, Bytes& out);
    std::uint16_t cmdGuestMode(Request& r, Bytes& out);
    std::uint16_t cmdFactoryReset(Request& r, Bytes& out);
    std::uint16_t cmdChangeFactoryReset(Request& r, Bytes& out);
    std::uint16_t cmdSetAdminKey(Request& r, Bytes& out);

    Account* findAccount(std::uint32_t id);
    bool isAdmin() const;
    std::optional<std::uint32_t> actingAccount() const;
    // The access mode (DISK_STATE values) the acting account may use on a LUN:
    // its own rights, and for the administrator the rights of the account the
    // LUN belongs to.
    unsigned lunRights(unsigned lun) const;
    void resetVolatile();
    bool journalFullBlocking() const;
    void logEvent(std::uint16_t code, std::uint32_t time, std::uint32_t arg = 0);
    std::uint16_t setPassword(Account& a, const std::uint8_t* pw, std::size_t size, std::uint32_t now,
                              bool checkPolicy);
    Bytes journalArea() const;
    Bytes memoryCardInfoLocked() const;
    void saveIfDirty();
    bool saveLocked(const std::string& path, std::string* error) const;
    bool loadLocked(const std::string& path, std::string* error);

    mutable std::mutex m_mutex;
    std::map<int, unsigned> m_served;
    ChipConfig m_config;
    ChipState m_state;
    std::string m_stateFile;
    bool m_dirty = false;

    // Volatile state.
    Applet m_applet = Applet::Main;
    std::optional<std::uint32_t> m_session;
    SespakeServer m_sespake;
    SecureMessaging m_channel;
    std::uint32_t m_channelAccount = 0;
    // The host takes the target of a password change as its session account.
    std::optional<std::uint32_t> m_lastChangedAccount;
    unsigned m_channelFailures = 0;
    std::array<std::uint8_t, 8> m_lunStates{};
    bool m_rebootRequested = false;

    std::optional<std::uint16_t> m_nextSw;
    struct ArmedFailure {
        Target target;
        std::uint16_t sw;
        unsigned left; // commands of the kind still to pass, this one included
    };
    std::optional<ArmedFailure> m_failure;
    // The armed failure's SW when it takes this command (it is then disarmed).
    std::optional<std::uint16_t> failureHits(Target::Kind kind, std::uint16_t code);
    struct ArmedCut {
        std::uint16_t operation;
        unsigned left;
    };
    std::optional<ArmedCut> m_cut;
    bool m_cutRequested = false;
    bool m_corruptNextMac = false;
    bool m_fixedRandom = false;
    ScalarSource m_beta;
};

// Password hash kept in the state: HMAC-Streebog-256 keyed with the salt.
Bytes passwordHash(const Bytes& salt, const std::uint8_t* password, std::size_t size);

} // namespace chipemu
