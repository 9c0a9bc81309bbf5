#include "core/app_settings.h"

#include <QSettings>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/integrity_control.h"
#include "core/zkr_rng_clear_wrapper.h"

namespace AppSettings {

const char* const kSeedAuthenticationKey = "security/seed_authentication_key";
const char* const kDefaultAdminPassword = "security/default_admin_password";

namespace {

// The drive's factory values.
const char* const kFactorySeedKey = "Stolvex seed authentication key!";
const char* const kFactoryAdminPassword = "1234567890";
constexpr std::size_t kSeedKeySize = 32;

QString readSetting(const char* key, const QString& fallback)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Stolvex"),
                       QStringLiteral("stolvex"));
    return settings.value(QLatin1String(key), fallback).toString();
}

} // namespace

SecureBuffer seedAuthenticationKey()
{
    const QByteArray factory(kFactorySeedKey);
    QString hex = readSetting(kSeedAuthenticationKey, QString::fromLatin1(factory.toHex()));
    std::string text = hex.toStdString();
    zkr_rng_clear_wrapper(hex);
    std::vector<uint8_t> bytes;
    bool valid = true;
    try {
        bytes = from_hex(text);
    } catch (const std::exception&) {
        // Its message would quote the setting.
        valid = false;
    }
    stolvex::secureWipe(&text[0], text.size());
    SecureBuffer key(bytes);
    stolvex::secureWipe(bytes);
    if (!valid || key.size() != kSeedKeySize) {
        key.clear();
        throw std::runtime_error("The seed authentication key setting is not 64 hexadecimal digits");
    }
    return key;
}

SecureBuffer defaultAdminPassword()
{
    QString text = readSetting(kDefaultAdminPassword, QString::fromLatin1(kFactoryAdminPassword));
    QByteArray utf8 = text.toUtf8();
    SecureBuffer password(reinterpret_cast<const uint8_t*>(utf8.constData()), static_cast<std::size_t>(utf8.size()));
    password.push_back(0);
    zkr_rng_clear_wrapper(utf8);
    zkr_rng_clear_wrapper(text);
    return password;
}

bool isDefaultAdminPassword(const uint8_t* utf8, std::size_t size)
{
    const SecureBuffer factory = defaultAdminPassword();
    // The factory form is the typed text and one zero byte.
    return factory.size() == size + 1 && factory[size] == 0 && stolvex::constantTimeEqual(factory.data(), utf8, size);
}

void toAdminPasswordForm(SecureBuffer& typed)
{
    if (isDefaultAdminPassword(typed.data(), typed.size()))
        typed.push_back(0);
}

void toAdminPasswordForm(std::vector<uint8_t>& typed)
{
    if (!isDefaultAdminPassword(typed.data(), typed.size()))
        return;
    // Growing in place could leave the old storage unwiped.
    std::vector<uint8_t> factory;
    factory.reserve(typed.size() + 1);
    factory.assign(typed.begin(), typed.end());
    factory.push_back(0);
    stolvex::secureWipe(typed);
    typed.swap(factory);
}

} // namespace AppSettings
