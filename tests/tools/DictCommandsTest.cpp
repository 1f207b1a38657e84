// zelbo dict, run as a user runs it: building dictionaries from dictd,
// StarDict and tab-separated text, and looking words up in them.

#include "dictionary/DicqWriter.h"
#include "tests/support/DictionarySources.h"
#include "tests/support/TestSupport.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zelbo {
namespace {

// A shell word: single quotes, with any single quote inside closed and reopened.
std::string quoted(const std::string& word)
{
    // Each single quote becomes '\'' (close, escaped quote, reopen), so the word always reaches
    // the program unchanged; it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string quoted(const std::filesystem::path& path)
{
    // A path is quoted through its string form, so spaces or quotes in temporary folders do no
    // harm.
    return quoted(path.string());
}

// Runs the built zelbo through the shell with the arguments as given, so callers must already have
// quoted them. With withErrors, stderr is merged into the output so error messages can be matched.
// Without it, stderr is thrown away so only stdout reaches parseLookup.
test::CommandResult zelbo(const std::string& arguments, bool withErrors = true)
{
    auto program = test::builtProgram("zelbo");
    return test::runCommand(quoted(program) + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null"));
}

// One answer of the lookup command. kind is what the tests below expect, such as "exact",
// "before-first" or "nearest".
struct Found {
    std::string kind;
    std::string headwordLine;
    std::string article; // its lines joined by '\n'
};

// The answers of zelbo dict lookup by word: a line "WORD<TAB>KIND<TAB>HEADWORD
// LINE", then the article's lines each after a tab.
std::map<std::string, Found> parseLookup(const std::string& output)
{
    // A line starting with a tab belongs to the entry read last; tab lines before any header are
    // dropped. The key is the text before the first tab. kind runs to the second tab, and
    // headwordLine is empty when there is no second tab. For "books\texact\tbook  [buk]" followed
    // by "\tbook  [buk]" and "\tкнига", the key "books" gets kind "exact" and an article of two
    // lines joined by '\n'.
    std::map<std::string, Found> found;
    Found* current = nullptr;
    bool firstLine = true;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('\t')) {
            if (!current)
                continue;
            // firstLine keeps a '\n' from going before an article's first line, so the article has
            // separators only between its lines.
            if (!firstLine)
                current->article += '\n';
            current->article += line.substr(1);
            firstLine = false;
            continue;
        }
        const std::size_t tab = line.find('\t');
        const std::size_t second = line.find('\t', tab + 1);
        Found& entry = found[line.substr(0, tab)];
        entry.kind = line.substr(tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1);
        entry.headwordLine = second == std::string::npos ? "" : line.substr(second + 1);
        current = &entry;
        // Each header starts a new article, so the next tab line is joined without a leading
        // break.
        firstLine = true;
    }
    return found;
}

// Runs of blanks and line breaks as one space, none at the ends.
std::string collapsed(const std::string& text)
{
    // A blank is added only after a non-blank, so leading runs vanish and inner runs shrink to one
    // space; "  a\n\tb  " becomes "a b" once the trailing space is trimmed below.
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Reads a whole gzip-format file through zlib, which also reads a dictzip .dz file. A file that
// cannot be opened gives an empty string, which the caller asserts against; a read error ends the
// loop and keeps what was read so far.
std::string gunzipFile(const std::filesystem::path& path)
{
    std::string bytes;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[65536];
    int got;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    gzclose(file);
    return bytes;
}

// Reads a dictd index number: base-64 digits in this alphabet, most significant first. "Bc" is 1 *
// 64 + 28 = 92.
std::uint64_t dictdNumber(const std::string& digits)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::uint64_t value = 0;
    for (char c : digits)
        value = value * 64 + alphabet.find(c);
    return value;
}

TEST(DictCommandsTest, EveryHeadwordOfFreeDictIsFoundWithItsArticles)
{
    ZELBO_CORPUS_FILE(index, "dict/freedict-eng-rus.index");
    const auto data = gunzipFile(index.parent_path() / "freedict-eng-rus.dict.dz");
    ASSERT_FALSE(data.empty());

    test::TemporaryFolder folder;
    // Builds with stderr merged, so the build's counts and any message can be checked in one
    // string.
    auto built = zelbo("dict build --from dictd --locale en " + quoted(index) + " -o " + quoted(folder / "fd.dicq"));
    ASSERT_EQ(built.status, 0) << built.output;
    // 1693 headwords read less the 9 merged gives the 1684 distinct headwords the index yields
    // below.
    EXPECT_NE(built.output.find("headwords read: 1693\n"), std::string::npos) << built.output;
    EXPECT_NE(built.output.find("merged: 9\n"), std::string::npos) << built.output;

    // Each headword with the articles the index gives it.
    std::map<std::string, std::vector<std::string>> articles;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(test::readFileBytes(index).data()),
        test::readFileBytes(index).size()));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string headword, offset, length;
        std::getline(fields, headword, '\t');
        std::getline(fields, offset, '\t');
        std::getline(fields, length, '\t');
        // 00database entries carry the database's own information rather than words, so they are
        // not looked up.
        if (headword.starts_with("00database"))
            continue;
        // Offset and length are dictd numbers into the unpacked data; a headword listed more than
        // once collects each of its articles, in index order.
        articles[headword].push_back(data.substr(dictdNumber(offset), dictdNumber(length)));
    }
    ASSERT_EQ(articles.size(), 1684u);

    std::string words;
    for (const auto& [headword, texts] : articles)
        words += " " + quoted(headword);
    // stderr is dropped so that parseLookup sees only answer lines.
    auto lookup = zelbo("dict lookup " + quoted(folder / "fd.dicq") + words, false);
    ASSERT_EQ(lookup.status, 0);
    const auto found = parseLookup(lookup.output);
    // Equal sizes mean one answer for each distinct headword and no extra answers.
    ASSERT_EQ(found.size(), articles.size());
    for (const auto& [headword, texts] : articles) {
        SCOPED_TRACE(headword);
        auto it = found.find(headword);
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->second.kind, "exact");
        // Each index article need only appear inside the shown article once blanks are collapsed,
        // so line breaks and indentation may differ between the two.
        const std::string shown = collapsed(it->second.article);
        for (const auto& text : texts)
            EXPECT_NE(shown.find(collapsed(text)), std::string::npos) << shown << "\nlacks\n" << text;
    }
    // A headword the index lists twice shows both articles, in index order.
    const std::string battle = found.at("battle").article;
    EXPECT_LT(battle.find("боевой"), battle.find("битва"));
    EXPECT_EQ(found.at("battle").headwordLine, "battle");
    // The headword line can differ from the word looked up: "abc" answers with a line that starts
    // "ABC".
    EXPECT_EQ(found.at("abc").headwordLine, "ABC  /eibiːsiː/");
}

TEST(DictCommandsTest, StarDictAndTabTextBuildAndLookUpLikeDictd)
{
    using namespace std::string_literals;
    test::TemporaryFolder folder;
    // The same five headwords in three formats. In StarDict, "volume" and "kitty" are given as
    // extra names of the first two articles; in the tab text a literal backslash-n breaks an
    // article's lines; the dictd articles carry their own headword line.
    auto ifo = test::writeStarDict(folder.path(), "en-ru",
        { { "book", "<b>book</b> [buk]<br>книга"s }, { "cat", "кошка<br>кот"s }, { "run", "бежать"s } },
        { { "volume", 0 }, { "kitty", 1 } }, "h");
    test::writeFileBytes(folder / "en-ru.txt", "book\tbook [buk]\\nкнига\ncat\tкошка\\nкот\nrun\tбежать\n"
                                               "volume\tvolume\\nbook  [buk]\\nкнига\nkitty\tkitty\\ncat\\nкошка\\nкот\n");
    test::writeDictd(folder.path(), "dictd",
        { { "book", "book [buk]\nкнига\n" }, { "cat", "cat\nкошка\nкот\n" }, { "run", "run\nбежать\n" },
            { "volume", "volume\nbook  [buk]\nкнига\n" }, { "kitty", "kitty\ncat\nкошка\nкот\n" } });

    // Each format's lookup output is kept so that all three can be compared byte for byte at the
    // end.
    std::string answers[3];
    const std::string inputs[3] = { "--from stardict " + quoted(ifo), "--from tab " + quoted(folder / "en-ru.txt"),
        "--from dictd " + quoted(folder / "dictd.index") };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(inputs[i]);
        auto output = folder / ("out" + std::to_string(i) + ".dicq");
        auto built = zelbo("dict build " + inputs[i] + " -o " + quoted(output));
        ASSERT_EQ(built.status, 0) << built.output;
        // Five headwords read and five entries written, the two extra StarDict names included.
        EXPECT_NE(built.output.find("headwords read: 5\nentries written: 5\n"), std::string::npos) << built.output;
        // "books", "cats", "running" and "volumes" must reach their base entries as exact answers.
        // "aardvark" sorts before every key, and "zzz" is answered with the last entry, "volume".
        auto lookup = zelbo("dict lookup " + quoted(output) + " books cats running volumes kitty aardvark zzz");
        EXPECT_EQ(lookup.status, 0);
        answers[i] = lookup.output;
    }
    EXPECT_EQ(answers[0],
        "books\texact\tbook  [buk]\n\tbook  [buk]\n\tкнига\n"
        "cats\texact\tcat\n\tcat\n\tкошка\n\tкот\n"
        "running\texact\trun\n\trun\n\tбежать\n"
        "volumes\texact\tvolume\n\tvolume\n\tbook  [buk]\n\tкнига\n"
        "kitty\texact\tkitty\n\tkitty\n\tcat\n\tкошка\n\tкот\n"
        "aardvark\tbefore-first\tbook  [buk]\n\tbook  [buk]\n\tкнига\n"
        "zzz\tnearest\tvolume\n\tvolume\n\tbook  [buk]\n\tкнига\n");
    // The tab text and dictd builds must print exactly what the StarDict build prints.
    EXPECT_EQ(answers[1], answers[0]) << "tab-separated text";
    EXPECT_EQ(answers[2], answers[0]) << "dictd";
}

TEST(DictCommandsTest, InfoAndCheck)
{
    test::TemporaryFolder folder;
    test::writeFileBytes(folder / "ru.txt", "кот\tкошка\nдом\tжилище\\nздание\n");
    auto dictionary = folder / "ru.dicq";
    // Builds a two-entry dictionary with an explicit locale and code page, which info must then
    // report.
    ASSERT_EQ(zelbo("dict build --from tab --locale ru --codepage 1251 " + quoted(folder / "ru.txt") + " -o " + quoted(dictionary)).status, 0);
    auto info = zelbo("dict info " + quoted(dictionary));
    EXPECT_EQ(info.status, 0);
    // The expected text borrows the output's own tail after "Largest block: ", so only the lines
    // before it are pinned; the file size in that tail is checked against the file on disk.
    EXPECT_EQ(info.output, "Locale: 0x0419 (ru_RU)\nCode page: 1251 (ANSI - Cyrillic)\nEntries: 2\nBlocks: 1\n"
                           "Display lines: 7\nLargest block: " + info.output.substr(info.output.find("Largest block: ") + 15));
    EXPECT_NE(info.output.find("File size: " + std::to_string(std::filesystem::file_size(dictionary)) + " bytes\n"),
        std::string::npos);
    auto check = zelbo("dict check " + quoted(dictionary));
    EXPECT_EQ(check.status, 0);
    // check exits 0 only when every line says yes.
    EXPECT_EQ(check.output, "entries: 2\nkeys ascending: yes\nblock keys match their first entries: yes\n"
                            "keys equal to this machine's collator keys: yes\n");

    // Keys another collation made: here the headwords' own bytes.
    DicqWriter writer(0x409, 65001);
    for (const char* word : { "apple", "book", "cat" })
        writer.add(word, std::string(word) + "\narticle");
    std::ostringstream image;
    DicqWriter::Result result;
    // finish writes the whole dictionary image into the stream, and the image is saved as a file
    // for the command to read.
    ASSERT_TRUE(writer.finish(image, result));
    test::writeFileBytes(folder / "foreign.dicq", image.str());
    check = zelbo("dict check " + quoted(folder / "foreign.dicq"));
    // A collator mismatch makes check exit 1; it names how many keys differ, the first of them,
    // and tells the user to rebuild.
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.output.find("keys ascending: yes\n"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("keys equal to this machine's collator keys: no, 3 of 3 differ (the first: entry 0, 'apple')"),
        std::string::npos) << check.output;
    EXPECT_NE(check.output.find("rebuild the dictionary with zelbo dict build"), std::string::npos) << check.output;
}

TEST(DictCommandsTest, BadCommandLinesAndFiles)
{
    test::TemporaryFolder folder;
    test::writeFileBytes(folder / "words.txt", "a\tb\n");
    // The second line of bad.txt has no tab, which is the one file error a build of it can meet.
    test::writeFileBytes(folder / "bad.txt", "a\tb\nno tab\n");
    // Begins with "DICq" but holds nothing else, so it must be rejected as an invalid dictionary.
    test::writeFileBytes(folder / "not.dicq", "DICq and nothing more");
    const std::string words = quoted(folder / "words.txt");
    const std::string out = quoted(folder / "out.dicq");
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // Status 2 is for a bad command line and 1 for a bad or missing file. Each message is found as
    // a substring, so extra text around it is allowed.
    const Case cases[] = {
        { "dict", 2, "build, lookup, info or check is needed" },
        { "dict frob", 2, "unknown dict action 'frob'" },
        { "dict build " + words + " -o " + out, 2, "--from dictd, stardict or tab is needed" },
        { "dict build --from xml " + words + " -o " + out, 2, "--from takes dictd, stardict or tab, not 'xml'" },
        { "dict build --from tab " + words, 2, "-o OUT.dicq is needed" },
        { "dict build --from tab -o " + out, 2, "an input is needed" },
        { "dict build --from tab --codepage 12 " + words + " -o " + out, 2, "--codepage takes a code page of zelbo codepages, not 12" },
        { "dict build --from tab --level 3 " + words + " -o " + out, 2, "unknown option --level" },
        { "dict build --from tab " + quoted(folder / "bad.txt") + " -o " + out, 1,
            (folder / "bad.txt").string() + ":2: no TAB between headword and article" },
        { "dict lookup " + out, 2, "a dictionary and at least one word are needed" },
        { "dict lookup " + quoted(folder / "not.dicq") + " word", 1, (folder / "not.dicq").string() + ": Invalid dictionary file" },
        { "dict info " + quoted(folder / "none.dicq"), 1, (folder / "none.dicq").string() + ": File not found" },
        { "dict check", 2, "a dictionary is needed" },
    };
    for (const Case& c : cases) {
        auto result = zelbo(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << ": " << result.output;
        // No case may leave an output file, not even the build that fails partway through bad.txt.
        EXPECT_FALSE(std::filesystem::exists(folder / "out.dicq")) << c.arguments;
    }
}

}
}
