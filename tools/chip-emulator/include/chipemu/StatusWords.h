#pragma once

#include <cstdint>

namespace chipemu::sw {

constexpr std::uint16_t OK = 0x9000;
constexpr std::uint16_t FS_CRYPTO_LIBRARIES_MISSING = 0x6504;
constexpr std::uint16_t FS_FILE_SYSTEM_ERROR = 0x6581;
constexpr std::uint16_t INVALID_APDU_COMMAND_LENGTH = 0x6700;
constexpr std::uint16_t MISSING_UNIXTIME_IN_APDU = 0x6701;
constexpr std::uint16_t ACCOUNT_AUTHENTICATION_RESET_REQUIRED = 0x6702;
constexpr std::uint16_t INVALID_PASSWORD = 0x6703;
constexpr std::uint16_t ACCOUNT_BLOCKED = 0x6704;
constexpr std::uint16_t ACCOUNT_ID_ALREADY_EXISTS = 0x6705;
constexpr std::uint16_t ACCOUNT_LABEL_ALREADY_EXISTS = 0x6706;
constexpr std::uint16_t ACCOUNT_NOT_FOUND = 0x6707;
constexpr std::uint16_t PRE_AUTHENTICATION_REQUIRED = 0x6708;
constexpr std::uint16_t RNG_GENERATION_ERROR = 0x6709;
constexpr std::uint16_t INVALID_COMMAND_DATA = 0x670B;
constexpr std::uint16_t INSUFFICIENT_PRIVILEGES = 0x670F;
constexpr std::uint16_t DEVICE_NOT_INITIALIZED = 0x6710;
constexpr std::uint16_t PASSWORD_POLICY_VIOLATION = 0x671E;
constexpr std::uint16_t PASSWORD_CHANGE_REQ = 0x671F;
constexpr std::uint16_t INVALID_SECURE_CHANNEL_COMMAND = 0x6721;
constexpr std::uint16_t EXPECTED_SECURE_CHANNEL_COMMAND = 0x6722;
constexpr std::uint16_t INVALID_PUBLIC_KEY_TYPE_FOR_SECURE_CHANNEL = 0x6725;
constexpr std::uint16_t EXHAUSTED_COUNTERS_FOR_SECURE_CHANNEL = 0x6727;
constexpr std::uint16_t QB_CALCULATION_ERROR = 0x6751;
constexpr std::uint16_t BETA_CALCULATION_ERROR = 0x6752;
constexpr std::uint16_t SHARED_SECRET_CALCULATION_ERROR = 0x6753;
constexpr std::uint16_t U2_CALCULATION_ERROR = 0x6754;
constexpr std::uint16_t MAC_COMPARISON_ERROR = 0x6755;
constexpr std::uint16_t EVENT_LOG_UPDATE_REQUIRED = 0x6760;
constexpr std::uint16_t PREVIOUS_DISK_DISCONNECT_REQUIRED = 0x6761;

// ISO 7816 words used outside the main applet's own table.
constexpr std::uint16_t CS_MISSING = 0x6F00;
constexpr std::uint16_t WRONG_P1P2_FUNCTION = 0x6A81;
constexpr std::uint16_t FILE_APP_NOT_EXIST = 0x6A82;
constexpr std::uint16_t INVALID_PARAM = 0x6A86;
constexpr std::uint16_t INS_NOT_SUPPORTED = 0x6D00;
constexpr std::uint16_t CLA_NOT_SUPPORTED = 0x6E00;

} // namespace chipemu::sw
