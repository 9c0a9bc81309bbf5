// Session and password operations of Device: sign-in through a freshly opened
// secure channel, the local session-password test, sign-out, password and key
// changes, factory reset.

#include "stolvex/Device.h"

#include <exception>
#include <stdexcept>

#include "stolvex/ByteOrder.h"
#include "stolvex/Logger.h"
#include "stolvex/ProcessQuit.h"

namespace {

using Bytes = Device::Bytes;

Bytes idBytes(uint32_t accountId)
{
    Bytes data;
    stolvex::appendU32LE(data, accountId);
    return data;
}

} // namespace

// ---- sign-in and the password check ----

bool Device::signIn(uint32_t accountId, Bytes& password)
{
    OperationScope scope(*this);
    return a_checkPassword(accountId, password, KeepSession);
}

bool Device::a_checkPassword(uint32_t accountId, Bytes& password, CheckPasswordAction action)
{
    stolvex::WipeGuard wipePassword(password);
    if (!secureChannelIsOpened())
        a_establishSecureChannel(accountId, password);

    Bytes data = idBytes(accountId);
    data.insert(data.end(), password.begin(), password.end());
    stolvex::WipeGuard wipeData(data);

    bool accepted = false;
    try {
        const Bytes answer = applet->checkPassword(data);
        if (answer.empty()) {
            sessionPassword = SecureBuffer(password.data(), password.size());
            sessionAccountId = accountId;
            authenticated = true;
            accepted = true;
        }
    } catch (...) {
        if (action == CheckOnly) {
            try {
                a_finishTheAuthenticate(applet);
            } catch (const std::exception& e) {
                SX_LOG(SX_LOG_WARNING, "Leaving the checked account failed: %s", e.what());
            }
        }
        throw;
    }
    if (action == CheckOnly)
        a_finishTheAuthenticate(applet);
    return accepted;
}

void Device::a_establishSecureChannel(uint32_t accountId, const Bytes& password)
{
    SX_LOG(SX_LOG_INFO, "Open secure channel for account %d...", static_cast<int>(accountId));
    try {
        const AccountParameters record = a_getAccountInfoById(accountId);

        SecureChannelSettings settings;
        settings.curveId = 7;
        stolvex::putU32LE(settings.identity.data(), record.id);
        settings.qindIndex = 1;
        settings.qind = Qind.data();
        settings.salt = SecureBuffer(record.salt.data(), record.salt.size());
        settings.random = [this](size_t count) { return a_generateRandomSequence(count); };
        settings.firstMessage = [this, accountId](const Bytes& u1) { return a_startSecureChannelSetup(accountId, u1); };
        settings.confirmation = [this](const Bytes& macA) { return a_finishSecureChannelSetup(macA); };

        const std::exception_ptr failure = channel.establish(settings, password.data(), password.size());
        if (failure)
            std::rethrow_exception(failure);

        a_setSecureChannelStatus(StolvexApplet::SECURE_CHANNEL_OPEN);
    } catch (...) {
        channel.release();
        SX_LOG(SX_LOG_ERROR, "Open secure channel for account %d [FAILED]", static_cast<int>(accountId));
        throw;
    }
    SX_LOG(SX_LOG_INFO, "Open secure channel for account %d [SUCCESS]", static_cast<int>(accountId));
}

Device::Bytes Device::a_startSecureChannelSetup(uint32_t accountId, const Bytes& u1)
{
    Bytes data = idBytes(accountId);
    data.insert(data.end(), u1.begin(), u1.end());
    return applet->startSecureChannelSetup(data);
}

Device::Bytes Device::a_finishSecureChannelSetup(const Bytes& macA)
{
    return applet->finishSecureChannelSetup(macA);
}

Device::Bytes Device::a_setSecureChannelStatus(StolvexApplet::SECURE_CHANNEL_STATE state)
{
    Bytes answer = applet->setSecureChannelStatus(Bytes{static_cast<uint8_t>(state)});
    if (state == StolvexApplet::SECURE_CHANNEL_CLOSED)
        releaseSecureChannel();
    return answer;
}

Device::Bytes Device::a_finishTheAuthenticate(const std::shared_ptr<StolvexApplet>& target)
{
    return target->enterGuestMode();
}

// ---- local session queries ----

bool Device::currentSessionIsAuthenticated() const
{
    // The flag alone: no command, so no need to wait for one that runs.
    return authenticated.load();
}

bool Device::secureChannelIsOpened() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return channel.isEstablished();
}

void Device::releaseSecureChannel()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    channel.release();
    SX_LOG(SX_LOG_INFO, "Secure channel released");
}

bool Device::checkCurrentSessionPassword(uint32_t accountId, Bytes& password)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool same =
        authenticated && accountId == sessionAccountId && sessionPassword.equals(password.data(), password.size());
    if (same)
        stolvex::secureWipe(password);
    return same;
}

// ---- sign-out ----

bool Device::signOut()
{
    OperationScope scope(*this);
    a_endSession();
    return true;
}

void Device::resetCurrentDeviceSession()
{
    try {
        OperationScope scope(*this);
        a_endSession();
    } catch (const stolvex::ProcessQuitting&) {
        // Refused before anything was sent: the session stays the host's,
        // for the quit's lock to end.
        throw;
    } catch (...) {
        // A session the chip may no longer hold must not be taken for one it
        // does, even when the door refused.
        forgetSession();
        throw;
    }
}

void Device::a_endSession()
{
    // The host forgets the session whatever the chip answers: a session the
    // chip may no longer hold must not be taken for one it does. A step the
    // quit refused was never sent, and the chip still holds what it held:
    // so does the host, for the quit's lock to end it.
    std::exception_ptr failure;
    try {
        applet->enterGuestMode();
    } catch (const stolvex::ProcessQuitting&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        a_setSecureChannelStatus(StolvexApplet::SECURE_CHANNEL_CLOSED);
    } catch (const stolvex::ProcessQuitting&) {
        throw;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    forgetSession();
    if (failure)
        std::rethrow_exception(failure);
}

void Device::forgetSession()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sessionAccountId = 255;
    sessionPassword = SecureBuffer{0};
    authenticated = false;
    channel.release();
}

// ---- password and key changes ----

bool Device::changePassword(uint32_t accountId, Bytes& newPassword)
{
    OperationScope scope(*this);
    return passwordChangeAccepted(a_changePassword(accountId, newPassword));
}

Device::Bytes Device::a_changePassword(uint32_t accountId, Bytes& newPassword)
{
    stolvex::WipeGuard wipePassword(newPassword);
    Bytes data = idBytes(accountId);
    data.insert(data.end(), newPassword.begin(), newPassword.end());
    stolvex::WipeGuard wipeData(data);

    Bytes answer = applet->changePassword(data);
    // The session follows the change only when it is the session's own
    // account (or there is none yet): an administrator who changes a user's
    // password stays signed in as the administrator.
    if (passwordChangeAccepted(answer) && (sessionAccountId == 255 || sessionAccountId == accountId)) {
        sessionAccountId = accountId;
        sessionPassword = SecureBuffer(newPassword.data(), newPassword.size());
    }
    return answer;
}

bool Device::setAdministratorKey(Bytes& key)
{
    OperationScope scope(*this);
    return adminKeyAccepted(a_setAdministratorKey(key));
}

Device::Bytes Device::a_setAdministratorKey(Bytes& key)
{
    stolvex::WipeGuard wipeKey(key);
    Bytes data = idBytes(0);
    data.insert(data.end(), key.begin(), key.end());
    stolvex::WipeGuard wipeData(data);

    Bytes answer = applet->setAdministratorKey(data);
    if (adminKeyAccepted(answer)) {
        sessionAccountId = 0;
        sessionPassword = SecureBuffer(key.data(), key.size());
    }
    return answer;
}

Device::Bytes Device::changeFactoryResetPassword(Bytes& oldPassword, Bytes& newPassword)
{
    OperationScope scope(*this);
    return a_changeFactoryResetPassword(oldPassword, newPassword);
}

Device::Bytes Device::a_changeFactoryResetPassword(Bytes& oldPassword, Bytes& newPassword)
{
    stolvex::WipeGuard wipeOld(oldPassword);
    stolvex::WipeGuard wipeNew(newPassword);
    // Each length travels in one byte.
    if (oldPassword.size() > 255 || newPassword.size() > 255)
        throw std::invalid_argument("A factory-reset password is longer than 255 bytes");
    Bytes data;
    stolvex::WipeGuard wipeData(data);
    data.reserve(2 + oldPassword.size() + newPassword.size());
    data.push_back(static_cast<uint8_t>(oldPassword.size()));
    data.insert(data.end(), oldPassword.begin(), oldPassword.end());
    data.push_back(static_cast<uint8_t>(newPassword.size()));
    data.insert(data.end(), newPassword.begin(), newPassword.end());
    return applet->changeFactoryResetPassword(data);
}

Device::Bytes Device::resetToFactorySettings(Bytes& password)
{
    OperationScope scope(*this);
    return a_resetToFactorySettings(password);
}

Device::Bytes Device::a_resetToFactorySettings(Bytes& password)
{
    stolvex::WipeGuard wipePassword(password);
    return applet->resetToFactorySettings(password);
}
