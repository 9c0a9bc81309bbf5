// The one pick of the program's own texts by system language: Russian,
// Japanese and Chinese have their texts, English serves every other language
// and stands in where a text holder has no Japanese or Chinese variant.
#include <gtest/gtest.h>

#include "LanguageUnderTest.h"
#include "ui/messages/UserLanguage.h"

using UserLanguage::Language;

namespace {

const LocalizedText kFour = {"Close", "Закрыть", "閉じる", "关闭"};
const LocalizedText kTwo = {"Close", "Закрыть"};

} // namespace

TEST(UserLanguage, EachLanguageGetsItsVariantAndEnglishFillsTheGaps)
{
    const struct {
        Language language;
        const char* four;
        const char* two;
    } cases[] = {
        {Language::English, "Close", "Close"},
        {Language::Russian, "Закрыть", "Закрыть"},
        {Language::Japanese, "閉じる", "Close"},
        {Language::Chinese, "关闭", "Close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        EXPECT_EQ(kFour.in(c.language).toStdString(), c.four);
        EXPECT_EQ(kTwo.in(c.language).toStdString(), c.two);
    }
}

// Under each language a run stands for (LANG), the program's pick agrees.
TEST(UserLanguageByLanguage, TheSystemLanguagePicksItsTexts)
{
    const Language expected = [] {
        switch (apptest::languageUnderTest()) {
        case apptest::Lang::Russian:
            return Language::Russian;
        case apptest::Lang::Japanese:
            return Language::Japanese;
        case apptest::Lang::Chinese:
            return Language::Chinese;
        case apptest::Lang::English:
            break;
        }
        return Language::English;
    }();
    EXPECT_EQ(UserLanguage::system(), expected);
    EXPECT_EQ(UserLanguage::isRussian(), expected == Language::Russian);
    EXPECT_EQ(kFour.text().toStdString(), kFour.in(expected).toStdString());
    EXPECT_EQ(kTwo.text().toStdString(), kTwo.in(expected).toStdString());
}
