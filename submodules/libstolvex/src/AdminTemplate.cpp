/*
 * Turns the administrator's template into its byte image and back, and compares two templates. The
 * conversion is left to the shared record helpers, with the layout taken from image() in both
 * directions.
 */
#include "stolvex/AdminTemplate.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "stolvex/ByteOrder.h"
#include "RecordCompare.h"

std::vector<uint8_t> AdminTemplate::serialize() const
{
    return stolvex::recordImage(image());
}

void AdminTemplate::deserialize(const std::vector<uint8_t>& img)
{
    stolvex::loadRecordImage(image(), img, "AdminTemplate");
}

// The field's name is passed as text beside the result of the comparison.
#define COMPARE_FIELD(f) SX_RECORD_COMPARE(a.f == b.f, #f)

bool compareAdminTemplateData(const AdminTemplateData& a, const AdminTemplateData& b)
{
    // A new template field needs its own line here, or two templates that differ in it alone
    // compare as equal.
    COMPARE_FIELD(_DataExist);
    COMPARE_FIELD(must_change_pwd);
    COMPARE_FIELD(num4prew_pwd_nmatch);
    COMPARE_FIELD(no_dev_act);
    COMPARE_FIELD(no_activity_mins);
    COMPARE_FIELD(min_pwd_len);
    COMPARE_FIELD(lower_case);
    COMPARE_FIELD(digits);
    COMPARE_FIELD(upper_case);
    COMPARE_FIELD(special_ch);
    COMPARE_FIELD(number_of_uspwd_attempts_in_one_session);
    COMPARE_FIELD(number_of_uspwd_attempts);
    COMPARE_FIELD(limit_exp_pwd_date);
    COMPARE_FIELD(log_notify_percent_full);
    COMPARE_FIELD(encription_radio_btn);
    COMPARE_FIELD(masking_radio_btn);
    COMPARE_FIELD(mscd_radio_btn);
    COMPARE_FIELD(ccid_radio_btn);
    return true;
}
