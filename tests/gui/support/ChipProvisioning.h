#pragma once
// Puts an emulated drive into the states the program shows: initialized
// with one user, the administrator's factory password changed or not, a
// blocked user, an initialization template stored. Everything goes through the device library over the chip's
// own commands, as the program's wizard would do it.

#include <cstdint>
#include <string>
#include <vector>

#include "stolvex/PasswordPolicy.h"

class Device;

namespace provision {

// Factory administrator password as the host sends it (ten digits and a zero).
std::vector<uint8_t> factoryAdminPassword();
// The administrator password set by changeAdminPassword.
std::vector<uint8_t> changedAdminPassword();
// The user's password set by initializeWithUser.
std::vector<uint8_t> userPassword();

struct UserOptions {
    // Time of initialization in the additional information (UTC seconds);
    // 0 takes the current time.
    uint32_t initializedAt = 0;
    // Password lifetime in days (account policy and additional information).
    uint16_t passwordLifetimeDays = 90;
    // Journal notification percent in the additional information.
    uint8_t journalNotifyPercent = 80;
    // Wrong passwords in one session before the user is blocked.
    uint8_t sessionAttempts = 3;
};

// The policy word that initializeWithUser gives the user's account.
PasswordPolicy userPolicy(const UserOptions& options = {});

// Creates user account 1 with userPassword(); the administrator signs in
// with the factory password and is signed out at the end.
void initializeWithUser(Device& device, const UserOptions& options = {});

// The administrator's factory password replaced by changedAdminPassword()
// (which clears the must-change flag). Signs out at the end.
void changeAdminPassword(Device& device, const std::vector<uint8_t>& current = factoryAdminPassword());

// The initialization template that initializeWithUser uses, stored on the
// drive for the initialization of other drives. Signs out at the end.
void storeTemplate(Device& device, const std::vector<uint8_t>& adminPassword);

// Wrong user passwords until the session's attempts are used up.
void blockUser(Device& device, unsigned attempts);

// Signs the administrator in, or the user when `user` is set.
void signIn(Device& device, bool user, const std::vector<uint8_t>& adminPassword = factoryAdminPassword());

} // namespace provision
