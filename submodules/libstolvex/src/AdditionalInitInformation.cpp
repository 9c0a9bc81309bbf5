/*
 * Turns the additional initialization record into its byte image and back, and compares two such
 * records field by field. Both directions take the layout from image() and leave the conversion to
 * the shared record helpers.
 */
#include "stolvex/AdditionalInitInformation.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "stolvex/ByteOrder.h"
#include "RecordCompare.h"

std::vector<uint8_t> AdditionalInitInformation::serialize() const
{
    return stolvex::recordImage(image());
}

void AdditionalInitInformation::deserialize(const std::vector<uint8_t>& img)
{
    stolvex::loadRecordImage(image(), img, "AdditionalInitInformation");
}

#define COMPARE_VALUE(f) SX_RECORD_COMPARE(a.f == b.f, #f)

// Text fields are converted with text() first, so the converted values are compared and not the
// stored members themselves.
#define COMPARE_TEXT(f)                                                                                                \
    SX_RECORD_COMPARE(AdditionalInitInformation::text(a.f) == AdditionalInitInformation::text(b.f), #f)

bool compareAdditionalData(const AdditionalData& a, const AdditionalData& b)
{
    // The list is kept by hand: a field missing here can differ unnoticed.
    COMPARE_VALUE(_DataExist);
    COMPARE_TEXT(_department);
    COMPARE_TEXT(_position);
    COMPARE_TEXT(_full_name);
    COMPARE_TEXT(_additional_info);
    COMPARE_TEXT(_account_number_skzi);
    COMPARE_VALUE(_number_of_user);
    COMPARE_VALUE(_unix_time_of_device_initialized);
    COMPARE_VALUE(_pwd_lifetime_days);
    COMPARE_VALUE(_allow_change_user_pwd_by_admin);
    COMPARE_VALUE(_no_device_activity_mins);
    COMPARE_VALUE(_percent4notify_log_overrflow);
    return true;
}
