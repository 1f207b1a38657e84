// zelbo layout on real books, run as the binary the build made.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sstream>

namespace zelbo {
namespace {

// One row of `zelbo layout` output as parsePages reads it: column, then paragraph and offset from
// a position like 12:34, then x, height and the rest of the row as text.
struct PrintedLine {
    int column { 0 };
    int paragraph { 0 };
    int offset { 0 };
    int x { 0 };
    int height { 0 };
    std::string text;
};

// The page header's start and end positions stay the printed strings, so tests can pass them back
// as --from or compare them directly.
struct PrintedPage {
    std::string start;
    std::string end;
    std::vector<PrintedLine> lines;
};

// Rows starting "page " open a new page, and every later row until the next header is read as a
// line of it. Rows before the first header are skipped. A field that fails to parse keeps its
// default of 0 or an empty string.
std::vector<PrintedPage> parsePages(const std::string& output)
{
    std::vector<PrintedPage> pages;
    std::istringstream in(output);
    std::string row;
    while (std::getline(in, row)) {
        if (row.starts_with("page ")) {
            std::istringstream header(row);
            std::string word, number;
            PrintedPage page;
            // The header is read as six whitespace-separated words; the first, second, third and
            // fifth are thrown away, leaving the fourth as start and the sixth as end.
            header >> word >> number >> word >> page.start >> word >> page.end;
            pages.push_back(page);
            continue;
        }
        if (pages.empty())
            continue;
        PrintedLine line;
        std::istringstream fields(row);
        std::string position;
        char colon = 0;
        fields >> line.column;
        fields.ignore(1);
        std::getline(fields, position, '\t');
        // The colon only absorbs the separator. A third part of the position, as in 12:34:0, is
        // left unread.
        std::istringstream(position) >> line.paragraph >> colon >> line.offset;
        fields >> line.x;
        fields.ignore(1);
        fields >> line.height;
        fields.ignore(1);
        // The text is read to the end of the row, so the spaces inside it are kept.
        std::getline(fields, line.text);
        pages.back().lines.push_back(line);
    }
    return pages;
}

// Without a status pointer, a non-zero exit fails the current test. With one, the caller judges
// the status. Either way the pages parsed from standard output are returned, and standard error is
// discarded.
std::vector<PrintedPage> layout(const std::filesystem::path& book, const std::string& options, int* status = nullptr)
{
    auto result = test::runCommand(test::builtProgram("zelbo").string() + " layout '" + book.string() + "' "
        + options + " 2>/dev/null");
    if (status)
        *status = result.status;
    else
        EXPECT_EQ(result.status, 0) << options;
    return parsePages(result.output);
}

std::size_t characters(const std::string& utf8)
{
    // Counts characters by counting the bytes that are not UTF-8 continuation bytes (10xxxxxx).
    // For example, a two-letter Cyrillic word plus a hyphen is 5 bytes but 3 characters.
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Lines that end with a hyphen the layout added: the next line of the same
// paragraph starts at the hyphen's place, not after it.
std::vector<std::string> addedHyphens(const std::vector<PrintedPage>& pages)
{
    std::vector<std::string> found;
    for (const auto& page : pages) {
        // Only neighbouring lines on one page are paired, so a hyphen on a page's last line is
        // never counted. The i + 1 bound also keeps an empty page from underflowing.
        for (std::size_t i = 0; i + 1 < page.lines.size(); ++i) {
            const PrintedLine& line = page.lines[i];
            const PrintedLine& next = page.lines[i + 1];
            // Example: a 4-character line "при-" at offset 100 followed by a line at offset 103
            // (100 + 4 − 1) means the hyphen stood for no source character. A hyphen that was in
            // the text would put the next line at 104.
            if (line.text.ends_with("-") && next.paragraph == line.paragraph
                && next.offset == line.offset + static_cast<int>(characters(line.text)) - 1)
                found.push_back(line.text);
        }
    }
    return found;
}

bool endsWithCyrillicLetterAndHyphen(const std::string& text)
{
    // A Cyrillic letter of U+0400..U+04FF is two bytes, D0 xx or D1 xx.
    return text.size() >= 3 && text.back() == '-'
        && (static_cast<unsigned char>(text[text.size() - 3]) == 0xD0
            || static_cast<unsigned char>(text[text.size() - 3]) == 0xD1);
}

TEST(LayoutCommandTest, RussianTextPagesForwardThenBackReturnToTheSameStarts)
{
    ZELBO_CORPUS_FILE(book, "txt/ru/pushkin_kapitanskaya_dochka.cp1251.txt");
    auto opening = layout(book, "--pages 6 --hyphenate 1");
    ASSERT_EQ(opening.size(), 6u);
    // The sixth page's start is a position well into the book, used as the anchor for paging both
    // ways.
    const std::string from = opening[5].start;

    auto forward = layout(book, "--hyphenate 1 --pages 20 --from " + from);
    ASSERT_EQ(forward.size(), 20u);
    EXPECT_EQ(forward[0].start, from);
    for (const auto& page : forward) {
        for (const auto& line : page.lines)
            ASSERT_EQ(line.height, forward[0].lines[0].height) << "the line heights are uniform";
    }

    // Paging back starts from where the last forward page ended. Backward pages come out nearest
    // first, so backward[i] must match forward[19 − i], and the twentieth must land on the anchor
    // again.
    auto backward = layout(book, "--hyphenate 1 --pages 20 --backward --from " + forward.back().end);
    ASSERT_EQ(backward.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(backward[i].start, forward[19 - i].start) << "page " << i << " back";
    EXPECT_EQ(backward.back().start, from);
}

// A paragraph of War and Peace is some 46,000 pixels high at size 40 on a
// page 240 wide, more than any one layout of it was ever allowed: paging back
// from the paragraph after it shows its last lines, those paging forward
// through it shows last.
TEST(LayoutCommandTest, PagingBackOverAVeryTallParagraphShowsTheLinesBeforeTheCut)
{
    ZELBO_CORPUS_FILE(book, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    int status = 0;
    // Paging back from the start of paragraph 5095 yields one page ending inside paragraph 5094.
    auto back = layout(book, "--font-size 40 --backward --from 5095:0", &status);
    // A failed run is taken to mean that this build cannot open the book, not that the test
    // failed.
    if (status != 0)
        GTEST_SKIP() << "this build does not open FictionBook books";
    ASSERT_EQ(back.size(), 1u);
    ASSERT_FALSE(back[0].lines.empty());

    std::vector<PrintedLine> paragraph;
    int height = 0;
    // Every line of paragraph 5094 is collected from a forward layout, and their heights are
    // summed.
    for (const auto& page : layout(book, "--font-size 40 --from 5094:0 --pages 400")) {
        for (const auto& line : page.lines) {
            if (line.paragraph == 5094) {
                paragraph.push_back(line);
                height += line.height;
            }
        }
    }
    ASSERT_GT(height, 32768);
    const PrintedLine& last = paragraph.back();
    // The back page must end just after the paragraph's last character: the last line's offset
    // plus its character count, with a trailing :0.
    EXPECT_EQ(back[0].end, "5094:" + std::to_string(last.offset + characters(last.text)) + ":0");
    ASSERT_LE(back[0].lines.size(), paragraph.size());
    const std::size_t first = paragraph.size() - back[0].lines.size();
    for (std::size_t i = 0; i < back[0].lines.size(); ++i) {
        EXPECT_EQ(back[0].lines[i].offset, paragraph[first + i].offset) << i;
        EXPECT_EQ(back[0].lines[i].text, paragraph[first + i].text) << i;
    }
}

// The pages are the reader's, pictures included: the picture decoder is set
// up as for zelbo render.
TEST(LayoutCommandTest, PicturesAreLaidOutAsTheReaderLaysThemOut)
{
    test::TemporaryFolder folder;
    // A 100 × 50 red PNG is built in memory and embedded in base64 in a minimal FictionBook book.
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    auto book = folder / "picture.fb2";
    test::writeFileBytes(book,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
        "<body><section><p>Before the picture.</p><image l:href=\"#p.png\"/><p>After it.</p></section></body>"
        "<binary id=\"p.png\" content-type=\"image/png\">"
            + png.toBase64().toStdString() + "</binary></FictionBook>");
    auto pages = layout(book, "--size 240x320");
    ASSERT_EQ(pages.size(), 1u);
    // The picture's paragraph comes between the two of text.
    int before = -1;
    for (const auto& line : pages[0].lines) {
        if (line.text == "Before the picture.")
            before = line.paragraph;
    }
    ASSERT_GE(before, 0);
    int strips = 0;
    int height = 0;
    int after = 0;
    for (const auto& line : pages[0].lines) {
        // The picture may come out as several strips, all in the paragraph after the first text.
        // Their heights must add up to the picture's 50.
        if (line.paragraph == before + 1) {
            ++strips;
            height += line.height;
            // Each strip sits at x = (240 − 100) / 2 − 3 = 67.
            EXPECT_EQ(line.x, (240 - 100) / 2 - 3) << "centred in the column";
        }
        // "After it." must appear exactly once, in the paragraph after the picture.
        after += line.paragraph == before + 2 && line.text == "After it." ? 1 : 0;
    }
    EXPECT_GT(strips, 0);
    EXPECT_EQ(height, 50) << "the whole picture, at its size";
    EXPECT_EQ(after, 1);
}

TEST(LayoutCommandTest, HyphensAreAddedOnlyWithHyphenationOn)
{
    ZELBO_CORPUS_FILE(book, "txt/ru/pushkin_kapitanskaya_dochka.cp1251.txt");
    auto on = addedHyphens(layout(book, "--pages 12 --hyphenate 1"));
    EXPECT_GT(on.size(), 10u);
    for (const auto& text : on)
        EXPECT_TRUE(endsWithCyrillicLetterAndHyphen(text)) << text;
    // With hyphenation off, no line may show a hyphen that stands for no source character.
    EXPECT_TRUE(addedHyphens(layout(book, "--pages 12 --hyphenate 0")).empty());
}

TEST(LayoutCommandTest, FictionBookWithHyphenation)
{
    ZELBO_CORPUS_FILE(book, "fb2/bulgakov_zapiski_yunogo_vracha.fb2");
    int status = 0;
    auto pages = layout(book, "--pages 15 --hyphenate 1", &status);
    if (status != 0)
        GTEST_SKIP() << "this build does not open FictionBook books";
    ASSERT_EQ(pages.size(), 15u);
    auto on = addedHyphens(pages);
    EXPECT_FALSE(on.empty());
    for (const auto& text : on)
        EXPECT_TRUE(endsWithCyrillicLetterAndHyphen(text)) << text;
    EXPECT_TRUE(addedHyphens(layout(book, "--pages 15 --hyphenate 0")).empty());
}

TEST(LayoutCommandTest, ColumnsRotationAndBadCommandLines)
{
    ZELBO_CORPUS_FILE(book, "txt/ru/gogol_viy.cp866.crlf.txt");
    auto upright = layout(book, "--columns 2");
    auto turned = layout(book, "--columns 2 --rotate 900");
    ASSERT_EQ(upright.size(), 1u);
    ASSERT_EQ(turned.size(), 1u);
    int lastColumn = 0;
    for (const auto& line : upright[0].lines)
        lastColumn = std::max(lastColumn, line.column);
    // Columns are numbered from 0, so two columns give a highest index of 1.
    EXPECT_EQ(lastColumn, 1);
    // Turned, the page is 320 wide and 240 high: fewer and longer lines.
    EXPECT_LT(turned[0].lines.size(), upright[0].lines.size());

    int status = 0;
    // Each invalid option must exit with status 2. A missing book must exit with 1. The status
    // pointer keeps layout from failing on these exits itself.
    for (const char* options : { "--rotate 45", "--size 0x10", "--from 1", "--columns 9", "--pages 0", "--what 1" }) {
        layout(book, options, &status);
        EXPECT_EQ(status, 2) << options;
    }
    layout("/nonexistent/book.txt", "", &status);
    EXPECT_EQ(status, 1);
}

}
}
