/*
 * Tests English suffix stripping used by dictionary lookup. englishStemCandidates lists candidate
 * stems in a fixed rule order. stemmingApplies limits stemming to English locales and to words
 * shorter than 64 characters. A lookup without Hunspell tries the word itself, then each candidate
 * in order, then the nearest headword. The lookup tests build a fresh dictionary for each case,
 * with a chosen locale and an optional "dye" entry, and check the match kind and the article
 * found.
 */
#include "dictionary/DictionaryFormat.h"
#include "dictionary/WordStemming.h"

#include "tests/dictionary/DictionaryFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

using test::EnglishLocale;
using test::RussianLocale;

TEST(WordStemmingTest, CandidatesFollowTheRulesInOrder)
{
    struct Case {
        std::u16string word;
        std::vector<std::u16string> candidates;
    };
    // Order matters because lookup takes the first candidate that is a headword. For example,
    // "tried" yields "tri" (drop "ed"), then "trie" (drop "d"), then "try" (turn "ied" into "y").
    // Likewise "dying" yields "dy", "dye", then "die", so "dye" wins when both are present.
    const Case cases[] = {
        { u"books", { u"book" } },
        { u"boxes", { u"boxe", u"box" } },
        { u"cities", { u"citie", u"citi", u"city" } },
        { u"walked", { u"walk", u"walke" } },
        { u"tried", { u"tri", u"trie", u"try" } },
        { u"stopped", { u"stopp", u"stoppe", u"stop" } },
        { u"running", { u"runn", u"runne", u"run" } },
        { u"dying", { u"dy", u"dye", u"die" } },
        { u"bigger", { u"bigg", u"bigge", u"big" } },
        { u"happier", { u"happi", u"happie", u"happy" } },
        { u"biggest", { u"bigg", u"bigge", u"big" } },
        { u"happiest", { u"happi", u"happie", u"happy" } },
        // The stem would be empty.
        { u"s", {} },
        { u"es", { u"e" } },
        // Case is not folded.
        { u"BOOKS", {} },
        // A doubled letter may take the whole rest of the word.
        { u"lled", { u"ll", u"lle", u"l" } },
        { u"", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word.begin(), c.word.end()));
        EXPECT_EQ(englishStemCandidates(c.word), c.candidates);
    }
}

TEST(WordStemmingTest, OnlyEnglishWordsShorterThan64Characters)
{
    EXPECT_TRUE(stemmingApplies(EnglishLocale, u"books"));
    EXPECT_TRUE(stemmingApplies(0x809, u"books")) << "English of another country";
    EXPECT_TRUE(stemmingApplies(0x09, u"books")) << "neutral English";
    // The length limit is on the whole word: 63 characters still qualify and 64 do not.
    EXPECT_TRUE(stemmingApplies(EnglishLocale, std::u16string(63, u'a')));
    EXPECT_FALSE(stemmingApplies(EnglishLocale, std::u16string(64, u'a')));
    // Only the locale decides here; the same word gets no stemming under a non-English locale.
    EXPECT_FALSE(stemmingApplies(RussianLocale, u"books"));
    EXPECT_FALSE(stemmingApplies(0x407, u"books"));
}

// Lookups through the rules as the reader makes them: without Hunspell.
TEST(WordStemmingTest, LookupTriesTheWordThenItsStemsThenTheNearestHeadword)
{
    test::TemporaryFolder folder;
    // longStem plus "s" is 64 characters, too long to stem, while shorterStem plus "s" is 63 and
    // is stemmed.
    const std::u16string longStem(63, u'x');
    const std::u16string shorterStem(62, u'y');
    // Each article's text equals its headword, so articleText shows which headword was reached.
    auto words = [&](bool withDye, std::uint32_t locale) {
        std::vector<std::pair<std::u16string, std::string>> articles;
        for (std::u16string headword :
            { u"book", u"box", u"city", u"stop", u"run", u"big", u"die", u"walk", u"love", u"try", u"happy", u"late" })
            articles.push_back({ headword, std::string(headword.begin(), headword.end()) });
        if (withDye)
            articles.push_back({ u"dye", "dye" });
        articles.push_back({ longStem, std::string(longStem.begin(), longStem.end()) });
        articles.push_back({ shorterStem, std::string(shorterStem.begin(), shorterStem.end()) });
        return test::dicqOf(articles, locale);
    };
    auto open = [&](const std::string& image) {
        auto path = test::writeDicq(folder, "words.dicq", image);
        std::string message;
        // No Hunspell folders are given, so only the English suffix rules can produce stems.
        auto dictionary = openDictionary(path.string(), message, {});
        EXPECT_TRUE(dictionary) << message;
        return dictionary;
    };

    struct Case {
        std::u16string word;
        bool withDye;
        std::uint32_t locale;
        int kind;
        std::u16string headword; // the article's text; empty: any
    };
    // "Book" is found exactly, while "BOOKS" falls to the nearest headword, because the stem
    // candidates keep the word's case. The lone "s" would leave an empty stem and also ends at the
    // nearest headword.
    const Case cases[] = {
        { u"books", false, EnglishLocale, LookupKind::Exact, u"book" },
        { u"boxes", false, EnglishLocale, LookupKind::Exact, u"box" },
        { u"cities", false, EnglishLocale, LookupKind::Exact, u"city" },
        { u"stopped", false, EnglishLocale, LookupKind::Exact, u"stop" },
        { u"running", false, EnglishLocale, LookupKind::Exact, u"run" },
        { u"bigger", false, EnglishLocale, LookupKind::Exact, u"big" },
        { u"loved", false, EnglishLocale, LookupKind::Exact, u"love" },
        { u"happier", false, EnglishLocale, LookupKind::Exact, u"happy" },
        { u"dying", false, EnglishLocale, LookupKind::Exact, u"die" },
        { u"dying", true, EnglishLocale, LookupKind::Exact, u"dye" },
        { u"Book", false, EnglishLocale, LookupKind::Exact, u"book" },
        { u"s", false, EnglishLocale, LookupKind::Nearest, u"" },
        { u"BOOKS", false, EnglishLocale, LookupKind::Nearest, u"" },
        { shorterStem + u"s", false, EnglishLocale, LookupKind::Exact, shorterStem },
        { longStem + u"s", false, EnglishLocale, LookupKind::Nearest, u"" },
        { u"books", false, RussianLocale, LookupKind::Nearest, u"" },
        { u"book", false, RussianLocale, LookupKind::Exact, u"book" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word.begin(), c.word.end()) + (c.withDye ? " with dye" : "") + " in "
            + std::to_string(c.locale));
        auto dictionary = open(words(c.withDye, c.locale));
        ASSERT_TRUE(dictionary);
        std::int32_t entry = -1;
        int kind = -1;
        ASSERT_TRUE(dictionary->lookup(c.word, entry, kind));
        EXPECT_EQ(kind, c.kind);
        // Rows with an empty headword accept any nearest article; only the match kind is checked.
        if (!c.headword.empty()) {
            EXPECT_EQ(dictionary->articleText(entry), c.headword);
        }
    }
}

TEST(WordStemmingTest, UpperCaseWordsAreFoundUnchangedByTheKeys)
{
    test::TemporaryFolder folder;
    // Both "books" and "book" are headwords, so this checks that the full upper-case word matches
    // its own headword before any stem is tried.
    auto path = test::writeDicq(folder, "books.dicq", test::dicqOf({ { u"books", "books" }, { u"book", "book" } }));
    std::string message;
    auto dictionary = openDictionary(path.string(), message, {});
    ASSERT_TRUE(dictionary) << message;
    std::int32_t entry = -1;
    int kind = -1;
    ASSERT_TRUE(dictionary->lookup(u"BOOKS", entry, kind));
    EXPECT_EQ(kind, LookupKind::Exact);
    EXPECT_EQ(dictionary->articleText(entry), u"books");
}

}
}
