/*
 * Checks the language lists: how ChooseLanguageList picks the current list from a setting value
 * and a locale, what LanguageText returns for that list, that every list has clean text for every
 * item, and what OfferedLanguages puts in the menu. The current list is global state read by
 * CurrentLanguageList and LanguageText. The fixture therefore clears it with
 * SetCurrentLanguageList(std::nullopt) before and after each test, so no test depends on another's
 * choice.
 */
#include "settings/Languages.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// The order here must match the chineseNames and ownNames arrays in EveryListIsComplete, which are
// indexed in parallel with this array.
const LanguageList kAllLists[] = {LanguageList::English, LanguageList::SimplifiedChinese,
                                  LanguageList::TraditionalChinese, LanguageList::German,
                                  LanguageList::Turkish};

class LanguagesTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentLanguageList(std::nullopt); }
    void TearDown() override { SetCurrentLanguageList(std::nullopt); }
};

TEST_F(LanguagesTest, ChoiceFollowsSettingThenLocale) {
    using L = LanguageList;
    // In this table, setting -1 follows the locale, 0 forces English and 6 forces Turkish.
    // Undefined values such as 2 and 3 fall back to the locale rule.
    const struct {
        int setting;
        const char* locale;
        std::optional<L> before;
        L expected;
    } cases[] = {
        {-1, "en_US", std::nullopt, L::English}, {-1, "tr_TR", std::nullopt, L::Turkish},
        {-1, "zh_CN", std::nullopt, L::English}, // Chinese lists are not offered
        {-1, "zh_TW", L::Turkish, L::Turkish},   // a Chinese locale keeps the current list
        {-1, "de_DE", L::Turkish, L::English},   // any other locale: English
        {-1, "C", std::nullopt, L::English},     //
        {6, "en_US", std::nullopt, L::Turkish},  //
        {0, "tr_TR", std::nullopt, L::English},  //
        {3, "tr_TR", L::English, L::Turkish},    // undefined values behave like -1
        {2, "zh_CN", L::Turkish, L::Turkish},    //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " " << c.locale);
        // The starting list is set explicitly because the Chinese-locale cases keep whatever list
        // was current before.
        SetCurrentLanguageList(c.before);
        ChooseLanguageList(c.setting, QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(CurrentLanguageList(), c.expected);
    }
}

TEST_F(LanguagesTest, TextOfTheCurrentList) {
    // Before any list is chosen, every lookup returns an empty string.
    EXPECT_EQ(LanguageText(Lang::Ok), QString()); // no list yet
    ChooseLanguageList(LanguageSettingEnglish, QLocale(QLocale::English));
    EXPECT_EQ(LanguageText(Lang::Ok), "OK");
    EXPECT_EQ(LanguageText(Lang::Profile) + QLatin1Char('1'), "Profile1");
    EXPECT_EQ(LanguageText(Lang::ClickRuleWarning), "At least one key must be \"click.\"");
    // Both LanguageItemCount and -1 lie outside the valid items 0 to LanguageItemCount - 1, and
    // both give an empty string.
    EXPECT_EQ(LanguageText(LanguageItemCount), QString());
    EXPECT_EQ(LanguageText(-1), QString());
    ChooseLanguageList(LanguageSettingTurkish, QLocale(QLocale::English));
    EXPECT_EQ(LanguageText(Lang::Ok), QString::fromUtf8("Tamam"));
}

TEST_F(LanguagesTest, EveryListIsComplete) {
    const char* const chineseNames[] = {"英文", "簡體中文", "繁體中文", "德文", "土耳其文"};
    const char* const ownNames[] = {"English", "中文(简体)", "中文(繁體)", "Deutsche", "Türkçe"};
    for (std::size_t i = 0; i < std::size(kAllLists); ++i) {
        const LanguageList list = kAllLists[i];
        SCOPED_TRACE(ownNames[i]);
        EXPECT_EQ(LanguageTextOf(list, Lang::ChineseName), QString::fromUtf8(chineseNames[i]));
        EXPECT_EQ(LanguageTextOf(list, Lang::LanguageName), QString::fromUtf8(ownNames[i]));
        // This loop assumes item numbers run without gaps from 0 up to LanguageItemCount - 1.
        for (int item = 0; item < LanguageItemCount; ++item) {
            const QString text = LanguageTextOf(list, item);
            // Captions are joined with digits ("Profile1"), so no item may
            // carry blanks at its ends.
            EXPECT_FALSE(text.isEmpty()) << item;
            EXPECT_EQ(text, text.trimmed()) << item;
            EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << item;
        }
        // Same numbering in every list: the shared technical words sit at the
        // same places.
        for (int item : {int(Lang::Dpi), int(Lang::DpiUp), int(Lang::DpiDown), int(Lang::Win),
                         int(Lang::Alt), int(Lang::DpiCaption)})
            EXPECT_TRUE(LanguageTextOf(list, item)
                            .startsWith(LanguageTextOf(LanguageList::English, item).left(3)))
                << item;
    }
    EXPECT_EQ(CharsetOf(LanguageList::SimplifiedChinese), LanguageCharset::Gb2312);
    EXPECT_EQ(CharsetOf(LanguageList::TraditionalChinese), LanguageCharset::ChineseBig5);
}

TEST_F(LanguagesTest, MenuOffersEnglishAndTurkishInTheirOwnWords) {
    ChooseLanguageList(LanguageSettingTurkish, QLocale(QLocale::Turkish));
    const std::vector<OfferedLanguage> offered = OfferedLanguages();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, "English");
    EXPECT_EQ(offered[0].settingValue, 0);
    EXPECT_EQ(offered[1].name, QString::fromUtf8("Türkçe"));
    EXPECT_EQ(offered[1].settingValue, 6);
    EXPECT_EQ(VisibleLanguageCount(), 2);
    // Choosing an offered language by its setting value gives its list.
    for (const OfferedLanguage& language : offered) {
        ChooseLanguageList(language.settingValue, QLocale(QLocale::German));
        EXPECT_EQ(CurrentLanguageList(), language.list);
    }
}

} // namespace
} // namespace halvorn
