/*
 * Follows a password rule from single bytes up to the widgets. Text is converted to Windows-1251,
 * alphabets sort the bytes into classes, and the validator compares the length and the class
 * counts with a policy. Further tests check the policy text shown to the user, choosing the
 * expected language from the system locale, and the input filter that keeps unwanted characters
 * out of Qt text fields. Keys are sent straight to the widgets, so no window has to be shown or
 * focused.
 */
#include "core/sx_password_policies.h"
#include "core/text_fields_validator.h"
#include "core/text_validator.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>

#include <cctype>

using namespace SXPasswordPolicies;
using Bytes = std::vector<uint8_t>;

namespace {

bool russianSystem()
{
    return QLocale::system().language() == QLocale::Russian;
}

// One key press per character, with the character as the event's text.
void type(QWidget* w, const QString& text)
{
    // The key code is 0 because the widgets insert the event's text. sendEvent delivers at once
    // and takes no ownership, so events on the stack will do.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

} // namespace

TEST(Win1251, ConversionKeepsAsciiAndRussianDropsTheRest)
{
    // In UTF-8 the lead byte changes from 0xD0 to 0xD1 between п and р, while their Windows-1251
    // codes 0xEF and 0xF0 are neighbours. Broken sequences lose only the bad byte: after 0xD0 the
    // 0x41 survives as A.
    const struct {
        const char* what;
        std::string utf8;
        Bytes expected;
    } cases[] = {
        {"ASCII", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
        {"password in Russian", "Пароль12", {0xCF, 0xE0, 0xF0, 0xEE, 0xEB, 0xFC, '1', '2'}},
        {"А and я, the table's ends", "Ая", {0xC0, 0xFF}},
        {"п and р, either side of the lead-byte change", "пр", {0xEF, 0xF0}},
        {"Ё and ё", "Ёё", {0xA8, 0xB8}},
        {"e acute and euro sign", "é€", {}},
        {"lead byte last", "a\xD0", {'a'}},
        {"0xD0 with a foreign second byte", "\xD0\x41", {'A'}},
        {"lone continuation byte", "\x90x", {'x'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextEncodingConverter::toWin1251(c.utf8), c.expected) << c.what;
}

TEST(Win1251, AlphabetsHoldExactlyTheirClasses)
{
    const Alphabet upper = Alphabet::forPolicy(UpperCase), lower = Alphabet::forPolicy(LowerCase),
                   digits = Alphabet::forPolicy(Digits), symbols = Alphabet::forPolicy(Special);
    // 26 Latin and 32 Cyrillic letters. Ё and ё convert to 0xA8 and 0xB8, which lie outside both
    // Cyrillic ranges, so they belong to neither case.
    EXPECT_EQ(upper.length(), 58u);
    EXPECT_EQ(lower.length(), 58u);
    EXPECT_EQ(digits.length(), 10u);
    EXPECT_EQ(symbols.length(), 32u);
    // All byte values are tried. Since the lengths above equal the number of bytes found here, an
    // alphabet holds no byte twice.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<uint8_t>(b);
        // Keeps the C classification functions to ASCII, because above 0x7F their answer depends
        // on the locale.
        const bool ascii = b < 0x80;
        EXPECT_EQ(upper.contains(byte), (ascii && std::isupper(b)) || (b >= 0xC0 && b <= 0xDF)) << b;
        EXPECT_EQ(lower.contains(byte), (ascii && std::islower(b)) || b >= 0xE0) << b;
        EXPECT_EQ(digits.contains(byte), ascii && std::isdigit(b)) << b;
        EXPECT_EQ(symbols.contains(byte), ascii && std::ispunct(b)) << b;
    }
    // The validator is given pointers, and its result is keyed by them, so the alphabets must
    // outlive both.
    const TextValidator all({&upper, &digits});
    // The two capitals and the two digits are counted; the small б and the space belong to neither
    // alphabet and are skipped.
    const auto counts = all.check(TextEncodingConverter::toWin1251("AбВ1 2"));
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts.at(&upper), 2u);
    EXPECT_EQ(counts.at(&digits), 2u);
}

TEST(PasswordCheck, CountsWindows1251Bytes)
{
    // The password is exactly at the minimum: 8 bytes in Windows-1251, where UTF-8 would count 14.
    // Its classes add up to the same 8, as 1 + 5 + 2.
    const TextFieldsValidator v(8, {UpperCase, LowerCase, Digits});
    const QString password = QStringLiteral("Пароль12");
    EXPECT_TRUE(v.minLenIsOk(password));
    const auto counts = v.checkPolicies(password);
    EXPECT_EQ(counts, (std::map<policy, unsigned>{{LowerCase, 5}, {UpperCase, 1}, {Digits, 2}}));
    EXPECT_TRUE(v.missingPolicies(password).empty());

    // Characters the conversion drops count for nothing.
    EXPECT_FALSE(v.minLenIsOk(QStringLiteral("Abc12éé€")));
    EXPECT_EQ(TextFieldsValidator(1, {}).checkPolicies(QStringLiteral("é€")).size(), 0u);
    EXPECT_FALSE(TextFieldsValidator(1, {}).minLenIsOk(QStringLiteral("é€")));
    // A requested class with no hits is still listed with 0; at() would throw if the entry were
    // absent.
    EXPECT_EQ(TextFieldsValidator(1, {Special}).checkPolicies(QStringLiteral("€ ")).at(Special), 0u);

    // No classes: only the length decides; length 0 passes everything.
    EXPECT_TRUE(TextFieldsValidator(0, {}).minLenIsOk(QString()));
    EXPECT_TRUE(TextFieldsValidator(0, {}).checkPolicies(QStringLiteral("x")).empty());
}

TEST(PasswordCheck, ValidatorFromPolicyWordListsMissingClassesInKeyOrder)
{
    // upper, lower, digits, special; minimum 10
    const auto word = PasswordPolicy::make(true, true, true, true, false, 10, 0, 0);
    const auto v = TextFieldsValidator::forPolicy(word);
    EXPECT_EQ(v.minLength(), 10);
    EXPECT_FALSE(v.minLenIsOk(QStringLiteral("123456789")));
    EXPECT_TRUE(v.minLenIsOk(QStringLiteral("1234567890")));
    // Missing classes come in key order, lower case first, whereas requiredClasses below puts
    // upper case first. The length plays no part: 12 is too short as well, but only classes are
    // listed.
    EXPECT_EQ(v.missingPolicies(QStringLiteral("12")), (std::vector<policy>{LowerCase, UpperCase, Special}));
    EXPECT_EQ(v.missingPolicies(QStringLiteral("aZ!")), (std::vector<policy>{Digits}));

    EXPECT_EQ(requiredClasses(word), (std::vector<policy>{UpperCase, LowerCase, Digits, Special}));
    // The fifth flag and large values in the number fields must not show up as required classes.
    EXPECT_TRUE(requiredClasses(PasswordPolicy::make(false, false, false, false, true, 31, 511, 15)).empty());
}

// Runs again under several system languages (see CMakeLists.txt).
TEST(LangPolicyText, FullPolicyAndWhatIsMissing)
{
    const bool ru = russianSystem();
    const QString upper = ru ? QStringLiteral("Прописные буквы (A-Z)") : QStringLiteral("Uppercase letters (A-Z)");
    const QString digits = ru ? QStringLiteral("Цифры (0-9)") : QStringLiteral("Digits (0-9)");
    // Built through the same translation lookup as the text under test, so the source strings have
    // to match letter for letter, spelling included.
    const QString lengthLine = QObject::tr("Not less then ") + "8" + QObject::tr(" symbols") + "\n";

    SXPasswordPolicies4UI ui;
    EXPECT_EQ(ui.getStr(), QString());
    ui.set(PasswordPolicy::make(true, false, true, false, false, 8, 0, 0));
    EXPECT_EQ(ui.getStr(), lengthLine + upper + "\n" + digits + "\n");

    // After a failed attempt: only the missing parts.
    ui.setPwdLen(0);
    ui.set(std::vector<policy>{Digits});
    EXPECT_EQ(ui.getStr(), digits + "\n");

    // A minimum length above the field's five bits saturates instead of wrapping to 0.
    ui.set(PasswordPolicy::make(false, false, false, false, false, 32, 0, 0));
    EXPECT_EQ(ui.getStr(), QObject::tr("Not less then ") + "31" + QObject::tr(" symbols") + "\n");
}

TEST(LangPolicyText, TableFollowsSystemLanguage)
{
    const bool ru = russianSystem();
    // Stops here if the two disagree, since the expected texts below would then be picked for the
    // wrong language.
    ASSERT_EQ(ru, qgetenv("LANG").startsWith("ru")) << "the system language is read from LANG";
    EXPECT_EQ(Text4Policy[LowerCase],
              ru ? QStringLiteral("Строчные буквы (a-z)") : QStringLiteral("Lowercase letters (a-z)"));
    EXPECT_EQ(Text4Policy[Special],
              ru ? QStringLiteral("Спецсимволы (!.,~ и т.д)") : QStringLiteral("Symbols (e.g: !.,~ etc)"));
    EXPECT_EQ(Text4Policy[DigitsMissing],
              ru ? QStringLiteral("Введенный пароль пользователя не соответствует парольной политике "
                                  "\"пароль должен содержать цифры (0-9)\"")
                 : QStringLiteral("The user's entered password does not comply with the password policy "
                                  "\"the password must contain numbers (0-9)\""));
    // Only the opening is compared: 66 characters is the length of the Russian one with its last
    // space, and the English text is cut to the same length.
    EXPECT_EQ(Text4Policy[LowerCaseMissing].left(66),
              ru ? QStringLiteral("Введенный пароль пользователя не соответствует парольной политики ")
                 : QStringLiteral("The user's entered password does not comply with the password policy \"t").left(66));
    // A value without an entry reads as an empty string.
    EXPECT_EQ(Text4Policy[static_cast<policy>(8)], QString());
}

TEST(InputFilter, LineEditRefusesCharactersOutsideTheAlphabets)
{
    QLineEdit line;
    attachCP1251Filter(&line);
    QSignalSpy changed(&line, &QLineEdit::textChanged);

    type(&line, QStringLiteral("aZ9!"));
    EXPECT_EQ(line.text(), QStringLiteral("aZ9!"));
    changed.clear();
    // The Russian letter is refused although the converter knows it: the filter is narrower than
    // the code page and lets no space through either.
    for (const QString& refused :
         {QStringLiteral(" "), QStringLiteral("ж"), QStringLiteral("№"), QStringLiteral("€")}) {
        type(&line, refused);
        EXPECT_EQ(line.text(), QStringLiteral("aZ9!")) << refused.toStdString();
        EXPECT_EQ(line.cursorPosition(), 4);
    }
    // Four refused keys give four signals, one for each key's own insertion before the filter
    // takes the character out again.
    EXPECT_EQ(changed.count(), 4) << "the rewrite itself emits nothing";

    // In the middle the cursor keeps its post-keystroke place.
    line.setCursorPosition(2);
    type(&line, QStringLiteral(" "));
    EXPECT_EQ(line.text(), QStringLiteral("aZ9!"));
    EXPECT_EQ(line.cursorPosition(), 3);

    // A paste keeps what is allowed and puts the cursor at the end.
    QLineEdit pasted;
    attachCP1251Filter(&pasted);
    pasted.insert(QStringLiteral(" "));
    EXPECT_EQ(pasted.text(), QString());
    // Five characters go in and four stay, so the cursor has to come back from 5 to 4.
    pasted.insert(QStringLiteral("ab cd"));
    EXPECT_EQ(pasted.text(), QStringLiteral("abcd"));
    EXPECT_EQ(pasted.cursorPosition(), 4);
    // The literal is split because e is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    pasted.insert(QString::fromUtf8("\xF0\x9F\x98\x80"
                                    "e"
                                    "\xCC\x81")); // a pair of surrogates, e with a combining accent
    EXPECT_EQ(pasted.text(), QStringLiteral("abcde"));
}

TEST(InputFilter, TextEditsAreFilteredAndOtherWidgetsLeftAlone)
{
    QTextEdit rich;
    QPlainTextEdit plain;
    attachCP1251Filter(&rich);
    attachCP1251Filter(&plain);
    // The Cyrillic letter, the space and the tab all go; in the plain editor the line break goes
    // as well, which joins the two lines.
    rich.setPlainText(QStringLiteral("Пa s\ts"));
    plain.setPlainText(QStringLiteral("x y\nz"));
    EXPECT_EQ(rich.toPlainText(), QStringLiteral("ass"));
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("xyz"));
    // Setting the text leaves the cursor at the start, so it is moved before typing.
    plain.moveCursor(QTextCursor::End);
    type(&plain, QStringLiteral("1 "));
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("xyz1"));
    EXPECT_EQ(plain.textCursor().position(), 4);

    QSpinBox spin;
    QLabel label;
    // For these widgets and for a null pointer the call must simply do nothing.
    attachCP1251Filter(&spin);
    attachCP1251Filter(&label);
    attachCP1251Filter(nullptr);
    // A spin box holds a line edit of its own. Attaching to the box must not reach that child, so
    // the space in its text stays.
    auto* inner = spin.findChild<QLineEdit*>();
    ASSERT_NE(inner, nullptr);
    inner->setText(QStringLiteral("1 2"));
    EXPECT_EQ(inner->text(), QStringLiteral("1 2"));
}
