/*
 * Checks a password against a policy and keeps unwanted characters out of edit fields. The checks
 * turn the text into Windows-1251 bytes, held in an object that wipes them, and count the members
 * of each required class. The filter is a separate path: it runs on textChanged, looks each UTF-16
 * unit up in a table built on first use, and rewrites the field when something has to go. It is
 * stricter than the checks, since Cyrillic letters belong to the alphabets but do not pass the
 * filter.
 */
#include "core/text_fields_validator.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <bitset>

#include "core/text_validator.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "stolvex/Wipe.h"

namespace {

// The Windows-1251 bytes of a field's text; the intermediate UTF-8 copy is wiped.
class Win1251Text {
public:
    explicit Win1251Text(const QString& text)
    {
        QByteArray utf8 = text.toUtf8();
        m_bytes = TextEncodingConverter::toWin1251(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        zkr_rng_clear_wrapper(utf8);
    }
    ~Win1251Text() { stolvex::secureWipe(m_bytes); }
    Win1251Text(const Win1251Text&) = delete;
    Win1251Text& operator=(const Win1251Text&) = delete;

    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The character test, applied to every UTF-16 unit once and kept for the
// process, so that filtering a password makes no per-character copies of it.
bool acceptedByCodec(const QTextCodec* codec, ushort u)
{
    // Cyrillic is refused before the alphabets are asked, because they contain it: U+042F encodes
    // to 0xDF, a member of the uppercase table, and would pass below.
    if (u >= 0x0400 && u <= 0x052F)
        return false;
    uint8_t byte = 0;
    if (codec) {
        const QString one(QChar{u});
        const QByteArray encoded = codec->fromUnicode(one);
        // The codec writes '?' for a character it cannot encode, and '?' is a valid symbol.
        // Converting back and comparing keeps such characters from passing as question marks.
        if (encoded.isEmpty() || codec->toUnicode(encoded) != one)
            return false;
        byte = static_cast<uint8_t>(encoded.at(0));
    } else if (u < 0x80) {
        byte = static_cast<uint8_t>(u); // without the codec only ASCII can be judged
    } else {
        return false;
    }
    using SXPasswordPolicies::policy;
    for (const policy p : {policy::UpperCase, policy::LowerCase, policy::Digits, policy::Special})
        if (Alphabet::forPolicy(p).contains(byte))
            return true;
    return false;
}

bool acceptedUnit(QChar unit)
{
    // Built by the first call, with 65536 codec tests; later calls are a single bit lookup.
    static const std::bitset<0x10000> accepted = [] {
        const QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
        std::bitset<0x10000> table;
        for (unsigned u = 0; u < 0x10000; ++u)
            table[u] = acceptedByCodec(codec, static_cast<ushort>(u));
        return table;
    }();
    return accepted[unit.unicode()];
}

// True when units had to be removed; `kept` then holds what remains.
bool filtered(const QString& text, QString& kept)
{
    if (std::all_of(text.begin(), text.end(), acceptedUnit))
        return false;
    kept.reserve(text.size());
    for (const QChar unit : text)
        if (acceptedUnit(unit))
            kept.append(unit);
    return true;
}

template <typename Edit> void filterPlainText(Edit* edit)
{
    QString kept;
    if (!filtered(edit->toPlainText(), kept))
        return;
    // The position is read before setPlainText, which moves the cursor to the start. With "ab" and
    // three refused characters pasted after it, position 5 becomes min(5, 2) = 2. Blocked signals
    // keep the replacement from starting this filter again.
    const int position = edit->textCursor().position();
    const bool blocked = edit->blockSignals(true);
    edit->setPlainText(kept);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(std::min(position, kept.size()));
    edit->setTextCursor(cursor);
    edit->blockSignals(blocked);
}

} // namespace

TextFieldsValidator::TextFieldsValidator(uint8_t minLength, std::vector<SXPasswordPolicies::policy> required)
    : m_minLength(minLength), m_required(std::move(required))
{
}

TextFieldsValidator TextFieldsValidator::forPolicy(PasswordPolicy word)
{
    return TextFieldsValidator(static_cast<uint8_t>(word.minLength()), SXPasswordPolicies::requiredClasses(word));
}

// Counts converted bytes, not UTF-8 ones: six Cyrillic letters and a digit count as 7, not 13.
// Characters the converter drops do not count.
bool TextFieldsValidator::minLenIsOk(const QString& text) const
{
    return Win1251Text(text).bytes().size() >= m_minLength;
}

std::map<SXPasswordPolicies::policy, unsigned> TextFieldsValidator::checkPolicies(const QString& text) const
{
    std::map<SXPasswordPolicies::policy, unsigned> counts;
    if (m_required.empty())
        return counts;
    const Win1251Text bytes(text);
    // AlphabetValidator keeps a pointer to the temporary Alphabet, which lives until the end of
    // this statement. Do not split it into a stored validator and a later check.
    for (const auto p : m_required)
        counts[p] = AlphabetValidator(Alphabet::forPolicy(p)).check(bytes.bytes());
    return counts;
}

std::vector<SXPasswordPolicies::policy> TextFieldsValidator::missingPolicies(const QString& text) const
{
    std::vector<SXPasswordPolicies::policy> missing;
    for (const auto& [p, count] : checkPolicies(text))
        if (count == 0)
            missing.push_back(p);
    return missing;
}

void attachCP1251Filter(QObject* object)
{
    if (auto* line = qobject_cast<QLineEdit*>(object)) {
        // The edit is also the context object, so the connection ends with it. Text set by the
        // program is filtered too, as textChanged covers both.
        QObject::connect(line, &QLineEdit::textChanged, line, [line](const QString&) {
            QString kept;
            if (!filtered(line->text(), kept))
                return;
            const int position = line->cursorPosition();
            const bool blocked = line->blockSignals(true);
            line->setText(kept);
            line->setCursorPosition(std::min(position, kept.size()));
            line->blockSignals(blocked);
        });
    } else if (auto* rich = qobject_cast<QTextEdit*>(object)) {
        QObject::connect(rich, &QTextEdit::textChanged, rich, [rich] { filterPlainText(rich); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) {
        QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [plain] { filterPlainText(plain); });
    }
}
