/*
 * Checks the status strip under a page: its text of page number, clock and battery; the progress
 * gauge with its section and bookmark ticks; measure(), which turns a page's positions into
 * character offsets; the width kept for the text; and what a tap in the strip means. A StatusLine
 * is filled in by hand or by measure() from a book and its file state. paintStatusLine then draws
 * it through a PagePainter onto the fixture's recording device, whose draws the tests filter by
 * kind and color. FixedStatus returns one fixed clock and battery reading, and LengthsDocument
 * gives bodies that have only paragraph lengths, so offsets can be worked out by hand.
 */
#include "layout/StatusLine.h"

#include "reading/Book.h"
#include "layout/PagePainter.h"
#include "layout/SystemStatus.h"
#include "platform/SettingsStore.h"
#include "reading/FileState.h"
#include "tests/layout/LayoutFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

using Kind = RecordedDraw::Kind;

class FixedStatus final : public StatusSource {
public:
    explicit FixedStatus(StatusReading reading)
        : m_reading(reading)
    {
    }
    StatusReading read() override { return m_reading; }

private:
    StatusReading m_reading;
};

TEST(StatusLineTextTest, PageNumberClockAndBattery)
{
    struct Case {
        bool clock;
        std::int32_t current;
        std::int32_t battery;
        std::string text;
    };
    // The page is current / 2048 + 1, so 0 and 2047 give 1, 2048 gives 2 and 10000 gives 4 + 1 =
    // 5. A battery of 100 shows as 99, keeping two digits, and 255 shows as "--". Without the
    // clock, only the page number remains.
    const Case cases[] = {
        { true, 0, 57, "1 9:05 [57]" },
        { true, 2047, 100, "1 9:05 [99]" },
        { true, 2048, 255, "2 9:05 [--]" },
        { false, 10000, 57, "5" },
    };
    for (const auto& c : cases) {
        StatusLine status;
        status.clockEnable = c.clock;
        status.current = c.current;
        // The arguments are hour 9, minute 5 and the battery level; the minute is printed with two
        // digits.
        EXPECT_EQ(status.text(9, 5, c.battery), c.text);
    }
}

class StatusLinePaintTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    // The strip of a page 240 wide, clock off (20 pixels kept for the text).
    std::vector<RecordedDraw> paint(const StatusLine& status)
    {
        // Clearing first means only this call's draws are returned.
        device.draws.clear();
        PageGeometry geometry;
        geometry.compute({ 0, 0, 240, 100 }, 0, 1, 6, true);
        DrawContext context(cache, device);
        PagePainter painter(context, geometry, colors);
        // The strip is the bottom 6 rows of the 100-high page.
        paintStatusLine(painter, { 0, 94, 240, 100 }, status);
        return device.draws;
    }

    // Keeps the polylines drawn in one color, which is how gauge bars and tick marks are told
    // apart.
    static std::vector<RecordedDraw> segments(const std::vector<RecordedDraw>& draws, Color color)
    {
        std::vector<RecordedDraw> found;
        for (const auto& draw : draws) {
            if (draw.kind == Kind::Polyline && draw.color == color)
                found.push_back(draw);
        }
        return found;
    }

    ColorTable colors;
};

TEST_F(StatusLinePaintTest, EmptyBodyShowsTheGaugeFullAndNoTicks)
{
    // Distinct colors let the gauge bars and the tick lines be picked out of the draws.
    colors.setColor(ColorTable::Gauge, 0x111111);
    colors.setColor(ColorTable::SectionTick, 0x222222);
    StatusLine status;
    status.clockEnable = false;
    status.clockAreaWidth = 20;
    // A single level-0 entry at offset 0, while total stays 0.
    status.ticks = { { 0, false, 0 } };
    status.entryCount = status.topLevelCount = 1;
    auto draws = paint(status);
    auto gauge = segments(draws, 0x111111);
    // Both gauge bars, on rows 95 and 97, run the full length, because an empty body is shown as
    // fully read.
    ASSERT_EQ(gauge.size(), 2u);
    // L = 240 - 20 - 28 = 192.
    EXPECT_EQ(gauge[0].points, (std::vector<Point> { { 14, 95 }, { 206, 95 } }));
    EXPECT_EQ(gauge[1].points, (std::vector<Point> { { 14, 97 }, { 206, 97 } }));
    EXPECT_EQ(segments(draws, 0x222222).size(), 9u); // the track and the end marks only
    // The strip is filled first, so everything after it is drawn on top.
    EXPECT_EQ(draws.front().kind, Kind::Fill);
    EXPECT_EQ(draws.front().rect, (Rect { 0, 94, 240, 100 }));
    EXPECT_EQ(draws.back().text, u"1");
    EXPECT_EQ(draws.back().color, colors.color(ColorTable::Text));
    // The text begins at 240 - 20 - 1 = 219, one pixel left of the 20-pixel clock area.
    EXPECT_EQ((Point { draws.back().x, draws.back().y }), (Point { 219, 90 }));
}

TEST_F(StatusLinePaintTest, TicksAreDrawnOnlyWhileTheyAreFewerThanAThirdOfTheWidth)
{
    colors.setColor(ColorTable::SectionTick, 0x222222);
    colors.setColor(ColorTable::BookmarkTick, 0x333333);
    // 4 bookmarks and 200 sections, 70 of them top-level, on a page 240 wide
    // (a third is 80): bookmark and top-level ticks, no nested ones.
    StatusLine status;
    status.clockEnable = false;
    status.clockAreaWidth = 20;
    status.total = 10000;
    status.current = 5000;
    // Bookmarks sit at offsets 0, 100, 200 and 300 with level -1; sections come every 50
    // characters, the first 70 at level 0 and the rest nested.
    for (int i = 0; i < 4; ++i)
        status.ticks.push_back({ 100 * i, true, -1 });
    for (int i = 0; i < 200; ++i)
        status.ticks.push_back({ 50 * i, false, i < 70 ? 0 : 1 });
    status.entryCount = 204;
    status.topLevelCount = 74;
    status.bookmarkCount = 4;
    auto draws = paint(status);
    // All 4 bookmark ticks are drawn, and the 70 level-0 sections join the track's 9 segments. The
    // 130 nested ones are dropped because 204 entries are not fewer than 80.
    EXPECT_EQ(segments(draws, 0x333333).size(), 4u);
    EXPECT_EQ(segments(draws, 0x222222).size(), 9u + 70u);
    auto half = segments(draws, colors.color(ColorTable::Gauge));
    // 5000 of 10000 is half of the 192-pixel gauge, so the bar ends at 14 + 96.
    EXPECT_EQ(half[0].points[1].x, 14 + 96);

    // At 80 top-level entries, no longer fewer than 80, the section ticks go too and only the
    // track's segments remain.
    status.topLevelCount = 80;
    draws = paint(status);
    EXPECT_EQ(segments(draws, 0x222222).size(), 9u);
}

TEST_F(StatusLinePaintTest, ClockAndBatteryFromTheSource)
{
    // The source reads 14:07 with a battery of 100.
    FixedStatus source({ 14, 7, 100 });
    StatusLine status;
    status.source = &source;
    status.current = 4096;
    auto draws = paint(status);
    // 4096 / 2048 + 1 gives page 3, and the battery of 100 shows as 99.
    EXPECT_EQ(draws.back().text, u"3 14:07 [99]");
    // clockAreaWidth is left unset here; the text is expected one pixel left of a 60-pixel area.
    EXPECT_EQ(draws.back().x, 240 - 60 - 1);
}

// A document whose bodies are given as paragraph lengths.
class LengthsDocument final : public Document {
public:
    explicit LengthsDocument(std::vector<std::int32_t> lengths)
        : m_lengths(std::move(lengths))
    {
    }
    // Measuring only needs lengths, so every paragraph is empty.
    void getParagraph(Paragraph& out, std::int32_t, std::int32_t) override { out = Paragraph {}; }
    // Every body number, including the one used for the dictionary, has the same paragraphs.
    std::int32_t paragraphCount(std::int32_t) const override { return static_cast<std::int32_t>(m_lengths.size()); }
    std::int32_t paragraphLength(std::int32_t, std::int32_t index) const override
    {
        return index >= 0 && index < paragraphCount(0) ? m_lengths[static_cast<std::size_t>(index)] : 0;
    }
    // Sums the lengths before index, with index capped at the paragraph count: for 100, 200 and
    // 300, the start of paragraph 2 is 300.
    std::int32_t paragraphStart(std::int32_t body, std::int32_t index) const override
    {
        std::int32_t start = 0;
        for (std::int32_t i = 0; i < std::min(index, paragraphCount(body)); ++i)
            start += paragraphLength(body, i);
        return start;
    }
    // The start of the paragraph one past the last is the sum of all lengths, 600 for the main
    // book.
    std::int32_t bodyLength(std::int32_t body) const override { return paragraphStart(body, paragraphCount(body)); }
    // Always paragraph 0, whatever the offset.
    std::int32_t paragraphAt(std::int32_t, std::int32_t) const override { return 0; }
    std::int32_t format() const override { return 0; }
    std::int32_t encoding() const override { return 0; }

private:
    std::vector<std::int32_t> m_lengths;
};

TEST(StatusLineMeasureTest, ProgressRunsToTheEndOfThePage)
{
    test::DocumentTestContext books;
    auto book = Book::forDocument(books.context, std::make_unique<LengthsDocument>(std::vector<std::int32_t> { 100, 200, 300 }),
        "lengths.txt");
    LengthsDocument dictionary({ 40, 60, 80 });
    // Positions with body -1 below are measured against this document, whose paragraphs total 40 +
    // 60 + 80 = 180.
    book->attachDictionary(&dictionary);
    MemorySettingsStore store;
    FileState state("lengths.txt", store);
    // A section at 1:0 and a bookmark at 2:10 in body 0, plus an entry in body 1 that must not
    // count.
    state.addEntry(1, 1, 0, u"", { 1, 0, 0 }, 0, 0);
    state.addEntry(0, 0, 0, u"mark", { 2, 10, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(0, 0, 0, u"", { 0, 0, 1 }, 0, 0); // another body: no tick

    StatusLine status;
    // current is the page end, 100 + 50 = 150; the ticks fall at 100 and at 100 + 200 + 10 = 310.
    status.measure(*book, { 0, 0, 0 }, { 1, 50, 0 }, &state);
    EXPECT_EQ(status.total, 600);
    EXPECT_EQ(status.current, 150); // the first page's end, not 0
    ASSERT_EQ(status.ticks.size(), 2u);
    EXPECT_EQ(status.ticks[0].offset, 100);
    EXPECT_EQ(status.ticks[1].offset, 310);
    EXPECT_TRUE(status.ticks[1].bookmark);
    // Only the body's own entries count towards whether ticks fit.
    EXPECT_EQ(status.entryCount, 2);
    // The bookmark counts as top-level too, which makes two.
    EXPECT_EQ(status.topLevelCount, 2);
    EXPECT_EQ(status.bookmarkCount, 1);

    // A dictionary article measures from the start of its first paragraph.
    status.measure(*book, { 1, 30, -1 }, { 2, 5, -1 }, &state);
    EXPECT_EQ(status.total, 180);
    // 40 is the start of the dictionary's paragraph 1; neither the page's offset 30 nor its end is
    // added.
    EXPECT_EQ(status.current, 40);
}

// War and Peace has 173 sections in its main text and 520 notes, each a
// top-level section of the notes body: the notes must not take the main
// text's ticks away.
TEST_F(StatusLinePaintTest, ABookWithManyNotesKeepsTheTicksOfItsMainText)
{
    ZELBO_CORPUS_FILE(path, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    auto book = Book::open(books.context, path.string());
    ASSERT_TRUE(book);
    const FileState& contents = book->fileState();
    // Counts the entries of body 0, and among them those at level 0.
    int mainSections = 0;
    int mainTopLevel = 0;
    for (const ContentsEntry& entry : contents.entries()) {
        mainSections += entry.position.body == 0 ? 1 : 0;
        mainTopLevel += entry.position.body == 0 && entry.level == 0 ? 1 : 0;
    }
    // More than 500 entries lie outside the main text, so a limit counted over all entries would
    // hide the main text's ticks.
    ASSERT_GT(contents.entryCount() - mainSections, 500);
    ASSERT_GT(mainTopLevel, 0);

    colors.setColor(ColorTable::SectionTick, 0x222222);
    struct Case {
        std::int32_t width;
        int ticks; // besides the track and its 8 end marks
    };
    // A third of 1024 is more than the main text's entries: all of them; a
    // third of 360 is fewer: the top-level ones.
    const Case cases[] = { { 1024, mainSections }, { 360, mainTopLevel } };
    // Each width lays out its own strip; a third of 1024 is 341 and a third of 360 is 120.
    for (const auto& c : cases) {
        StatusLine status;
        status.clockAreaWidth = 60;
        // The page runs from 0:0 to 20:0 of the main text.
        status.measure(*book, { 0, 0, 0 }, { 20, 0, 0 }, &contents);
        device.draws.clear();
        PageGeometry geometry;
        geometry.compute({ 0, 0, c.width, 600 }, 0, 1, 6, true);
        DrawContext context(cache, device);
        PagePainter painter(context, geometry, colors);
        paintStatusLine(painter, { 0, 594, c.width, 600 }, status);
        EXPECT_EQ(segments(device.draws, 0x222222).size(), 9u + static_cast<std::size_t>(c.ticks)) << c.width;
    }
}

TEST_F(StatusLinePaintTest, TheTextAreaHoldsTheWidestTextInTheStatusFont)
{
    struct Case {
        bool clock;
        std::int32_t total; // body characters: 2048 to a page
        bool wideDigits; // digits 7 pixels wide, other characters 3; else all 4 (size 9)
        std::int32_t width;
    };
    const Case cases[] = {
        { true, 0, false, 60 }, // "0 00:00 [00]", 48 pixels: the width the strip was made for
        { true, 2051 * 2048 + 5, false, 61 }, // "0000 00:00 [00]" at page 2052: 60 and the pixel before
        { false, 2051 * 2048, false, 20 },
        { false, 2048 * 100000, false, 25 }, // six digits
        { true, 0, true, 65 }, // seven digits of 7, five others of 3
        { true, 2051 * 2048, true, 86 },
    };
    for (const auto& c : cases) {
        // advance sets each glyph's width; nullptr brings back the backend's own widths.
        if (c.wideDigits)
            backend.advance = [](char16_t ch, const FontRequest&) { return ch >= u'0' && ch <= u'9' ? 7 : 3; };
        else
            backend.advance = nullptr;
        // Flushing keeps fonts measured under the previous advance from being reused.
        cache.flushFonts();
        auto book = Book::forDocument(books.context, std::make_unique<LengthsDocument>(std::vector<std::int32_t> { c.total }),
            "lengths.txt");
        DrawContext context(cache, device);
        // The expected widths are the widest text plus one pixel, but never less than 60 with the
        // clock or 20 without: 48 becomes 60, 60 becomes 61, 16 becomes 20, 24 becomes 25, 49 + 15
        // = 64 becomes 65, and 70 + 15 = 85 becomes 86.
        const std::int32_t width = statusTextAreaWidth(context, c.clock, book.get(), 0);
        EXPECT_EQ(width, c.width) << "case " << (&c - cases);
        // Ends this context's drawing before paint builds its own over the same cache and device.
        context.endDraw();

        // On the last page the text ends inside the strip, clock and all.
        FixedStatus source({ 23, 59, 100 });
        StatusLine status;
        status.clockEnable = c.clock;
        status.clockAreaWidth = width;
        status.source = &source;
        // current at the body's end puts the strip on the last page, with the widest clock and
        // battery text, 23:59 and 99.
        status.current = c.total;
        auto draws = paint(status);
        std::int32_t right = draws.back().x;
        // The last draw is the status text; measuring it in the size-9 status font finds where it
        // ends.
        context.selectFont(9, FontStyle::KeepWeight | FontStyle::FixedFace, true);
        right += context.measureText(draws.back().text.data(), static_cast<std::int32_t>(draws.back().text.size()), 0,
            nullptr).total;
        EXPECT_LE(right, 240) << "case " << (&c - cases);
    }
    // The last case left the wide digits set, so a missing book measures as that case's empty body
    // did: 65.
    DrawContext noBook(cache, device);
    EXPECT_EQ(statusTextAreaWidth(noBook, true, nullptr, 0), 65) << "without a book, as for an empty body";
}

TEST(StatusTapTest, ZonesOfTheBottomTenPixels)
{
    struct Case {
        Point at;
        StatusTap::Kind kind;
        std::int32_t target;
    };
    // A page 240 x 320 with the clock (60 kept); the gauge spans 14..166.
    const Case cases[] = {
        { { 13, 315 }, StatusTap::Kind::PreviousSection, 0 },
        { { 14, 315 }, StatusTap::Kind::Jump, 0 },
        { { 90, 310 }, StatusTap::Kind::Jump, 500 },
        { { 165, 319 }, StatusTap::Kind::Jump, 993 },
        { { 166, 315 }, StatusTap::Kind::NextSection, 0 },
        { { 179, 315 }, StatusTap::Kind::NextSection, 0 },
        { { 180, 315 }, StatusTap::Kind::Nothing, 0 },
        { { 90, 309 }, StatusTap::Kind::Outside, 0 },
        { { 90, 320 }, StatusTap::Kind::Outside, 0 },
    };
    for (const auto& c : cases) {
        // With a 240-wide page and a 60-pixel clock area, the gauge spans 14 to 166. A jump scales
        // (x - 14) over its 152 pixels to the total of 1000: x 90 gives 76000 / 152 = 500, and x
        // 165 gives 151000 / 152, rounded down to 993. Only rows 310 to 319 count, and the clock
        // area from 180 on does nothing.
        auto tap = statusTapAt(c.at, 240, 320, 60, 1000);
        EXPECT_EQ(tap.kind, c.kind) << c.at.x << "," << c.at.y;
        EXPECT_EQ(tap.target, c.target) << c.at.x << "," << c.at.y;
    }
}

}
}
