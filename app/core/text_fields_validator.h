#pragma once
// Host-side password checks against an account's policy, and the input
// filter of password and text fields.

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

#include "core/sx_password_policies.h"

class QObject;

// Works on the Windows-1251 bytes of the text, as the device counts them.
// Every copy of the text made here is wiped before it is released.
class TextFieldsValidator {
public:
    TextFieldsValidator(uint8_t minLength, std::vector<SXPasswordPolicies::policy> required);
    // The validator a dialog builds from an account's policy word.
    static TextFieldsValidator forPolicy(PasswordPolicy word);

    bool minLenIsOk(const QString& text) const;
    // Member count per required class; classes not required do not appear.
    std::map<SXPasswordPolicies::policy, unsigned> checkPolicies(const QString& text) const;
    // The required classes with no member in the text, in key order
    // (lowercase, uppercase, digits, special).
    std::vector<SXPasswordPolicies::policy> missingPolicies(const QString& text) const;

    uint8_t minLength() const { return m_minLength; }

private:
    uint8_t m_minLength;
    std::vector<SXPasswordPolicies::policy> m_required;
};

// On a QLineEdit, QTextEdit or QPlainTextEdit: removes, as they are typed or
// pasted, every character outside the Latin letters, digits and the 32 ASCII
// punctuation characters. Any other object is left alone.
void attachCP1251Filter(QObject* object);
