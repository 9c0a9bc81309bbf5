#include "core/app_settings.h"

#include <QSettings>

#include <stdexcept>

#include "core/zkr_rng_clear_wrapper.h"

namespace AppSettings {

const char *const kSeedAuthenticationKey = "security/seed_authentication_key";
const char *const kDefaultAdminPassword = "security/default_admin_password";

namespace {

// The drive's factory values.
const char *const kFactorySeedKey = "Stolvex seed authentication key!";
const char *const kFactoryAdminPassword = "1234567890";
constexpr int kSeedKeySize = 32;

QString readSetting(const char *key, const QString &fallback)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Stolvex"),
                       QStringLiteral("stolvex"));
    return settings.value(QLatin1String(key), fallback).toString();
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

SecureBuffer seedAuthenticationKey()
{
    const QByteArray factory(kFactorySeedKey);
    QString hex = readSetting(kSeedAuthenticationKey, QString::fromLatin1(factory.toHex()));
    SecureBuffer key;
    key.reserve(kSeedKeySize);
    bool valid = hex.size() == 2 * kSeedKeySize;
    for (int i = 0; valid && i < kSeedKeySize; ++i) {
        const int hi = hexValue(hex[2 * i]);
        const int lo = hexValue(hex[2 * i + 1]);
        valid = hi >= 0 && lo >= 0;
        key.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    zkr_rng_clear_wrapper(hex);
    if (!valid) {
        key.clear();
        throw std::runtime_error("The seed authentication key setting is not 64 hexadecimal digits");
    }
    return key;
}

SecureBuffer defaultAdminPassword()
{
    QString text = readSetting(kDefaultAdminPassword, QString::fromLatin1(kFactoryAdminPassword));
    QByteArray utf8 = text.toUtf8();
    SecureBuffer password(reinterpret_cast<const uint8_t *>(utf8.constData()), static_cast<std::size_t>(utf8.size()));
    password.push_back(0);
    zkr_rng_clear_wrapper(utf8);
    zkr_rng_clear_wrapper(text);
    return password;
}

} // namespace AppSettings
