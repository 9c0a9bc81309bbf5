/*
 * Builds fixed sample values for tests, filling just the fields named here and leaving the rest as
 * their types' constructors set them.
 */
#include "apptestsupport/SampleSettings.h"

namespace apptest {

AdminTemplate sampleTemplate()
{
    AdminTemplate t;
    t.digits = 1;
    t.min_pwd_len = 6;
    t.number_of_uspwd_attempts_in_one_session = 5;
    t.number_of_uspwd_attempts = 10;
    t.mscd_radio_btn = 1;
    return t;
}

AdditionalInitInformation sampleInitInformation()
{
    AdditionalInitInformation info;
    AdditionalInitInformation::setText(info._full_name, "Ivan Ivanov");
    return info;
}

} // namespace apptest
