/*
 * Checks what PagePainter sends to the recording device for empty columns, lines with selected or
 * coloured runs, bookmarks, turned text and pictures, and popups. Each test builds a DrawContext
 * on the fixture's cache and device, gives it a PagePainter along with the shared geometry and
 * colour table, calls one paint method, then reads the recorded draws in order. Lines come from
 * makeLine, so every character is 5 pixels wide and each line is 10 high, and the expected
 * rectangles and positions follow from those numbers. Tests that change orientation recompute the
 * shared geometry before each painter is built.
 */
#include "layout/PagePainter.h"

#include "platform/SettingsStore.h"
#include "reading/FileState.h"
#include "tests/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

using Kind = RecordedDraw::Kind;

constexpr Color PageColor = 0xEEEEEE;
constexpr Color MarkedColor = 0x00AAFF;

// A line of the fixture's base font: 5 pixels a character, 10 high, ascent 8.
LayoutLine makeLine(std::u16string_view text, std::vector<std::uint16_t> attributes = {}, Position position = {})
{
    LayoutLine line;
    line.text = SharedArray<char16_t>::copyOf(text);
    // attributes is sized to the text, so an empty list leaves every character at attribute 0, and
    // a nonempty list is copied from the start and must not be longer than the text.
    line.attributes = SharedArray<std::uint16_t>(text.size());
    if (!attributes.empty())
        std::copy(attributes.begin(), attributes.end(), line.attributes.begin());
    line.advances = SharedArray<std::int32_t>(text.size());
    std::fill(line.advances.begin(), line.advances.end(), 5);
    line.position = position;
    line.height = 10;
    line.ascent = 8;
    line.count = static_cast<std::int32_t>(text.size());
    // PlainLine is set only when no character carries any attribute bit, so the flag always
    // matches the attributes the line was given.
    bool plain = std::all_of(line.attributes.begin(), line.attributes.end(), [](std::uint16_t a) { return a == 0; });
    line.flags = plain ? LineFlag::PlainLine : 0;
    return line;
}

class PagePainterTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    PagePainterTest()
    {
        // The page and selection colours are given distinct values, so each fill's colour shows
        // which of the two it is.
        colors.setColor(ColorTable::Background, PageColor);
        colors.setColor(ColorTable::HighlightedBackground, MarkedColor);
        // One column on a 100 x 60 page at orientation 0; the turned-page tests below recompute
        // this with the same last three arguments.
        geometry.compute({ 0, 0, 100, 60 }, 0, 1, 6, true);
    }

    // Keeps the recorded draws of one kind in their original order.
    std::vector<RecordedDraw> draws(Kind kind) const { return test::drawsOf(device, kind); }

    ColorTable colors;
    PageGeometry geometry;
};

TEST_F(PagePainterTest, ColumnWithoutLinesIsAllBackground)
{
    DrawContext context(cache, device);
    PagePainter painter(context, geometry, colors);
    // With no lines, the only draw is the background over the column rectangle, not over the
    // client rectangle passed first.
    painter.paintColumn({ 0, 0, 100, 60 }, { 0, 0, 50, 54 }, {}, 3, nullptr, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    const auto& fill = device.draws[0];
    EXPECT_EQ(fill.kind, Kind::Fill);
    EXPECT_EQ(fill.rect, (Rect { 0, 0, 50, 54 }));
    EXPECT_EQ(fill.color, PageColor);
}

TEST_F(PagePainterTest, SelectedWordAtAnIndentedLineStartKeepsTheIndentInThePageColour)
{
    const auto s = CharAttribute::Selection;
    LayoutLine line = makeLine(u"word rest", { s, s, s, s, 0, 0, 0, 0, 0 });
    DrawContext context(cache, device);
    PagePainter painter(context, geometry, colors);
    // The line is painted from x = 12, and the 12 pixels before it stay in the page colour even
    // though the first character is selected. Trace: "word" is 4 characters of 5 pixels, so its
    // selected fill spans 12 to 32, and the unselected " rest" starts at 32.
    painter.paintLine({ 0, 0, 100, 10 }, 12, line);

    // Five draws: the indent fill, then a fill and a text for each of the two runs, with each fill
    // recorded before the text that lies on it.
    ASSERT_EQ(device.draws.size(), 5u);
    EXPECT_EQ(device.draws[0].kind, Kind::Fill);
    EXPECT_EQ(device.draws[0].rect, (Rect { 0, 0, 12, 10 }));
    EXPECT_EQ(device.draws[0].color, PageColor);

    EXPECT_EQ(device.draws[1].kind, Kind::Fill);
    EXPECT_EQ(device.draws[1].rect, (Rect { 12, 0, 32, 10 }));
    EXPECT_EQ(device.draws[1].color, MarkedColor);
    EXPECT_EQ(device.draws[2].kind, Kind::Text);
    EXPECT_EQ(device.draws[2].text, u"word");
    EXPECT_EQ(device.draws[2].x, 12);

    // The last run, not selected, reaches the right edge of the line.
    EXPECT_EQ(device.draws[3].kind, Kind::Fill);
    EXPECT_EQ(device.draws[3].rect, (Rect { 32, 0, 100, 10 }));
    EXPECT_EQ(device.draws[3].color, PageColor);
    EXPECT_EQ(device.draws[4].kind, Kind::Text);
    EXPECT_EQ(device.draws[4].text, u" rest");
    EXPECT_EQ(device.draws[4].x, 32);
}

TEST_F(PagePainterTest, UnselectedRunsAreDrawnOverOneFillInTheirColours)
{
    const std::uint16_t third = 3 << CharAttribute::ColorShift;
    colors.setColor(3, 0x123456);
    LayoutLine line = makeLine(u"ab cd", { 0, 0, third, third, CharAttribute::Bold });
    DrawContext context(cache, device);
    PagePainter painter(context, geometry, colors);
    // With nothing selected, the line gets one background fill across its whole rectangle, and the
    // text is split wherever the attribute changes: "ab" plain, " c" with colour index 3, and "d"
    // bold.
    painter.paintLine({ 0, 0, 100, 10 }, 3, line);

    ASSERT_EQ(device.draws.size(), 4u);
    EXPECT_EQ(device.draws[0].kind, Kind::Fill);
    EXPECT_EQ(device.draws[0].rect, (Rect { 0, 0, 100, 10 }));
    EXPECT_EQ(device.draws[0].color, PageColor);
    std::vector<std::u16string> runs;
    for (std::size_t i = 1; i < device.draws.size(); ++i) {
        EXPECT_EQ(device.draws[i].kind, Kind::Text);
        runs.push_back(device.draws[i].text);
    }
    EXPECT_EQ(runs, (std::vector<std::u16string> { u"ab", u" c", u"d" }));
    EXPECT_EQ(device.draws[2].color, 0x123456u);
    EXPECT_EQ(device.draws[1].color, colors.color(ColorTable::Text));
    // Runs start at 3 and advance 5 pixels a character: " c" at 3 + 2 * 5 = 13, and "d" at 13 + 2
    // * 5 = 23.
    EXPECT_EQ(device.draws[2].x, 13);
    EXPECT_EQ(device.draws[3].x, 23);
    // The next line is in the text colour again.
    painter.paintLine({ 0, 10, 100, 20 }, 3, makeLine(u"ef"));
    EXPECT_EQ(device.draws.back().text, u"ef");
    EXPECT_EQ(device.draws.back().color, colors.color(ColorTable::Text));
}

TEST_F(PagePainterTest, BookmarksMarkTheLeftEdgeOfTheirCharacters)
{
    MemorySettingsStore store;
    FileState state("marks.txt", store);
    // Bookmarks at offsets 2, 5 and 9 of paragraph 0; the painted line covers offsets 0 to 7, so
    // only the first two fall on it.
    state.addEntry(0, 0, 0, u"one", { 0, 2, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(0, 0, 0, u"two", { 0, 5, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(0, 0, 0, u"later", { 0, 9, 0 }, ContentsFlag::Bookmark, -1); // on the next line
    std::vector<LayoutLine> lines { makeLine(u"abcdefgh", {}, { 0, 0, 0 }), makeLine(u"ijkl", {}, { 0, 8, 0 }) };
    lines[0].x = 4;

    DrawContext context(cache, device);
    PagePainter painter(context, geometry, colors);
    // Only the first line is painted, and the second is passed as the line that follows it, so the
    // bookmark at offset 9 gets no mark.
    painter.paintColumn({ 0, 0, 100, 60 }, { 0, 0, 50, 54 }, { std::span(lines).first(1), &lines[1] }, 3, nullptr,
        &state);
    auto marks = draws(Kind::Polyline);
    // Each bookmark on the line gives two polylines, so the two bookmarks give four.
    ASSERT_EQ(marks.size(), 4u);
    const Color tick = colors.color(ColorTable::BookmarkTick);
    for (const auto& mark : marks)
        EXPECT_EQ(mark.color, tick);
    // Left edge + margin + line x + advances before the character.
    EXPECT_EQ(marks[0].points, (std::vector<Point> { { 17, 0 }, { 17, 10 } }));
    EXPECT_EQ(marks[1].points, (std::vector<Point> { { 17, 0 }, { 20, 0 } }));
    EXPECT_EQ(marks[2].points, (std::vector<Point> { { 32, 0 }, { 32, 10 } }));
}

TEST_F(PagePainterTest, TextTurnsAsACornerAndRectanglesAsPixels)
{
    struct Case {
        std::int32_t orientation;
        Point at;
        Rect rect;
    };
    // Page point (10, 20), rectangle (10, 20)-(50, 30), in a 240 x 320 window.
    const Case cases[] = {
        { 0, { 10, 20 }, { 10, 20, 50, 30 } },
        { 900, { 20, 310 }, { 20, 270, 30, 310 } },
        { 1800, { 230, 300 }, { 190, 290, 230, 300 } },
        { 2700, { 220, 10 }, { 210, 10, 220, 50 } },
    };
    for (const auto& c : cases) {
        device.draws.clear();
        // At 900 the 240 x 320 window holds a page 320 wide and 240 high, so page (x, y) lands at
        // window (y, 320 - x), and (10, 20) becomes (20, 310).
        geometry.compute({ 0, 0, 240, 320 }, c.orientation, 1, 6, true);
        DrawContext context(cache, device);
        context.selectRelativeFont(0, 0, false);
        PagePainter painter(context, geometry, colors);
        painter.fillRect({ 10, 20, 50, 30 }, PageColor);
        // The text origin is mapped as a single point, but the rectangle is mapped as the pixels
        // it covers, so its corners swap. At 1800 it becomes (240 - 50, 320 - 30)-(240 - 10, 320 -
        // 20) = (190, 290)-(230, 300).
        painter.drawText(10, 20, u"ab", {}, 0);
        ASSERT_EQ(device.draws.size(), 2u);
        EXPECT_EQ(device.draws[0].rect, c.rect) << c.orientation;
        EXPECT_EQ((Point { device.draws[1].x, device.draws[1].y }), c.at) << c.orientation;
    }
}

TEST_F(PagePainterTest, PictureStripsComeFromTheTurnedBitmap)
{
    // The strip of the top 10 rows of a 30 x 40 picture at page (5, 0) of a
    // page 100 wide and 60 high.
    struct Case {
        std::int32_t orientation;
        Rect client;
        Rect destination;
        Point source;
    };
    const Case cases[] = {
        { 0, { 0, 0, 100, 60 }, { 5, 0, 35, 10 }, { 0, 0 } },
        { 900, { 0, 0, 60, 100 }, { 0, 65, 10, 95 }, { 0, 0 } },
        { 1800, { 0, 0, 100, 60 }, { 65, 50, 95, 60 }, { 0, 30 } }, // top rows at the bottom of the screen area
        { 2700, { 0, 0, 60, 100 }, { 50, 5, 60, 35 }, { 30, 0 } },
    };
    Picture bitmap;
    for (const auto& c : cases) {
        device.draws.clear();
        // The client rectangle is in window terms, so the turned cases pass 60 x 100 to keep the
        // page itself 100 wide and 60 high.
        geometry.compute(c.client, c.orientation, 1, 6, true);
        DrawContext context(cache, device);
        PagePainter painter(context, geometry, colors);
        // The top 10 rows of a 30 x 40 picture at page (5, 0). At 1800 the turned bitmap holds
        // those rows at its bottom, so the source starts at row 40 - 10 = 30, and at 2700 it
        // starts at column 30. At 900 the source stays at the origin, and the destination is (0,
        // 100 - 35)-(10, 100 - 5).
        painter.drawPictureStrip(bitmap, 5, 0, 10, 30, 40, 0);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].rect, c.destination) << c.orientation;
        EXPECT_EQ(device.draws[0].source, c.source) << c.orientation;
    }
}

TEST_F(PagePainterTest, PopupFrameIsBlackAroundItsLines)
{
    // With a non-default text colour, the test shows that the popup text follows the table while
    // the frame stays black.
    colors.setColor(ColorTable::Text, 0x0000FF);
    DrawContext context(cache, device);
    PagePainter painter(context, geometry, colors);
    std::vector<LayoutLine> lines { makeLine(u"note") };
    // The popup spans 10 to 60 across and 10 to 40 down; the frame runs through its last pixels,
    // 59 and 39, and closes back at (10, 10).
    painter.paintPopup({ 10, 10, 60, 40 }, lines, nullptr);
    auto frames = draws(Kind::Polyline);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].color, 0x000000u);
    EXPECT_EQ(frames[0].points,
        (std::vector<Point> { { 10, 10 }, { 59, 10 }, { 59, 39 }, { 10, 39 }, { 10, 10 } }));
    auto texts = draws(Kind::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, u"note");
    // Inside the frame, its padding from it on the left and at the top.
    EXPECT_EQ(texts[0].x, 10 + 1 + PopupPadding);
    EXPECT_EQ(texts[0].y, 10 + 1 + PopupPadding);
    EXPECT_EQ(texts[0].color, 0x0000FFu);
    // The padding is the page's background, not what was under the popup.
    auto fills = draws(Kind::Fill);
    // The top padding strip runs from 11, just inside the frame, up to the frame's right column at
    // 59, and is PopupPadding rows deep.
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(),
        [](const RecordedDraw& fill) { return fill.rect == Rect { 11, 11, 59, 11 + PopupPadding }; }));
}

}
}

