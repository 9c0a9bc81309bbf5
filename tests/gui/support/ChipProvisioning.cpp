/*
 * Brings a Device into a known state by short scripts that sign in, make one change and sign out
 * again. A refused sign-in, initialization or password change is thrown as runtime_error, so a
 * script stops at the step that failed. The account rules come from one place, userTemplate, which
 * initialization, the stored template and the expected policy share.
 */
#include "ChipProvisioning.h"

#include <ctime>
#include <stdexcept>

#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/Device.h"

namespace provision {

std::vector<uint8_t> factoryAdminPassword()
{
    return {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0};
}

std::vector<uint8_t> changedAdminPassword()
{
    return {'A', 'd', 'm', 'i', 'n', 'P', 'a', 's', 's', '2', '0', '2', '6'};
}

std::vector<uint8_t> userPassword()
{
    return {'U', 's', 'e', 'r', 'P', 'a', 's', 's', '2', '0', '2', '6'};
}

// The administrator is account 0 and the user account 1; with `user` set, adminPassword is
// ignored.
void signIn(Device& device, bool user, const std::vector<uint8_t>& adminPassword)
{
    std::vector<uint8_t> password = user ? userPassword() : adminPassword;
    if (!device.signIn(user ? 1 : 0, password))
        throw std::runtime_error("sign-in refused");
}

namespace {

// Fields not set here keep AdminTemplate's own defaults, and userPolicy reads some of those too,
// such as special_ch and must_change_pwd.
AdminTemplate userTemplate(const UserOptions& options)
{
    AdminTemplate tmpl;
    tmpl.upper_case = 1;
    tmpl.lower_case = 1;
    tmpl.digits = 1;
    tmpl.min_pwd_len = 8;
    tmpl.limit_exp_pwd_date = options.passwordLifetimeDays;
    tmpl.log_notify_percent_full = options.journalNotifyPercent;
    tmpl.number_of_uspwd_attempts_in_one_session = options.sessionAttempts;
    tmpl.number_of_uspwd_attempts = 10;
    tmpl.mscd_radio_btn = 1;
    return tmpl;
}

} // namespace

PasswordPolicy userPolicy(const UserOptions& options)
{
    const AdminTemplate tmpl = userTemplate(options);
    return PasswordPolicy::make(tmpl.upper_case, tmpl.lower_case, tmpl.digits, tmpl.special_ch, tmpl.must_change_pwd,
                                tmpl.min_pwd_len, tmpl.limit_exp_pwd_date, tmpl.num4prew_pwd_nmatch);
}

void initializeWithUser(Device& device, const UserOptions& options)
{
    signIn(device, false);
    const AdminTemplate tmpl = userTemplate(options);
    AdditionalInitInformation info;
    AdditionalInitInformation::setText(info._full_name, "Demo User");
    AdditionalInitInformation::setText(info._department, "Demo");
    info._number_of_user = 1;
    info._unix_time_of_device_initialized =
        options.initializedAt ? options.initializedAt : static_cast<uint32_t>(std::time(nullptr));
    // The same two options also went into the template above; set them in both places or the two
    // records disagree.
    info._pwd_lifetime_days = options.passwordLifetimeDays;
    info._allow_change_user_pwd_by_admin = 1;
    info._percent4notify_log_overrflow = options.journalNotifyPercent;
    if (!device.initDevice(tmpl, info, userPassword()))
        throw std::runtime_error("initialization refused");
    device.signOut();
}

void changeAdminPassword(Device& device, const std::vector<uint8_t>& current)
{
    // `current` must be the password in force: a second call on the same drive needs
    // changedAdminPassword() here.
    signIn(device, false, current);
    std::vector<uint8_t> next = changedAdminPassword();
    if (!device.changePassword(0, next))
        throw std::runtime_error("password change refused");
    device.signOut();
}

void storeTemplate(Device& device, const std::vector<uint8_t>& adminPassword)
{
    signIn(device, false, adminPassword);
    // Default options, whatever the drive itself was initialized with: 90 days, 80 percent, 3
    // attempts.
    AdminTemplate tmpl = userTemplate({});
    device.writeAdminTemplate(tmpl);
    device.signOut();
}

void blockUser(Device& device, unsigned attempts)
{
    // A refusal may come back as false or as an exception; both are ignored so that the loop makes
    // the full number of attempts.
    for (unsigned i = 0; i < attempts; ++i) {
        std::vector<uint8_t> wrong = {'W', 'r', 'o', 'n', 'g', 'P', 'a', 's', 's', '1'};
        try {
            device.signIn(1, wrong);
        } catch (const std::exception&) {
        }
    }
    device.signOut();
}

} // namespace provision
