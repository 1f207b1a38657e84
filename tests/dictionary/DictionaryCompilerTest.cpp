/*
 * Checks the dictionary compiler from its text-shaping helpers up to whole builds.
 * normalizedArticle, normalizedHeadword and markupToText are run over tables of input and expected
 * output. The CompileTest fixture writes source files into a temporary folder, runs
 * compileDictionary and reopens the result with openDictionary, so lookups read back what was
 * actually written. A build must come before any lookup, since lookup dereferences the opened
 * dictionary, and tests that build more than once reset it first. Failing builds are checked for
 * their exact error text and for leaving neither the output nor a ".part-" file behind.
 */
#include "dictionary/DicqDictionary.h"
#include "dictionary/DictionaryCompiler.h"
#include "dictionary/DictionaryFormat.h"
#include "dictionary/DictionarySource.h"

#include "tests/dictionary/DictionaryFixtures.h"
#include "tests/support/DictionarySources.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelbo {
namespace {

using test::EnglishLocale;
using test::TemporaryFolder;

// Builds the English sort key from a widened copy of the headword and passes it with the article
// to normalizedArticle, so each case shows the article as the compiler would store it.
std::string normalized(std::string_view headword, std::string_view article)
{
    // Each byte becomes one char16_t, which matches the text only for ASCII; a Cyrillic headword
    // would turn into one unit per UTF-8 byte.
    const std::u16string word(headword.begin(), headword.end()); // the cases' headwords are ASCII
    return normalizedArticle(headword, sortKey(EnglishLocale, word), article, EnglishLocale);
}

TEST(DictionaryCompilerTest, ArticlesStartWithTheirHeadwordLine)
{
    struct Case {
        std::string headword;
        std::string article;
        std::string expected;
    };
    // The case with an embedded 0 is built with an explicit length of 6 so the 0 byte and the rest
    // reach the function; once the 0 is dropped, "cat" matches the headword and no extra headword
    // line is added.
    const Case cases[] = {
        { "book", "book\nкнига\n", "book\nкнига" },
        // One space after the headword becomes two, so only the headword shows bold.
        { "book", "book /buk/\nкнига", "book  /buk/\nкнига" },
        { "book", "book  /buk/", "book  /buk/" },
        { "book", "book   /buk/", "book   /buk/" },
        // Case aside, as the keys compare.
        { "abc", "ABC /eibiːsiː/\nазбука", "ABC  /eibiːsiː/\nазбука" },
        { "black friday", "Black Friday \\Black Friday\\", "Black Friday  \\Black Friday\\" },
        // Anything else gets the headword as a line of its own.
        { "battle", "battle‐ /bˈatəl/\nбоевой", "battle\nbattle‐ /bˈatəl/\nбоевой" },
        { "book", "bookish person", "book\nbookish person" },
        { "cat", "кошка", "cat\nкошка" },
        { "cat", "  cat", "cat\n  cat" },
        { "cat", "", "cat" },
        // Line ends, blanks at line ends, 0 bytes and empty lines at either end.
        { "cat", "\r\n\r\ncat \r\n  кошка  \r\n\r\n", "cat\n  кошка" },
        { "cat", "cat\rкот\n\nкошка", "cat\nкот\n\nкошка" },
        { "cat", std::string("ca\0t\nx", 6), "cat\nx" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headword + " / " + c.article);
        EXPECT_EQ(normalized(c.headword, c.article), c.expected);
    }
}

TEST(DictionaryCompilerTest, HeadwordsLoseOuterBlanksAndRunsOfBlanks)
{
    // Leading and trailing blanks go and each inner run, tabs and line ends included, becomes one
    // space; an all-blank headword comes out empty.
    EXPECT_EQ(normalizedHeadword("  Not    but \t"), "Not but");
    EXPECT_EQ(normalizedHeadword("a\tb\nc"), "a b c");
    EXPECT_EQ(normalizedHeadword(" \t "), "");
}

TEST(DictionaryCompilerTest, MarkupBecomesLines)
{
    using dictsource::markupToText;
    struct Case {
        char type;
        std::string markup;
        std::string text;
    };
    // The letter picks the markup rules. Under 'h', a line end inside <p> becomes a space and runs
    // of spaces collapse; empty divs add no lines, but two <br> give one empty line; &nbsp;
    // becomes U+00A0, while an unknown entity or a bare '&' stays as written. Under 'g' the source
    // line end survives. Under 'x', a closing </k> ends a line but <tr> does not, so
    // "<tr>a</tr><tr>b</tr>" gives "ab".
    const Case cases[] = {
        { 'h', "<b>book</b> [buk]<br>книга<br/>\n<p>a   thing\nto read</p>", "book [buk]\nкнига\na thing to read" },
        { 'h', "a &amp; b &lt;c&gt; &quot;d&quot; &#1082;&#x43D; &nbsp;&unknown; &", "a & b <c> \"d\" кн \u00A0&unknown; &" },
        { 'h', "<ul><li>one</li><li>two</li></ul><script>var x;</script>end", "one\ntwo\nend" },
        { 'h', "<div>a</div><div></div><div></div><div>b</div>", "a\nb" },
        { 'h', "a<br><br>b", "a\n\nb" },
        { 'g', "<span foreground=\"blue\">word</span>\nline two", "word\nline two" },
        { 'x', "<k>book</k> <tr>buk</tr>\n<def>книга <ex>a good book</ex></def>", "book\n buk\nкнига\na good book" },
        { 'x', "<tr>a</tr><tr>b</tr>", "ab" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(markupToText(c.markup, c.type), c.text);
    }
}

// Keeps the folder, the last output path, the summary, the error text and the opened dictionary
// between calls; compileDictionary fills m_summary and m_error, and the tests read them after
// build returns.
class CompileTest : public ::testing::Test {
protected:
    // Builds and opens the result; false with the error when the build fails.
    bool build(CompileOptions options)
    {
        // With no output named, every build goes to the same out.dicq, which lets a later build
        // overwrite an earlier one.
        if (options.output.empty())
            options.output = m_folder / "out.dicq";
        // Recorded before compiling so that expectNoOutput checks the intended path even when the
        // build fails.
        m_output = options.output;
        // On failure the opened dictionary is left as it was, so tests that rebuild reset it
        // themselves.
        if (!compileDictionary(options, m_summary, m_error, nullptr))
            return false;
        std::string message;
        m_dictionary = openDictionary(options.output.string(), message, {});
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value; the result is reported through the return value instead.
        EXPECT_TRUE(m_dictionary) << message;
        return m_dictionary != nullptr;
    }

    // Overwrites words.txt with the given text and leaves the output empty, so build falls back to
    // the default path.
    CompileOptions tab(const std::string& text)
    {
        test::writeFileBytes(m_folder / "words.txt", text);
        CompileOptions options;
        options.from = DictionarySourceFormat::TabText;
        options.inputs = { m_folder / "words.txt" };
        return options;
    }

    // kind is set to -1 first, so a word that is not found leaves it at -1. The "(not found)"
    // string makes a failed lookup show up as a readable mismatch.
    std::u16string lookup(std::u16string_view word, int& kind)
    {
        std::int32_t entry = -1;
        kind = -1;
        if (!m_dictionary->lookup(word, entry, kind))
            return u"(not found)";
        return m_dictionary->articleText(entry);
    }

    // Leaves nothing behind: neither the output nor a partial file.
    void expectNoOutput()
    {
        EXPECT_FALSE(std::filesystem::exists(m_output));
        // A file named with ".part-" would be a build that was left half-written.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
            EXPECT_EQ(entry.path().string().find(".part-"), std::string::npos) << entry.path();
    }

    TemporaryFolder m_folder;
    std::filesystem::path m_output;
    CompileSummary m_summary;
    std::string m_error;
    std::unique_ptr<Dictionary> m_dictionary;
};

// Five headwords are read, and the empty line is not counted. book, Book and book share one key,
// so 5 − 2 merges = 3 entries. The merged article joins the parts with an empty line, in input
// order. The "\\n" in the source is a backslash and an n in the file, and it becomes a line break
// in the article.
TEST_F(CompileTest, EqualKeysMergeInSourceOrder)
{
    ASSERT_TRUE(build(tab("book\tкнига\ncat\tкошка\nBook\tbook /buk/\\nзапись\nbook\tтретья\n\nzebra\tзебра\n"))) << m_error;
    EXPECT_EQ(m_summary.headwordsRead, 5u);
    EXPECT_EQ(m_summary.entriesWritten, 3u);
    EXPECT_EQ(m_summary.merged, 2u);
    EXPECT_EQ(m_summary.skipped, 0u);
    EXPECT_EQ(m_summary.locale, EnglishLocale) << "English when nothing says otherwise";
    EXPECT_EQ(m_summary.fileSize, std::filesystem::file_size(m_output));
    int kind = -1;
    EXPECT_EQ(lookup(u"books", kind), u"book\nкнига\n\nbook  /buk/\nзапись\n\nbook\nтретья");
    EXPECT_EQ(kind, LookupKind::Exact);
    EXPECT_EQ(lookup(u"zebra", kind), u"zebra\nзебра");
}

// A block target of 20 bytes is small enough to put each of the three short entries in its own
// block, giving the 3 blocks checked below. The source's "\\\\" is two backslashes in the file,
// and they are stored as one.
TEST_F(CompileTest, TheSameInputGivesTheSameBytes)
{
    auto options = tab("one\tодин\ntwo\tдва\nthree\tтри\\\\четыре\n");
    options.blockTarget = 20;
    ASSERT_TRUE(build(options)) << m_error;
    const auto first = test::readFileBytes(m_output);
    // The opened dictionary is released before the same output path is written again.
    m_dictionary.reset();
    ASSERT_TRUE(build(options)) << m_error;
    EXPECT_EQ(test::readFileBytes(m_output), first);
    EXPECT_EQ(m_summary.blocks, 3u);
    int kind = -1;
    EXPECT_EQ(lookup(u"three", kind), u"three\nтри\\четыре");
}

TEST_F(CompileTest, ArticlesInAnotherCodePage)
{
    auto options = tab("кот\tкошка\nдом\tжилище\n");
    // With the Russian locale, "Кот" below finds "кот" whatever its case.
    options.localeTag = "ru";
    options.codePage = 1251;
    ASSERT_TRUE(build(options)) << m_error;
    EXPECT_EQ(m_dictionary->facts().codePage, 1251u);
    EXPECT_EQ(m_summary.locale, test::RussianLocale);
    int kind = -1;
    EXPECT_EQ(lookup(u"Кот", kind), u"кот\nкошка");
    // The article bytes are single-byte Cyrillic.
    std::int32_t entry = -1;
    ASSERT_TRUE(m_dictionary->lookup(u"кот", entry, kind));
    EXPECT_EQ(static_cast<DicqDictionary&>(*m_dictionary).articleBytes(entry), "\xEA\xEE\xF2\n\xEA\xEE\xF8\xEA\xE0");

    m_dictionary.reset();
    // A new output name, so the failed build can be shown to leave no latin.dicq behind.
    options.output = m_folder / "latin.dicq";
    options.codePage = 1252;
    EXPECT_FALSE(build(options));
    EXPECT_EQ(m_error, "the article of 'дом' holds U+0434, which code page 1252 cannot hold");
    expectNoOutput();
}

TEST_F(CompileTest, BadInputSaysWhereAndLeavesNoFile)
{
    struct Case {
        const char* what;
        std::function<CompileOptions()> options;
        std::string error; // the folder's path stands for "@"
    };
    const auto folder = m_folder.path().string();
    // Writes a dictd index and its gzipped data, and names only the index as input.
    auto dictd = [&](const std::string& index, const std::string& data) {
        test::writeFileBytes(m_folder / "d.index", index);
        test::writeGzipFile(m_folder / "d.dict.dz", data);
        CompileOptions options;
        options.from = DictionarySourceFormat::Dictd;
        options.inputs = { m_folder / "d.index" };
        return options;
    };
    const Case cases[] = {
        { "missing input", [&] { auto o = tab(""); o.inputs = { m_folder / "none.txt" }; return o; },
            "@/none.txt: File not found" },
        { "no tab", [&] { return tab("good\tline\nbad line\n"); }, "@/words.txt:2: no TAB between headword and article" },
        { "invalid UTF-8", [&] { return tab("good\tline\n\nbad\tli\xC3\x28ne\n"); },
            "@/words.txt:3: invalid UTF-8 (give the text's code page with --input-codepage)" },
        { "nothing in it", [&] { return tab("\n\n"); }, "no headwords to write" },
        { "unknown locale", [&] { auto o = tab("a\tb\n"); o.localeTag = "xx"; return o; },
            "unknown locale 'xx' (give a language tag such as en, ru or de with --locale)" },
        { "index cut short", [&] { return dictd("a\tA\tB\nb\tB", "xyz"); },
            "@/d.index:2: a headword, an offset and a length are needed (is the index cut short?)" },
        { "offset past the data", [&] { return dictd("a\tA\tC\nb\tC\tC\n", "xyz"); },
            "@/d.index:2: the article runs past the end of @/d.dict.dz (offset 2, length 2, data 3 bytes)" },
        { "not base-64", [&] { return dictd("a\tA\t*\n", "xyz"); },
            "@/d.index:1: the offset or length is not in dictd's base-64 digits" },
        { "invalid UTF-8 in an article", [&] { return dictd("a\tA\tE\nb\tE\tE\n", "a\nb\nc\nd\xFF"); },
            "@/d.dict.dz:4: invalid UTF-8 in the article of 'b' (@/d.index line 2) (give the text's code page with "
            "--input-codepage)" },
        { "no data file", [&] { auto o = dictd("a\tA\tB\n", "x"); std::filesystem::remove(m_folder / "d.dict.dz"); return o; },
            "@/d.dict.dz: File not found" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected = c.error;
        // The search resumes past the inserted folder, so a '@' inside the folder's own path is
        // not replaced again.
        for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at + folder.size()))
            expected.replace(at, 1, folder);
        EXPECT_FALSE(build(c.options()));
        EXPECT_EQ(m_error, expected);
        expectNoOutput();
    }
}

TEST_F(CompileTest, AFailedBuildKeepsAnEarlierOutput)
{
    ASSERT_TRUE(build(tab("a\tb\n"))) << m_error;
    m_dictionary.reset();
    const auto before = test::readFileBytes(m_output);
    // This build writes to the same out.dicq as the first one, and its failure must leave those
    // bytes as they were.
    EXPECT_FALSE(build(tab("a\tb\nno tab here\n")));
    EXPECT_EQ(test::readFileBytes(m_output), before);
}

TEST_F(CompileTest, DictdInCodePage1252)
{
    // 00databaseinfo is metadata and is not counted as a headword. The input code page turns the
    // single 0xE9 byte into é, and "CAFÉ" still finds it because case is ignored.
    test::writeDictd(m_folder.path(), "latin",
        { { "00databaseinfo", "about this" }, { "caf\xE9", "caf\xE9 \\ka-fay\\\ncoffee house\n" },
            { "na\xEFve", "na\xEFve\nsimple\n" } },
        false);
    CompileOptions options;
    options.from = DictionarySourceFormat::Dictd;
    // The dictionary's base name with no extension is enough to find its files.
    options.inputs = { m_folder / "latin" };
    options.inputCodePage = 1252;
    ASSERT_TRUE(build(options)) << m_error;
    EXPECT_EQ(m_summary.headwordsRead, 2u) << "metadata is not an article";
    int kind = -1;
    EXPECT_EQ(lookup(u"CAFÉ", kind), u"café  \\ka-fay\\\ncoffee house");
    EXPECT_EQ(kind, LookupKind::Exact);
}

TEST_F(CompileTest, DictdLocaleFromItsMetadata)
{
    test::writeDictd(m_folder.path(), "ru",
        { { "00databaselocale", "00databaselocale\n  ru_RU.UTF-8\n" }, { "кот", "кот\nкошка\n" } });
    CompileOptions options;
    options.from = DictionarySourceFormat::Dictd;
    options.inputs = { m_folder / "ru.dict.dz" };
    ASSERT_TRUE(build(options)) << m_error;
    EXPECT_EQ(m_summary.locale, test::RussianLocale);
    options.localeTag = "de";
    m_dictionary.reset();
    ASSERT_TRUE(build(options)) << m_error;
    // 0x407 is the locale that "de" gives, taking the place of the one read from the metadata.
    EXPECT_EQ(m_summary.locale, 0x407u) << "--locale wins";
}

TEST_F(CompileTest, StarDictFieldsAndSynonyms)
{
    using namespace std::string_literals;
    // Without a same-type sequence each field carries its type; with 64-bit offsets.
    test::writeStarDict(m_folder.path(), "typed",
        { { "book", "t" "buk\0"s "m" "книга\0"s "W" "\0\0\0\3abc"s "h" "<i>a</i> thing<br>to read\0"s },
            { "colour", "m" "цвет\0"s } },
        { { "color", 1 }, { "tome", 0 } }, "", true);
    CompileOptions options;
    options.from = DictionarySourceFormat::StarDict;
    options.inputs = { m_folder / "typed.ifo" };
    ASSERT_TRUE(build(options)) << m_error;
    EXPECT_EQ(m_summary.headwordsRead, 4u);
    int kind = -1;
    EXPECT_EQ(lookup(u"books", kind), u"book\nbuk\nкнига\na thing\nto read");
    EXPECT_EQ(lookup(u"color", kind), u"color\ncolour\nцвет");
    EXPECT_EQ(kind, LookupKind::Exact);
    EXPECT_EQ(lookup(u"tome", kind), u"tome\nbook\nbuk\nкнига\na thing\nto read");
    EXPECT_EQ(m_summary.entriesWritten, 4u);

    // A same-type sequence: the last field runs to the end of the data.
    m_dictionary.reset();
    // With the type sequence "mh", fields carry no type letter and are split at the 0 byte; the
    // last one has no terminator, and its <b> tags are stripped.
    test::writeStarDict(m_folder.path(), "same", { { "cat", "кошка\0кот"s }, { "dog", "собака\0<b>пёс</b>"s } }, {}, "mh");
    options.inputs = { m_folder / "same.idx" };
    ASSERT_TRUE(build(options)) << m_error;
    EXPECT_EQ(lookup(u"cat", kind), u"cat\nкошка\nкот");
    EXPECT_EQ(lookup(u"dog", kind), u"dog\nсобака\nпёс");
}

// Any file of a dictd or StarDict dictionary names the whole of it, so naming
// several of them ("pair.index pair.dict.dz", a shell's "star.*") reads it once;
// two dictionaries are still two.
TEST_F(CompileTest, ADictionaryNamedBySeveralOfItsFilesIsReadOnce)
{
    using enum DictionarySourceFormat;
    // The folder holds two dictd dictionaries, a StarDict one and a tab text, so the cases can
    // name one dictionary several ways or mix two.
    test::writeDictd(m_folder.path(), "pair", { { "cat", "cat\nкошка\n" }, { "dog", "dog\nсобака\n" } });
    test::writeDictd(m_folder.path(), "other", { { "cow", "cow\nкорова\n" } });
    test::writeStarDict(m_folder.path(), "star", { { "cat", "кошка" }, { "dog", "собака" } }, { { "kitten", 0 } }, "m");
    test::writeFileBytes(m_folder / "words.txt", "cat\tкошка\ndog\tсобака\n");
    struct Case {
        DictionarySourceFormat from;
        std::vector<std::string> files;
        std::uint64_t headwords;
    };
    // The expected counts: pair alone gives 2; pair with other gives 2 + 1 = 3; star gives 2 words
    // + 1 synonym = 3. A merged count of 0 shows that no file was read twice.
    const Case cases[] = {
        { Dictd, { "pair.index", "pair.dict.dz" }, 2 },
        { Dictd, { "pair", "./pair.index", "pair.dict.dz" }, 2 },
        { Dictd, { "pair.index", "other.index", "pair.dict.dz" }, 3 },
        { StarDict, { "star.dict.dz", "star.idx", "star.ifo", "star.syn" }, 3 },
        { TabText, { "words.txt", "./words.txt" }, 2 },
    };
    for (const auto& c : cases) {
        CompileOptions options;
        options.from = c.from;
        for (const auto& file : c.files)
            options.inputs.push_back(m_folder / file);
        m_dictionary.reset();
        ASSERT_TRUE(build(options)) << m_error;
        EXPECT_EQ(m_summary.headwordsRead, c.headwords) << c.files[0];
        EXPECT_EQ(m_summary.merged, 0u) << c.files[0];
        int kind = -1;
        EXPECT_EQ(lookup(u"cat", kind), u"cat\nкошка") << c.files[0];
    }
}

TEST_F(CompileTest, DamagedStarDictSaysWhere)
{
    using namespace std::string_literals;
    // The synonym points at entry 7 while the index holds only 1 entry.
    auto ifo = test::writeStarDict(m_folder.path(), "bad", { { "cat", "m" "кошка\0"s } }, { { "kitty", 7 } }, "");
    CompileOptions options;
    options.from = DictionarySourceFormat::StarDict;
    options.inputs = { ifo };
    EXPECT_FALSE(build(options));
    EXPECT_EQ(m_error, (m_folder / "bad.syn").string() + ": entry 1: refers to entry 7 of 1");
    expectNoOutput();

    // A StarDict index entry needs 8 bytes after the word, a 32-bit offset and a 32-bit size, and
    // only 6 are given. The bad .syn is still present, yet the index error is the one reported.
    std::string idx = std::string("cat\0", 4) + std::string("\0\0\0\0\0\0", 6);
    test::writeFileBytes(m_folder / "bad.idx", idx);
    EXPECT_FALSE(build(options));
    EXPECT_EQ(m_error, (m_folder / "bad.idx").string() + ": entry 1: the index is cut short");

    // A file with the .ifo header line but no wordcount fails differently from one without the
    // header at all.
    test::writeFileBytes(m_folder / "bad.ifo", "StarDict's dict ifo file\nversion=2.4.2\n");
    EXPECT_FALSE(build(options));
    EXPECT_EQ(m_error, (m_folder / "bad.ifo").string() + ": wordcount is missing or not a number");
    test::writeFileBytes(m_folder / "bad.ifo", "something else\n");
    EXPECT_FALSE(build(options));
    EXPECT_EQ(m_error, (m_folder / "bad.ifo").string() + ":1: not a StarDict .ifo file");
}

TEST_F(CompileTest, AGzipTrailerSetsAsideNoMoreThanItsBytesCanHold)
{
    const std::string text(100000, 'a');
    const auto path = m_folder / "words.dict.dz";
    test::writeGzipFile(path, text);
    const auto bytes = test::readFileBytes(path);
    std::string packed(bytes.begin(), bytes.end());
    // An honest trailer is the guess.
    EXPECT_EQ(dictsource::gzipSizeHint(packed), text.size());
    EXPECT_EQ(dictsource::readWholeFile(path), text);

    // A trailer claiming 4 GiB of a few bytes, as a damaged file may: the
    // room set aside is what deflate can make of them, and the file is refused.
    packed.replace(packed.size() - 4, 4, "\xff\xff\xff\xff");
    // With all four bytes set to 0xFF, the trailer claims just under 4 GiB. The hint is capped at
    // the packed size times MaxDeflateRatio instead.
    EXPECT_EQ(dictsource::gzipSizeHint(packed), packed.size() * dictsource::MaxDeflateRatio);
    test::writeFileBytes(path, packed);
    EXPECT_THROW(dictsource::readWholeFile(path), dictsource::SourceError);

    // Two bytes hold no trailer, so the hint is 0.
    EXPECT_EQ(dictsource::gzipSizeHint("\x1f\x8b"), 0u);
}

}
}
