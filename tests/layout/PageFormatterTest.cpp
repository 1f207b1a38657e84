#include "layout/PageFormatter.h"
#include "layout/PageGeometry.h"

#include "reading/Book.h"
#include "tests/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace zelbo {
namespace {

using test::FakeDocument;
using test::lineText;

// Words of four letters: ten characters fill the 50-pixel line of the fixture.
std::u16string words(std::int32_t count, char16_t letter = u'a')
{
    std::u16string text;
    for (std::int32_t i = 0; i < count; ++i) {
        if (i)
            text += u' ';
        text += std::u16string(4, static_cast<char16_t>(letter + i % 20));
    }
    return text;
}

class PageFormatterTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    // Column 56 wide with margin 3: 50-pixel lines of 10 characters, 10 pixels high.
    void open(std::unique_ptr<FakeDocument> document, std::int32_t height = 30, std::int32_t columns = 1)
    {
        m_document = document.get();
        book = Book::forDocument(books.context, std::move(document), "fake.txt");
        formatter = std::make_unique<PageFormatter>(*book);
        formatter->setGeometry(56, 3, height, columns, 0);
    }

    // Paragraph lengths in lines: each paragraph of n lines has 2n four-letter words.
    void openLines(std::vector<std::int32_t> linesPerParagraph, std::int32_t height = 30, std::int32_t columns = 1)
    {
        auto document = std::make_unique<FakeDocument>();
        char16_t letter = u'a';
        for (std::int32_t n : linesPerParagraph)
            document->add(n == 0 ? u"" : words(2 * n, letter++));
        open(std::move(document), height, columns);
    }

    bool forward(Position p)
    {
        DrawContext context(cache, device);
        return formatter->formatForward(context, p);
    }
    bool backward(Position p, Position anchor = {})
    {
        DrawContext context(cache, device);
        return formatter->formatBackward(context, p, anchor);
    }
    bool containing(Position p)
    {
        DrawContext context(cache, device);
        return formatter->formatContaining(context, p);
    }
    std::vector<Position> lineStarts() const
    {
        std::vector<Position> starts;
        for (const auto& line : formatter->lines())
            starts.push_back(line.position);
        return starts;
    }

    std::unique_ptr<Book> book;
    std::unique_ptr<PageFormatter> formatter;
    FakeDocument* m_document { nullptr };
};

TEST_F(PageFormatterTest, NormalizesAcrossParagraphEnds)
{
    openLines({ 1, 0, 2 }); // lengths 9, 1 (empty), 19
    struct Case {
        Position in, forward, backward;
    };
    const Case cases[] = {
        { { 0, 0 }, { 0, 0 }, { 0, 0 } },
        { { 0, 9 }, { 1, 0 }, { 0, 9 } },
        { { 1, 0 }, { 1, 0 }, { 0, 9 } },
        { { 1, 1 }, { 2, 0 }, { 1, 1 } },
        { { 2, 0 }, { 2, 0 }, { 1, 1 } },
        { { 3, 0 }, { 3, 0 }, { 2, 19 } },
        { { 7, 4 }, { 7, 4 }, { 2, 19 } },
        { { -1, 5 }, { -1, 5 }, { -1, 5 } },
    };
    for (const auto& c : cases) {
        Position f = c.in, b = c.in;
        formatter->normalizeForward(f);
        formatter->normalizeBackward(b);
        EXPECT_EQ(f, c.forward) << c.in.paragraph << ":" << c.in.offset;
        EXPECT_EQ(b, c.backward) << c.in.paragraph << ":" << c.in.offset;
    }
}

TEST_F(PageFormatterTest, FormatsAPageWithItsSentinel)
{
    openLines({ 2, 0, 3 });
    ASSERT_TRUE(forward({ 0, 0, 0 }));
    EXPECT_EQ(lineStarts(), (std::vector<Position> { { 0, 0 }, { 0, 10 }, { 1, 0 }, { 2, 0 } }));
    EXPECT_EQ(formatter->start(), (Position { 0, 0 }));
    EXPECT_EQ(formatter->end(), (Position { 2, 0 }));
    const LayoutLine& sentinel = formatter->lines().back();
    EXPECT_EQ(sentinel.flags, LineFlag::Empty);
    EXPECT_EQ(sentinel.height, 1);
    EXPECT_EQ(formatter->linesPerColumn(0), 3);
    EXPECT_EQ(formatter->linesPerColumn(1), 0);
    EXPECT_EQ(formatter->linesPerColumn(-1), 0);
    EXPECT_TRUE(formatter->atDocumentStart());
    EXPECT_FALSE(formatter->atDocumentEnd());

    // Past the end nothing changes.
    EXPECT_FALSE(forward({ 3, 0, 0 }));
    EXPECT_FALSE(forward({ 2, 29, 0 }));
    EXPECT_EQ(formatter->start(), (Position { 0, 0 }));
    EXPECT_EQ(formatter->documentEnd(), (Position { 3, 0, 0 }));

    ASSERT_TRUE(forward({ 2, 10, 0 }));
    EXPECT_TRUE(formatter->atDocumentEnd());
    EXPECT_EQ(formatter->end(), (Position { 3, 0 }));
}

TEST_F(PageFormatterTest, PagingForwardThenBackReturnsToTheSameStarts)
{
    struct Case {
        std::int32_t height;
        std::int32_t columns;
    };
    for (auto [height, columns] : { Case { 30, 1 }, Case { 35, 1 }, Case { 30, 2 }, Case { 47, 3 } }) {
        openLines({ 3, 1, 0, 7, 2, 0, 0, 5, 1, 12, 4, 1, 1, 3 }, height, columns);
        std::vector<Position> starts;
        ASSERT_TRUE(forward({ 0, 0, 0 }));
        starts.push_back(formatter->start());
        while (!formatter->atDocumentEnd()) {
            ASSERT_TRUE(forward(formatter->end()));
            starts.push_back(formatter->start());
        }
        ASSERT_GT(starts.size(), 3u);
        for (std::size_t k = starts.size() - 1; k > 0; --k) {
            ASSERT_TRUE(backward(formatter->start()));
            EXPECT_EQ(formatter->start(), starts[k - 1]) << "page " << k - 1 << ", height " << height;
        }
        EXPECT_TRUE(formatter->atDocumentStart());
        EXPECT_FALSE(backward(formatter->start())) << "nothing before the first page";
    }
}

TEST_F(PageFormatterTest, SecondColumnContinuesTheFirst)
{
    openLines({ 2, 3, 4 }, 30, 2);
    ASSERT_TRUE(forward({ 0, 0, 0 }));
    EXPECT_EQ(formatter->linesPerColumn(0), 3);
    EXPECT_EQ(formatter->linesPerColumn(1), 3);
    auto second = formatter->columnLines(1);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].position, (Position { 1, 10 }));
    EXPECT_EQ(formatter->columnStart(1), 3);
    EXPECT_EQ(formatter->lines().size(), 7u);
    EXPECT_EQ(formatter->lines()[6].position, formatter->end()) << "the sentinel follows the second column";
    EXPECT_EQ(formatter->end(), (Position { 2, 10 }));
}

TEST_F(PageFormatterTest, PagingBackNearTheTopFormatsTheFirstPageFromTheTop)
{
    openLines({ 5, 3 });
    ASSERT_TRUE(backward({ 1, 0, 0 }));
    EXPECT_EQ(formatter->start(), (Position { 0, 20 })) << "the page that ends at the end of paragraph 0";
    EXPECT_EQ(formatter->end(), (Position { 0, 49 }));
    ASSERT_TRUE(backward(formatter->start()));
    EXPECT_EQ(formatter->start(), (Position { 0, 0 }));
    EXPECT_EQ(formatter->end(), (Position { 0, 30 })) << "a full first page, not the two lines above";
}

TEST_F(PageFormatterTest, ScrollingBackOneLineAlwaysMovesTheStartEarlier)
{
    // Paragraph 1 is one line of size 20 (delta 10): 20 pixels high.
    open(std::make_unique<FakeDocument>(std::vector<FakeDocument::Entry> {
        { u"aaaa", 0, {} }, { u"bbbb", 0, { 10, 10, 10, 10 } }, { words(8), 0, {} } }));

    ASSERT_TRUE(forward({ 2, 0, 0 }));
    ASSERT_EQ(formatter->linesPerColumn(0), 3);
    const Position start = formatter->start();
    const Position lastLine = formatter->lines()[2].position;
    ASSERT_TRUE(backward(lastLine, start));
    EXPECT_LT(formatter->start(), start);
    EXPECT_EQ(formatter->start(), (Position { 1, 0 }));
    EXPECT_EQ(formatter->end(), (Position { 2, 10 })) << "the page is whole: big line and one line below it";

    // Without the anchor the bottom lines decide, and the start would not move.
    ASSERT_TRUE(backward(lastLine));
    EXPECT_EQ(formatter->start(), start);
}

TEST_F(PageFormatterTest, OverTallLinesAreNeverLost)
{
    auto document = std::make_unique<FakeDocument>(std::vector<FakeDocument::Entry> {
        { words(4), 0, {} }, { u"bb", 0, { 26, 26 } }, { words(4), 0, {} } });
    // Paragraph 1 is one line of size 36, taller than the 30-pixel page.
    open(std::move(document));

    // Forward from the tall line: the column stays empty and the page does not advance.
    ASSERT_TRUE(forward({ 1, 0, 0 }));
    EXPECT_EQ(formatter->linesPerColumn(0), 0);
    EXPECT_EQ(formatter->end(), (Position { 1, 0 }));
    EXPECT_EQ(formatter->lines().size(), 1u);

    // Backward onto it: kept alone rather than leaving the column empty.
    ASSERT_TRUE(backward({ 2, 0, 0 }));
    ASSERT_EQ(formatter->linesPerColumn(0), 1);
    EXPECT_EQ(formatter->start(), (Position { 1, 0 }));

    // With an anchor that makes it the line to start with, it is a page of its own.
    ASSERT_TRUE(forward({ 2, 0, 0 }));
    ASSERT_TRUE(backward(formatter->lines()[1].position, formatter->start()));
    EXPECT_EQ(formatter->start(), (Position { 1, 0 }));
    EXPECT_EQ(formatter->end(), (Position { 2, 0 }));
    EXPECT_EQ(formatter->linesPerColumn(0), 1);

    // Showing a place on it ends, though paging cannot get past it.
    ASSERT_TRUE(forward({ 0, 0, 0 }));
    EXPECT_TRUE(containing({ 1, 1, 0 }));
    EXPECT_EQ(formatter->start(), (Position { 1, 0 }));
}

// A paragraph whose text ends before the length the document claims for it
// ends where its text does; paging never waits for the characters missing.
TEST_F(PageFormatterTest, ParagraphsShorterThanTheirClaimedLengthEndWithTheirText)
{
    auto document = std::make_unique<FakeDocument>(std::vector<FakeDocument::Entry> {
        { words(4), 0, {}, 25 }, { u"", 0, {}, 10 }, { u"cccc", 0, {}, 9 }, { words(2, u'd'), 0, {}, -1 } });
    open(std::move(document), 100);

    ASSERT_TRUE(forward({ 0, 0, 0 }));
    EXPECT_EQ(formatter->end(), (Position { 4, 0, 0 }));
    EXPECT_EQ(lineStarts(), (std::vector<Position> { { 0, 0 }, { 0, 10 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } }));

    // From a place past the text, and over pages that end inside the gap.
    ASSERT_TRUE(forward({ 0, 22, 0 }));
    EXPECT_EQ(formatter->lines().front().position, (Position { 1, 0, 0 }));
    formatter->setGeometry(56, 3, 20, 1, 0);
    Position at { 0, 0, 0 };
    for (int page = 0; page < 10 && forward(at); ++page) {
        ASSERT_LT(at, formatter->end()) << "every page moves on";
        at = formatter->end();
    }
    EXPECT_EQ(at, (Position { 4, 0, 0 }));
    EXPECT_TRUE(containing({ 2, 7, 0 }));
    ASSERT_TRUE(backward({ 4, 0, 0 }));
    EXPECT_EQ(lineStarts(), (std::vector<Position> { { 2, 0 }, { 3, 0 }, { 3, 9 } }));
}

TEST_F(PageFormatterTest, ContainingPageIsOneOfTheForwardPages)
{
    openLines({ 1, 20, 1 });
    std::set<std::pair<std::int32_t, std::int32_t>> starts;
    ASSERT_TRUE(forward({ 1, 0, 0 }));
    while (formatter->start().paragraph == 1) {
        starts.insert({ formatter->start().paragraph, formatter->start().offset });
        if (!forward(formatter->end()))
            break;
    }
    for (std::int32_t offset : { 0, 45, 101, 250, 398 }) {
        const Position target { 1, offset, 0 };
        forward({ 2, 0, 0 });
        EXPECT_TRUE(containing(target));
        EXPECT_TRUE(starts.count({ formatter->start().paragraph, formatter->start().offset })) << offset;
        EXPECT_LE(formatter->start(), target);
        EXPECT_LT(target, formatter->end());
        EXPECT_FALSE(containing(target)) << "already shown";
    }
}

// Words of 1 to 12 letters (the longest are cut inside, 10 characters filling
// a line), now and then joined by a dash, from a fixed seed.
std::u16string generatedText(std::int32_t characters, std::uint32_t seed)
{
    std::u16string text;
    while (static_cast<std::int32_t>(text.size()) < characters) {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t word = 1 + (seed >> 16) % 12;
        if (!text.empty())
            text += (seed >> 8) % 9 == 0 ? u'-' : u' ';
        for (std::uint32_t i = 0; i < word; ++i)
            text += static_cast<char16_t>(u'a' + (seed >> (i % 16)) % 26);
    }
    return text;
}

// How often each character of each paragraph was shown by a run of pages; a
// line must show the document's text from where it says it starts.
class ShownCharacters {
public:
    explicit ShownCharacters(Book& book)
    {
        for (std::int32_t i = 0; i < book.paragraphCount(0); ++i) {
            Paragraph paragraph;
            book.getParagraph(paragraph, 0, i);
            m_texts.emplace_back(paragraph.text.data(), static_cast<std::size_t>(paragraph.length));
            m_counts.emplace_back(static_cast<std::size_t>(std::max(paragraph.length, 1)), 0);
        }
    }

    // The lines before `before`, the sentinel left out.
    void add(const std::vector<LayoutLine>& lines, Position before)
    {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const LayoutLine& line = lines[i];
            if (!(line.position < before))
                continue;
            const std::u16string& text = m_texts[static_cast<std::size_t>(line.position.paragraph)];
            auto& counts = m_counts[static_cast<std::size_t>(line.position.paragraph)];
            for (std::int32_t k = 0; k < std::max(line.count, 1); ++k)
                ++counts[static_cast<std::size_t>(line.position.offset + k)];
            EXPECT_EQ(lineText(line), text.substr(static_cast<std::size_t>(line.position.offset),
                                          static_cast<std::size_t>(line.count)));
        }
    }

    // Every character once; the spaces a line break swallows, never.
    void expectEachOnce() const
    {
        for (std::size_t p = 0; p < m_counts.size(); ++p) {
            const std::u16string& text = m_texts[p];
            int wrong = 0;
            for (std::size_t o = 0; o < m_counts[p].size(); ++o) {
                const bool space = o < text.size() && text[o] == u' ';
                if (space ? m_counts[p][o] > 1 : m_counts[p][o] != 1)
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0) << "paragraph " << p;
        }
    }

private:
    std::vector<std::u16string> m_texts;
    std::vector<std::vector<int>> m_counts;
};

TEST_F(PageFormatterTest, PagingOverAParagraphFarTallerThanAnyLayoutLimit)
{
    // 60,000 characters: more than 6,000 lines of 10 pixels.
    auto document = std::make_unique<FakeDocument>();
    document->add(words(5));
    document->add(generatedText(60000, 7));
    document->add(words(7));
    open(std::move(document), 300);
    ASSERT_GE(book->paragraphLength(0, 1), 60000);

    ShownCharacters forwardShown(*book);
    std::vector<Position> starts;
    ASSERT_TRUE(forward({ 0, 0, 0 }));
    for (;;) {
        starts.push_back(formatter->start());
        forwardShown.add(formatter->lines(), formatter->end());
        if (formatter->atDocumentEnd())
            break;
        const Position end = formatter->end();
        ASSERT_TRUE(forward(end));
        ASSERT_EQ(formatter->start(), end);
    }
    forwardShown.expectEachOnce();
    ASSERT_GT(starts.size(), 200u);

    // From the end of the book back to its start, each page ending where the
    // one after it starts.
    ShownCharacters backwardShown(*book);
    ASSERT_TRUE(backward(formatter->documentEnd()));
    EXPECT_EQ(formatter->end(), (Position { 2, static_cast<std::int32_t>(words(7).size()), 0 }));
    int pages = 1;
    Position cut = formatter->end();
    for (;;) {
        // The first page is formatted from the top of the body and may run
        // into the page after it: what follows the cut is not counted twice.
        backwardShown.add(formatter->lines(), cut);
        if (formatter->atDocumentStart())
            break;
        cut = formatter->start();
        ASSERT_TRUE(backward(cut));
        ASSERT_EQ(formatter->end(), cut) << "page " << pages;
        ASSERT_LT(formatter->start(), cut);
        ++pages;
    }
    EXPECT_EQ(formatter->start(), Position {});
    backwardShown.expectEachOnce();

    // Paging back from each page start found going forward gives the page
    // before it: the lines laid out from deep inside the paragraph start
    // where the ones laid out from its first character do.
    for (std::size_t k = starts.size() - 1; k > 0; --k) {
        ASSERT_TRUE(backward(starts[k]));
        EXPECT_EQ(formatter->start(), starts[k - 1]) << "page " << k - 1;
    }
}

TEST_F(PageFormatterTest, PagesInsideOneParagraphFetchItOnceUntilTheBookChanges)
{
    // Paging through a long paragraph forward and back reads it from the
    // document once; once the book's paragraphs may have changed (another
    // dictionary attached) it is read again, and the pages are the same.
    auto document = std::make_unique<FakeDocument>();
    document->add(words(5));
    document->add(generatedText(20000, 3));
    open(std::move(document), 100);
    ASSERT_TRUE(forward({ 1, 0, 0 }));
    std::vector<Position> starts { formatter->start() };
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(forward(formatter->end()));
        starts.push_back(formatter->start());
    }
    for (int i = 7; i >= 3; --i) {
        ASSERT_TRUE(backward(formatter->start()));
        EXPECT_EQ(formatter->start(), starts[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(m_document->fetched, 1);

    FakeDocument other;
    book->attachDictionary(&other);
    book->attachDictionary(nullptr);
    ASSERT_TRUE(forward(starts[4]));
    EXPECT_EQ(formatter->end(), starts[5]);
    EXPECT_EQ(m_document->fetched, 2);
}

TEST_F(PageFormatterTest, SelectionMarksCharactersAcrossParagraphs)
{
    openLines({ 2, 1 }, 40);
    ASSERT_TRUE(forward({ 0, 0, 0 }));
    for (const auto& line : formatter->lines())
        EXPECT_TRUE(line.flags & LineFlag::PlainLine);

    // From offset 16 of paragraph 0 (19 characters) to offset 2 of paragraph 1.
    formatter->setSelection({ 0, 16, 0 }, 5);
    auto selected = [&](std::size_t line) {
        std::u16string marks;
        for (auto attribute : formatter->lines()[line].attributes)
            marks += (attribute & CharAttribute::Selection) ? u'x' : u'.';
        return marks;
    };
    EXPECT_EQ(selected(0), u".........");
    EXPECT_EQ(selected(1), u"......xxx");
    EXPECT_EQ(selected(2), u"xx.......");
    EXPECT_TRUE(formatter->lines()[0].flags & LineFlag::PlainLine);
    EXPECT_FALSE(formatter->lines()[1].flags & LineFlag::PlainLine);

    formatter->setSelection({ 0, 0, 0 }, 2);
    EXPECT_EQ(selected(0), u"xx.......");
    EXPECT_EQ(selected(1), u".........");
    EXPECT_TRUE(formatter->lines()[1].flags & LineFlag::PlainLine);

    // A page formatted later keeps the selection.
    ASSERT_TRUE(forward({ 0, 0, 0 }));
    EXPECT_EQ(selected(0), u"xx.......");

    formatter->setSelection({ 0, 0, 0 }, 0);
    EXPECT_EQ(selected(0), u".........");
}

TEST_F(PageFormatterTest, SelectedHyphenIsTheCharacterAfterTheLine)
{
    auto document = std::make_unique<FakeDocument>();
    document->add(u"а молоко молоко");
    open(std::move(document));
    formatter->setGeometry(76, 3, 30, 1, 0); // 70 pixels: "а молоко моло-"
    formatter->setHyphenate(true);
    ASSERT_TRUE(forward({ 0, 0, 0 }));
    ASSERT_EQ(lineText(formatter->lines()[0]), u"а молоко моло-");
    formatter->setSelection({ 0, 12, 0 }, 2);
    const auto& first = formatter->lines()[0].attributes;
    EXPECT_FALSE(first[11] & CharAttribute::Selection);
    EXPECT_TRUE(first[12] & CharAttribute::Selection);
    EXPECT_TRUE(first[13] & CharAttribute::Selection) << "the hyphen stands for offset 13";
    EXPECT_TRUE(formatter->lines()[1].attributes[0] & CharAttribute::Selection);
}

TEST_F(PageFormatterTest, CharacterDistancesCountEveryParagraphAsAtLeastOne)
{
    auto document = std::make_unique<FakeDocument>();
    for (auto text : { u"aaaaa", u"", u"bbb", u"ccccccc" })
        document->add(text);
    open(std::move(document));
    struct Case {
        Position a, b;
        std::int32_t distance;
    };
    const Case cases[] = {
        { { 0, 2 }, { 2, 1 }, 5 },
        { { 2, 1 }, { 0, 2 }, -5 },
        { { 3, 1 }, { 3, 6 }, 5 },
        { { 0, 9 }, { 1, 0 }, 0 }, // an offset past the end is the end
        { { 3, 0 }, { 10, 3 }, 7 }, // a paragraph past the count is the end of the body
        { { -1, -5 }, { 0, 3 }, 3 },
        { { 0, 0 }, { 4, 0 }, 16 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatter->charDistance(c.a, c.b), c.distance) << "case " << (&c - cases);

    struct Advance {
        Position from;
        std::int32_t n;
        Position to;
    };
    const Advance advances[] = {
        { { 0, 2 }, 5, { 2, 1 } },
        { { 0, 2 }, 2, { 0, 4 } },
        { { 0, 2 }, 3, { 1, 0 } },
        { { 3, 3 }, 100, { 4, 0 } },
        { { 1, 0 }, 0, { 1, 0 } },
    };
    for (const auto& c : advances) {
        Position p = c.from;
        formatter->advanceChars(p, c.n);
        EXPECT_EQ(p, c.to) << "advance " << (&c - advances);
    }
}

TEST(PageGeometryTest, OrientationTransforms)
{
    const std::int32_t W = 240, H = 320;
    struct Case {
        std::int32_t orientation;
        std::int32_t pageWidth, pageHeight;
        Point pageOrigin; // where page (0, 0) shows
        Point tap; // page point of a tap at screen (10, 20)
    };
    const Case cases[] = {
        { 0, W, H, { 0, 0 }, { 10, 20 } },
        { 900, H, W, { 0, H - 1 }, { H - 1 - 20, 10 } },
        { 1800, W, H, { W - 1, H - 1 }, { W - 1 - 10, H - 1 - 20 } },
        { 2700, H, W, { W - 1, 0 }, { 20, W - 1 - 10 } },
    };
    for (const auto& c : cases) {
        PageGeometry geometry;
        geometry.compute({ 0, 0, W, H }, c.orientation, 2, 6, true);
        EXPECT_EQ(geometry.pageWidth, c.pageWidth);
        EXPECT_EQ(geometry.pageHeight, c.pageHeight);
        // The strip's 6 pixels and the 4 its page number rises above them.
        EXPECT_EQ(geometry.textHeight, c.pageHeight - 10) << c.orientation;
        EXPECT_EQ(geometry.columnWidth, c.pageWidth / 2);
        EXPECT_EQ(geometry.pageToScreen({ 0, 0 }), c.pageOrigin) << c.orientation;
        EXPECT_EQ(geometry.screenToPage({ 10, 20 }), c.tap) << c.orientation;

        // A page rectangle turns into the window rectangle of exactly its pixels.
        const Rect page { 5, 7, 25, 12 };
        const Rect screen = geometry.rectToScreen(page);
        EXPECT_EQ((screen.right - screen.left) * (screen.bottom - screen.top), 20 * 5) << c.orientation;
        for (Point corner : { Point { 5, 7 }, Point { 24, 11 }, Point { 5, 11 }, Point { 24, 7 } }) {
            Point s = geometry.pageToScreen(corner);
            EXPECT_TRUE(s.x >= screen.left && s.x < screen.right && s.y >= screen.top && s.y < screen.bottom)
                << c.orientation;
            EXPECT_EQ(geometry.screenToPage(s), corner);
        }
        EXPECT_EQ(geometry.screenRectToPage(screen), page) << c.orientation;
    }

    // The bottom margin counts when it keeps the text further up, and only
    // while the strip shows.
    struct Margin {
        std::int32_t bottomMargin;
        bool showProgress;
        std::int32_t textHeight;
    };
    for (const Margin& m : { Margin { 0, true, H - 10 }, Margin { 25, true, H - 25 }, Margin { 25, false, H } }) {
        PageGeometry geometry;
        geometry.compute({ 0, 0, W, H }, 0, 1, m.bottomMargin, m.showProgress);
        EXPECT_EQ(geometry.textHeight, m.textHeight) << m.bottomMargin << " " << m.showProgress;
    }

    PageGeometry tiny;
    tiny.compute({ 0, 0, 3, 5 }, 0, 4, 6, true);
    EXPECT_EQ(tiny.columnWidth, 1);
    EXPECT_EQ(tiny.textHeight, 1);
}

}
}
