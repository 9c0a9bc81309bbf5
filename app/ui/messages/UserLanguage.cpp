/*
 * Maps the system locale to one of four languages and decodes a holder's text for a given one.
 */
#include "ui/messages/UserLanguage.h"

#include <QLocale>

namespace UserLanguage {

Language system()
{
    switch (QLocale::system().language()) {
    case QLocale::Russian:
        return Language::Russian;
    case QLocale::Japanese:
        return Language::Japanese;
    case QLocale::Chinese:
        return Language::Chinese;
    default:
        return Language::English;
    }
}

} // namespace UserLanguage

QString LocalizedText::in(UserLanguage::Language language) const
{
    // pickFor falls back only on a null outer pointer, so passing &ja for a null ja would yield an
    // empty string.
    const char* const* japanese = ja ? &ja : nullptr;
    const char* const* chinese = zh ? &zh : nullptr;
    return QString::fromUtf8(UserLanguage::pickFor(language, en, ru, japanese, chinese));
}
