#pragma once
// The administrator's initialization template (20 bytes at offset 33 of the
// device information storage).

#include <cstdint>
#include <vector>

#include "stolvex/IStorable.h"

#pragma pack(push, 1)
struct AdminTemplateData {
    uint8_t _DataExist;
    uint8_t must_change_pwd;
    uint8_t num4prew_pwd_nmatch;
    uint8_t no_dev_act;
    uint8_t no_activity_mins;
    uint8_t min_pwd_len;
    uint8_t lower_case;
    uint8_t digits;
    uint8_t upper_case;
    uint8_t special_ch;
    uint8_t number_of_uspwd_attempts_in_one_session;
    uint8_t number_of_uspwd_attempts;
    uint16_t limit_exp_pwd_date;
    uint8_t log_notify_percent_full;
    uint8_t encription_radio_btn;
    uint8_t masking_radio_btn;
    uint8_t mscd_radio_btn;
    uint8_t ccid_radio_btn;
    uint8_t padding;
};
#pragma pack(pop)
static_assert(sizeof(AdminTemplateData) == 20, "admin template image is 20 bytes");

class AdminTemplate : public IStorable, public AdminTemplateData {
public:
    static constexpr std::size_t kSize = sizeof(AdminTemplateData);

    AdminTemplate() : AdminTemplateData{} {}
    std::vector<uint8_t> serialize() const override;
    void deserialize(const std::vector<uint8_t>& image) override;

    AdminTemplateData& image() { return *this; }
    const AdminTemplateData& image() const { return *this; }
};

// Field by field in image order; prints PASSED/FAILED lines. False at the
// first unequal field.
bool compareAdminTemplateData(const AdminTemplateData& a, const AdminTemplateData& b);
