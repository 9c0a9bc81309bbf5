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

namespace {

struct PolicyTexts {
    PolicyTexts();
    QMap<policy, QString> m_en;
    QMap<policy, QString> m_ru;
};

PolicyTexts::PolicyTexts()
{
    const QString en = QStringLiteral("The user's entered password does not comply with the password policy ");
    const QString ruA = QStringLiteral("Введенный пароль пользователя не соответствует парольной политики ");
    const QString ruB = QStringLiteral("Введенный пароль пользователя не соответствует парольной политике ");
    const auto quoted = [](const QString& prefix, const char* phrase) {
        return prefix + QLatin1Char('"') + QString::fromUtf8(phrase) + QLatin1Char('"');
    };

    m_en = {
        {LowerCase, QStringLiteral("Lowercase letters (a-z)")},
        {UpperCase, QStringLiteral("Uppercase letters (A-Z)")},
        {Digits, QStringLiteral("Digits (0-9)")},
        {Special, QStringLiteral("Symbols (e.g: !.,~ etc)")},
        {LowerCaseMissing, quoted(en, "the password must contain lowercase letters (a-z)")},
        {UpperCaseMissing, quoted(en, "the password must contain uppercase letters (A-Z)")},
        {DigitsMissing, quoted(en, "the password must contain numbers (0-9)")},
        {SpecialMissing, quoted(en, "the password must contain special characters (!.,~)")},
    };
    m_ru = {
        {LowerCase, QStringLiteral("Строчные буквы (a-z)")},
        {UpperCase, QStringLiteral("Прописные буквы (A-Z)")},
        {Digits, QStringLiteral("Цифры (0-9)")},
        {Special, QStringLiteral("Спецсимволы (!.,~ и т.д)")},
        {LowerCaseMissing, quoted(ruA, "пароль должен содержать строчные буквы (a-z)")},
        {UpperCaseMissing, quoted(ruB, "пароль должен содержать прописные буквы (A-Z)")},
        {DigitsMissing, quoted(ruB, "пароль должен содержать цифры (0-9)")},
        {SpecialMissing, quoted(ruB, "пароль должен содержать спецсимволы (!.,~)")},
    };
}

} // namespace

QString Text4PolicyWrapper::operator[](policy key) const
{
    static const PolicyTexts texts;
    return (UserLanguage::isRussian() ? texts.m_ru : texts.m_en).value(key);
}

void SXPasswordPolicies4UI::set(const std::vector<policy>& classes)
{
    m_policies = classes;
}

void SXPasswordPolicies4UI::set(PasswordPolicy word)
{
    m_policies = requiredClasses(word);
    m_length = static_cast<uint8_t>(word.minLength());
}

void SXPasswordPolicies4UI::setPwdLen(uint8_t length)
{
    m_length = length;
}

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
