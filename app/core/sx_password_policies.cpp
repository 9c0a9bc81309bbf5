/*
 * Turns a policy word into character classes, and those into the text that states the
 * requirements. requiredClasses fixes the order of the classes, and getStr keeps it for its lines.
 * Text4Policy supplies the wording both for a class and for the message that it is missing;
 * missingMessageFor leads from the first key to the second.
 */
#include "core/sx_password_policies.h"

#include <QMap>
#include <QObject>

#include "ui/messages/UserLanguage.h"

namespace SXPasswordPolicies {

std::vector<policy> requiredClasses(PasswordPolicy word)
{
    std::vector<policy> classes;
    if (word.upperCase())
        classes.push_back(UpperCase);
    if (word.lowerCase())
        classes.push_back(LowerCase);
    if (word.digits())
        classes.push_back(Digits);
    if (word.specialChars())
        classes.push_back(Special);
    return classes;
}

// A key that is no character class comes back unchanged, so a violation message maps to itself;
// Digits (2) gives DigitsMissing (6).
policy missingMessageFor(policy characterClass)
{
    switch (characterClass) {
    case LowerCase:
        return LowerCaseMissing;
    case UpperCase:
        return UpperCaseMissing;
    case Digits:
        return DigitsMissing;
    case Special:
        return SpecialMissing;
    default:
        return characterClass;
    }
}

QString Text4PolicyWrapper::operator[](policy key) const
{
    // English and Russian only: the other languages read the English texts.
    static const QMap<policy, LocalizedText> kTexts = {
        {LowerCase, {"Lowercase letters (a-z)", "Строчные буквы (a-z)"}},
        {UpperCase, {"Uppercase letters (A-Z)", "Прописные буквы (A-Z)"}},
        {Digits, {"Digits (0-9)", "Цифры (0-9)"}},
        {Special, {"Symbols (e.g: !.,~ etc)", "Спецсимволы (!.,~ и т.д)"}},
        {LowerCaseMissing,
         {"The user's entered password does not comply with the password policy \"the password must contain lowercase "
          "letters (a-z)\"",
          "Введенный пароль пользователя не соответствует парольной политики \"пароль должен содержать строчные буквы "
          "(a-z)\""}},
        {UpperCaseMissing,
         {"The user's entered password does not comply with the password policy \"the password must contain uppercase "
          "letters (A-Z)\"",
          "Введенный пароль пользователя не соответствует парольной политике \"пароль должен содержать прописные буквы "
          "(A-Z)\""}},
        {DigitsMissing,
         {"The user's entered password does not comply with the password policy \"the password must contain numbers "
          "(0-9)\"",
          "Введенный пароль пользователя не соответствует парольной политике \"пароль должен содержать цифры (0-9)\""}},
        {SpecialMissing,
         {"The user's entered password does not comply with the password policy \"the password must contain special "
          "characters (!.,~)\"",
          "Введенный пароль пользователя не соответствует парольной политике \"пароль должен содержать спецсимволы "
          "(!.,~)\""}},
    };
    // value() adds nothing to the shared table when the key is missing. The language is chosen by
    // text() on each call, not when the table is built.
    return kTexts.value(key).text();
}

// Replaces the classes only: a minimum length set earlier stays and still gets its line.
void SXPasswordPolicies4UI::set(const std::vector<policy>& classes)
{
    m_policies = classes;
}

// Replaces both parts, so a length given to setPwdLen before this call is lost. The five bits of
// the length hold at most 31, so the cast cuts nothing off.
void SXPasswordPolicies4UI::set(PasswordPolicy word)
{
    m_policies = requiredClasses(word);
    m_length = static_cast<uint8_t>(word.minLength());
}

// A length of 0 takes the length line out of the text; the classes stay as they are.
void SXPasswordPolicies4UI::setPwdLen(uint8_t length)
{
    m_length = length;
}

// In English, length 8 with Digits gives "Not less then 8 symbols" and "Digits (0-9)", each on its
// line. The first goes through Qt's translator, the class lines through Text4Policy, so their
// languages are chosen separately. A class listed twice gives two lines.
QString SXPasswordPolicies4UI::getStr() const
{
    QString text;
    if (m_length != 0)
        text += QObject::tr("Not less then ") + QString::number(m_length) + QObject::tr(" symbols") + QLatin1Char('\n');
    for (const policy p : m_policies)
        text += Text4Policy[p] + QLatin1Char('\n');
    return text;
}

} // namespace SXPasswordPolicies
