#pragma once
// The language the program's own texts are chosen in, the holder of a text
// in the four languages the program speaks, and the record of a message's
// texts held that way. The language is read from
// the system locale at every call, so nothing goes stale when it changes.
// English serves every language the program has no texts for; a Japanese or
// Chinese text that a holder lacks reads as its English one.

#include <QString>

namespace UserLanguage {

enum class Language { English, Russian, Japanese, Chinese };

// The system locale's language; any language other than Russian, Japanese
// and Chinese is English.
Language system();

inline bool isRussian()
{
    return system() == Language::Russian;
}

// The variant for `language`; a missing Japanese or Chinese one gives English.
template <typename T>
const T& pickFor(Language language, const T& english, const T& russian, const T* japanese = nullptr,
                 const T* chinese = nullptr)
{
    switch (language) {
    case Language::Russian:
        return russian;
    case Language::Japanese:
        return japanese ? *japanese : english;
    case Language::Chinese:
        return chinese ? *chinese : english;
    case Language::English:
        break;
    }
    return english;
}

// The variant for the system language.
template <typename T>
const T& pick(const T& english, const T& russian, const T* japanese = nullptr, const T* chinese = nullptr)
{
    return pickFor(system(), english, russian, japanese, chinese);
}

} // namespace UserLanguage

// One text in English, Russian, Japanese and Simplified Chinese (UTF-8). A null
// Japanese or Chinese text means the English one is shown there.
struct LocalizedText {
    const char* en;
    const char* ru;
    const char* ja = nullptr;
    const char* zh = nullptr;

    QString in(UserLanguage::Language language) const;
    // The text in the system language.
    QString text() const { return in(UserLanguage::system()); }
};

// The texts of one message or confirmation box, each in the four languages.
// The fields a message does not use stay empty (null: an empty text).
struct LocalizedMessage {
    LocalizedText title{};
    LocalizedText header{};
    LocalizedText details{};
    LocalizedText accept{};
    LocalizedText refuse{};
};
