// Books with soft hyphens, in UTF-8 and in windows-1251 (where the soft hyphen
// is the byte 0xAD), laid out and painted by zelbo as the reader does it: the
// pages come, and a soft hyphen shows only as the hyphen of a line broken at
// its place.

#include "encodings/Utf.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sstream>

namespace zelbo {
namespace {

// The paragraphs, "~" standing for a soft hyphen: in long and short texts,
// as a character reference of its own, across formatting, next to spaces.
const char* const Paragraphs[] = {
    "Ex~tra~or~di~na~ri~ly long words such as in~com~pre~hen~si~bil~i~ties and un~be~liev~able "
    "pa~ra~graphs keep go~ing on and on un~til the line has to break some~where in~side them.",
    "Su&#173;per&#173;cal&#173;i&#173;fra&#173;gil&#173;is&#173;tic ex&#xAD;pi&#xAD;ali&#xAD;do&#xAD;cious, "
    "<emphasis>ab~</emphasis>cd<strong>~ef</strong> gh ~ ij~ ~kl and more text to fill the line.",
    "Пре~крас~ное сло~во за~мы~сло~ва~то пере~но~сит~ся по сло~гам там, где ав~тор по~ста~вил знак.",
};

// windows-1251 for what the book holds: ASCII, Cyrillic letters, the soft hyphen.
std::string cp1251(std::string_view utf8)
{
    std::string out;
    for (char16_t c : utf8ToUtf16(utf8))
        out += static_cast<char>(c < 0x80 ? c : c == 0xAD ? 0xAD : 0xC0 + (c - 0x410));
    return out;
}

std::string book(bool softHyphens, bool windows1251)
{
    std::string body;
    for (const char* paragraph : Paragraphs) {
        std::string text = paragraph;
        for (std::size_t at; (at = text.find('~')) != std::string::npos;)
            text.replace(at, 1, softHyphens ? "\u00AD" : "");
        if (!softHyphens) {
            for (const char* reference : { "&#173;", "&#xAD;" }) {
                for (std::size_t at; (at = text.find(reference)) != std::string::npos;)
                    text.erase(at, 6);
            }
        }
        body += "<p>" + text + "</p>\n";
    }
    const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"") + (windows1251 ? "windows-1251" : "utf-8")
        + "\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\"><body><section>\n" + body
        + "</section></body></FictionBook>\n";
    return windows1251 ? cp1251(xml) : xml;
}

// The paragraphs as a reader reads them: tags gone, soft hyphens invisible,
// each stretch of spaces one space.
std::vector<std::string> expectedParagraphs()
{
    std::vector<std::string> out;
    for (const char* paragraph : Paragraphs) {
        std::string text;
        bool inTag = false;
        for (const char c : std::string_view(paragraph)) {
            inTag = c == '<' || (inTag && c != '>');
            if (!inTag && c != '>' && c != '~')
                text += c;
        }
        for (const char* reference : { "&#173;", "&#xAD;" }) {
            for (std::size_t at; (at = text.find(reference)) != std::string::npos;)
                text.erase(at, 6);
        }
        for (std::size_t at; (at = text.find("  ")) != std::string::npos;)
            text.erase(at, 1);
        out.push_back(text);
    }
    return out;
}

struct Line {
    int paragraph { 0 };
    std::string text;
};

// `zelbo layout` stops when it is done; a hang is cut off, and fails.
std::vector<Line> layout(const std::filesystem::path& path, const std::string& options)
{
    auto result = test::runCommand("timeout 60 '" + test::builtProgram("zelbo").string() + "' layout '" + path.string()
        + "' --size 160x640 --pages 20 " + options + " 2>/dev/null");
    EXPECT_EQ(result.status, 0) << options << (result.status == 124 ? ": it never finished" : "");
    std::vector<Line> lines;
    std::istringstream in(result.output);
    for (std::string row; std::getline(in, row);) {
        if (row.starts_with("page "))
            continue;
        // COLUMN<TAB>PARAGRAPH:OFFSET:BODY<TAB>X<TAB>HEIGHT<TAB>TEXT
        std::istringstream fields(row);
        std::string column, position, x, height, text;
        std::getline(fields, column, '\t');
        std::getline(fields, position, '\t');
        std::getline(fields, x, '\t');
        std::getline(fields, height, '\t');
        std::getline(fields, text);
        lines.push_back({ std::stoi(position), text });
    }
    return lines;
}

TEST(SoftHyphenPagesTest, LinesBreakAtSoftHyphensAndShowNoneElsewhere)
{
    test::TemporaryFolder folder;
    const std::vector<std::string> expected = expectedParagraphs();
    for (const bool windows1251 : { false, true }) {
        SCOPED_TRACE(windows1251 ? "windows-1251" : "UTF-8");
        const auto path = folder / (windows1251 ? "soft-1251.fb2" : "soft-utf8.fb2");
        test::writeFileBytes(path, book(true, windows1251));
        for (const bool hyphenate : { false, true }) {
            SCOPED_TRACE(hyphenate ? "hyphenation on" : "hyphenation off");
            const std::vector<Line> lines = layout(path, hyphenate ? "--hyphenate 1" : "--hyphenate 0");
            // The lines of each paragraph joined again: a line that ends with
            // the hyphen of a break continues the word on the next line.
            std::vector<std::string> joined;
            int brokenAtHyphens = 0;
            int last = -1;
            bool hyphenBefore = false;
            for (const Line& line : lines) {
                EXPECT_EQ(line.text.find("\u00AD"), std::string::npos) << line.text;
                const std::size_t dash = line.text.find('-');
                EXPECT_TRUE(dash == std::string::npos || dash + 1 == line.text.size())
                    << "a hyphen inside a line: " << line.text;
                if (line.paragraph != last) {
                    joined.emplace_back();
                    last = line.paragraph;
                } else if (!hyphenBefore) {
                    joined.back() += ' ';
                }
                hyphenBefore = line.text.ends_with('-');
                brokenAtHyphens += hyphenBefore ? 1 : 0;
                joined.back() += hyphenBefore ? line.text.substr(0, line.text.size() - 1) : line.text;
            }
            if (hyphenate)
                EXPECT_GT(brokenAtHyphens, 3);
            else
                EXPECT_EQ(brokenAtHyphens, 0);
            // The empty line the section starts with, then the paragraphs.
            ASSERT_EQ(joined.size(), expected.size() + 1);
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(joined[i + 1], expected[i]);
        }
    }
}

// With hyphenation off (the default) the soft hyphens change nothing that is
// painted: the page is the page of the same book without them.
TEST(SoftHyphenPagesTest, PaintedPagesAreThoseOfTheBookWithoutThem)
{
    test::TemporaryFolder folder;
    for (const bool windows1251 : { false, true }) {
        SCOPED_TRACE(windows1251 ? "windows-1251" : "UTF-8");
        QImage pages[2];
        for (const bool softHyphens : { true, false }) {
            const auto path = folder / (std::string(softHyphens ? "soft" : "plain") + ".fb2");
            const auto png = folder / (std::string(softHyphens ? "soft" : "plain") + ".png");
            test::writeFileBytes(path, book(softHyphens, windows1251));
            auto result = test::runCommand("QT_QPA_PLATFORM=offscreen timeout 60 '" + test::builtProgram("zelbo").string()
                + "' render '" + path.string() + "' -o '" + png.string() + "' --size 240x320 2>&1");
            ASSERT_EQ(result.status, 0) << result.output << (result.status == 124 ? "it never finished" : "");
            pages[softHyphens ? 0 : 1] = QImage(QString::fromStdString(png.string()));
        }
        ASSERT_EQ(pages[0].size(), QSize(240, 320));
        ASSERT_EQ(pages[1].size(), pages[0].size());
        // The clock at the bottom may move on between the two.
        for (int y = 0; y < pages[0].height() - 24; ++y) {
            for (int x = 0; x < pages[0].width(); ++x)
                ASSERT_EQ(pages[0].pixel(x, y), pages[1].pixel(x, y)) << x << "," << y;
        }
    }
}

}
}
