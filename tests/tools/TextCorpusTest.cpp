// `zelbo text` on real books against a reference splitter written here from
// the rules alone: a look-back over the raw bytes instead of a shift
// register, glibc's iconv instead of the code page table, and normalisation
// done on the UTF-8 result.

#include "encodings/CodePageTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

namespace zelbo {
namespace {

constexpr std::size_t Cap = 4096;

// Where a full paragraph of UTF-8 is cut: after the last character that it
// holds whole, found by walking its sequences from the start.
std::size_t utf8Cut(const std::vector<unsigned char>& paragraph)
{
    std::size_t at = 0;
    while (at < paragraph.size()) {
        unsigned lead = paragraph[at];
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (at + length > paragraph.size())
            return at;
        at += length;
    }
    return at;
}

std::vector<std::vector<unsigned char>> referenceSplit(const std::vector<unsigned char>& bytes, int format, bool utf8)
{
    auto before = [&](std::size_t i, std::size_t k) -> unsigned { return i >= k ? bytes[i - k] : 0; };
    std::vector<std::vector<unsigned char>> paragraphs;
    std::vector<unsigned char> current;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned b = bytes[i];
        if (current.size() == Cap) {
            std::size_t cut = utf8 ? utf8Cut(current) : Cap;
            paragraphs.emplace_back(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(cut));
            current.erase(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(cut));
            current.push_back(static_cast<unsigned char>(b));
            continue;
        }
        bool twoLineFeeds = b == '\n' && before(i, 1) == '\n';
        bool twoCrLf = b == '\n' && before(i, 1) == '\r' && before(i, 2) == '\n' && before(i, 3) == '\r';
        bool twoReturns = b == '\r' && before(i, 1) == '\r';
        bool layout = false;
        switch (format) {
        case 0: layout = b == '\n'; break;
        case 1: layout = b == ' ' && before(i, 1) == '\n'; break;
        case 2: layout = b == '\r'; break;
        case 3: layout = b == ' ' && before(i, 1) == '\r'; break;
        }
        if (twoLineFeeds || twoCrLf || twoReturns || layout) {
            paragraphs.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<unsigned char>(b));
        }
    }
    paragraphs.push_back(current);
    return paragraphs;
}

// Decodes with iconv; an undecodable byte, or a sequence cut off at the end,
// becomes one U+FFFD.
std::string toUtf8(iconv_t converter, const std::vector<unsigned char>& bytes)
{
    std::string out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char buffer[4 * Cap];
        char* outPointer = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t result = iconv(converter, &in, &inLeft, &outPointer, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPointer - buffer));
        if (result == static_cast<std::size_t>(-1)) {
            if (errno == EILSEQ) {
                out += "\xEF\xBF\xBD";
                ++in;
                --inLeft;
                iconv(converter, nullptr, nullptr, nullptr, nullptr);
            } else if (errno == EINVAL) {
                out += "\xEF\xBF\xBD";
                break;
            }
        }
    }
    return out;
}

// Soft hyphens go; runs of bytes up to the space separate words.
std::string normalise(std::string text)
{
    for (std::size_t at; (at = text.find("\xC2\xAD")) != std::string::npos;)
        text.erase(at, 2);
    std::string out;
    std::string word;
    for (char c : text + ' ') {
        if (static_cast<unsigned char>(c) <= 0x20) {
            if (!word.empty())
                out += (out.empty() ? "" : " ") + word;
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    if (start < text.size())
        result.push_back(text.substr(start));
    return result;
}

std::string withoutSpaces(std::string text)
{
    std::erase(text, ' ');
    return text;
}

// Whether two books hold the same paragraphs where the 4096-byte cap cut a
// long paragraph into pieces in one of them, or elsewhere in the other: the
// paragraphs are grouped so that each group of one book reads as the
// matching group of the other (the spaces at the cuts aside), and only
// paragraphs longer than `longer` characters come in more than one piece.
::testing::AssertionResult sameParagraphsUpToCapCuts(const std::vector<std::string>& left,
    const std::vector<std::string>& right, std::size_t longer)
{
    std::size_t i = 0, j = 0;
    while (i < left.size() && j < right.size()) {
        if (left[i] == right[j]) {
            ++i;
            ++j;
            continue;
        }
        std::string a = withoutSpaces(left[i++]);
        std::string b = withoutSpaces(right[j++]);
        while (a != b && i <= left.size() && j <= right.size()) {
            if (a.size() < b.size() && i < left.size())
                a += withoutSpaces(left[i++]);
            else if (b.size() < a.size() && j < right.size())
                b += withoutSpaces(right[j++]);
            else
                break;
        }
        if (a != b)
            return ::testing::AssertionFailure() << "paragraphs differ near " << i << " / " << j;
        if (a.size() <= longer)
            return ::testing::AssertionFailure() << "a short paragraph was cut near " << i << " / " << j;
    }
    if (i != left.size() || j != right.size())
        return ::testing::AssertionFailure() << "one book has paragraphs the other lacks";
    return ::testing::AssertionSuccess();
}

std::size_t count(const std::string& text, std::string_view what)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++found;
    return found;
}

// The same book in several encodings reads alike with automatic choices:
// the same paragraphs, no replacement characters, no byte order mark.
TEST(TextCorpusTest, CopiesInOtherEncodingsReadAlike)
{
    const struct {
        const char* reference;
        const char* copy;
    } pairs[] = {
        { "txt/ru/gogol_viy.cp866.crlf.txt", "txt/ru/gogol_viy.utf8-bom.txt" },
        { "txt/ru/gogol_viy.utf8-bom.txt", "txt/ru/gogol_viy.utf16le-bom.txt" },
        { "txt/ru/tolstoy_anna_karenina.koi8r.txt", "txt/ru/tolstoy_anna_karenina.utf8.txt" },
    };
    auto program = test::builtProgram("zelbo");
    for (const auto& pair : pairs) {
        auto reference = test::corpusFile(pair.reference);
        auto copy = test::corpusFile(pair.copy);
        if (!reference || !copy) {
            std::cout << "corpus file " << pair.copy << " or its copy is not here; skipped\n";
            continue;
        }
        SCOPED_TRACE(pair.copy);
        auto referenceRun = test::runCommand("'" + program.string() + "' text '" + reference->string() + "'");
        auto copyRun = test::runCommand("'" + program.string() + "' text '" + copy->string() + "'");
        ASSERT_EQ(referenceRun.status, 0);
        ASSERT_EQ(copyRun.status, 0);
        EXPECT_EQ(count(copyRun.output, "\xEF\xBF\xBD"), 0u) << "U+FFFD";
        EXPECT_EQ(count(copyRun.output, "\xEF\xBB\xBF"), 0u) << "a byte order mark";
        auto referenceParagraphs = lines(referenceRun.output);
        auto copyParagraphs = lines(copyRun.output);
        ASSERT_GT(referenceParagraphs.size(), 200u) << "a text of lines, not 4096-byte slices";
        EXPECT_TRUE(sameParagraphsUpToCapCuts(referenceParagraphs, copyParagraphs, 1024));
    }
}

TEST(TextCorpusTest, GutenbergTextIsReadAsUtf8PastItsAsciiHeader)
{
    ZELBO_CORPUS_FILE(path, "txt/en/tolstoy_war_and_peace_en_gutenberg2600.utf8.txt");
    auto run = test::runCommand("'" + test::builtProgram("zelbo").string() + "' text '" + path.string() + "'");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("\xE2\x80\x9CWell, Prince"), std::string::npos);
    EXPECT_EQ(count(run.output, "\xC3\xA2\xE2\x82\xAC"), 0u) << "mojibake of a curly quote";
    EXPECT_NE(run.output.find("Nat\xC3\xA1sha"), std::string::npos) << "an accented name";
}

TEST(TextCorpusTest, ZelboTextMatchesAReferenceSplitterOnRealBooks)
{
    struct Case {
        const char* book;
        int format;
        std::uint32_t codePage;
        const char* iconvName;
        bool automatic; // also open with automatic choices, which must pick these
    };
    const Case cases[] = {
        { "txt/ru/pushkin_kapitanskaya_dochka.utf8.txt", 0, 65001, "UTF-8", true }, // LF, lines beyond the cap
        { "txt/ru/tolstoy_anna_karenina.utf8.txt", 0, 65001, "UTF-8", true }, // 19 lines beyond the cap
        { "txt/ru/dostoevsky_idiot.cp1251.crlf.txt", 0, 1251, "CP1251", true }, // CR LF
        { "txt/ru/dostoevsky_idiot.cp1251.crlf.txt", 3, 1251, "CP1251", false }, // blank lines only
        { "txt/ru/gogol_viy.cp866.crlf.txt", 2, 866, "CP866", false },
        { "txt/ru/bulgakov_zapiski_yunogo_vracha.librutxt.cp1251.txt", 1, 1251, "CP1251", false }, // hard-wrapped
    };
    auto program = test::builtProgram("zelbo");
    for (const Case& c : cases) {
        auto path = test::corpusFile(c.book);
        if (!path) {
            std::cout << "corpus file " << c.book << " is not here; skipped\n";
            continue;
        }
        SCOPED_TRACE(std::string(c.book) + " format " + std::to_string(c.format));
        iconv_t converter = iconv_open("UTF-8", c.iconvName);
        ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
        std::vector<std::string> expected;
        for (const auto& paragraph : referenceSplit(test::readFileBytes(*path), c.format, c.codePage == 65001))
            expected.push_back(normalise(toUtf8(converter, paragraph)));
        iconv_close(converter);
        ASSERT_GT(expected.size(), 10u);

        std::int32_t row = codePageTable().indexOfCodePage(c.codePage);
        ASSERT_GE(row, 0);
        std::string command = "'" + program.string() + "' text '" + path->string() + "'";
        auto explicitRun = test::runCommand(command + " --format " + std::to_string(c.format) + " --encoding " + std::to_string(row));
        ASSERT_EQ(explicitRun.status, 0);
        auto actual = lines(explicitRun.output);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "paragraph " << i;

        if (c.automatic) {
            auto automaticRun = test::runCommand(command);
            ASSERT_EQ(automaticRun.status, 0);
            EXPECT_EQ(automaticRun.output, explicitRun.output) << "automatic choices";
        }
    }
}

}
}
