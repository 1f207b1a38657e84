#include "platform/Locale.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(LocaleTest, SortKeysIgnoreCaseButNotLetters)
{
    const std::uint32_t russian = 0x419;
    const std::uint32_t english = 0x409;
    const std::uint32_t unmapped = 0xFFFF;
    for (std::uint32_t locale : { russian, english, unmapped }) {
        SCOPED_TRACE(locale);
        std::string key = sortKey(locale, u"Привет");
        EXPECT_FALSE(key.empty());
        EXPECT_EQ(key.find('\0'), std::string::npos); // no terminating zero
        EXPECT_EQ(key, sortKey(locale, u"пРИВЕТ"));
        EXPECT_NE(key, sortKey(locale, u"Привез"));
        EXPECT_LT(sortKey(locale, u"абв"), sortKey(locale, u"АБГ"));
    }
    EXPECT_NE(sortKey(english, u"resume"), sortKey(english, u"résumé")); // accents still count
    EXPECT_EQ(sortKey(english, u"Resume"), sortKey(english, u"rESUME"));
}

TEST(LocaleTest, LanguageTagsGiveWindowsLocaleIdentifiers)
{
    struct Case {
        const char* tag;
        std::uint32_t locale;
    };
    const Case cases[] = {
        { "en", 0x409 }, // a bare language takes its usual region
        { "ru", 0x419 },
        { "de", 0x407 },
        { "en-GB", 0x809 },
        { "en_GB", 0x809 },
        { "ru_RU", 0x419 },
        { "xx", 0 },
        { "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(localeIdOfTag(c.tag), c.locale);
    }
    EXPECT_EQ(localeNameOf(0x419), "ru_RU");
    EXPECT_EQ(localeNameOf(0x09), "en");
    EXPECT_EQ(localeNameOf(0xFFFF), "");
    EXPECT_TRUE(localeIdKnown(0x409));
    EXPECT_FALSE(localeIdKnown(0xFFFF));
    EXPECT_NE(defaultLocaleId(), 0u);
}

TEST(LocaleTest, CombiningMarksAreDroppedOnceTheyHaveComposed)
{
    struct Case {
        std::u16string_view text;
        std::u16string_view kept;
    };
    const Case cases[] = {
        { u"Настоя\u0301щая", u"Настоящая" }, // a stress mark composes with nothing
        { u"Настоящая", u"Настоящая" },
        { u"и\u0306ти ее\u0308", u"йти её" }, // a decomposed "й" and "ё" stay what they are
        { u"cafe\u0301", u"café" },
        { u"\u0301", u"" },
        { u"", u"" },
        { u"\u0958", u"\u0915" }, // a letter NFC splits into a letter and a mark
        { u"x\U0001D167y", u"xy" }, // a mark beyond the first plane
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutCombiningMarks(c.text), c.kept) << (&c - cases);
    EXPECT_TRUE(isCombiningMark(u'\u0301'));
    EXPECT_FALSE(isCombiningMark(u'я'));
    EXPECT_FALSE(isCombiningMark(u'\xD834'));
}

TEST(LocaleTest, LowercasesWholeStrings)
{
    EXPECT_EQ(lowercase(u"ПРИВЕТ, World Ё"), u"привет, world ё");
    EXPECT_EQ(lowercase(u"ΟΔΟΣ"), u"οδος"); // final sigma: a string rule, not a table lookup
    EXPECT_EQ(lowercase(u""), u"");
}

}
}
