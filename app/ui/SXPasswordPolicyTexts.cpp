/*
 * Fills the English and the Russian table with the same eight keys: four class names and four
 * violation messages. Each message is put together by quoted() from a shared prefix and a phrase
 * of its own. The header gives every including unit its own static table, so this constructor can
 * run during static initialisation.
 */
#include "ui/SXPasswordPolicyTexts.h"

namespace SXPasswordPolicies {

namespace {

// The Russian messages use two wordings of the prefix, as they always have.
const char kEnPrefix[] = "The user's entered password does not comply with the password policy ";
const char kRuPrefixA[] = "Введенный пароль пользователя не соответствует парольной политики ";
const char kRuPrefixB[] = "Введенный пароль пользователя не соответствует парольной политике ";

// The prefixes are plain char arrays, ready before any constructor runs; as QString objects they
// might not be built yet when another unit's table needs them. Each ends in a blank, which parts
// it from the opening quote mark.
QString quoted(const char* prefix, const char* phrase)
{
    return QString::fromUtf8(prefix) + QLatin1Char('"') + QString::fromUtf8(phrase) + QLatin1Char('"');
}

} // namespace

Text4PolicyWrapper::Text4PolicyWrapper()
{
    m_en.insert(lowercase, QStringLiteral("Lowercase letters (a-z)"));
    m_en.insert(uppercase, QStringLiteral("Uppercase letters (A-Z)"));
    m_en.insert(digits, QStringLiteral("Digits (0-9)"));
    m_en.insert(symbols, QStringLiteral("Symbols (e.g: !.,~ etc)"));
    m_en.insert(lowercase_violation, quoted(kEnPrefix, "the password must contain lowercase letters (a-z)"));
    m_en.insert(uppercase_violation, quoted(kEnPrefix, "the password must contain uppercase letters (A-Z)"));
    m_en.insert(digits_violation, quoted(kEnPrefix, "the password must contain numbers (0-9)"));
    m_en.insert(symbols_violation, quoted(kEnPrefix, "the password must contain special characters (!.,~)"));

    m_ru.insert(lowercase, QString::fromUtf8("Строчные буквы (a-z)"));
    m_ru.insert(uppercase, QString::fromUtf8("Прописные буквы (A-Z)"));
    m_ru.insert(digits, QString::fromUtf8("Цифры (0-9)"));
    m_ru.insert(symbols, QString::fromUtf8("Спецсимволы (!.,~ и т.д)"));
    // Only the lowercase message takes kRuPrefixA; the other three take kRuPrefixB.
    m_ru.insert(lowercase_violation, quoted(kRuPrefixA, "пароль должен содержать строчные буквы (a-z)"));
    m_ru.insert(uppercase_violation, quoted(kRuPrefixB, "пароль должен содержать прописные буквы (A-Z)"));
    m_ru.insert(digits_violation, quoted(kRuPrefixB, "пароль должен содержать цифры (0-9)"));
    m_ru.insert(symbols_violation, quoted(kRuPrefixB, "пароль должен содержать спецсимволы (!.,~)"));
}

} // namespace SXPasswordPolicies
