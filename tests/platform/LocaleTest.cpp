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

TEST(LocaleTest, LowercasesWholeStrings)
{
    EXPECT_EQ(lowercase(u"ПРИВЕТ, World Ё"), u"привет, world ё");
    EXPECT_EQ(lowercase(u"ΟΔΟΣ"), u"οδος"); // final sigma: a string rule, not a table lookup
    EXPECT_EQ(lowercase(u""), u"");
}

}
}
