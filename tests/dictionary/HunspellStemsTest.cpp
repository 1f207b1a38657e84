/*
 * Tests Hunspell-based stemming in dictionary lookups and how HunspellStems::find picks an affix
 * file for a locale. A helper compiles a two-entry Russian tab-text source into a .dicq and opens
 * it with the given Hunspell folders. With ru_RU installed, inflected and capitalised words
 * resolve to their base headword as exact matches. Without it, lookup falls back to the nearest
 * headword. The last test lays out fake .aff/.dic pairs to check which file each locale gets.
 */
#include "dictionary/DictionaryCompiler.h"
#include "dictionary/DictionaryFormat.h"
#include "dictionary/HunspellStems.h"

#include "tests/dictionary/DictionaryFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

bool installed(const std::string& name)
{
    for (const auto& folder : systemHunspellFolders()) {
        if (std::filesystem::exists(folder / (name + ".aff")) && std::filesystem::exists(folder / (name + ".dic")))
            return true;
    }
    return false;
}

class HunspellStemsTest : public ::testing::Test {
protected:
    // Failures are reported with EXPECT rather than ASSERT, because ASSERT cannot return a value
    // from this helper; the caller checks the returned pointer.
    std::unique_ptr<Dictionary> russian(const std::vector<std::filesystem::path>& hunspellFolders)
    {
        test::writeFileBytes(m_folder / "ru.txt", "книга\tbook\nчитать\tto read\n");
        CompileOptions options;
        options.from = DictionarySourceFormat::TabText;
        options.inputs = { m_folder / "ru.txt" };
        options.output = m_folder / "ru.dicq";
        options.localeTag = "ru";
        CompileSummary summary;
        std::string error;
        EXPECT_TRUE(compileDictionary(options, summary, error, nullptr)) << error;
        std::string message;
        // The Hunspell folders passed here are what the opened dictionary searches, so tests
        // choose between system folders and a folder with none.
        auto dictionary = openDictionary(options.output.string(), message, hunspellFolders);
        EXPECT_TRUE(dictionary) << message;
        return dictionary;
    }

    test::TemporaryFolder m_folder;
};

TEST_F(HunspellStemsTest, InflectedRussianWordsFindTheirBaseForms)
{
    // Skips instead of failing on machines without the Russian Hunspell files.
    if (!installed("ru_RU"))
        GTEST_SKIP() << "hunspell-ru is not installed";
    auto dictionary = russian(systemHunspellFolders());
    ASSERT_TRUE(dictionary);
    struct Case {
        std::u16string word;
        std::u16string article;
    };
    const Case cases[] = {
        { u"книгами", u"книга\nbook" },
        { u"читал", u"читать\nto read" },
        { u"Книгу", u"книга\nbook" },
        { u"книга", u"книга\nbook" },
    };
    for (const auto& c : cases) {
        std::int32_t entry = -1;
        int kind = -1;
        // Every case, including the capitalised "Книгу", expects an exact hit; the article text is
        // the headword, a newline, then the translation.
        ASSERT_TRUE(dictionary->lookup(c.word, entry, kind));
        EXPECT_EQ(kind, LookupKind::Exact);
        EXPECT_EQ(dictionary->articleText(entry), c.article);
    }
}

TEST_F(HunspellStemsTest, WithoutAHunspellDictionaryTheNearestHeadwordIsGiven)
{
    // A folder that does not exist gives no stems, so "читал", which is not a headword, can only
    // be matched approximately.
    auto dictionary = russian({ m_folder.path() / "no hunspell here" });
    ASSERT_TRUE(dictionary);
    std::int32_t entry = -1;
    int kind = -1;
    ASSERT_TRUE(dictionary->lookup(u"читал", entry, kind));
    EXPECT_EQ(kind, LookupKind::Nearest);
}

TEST_F(HunspellStemsTest, TheLocalesOwnDictionaryComesFirst)
{
    // Fake dictionaries: only the names matter to the search.
    for (const char* name : { "en_GB", "en_US", "de_DE" }) {
        // The file contents are minimal; the search looks at names and at whether both files of a
        // pair exist.
        test::writeFileBytes(m_folder / (std::string(name) + ".aff"), "SET UTF-8\n");
        test::writeFileBytes(m_folder / (std::string(name) + ".dic"), "1\nword\n");
    }
    test::writeFileBytes(m_folder / "en_AU.aff", "SET UTF-8\n"); // without its .dic
    // The first folder is missing, so finding the affix files at all shows the search goes on to
    // the next folder.
    const std::vector<std::filesystem::path> folders { m_folder.path() / "empty", m_folder.path() };
    struct Case {
        std::uint32_t locale;
        const char* affix; // nothing found: ""
    };
    // A pair missing its .dic is passed over; the first complete pair of the same language by name
    // is taken instead, and a locale with no matching pair gives no object.
    const Case cases[] = {
        { 0x409, "en_US.aff" },
        { 0x809, "en_GB.aff" },
        { 0xC09, "en_GB.aff" }, // en_AU has no .dic: the first of the language's by name
        { 0x09, "en_GB.aff" },
        { 0x407, "de_DE.aff" },
        { 0x419, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        auto stems = HunspellStems::find(c.locale, folders);
        if (*c.affix == '\0') {
            EXPECT_FALSE(stems);
            continue;
        }
        ASSERT_TRUE(stems);
        // affixFile is the full path in the folder where the pair was found.
        EXPECT_EQ(stems->affixFile(), m_folder / c.affix);
    }
}

}
}
