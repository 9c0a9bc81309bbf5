#include "core/app_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>
#include <QUuid>
#include <QVariant>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/integrity_control.h"
#include "core/safe_file.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "ui/framework/app_log.h"
#include "stolvex/SecureChannel.h"

namespace AppSettings {

const char* const kSeedAuthenticationKey = "security/seed_authentication_key";
const char* const kDefaultAdminPassword = "security/default_admin_password";

namespace {

// The drive's factory values.
const char* const kFactorySeedKey = "Stolvex seed authentication key!";
const char* const kFactoryAdminPassword = "1234567890";
constexpr std::size_t kSeedKeySize = 32;
// Protected command data: the time stamp, the account id, the password.
static_assert(kMaxAdminPasswordBytes + 1 == SecureChannel::kMaxProtectedLc - 4 - 4,
              "the factory form of the password fills a protected CHECK PASSWORD");

// Logs why a setting is refused, once for as long as the reason stays the
// same (the settings are read at every use); an empty reason: it is used.
void report(const char* key, const std::string& reason)
{
    static std::mutex lock;
    static std::map<std::string, std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    std::string& last = reported[key];
    if (last == reason)
        return;
    last = reason;
    if (!reason.empty())
        APP_LOG(APP_LOG_WARNING, "The setting %s is not used, the default is: %s", key, reason.c_str());
}

// The user's settings file. Qt tells its folder (XDG_CONFIG_HOME, or one a
// caller set) only through a settings object, which reads its files when
// built; the probe's name exists nowhere.
QString settingsFile()
{
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope,
                          QUuid::createUuid().toString(QUuid::WithoutBraces));
    return QFileInfo(probe.fileName()).absolutePath() + QStringLiteral("/Stolvex/stolvex.conf");
}

enum class Found { Absent, Text, NotText, Unparsed };

// The value of KEY ("section/name") in the bytes of an INI file, parsed by
// QSettings from a copy in memory at /proc/self/fd/N. QSettings keeps the
// parse of a file it has read, by its path, after the object is gone, unless
// the file was empty at its last sync: the copy is emptied before the object
// goes, so no parse holding the value outlives the read, and a later copy at
// the same path is parsed anew.
Found value(const std::string& bytes, const QString& key, QString& text)
{
    const int fd = ::memfd_create("stolvex-settings", MFD_CLOEXEC);
    if (fd < 0)
        return Found::Unparsed;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    Found found = Found::Unparsed;
    if (written == bytes.size()) {
        QSettings ini(QStringLiteral("/proc/self/fd/%1").arg(fd), QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        const QVariant setting = ini.value(key);
        if (ini.status() != QSettings::NoError)
            found = Found::Unparsed;
        else if (!setting.isValid())
            found = Found::Absent;
        else if (setting.userType() != QMetaType::QString)
            found = Found::NotText;
        else {
            text = setting.toString();
            found = text.contains(QChar(0)) ? Found::NotText : Found::Text;
        }
        while (::ftruncate(fd, 0) != 0 && errno == EINTR) {
        }
        ini.sync();
    }
    ::close(fd);
    return found;
}

// Raw bytes are UTF-8 (QSettings' codec would make a bad byte a replacement
// character), and a NUL is no text.
bool isUtf8Text(const std::string& bytes)
{
    if (bytes.find('\0') != std::string::npos)
        return false;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString decoded =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.data(), static_cast<int>(bytes.size()), &state);
    zkr_rng_clear_wrapper(decoded);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// The setting's text, or the fallback when the file may not be read or the
// value is no plain text or, with a maximum, empty or longer in UTF-8. The
// file is opened once, and only the bytes of that open are parsed: whatever
// takes its place afterwards is never looked at.
QString readSetting(const char* key, const QString& fallback, std::size_t maxUtf8Bytes = 0)
{
    SafeFile::Options options;
    options.maxBytes = kMaxFileBytes;
    options.refuseLinks = true;
    options.ownedByUser = true;
    SafeFile::Result file = SafeFile::read(settingsFile().toStdString(), options);
    if (file.status == SafeFile::Status::Missing) {
        report(key, {});
        return fallback;
    }
    if (file.status != SafeFile::Status::Ok) {
        report(key, std::string("the settings file ") + SafeFile::describe(file.status));
        return fallback;
    }
    QString text;
    const Found found = isUtf8Text(file.text) ? value(file.text, QLatin1String(key), text) : Found::NotText;
    if (!file.text.empty())
        stolvex::secureWipe(&file.text[0], file.text.size());
    if (found != Found::Text) {
        zkr_rng_clear_wrapper(text);
        report(key, found == Found::Absent     ? std::string()
                    : found == Found::Unparsed ? "the settings file could not be parsed"
                                               : "it is not a plain text");
        return fallback;
    }
    if (maxUtf8Bytes) {
        QByteArray utf8 = text.toUtf8();
        const std::size_t size = static_cast<std::size_t>(utf8.size());
        zkr_rng_clear_wrapper(utf8);
        if (size == 0 || size > maxUtf8Bytes) {
            zkr_rng_clear_wrapper(text);
            report(key, size ? "it is longer than the device accepts" : "it is empty");
            return fallback;
        }
    }
    report(key, {});
    return text;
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
    QString text =
        readSetting(kDefaultAdminPassword, QString::fromLatin1(kFactoryAdminPassword), kMaxAdminPasswordBytes);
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
