#include "core/app_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QTextCodec>
#include <QUuid>

#include <algorithm>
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

// The settings file in the INI form QSettings writes: [section] lines, keys
// with %XX escapes, values with C-like escapes (\n, \xHHHH, octal), quoted
// parts, a comma making a list, a leading '@' marking a typed value. Raw
// bytes are UTF-8 (QSettings would read them as Latin-1).
namespace ini {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The next logical line from pos: comments skipped, a quoted or escaped line
// end kept inside. Its start, its length and its first '=' outside quotes.
struct Line {
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t equals = std::string::npos;
};

bool nextLine(const std::string& data, std::size_t& pos, Line& line)
{
    const std::size_t size = data.size();
    bool inQuotes = false;
    line.equals = std::string::npos;
    line.start = pos;
    while (line.start < size && isSpace(data[line.start]))
        ++line.start;
    std::size_t i = line.start;
    while (i < size) {
        const char ch = data[i++];
        if (ch == '=') {
            if (!inQuotes && line.equals == std::string::npos)
                line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == line.start + 1) {
                // A comment line.
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && isSpace(data[i]))
                    ++i;
                line.start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.length = i - line.start;
    return line.length > 0;
}

// A key or section name: %XX and %UXXXX escapes, '\' for '/'.
void appendKey(const std::string& data, std::size_t from, std::size_t to, QString& key)
{
    std::size_t i = from;
    while (i < to) {
        const char ch = data[i];
        if (ch == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch == '%' && i + 1 < to) {
            const std::size_t first = data[i + 1] == 'U' ? i + 2 : i + 1;
            const std::size_t digits = data[i + 1] == 'U' ? 4 : 2;
            bool ok = first + digits <= to;
            int value = 0;
            for (std::size_t d = first; ok && d < first + digits; ++d) {
                ok = isHex(data[d]);
                value = value * 16 + (ok ? hexValue(data[d]) : 0);
            }
            if (ok) {
                key += QChar(static_cast<char16_t>(value));
                i = first + digits;
                continue;
            }
        }
        key += QLatin1Char(ch);
        ++i;
    }
}

// "a//b/" and "/a/b" name the key "a/b".
QString normalizedKey(const QString& key)
{
    QString out;
    for (const QString& part : key.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out += (out.isEmpty() ? QString() : QStringLiteral("/")) + part;
    return out;
}

enum class Value { Text, NotText };

// Unescapes the value bytes [from, to) into text (reserved beforehand, so no
// partial copy of it is left behind in freed memory).
Value unescape(const std::string& data, std::size_t from, std::size_t to, QString& text)
{
    QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    text.reserve(static_cast<int>(to - from));
    bool inQuotes = false;
    bool quoted = false;
    // Trailing blanks of an unquoted value are dropped, not those escaped.
    int keep = 0;
    std::size_t i = from;
    while (i < to && (data[i] == ' ' || data[i] == '\t'))
        ++i;
    while (i < to) {
        const char ch = data[i];
        if (ch == '\\') {
            if (++i >= to)
                break;
            const char e = data[i++];
            static const char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                               {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                               {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            const char* found = nullptr;
            for (const char* pair : kEscapes) {
                if (pair[0] == e) {
                    found = pair;
                    break;
                }
            }
            if (found) {
                text += QLatin1Char(found[1]);
            } else if (e == 'x' || (e >= '0' && e <= '7')) {
                const bool hex = e == 'x';
                const std::size_t digits = i;
                unsigned value = hex ? 0 : unsigned(e - '0');
                while (i < to && (hex ? isHex(data[i]) : data[i] >= '0' && data[i] <= '7')) {
                    value = hex ? value * 16 + unsigned(hexValue(data[i])) : value * 8 + unsigned(data[i] - '0');
                    ++i;
                }
                if (!hex || i > digits)
                    text += QChar(static_cast<char16_t>(value));
            } else if ((e == '\n' || e == '\r') && i < to && (data[i] == '\n' || data[i] == '\r') && data[i] != e) {
                ++i;
            }
            keep = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                while (i < to && (data[i] == ' ' || data[i] == '\t'))
                    ++i;
            }
            keep = text.size();
        } else if (ch == ',' && !inQuotes) {
            return Value::NotText; // a list
        } else {
            std::size_t j = i + 1;
            while (j < to && data[j] != '\\' && data[j] != '"' && data[j] != ',')
                ++j;
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            QString run = utf8->toUnicode(data.data() + i, static_cast<int>(j - i), &state);
            text += run;
            zkr_rng_clear_wrapper(run);
            if (state.invalidChars != 0 || state.remainingChars != 0)
                return Value::NotText;
            i = j;
        }
    }
    if (!quoted) {
        int end = text.size();
        while (end > keep && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
            --end;
        // Overwrite what is cut before the text forgets it.
        for (int k = end; k < text.size(); ++k)
            text[k] = QChar(0);
        text.truncate(end);
    }
    if (text.contains(QChar(0)))
        return Value::NotText;
    // '@' starts a typed value (a byte array, a point...); "@@" is a text
    // beginning with '@'.
    if (text.startsWith(QLatin1Char('@'))) {
        if (!text.startsWith(QLatin1String("@@")))
            return Value::NotText;
        const int last = text.size() - 1;
        for (int k = 0; k < last; ++k)
            text[k] = text[k + 1];
        text[last] = QChar(0);
        text.truncate(last);
    }
    return Value::Text;
}

enum class Found { Absent, Text, NotText };

// The value of KEY ("section/name") in the file's bytes; the last one when
// the key is given twice, as QSettings reads it.
Found value(const std::string& data, const QString& key, QString& text)
{
    const std::string bom("\xEF\xBB\xBF");
    std::size_t pos = data.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
    QString section;
    std::size_t from = std::string::npos;
    std::size_t to = 0;
    Line line;
    while (nextLine(data, pos, line)) {
        const std::size_t end = line.start + line.length;
        if (data[line.start] == '[') {
            // Looked for in this line only: a file of unclosed sections
            // costs one pass.
            const std::size_t close =
                static_cast<std::size_t>(std::find(data.begin() + line.start, data.begin() + end, ']') - data.begin());
            std::size_t a = line.start + 1;
            std::size_t b = close;
            while (a < b && isSpace(data[a]))
                ++a;
            while (b > a && isSpace(data[b - 1]))
                --b;
            const QByteArray name = QByteArray::fromRawData(data.data() + a, static_cast<int>(b - a));
            section.clear();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                continue;
            if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.mid(1));
            else
                appendKey(data, a, b, section);
            section += QLatin1Char('/');
            continue;
        }
        if (line.equals == std::string::npos)
            continue;
        std::size_t keyEnd = line.equals;
        while (keyEnd > line.start && (data[keyEnd - 1] == ' ' || data[keyEnd - 1] == '\t'))
            --keyEnd;
        QString name = section;
        appendKey(data, line.start, keyEnd, name);
        if (normalizedKey(name) == key) {
            from = line.equals + 1;
            to = end;
        }
    }
    if (from == std::string::npos)
        return Found::Absent;
    return unescape(data, from, to, text) == Value::Text ? Found::Text : Found::NotText;
}

} // namespace ini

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
    const ini::Found found = ini::value(file.text, QLatin1String(key), text);
    if (!file.text.empty())
        stolvex::secureWipe(&file.text[0], file.text.size());
    if (found != ini::Found::Text) {
        zkr_rng_clear_wrapper(text);
        report(key, found == ini::Found::Absent ? std::string() : "it is not a plain text");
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
