#pragma once
// Descriptive information of an initialization (568 bytes at offset 53 of the
// device information storage). Texts are UTF-8, zero-terminated in their field.

#include <cstdint>
#include <string>
#include <vector>

#include "stolvex/IStorable.h"

#pragma pack(push, 1)
struct AdditionalData {
    uint8_t _DataExist;
    char _department[64];
    char _position[64];
    char _full_name[128];
    char _additional_info[256];
    char _account_number_skzi[40];
    uint8_t _number_of_user;
    uint8_t _padding1[2];
    uint32_t _unix_time_of_device_initialized;
    uint16_t _pwd_lifetime_days;
    uint8_t _allow_change_user_pwd_by_admin;
    uint8_t _no_device_activity_mins;
    uint8_t _percent4notify_log_overrflow;
    uint8_t _padding2[3];
};
#pragma pack(pop)
static_assert(sizeof(AdditionalData) == 568, "additional information image is 568 bytes");

class AdditionalInitInformation : public IStorable, public AdditionalData {
public:
    static constexpr std::size_t kSize = sizeof(AdditionalData);

    AdditionalInitInformation() : AdditionalData{} {}
    std::vector<uint8_t> serialize() const override;
    void deserialize(const std::vector<uint8_t>& image) override;

    AdditionalData& image() { return *this; }
    const AdditionalData& image() const { return *this; }

    // Stores UTF-8 text in a field, cut to leave room for the terminating zero.
    template <std::size_t N> static void setText(char (&field)[N], const std::string& text)
    {
        const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
        for (std::size_t i = 0; i < N; ++i)
            field[i] = i < n ? text[i] : '\0';
    }
    // A field's text up to its first zero byte (or the whole field).
    template <std::size_t N> static std::string text(const char (&field)[N])
    {
        std::size_t n = 0;
        while (n < N && field[n] != '\0')
            ++n;
        return std::string(field, n);
    }
};

// Field by field in image order, texts up to their terminator; prints
// PASSED/FAILED lines. False at the first unequal field.
bool compareAdditionalData(const AdditionalData& a, const AdditionalData& b);
