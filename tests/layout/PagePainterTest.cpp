#include "layout/PagePainter.h"

#include "reading/Book.h"
#include "layout/PageFormatter.h"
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
    line.attributes = SharedArray<std::uint16_t>(text.size());
    if (!attributes.empty())
        std::copy(attributes.begin(), attributes.end(), line.attributes.begin());
    line.advances = SharedArray<std::int32_t>(text.size());
    std::fill(line.advances.begin(), line.advances.end(), 5);
    line.position = position;
    line.height = 10;
    line.ascent = 8;
    line.count = static_cast<std::int32_t>(text.size());
    bool plain = std::all_of(line.attributes.begin(), line.attributes.end(), [](std::uint16_t a) { return a == 0; });
    line.flags = plain ? LineFlag::PlainLine : 0;
    return line;
}

class PagePainterTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    PagePainterTest()
    {
        colors.setColor(ColorTable::Background, PageColor);
        colors.setColor(ColorTable::HighlightedBackground, MarkedColor);
        geometry.compute({ 0, 0, 100, 60 }, 0, 1, 6, true);
    }

    std::vector<RecordedDraw> draws(Kind kind) const
    {
        std::vector<RecordedDraw> found;
        for (const auto& draw : device.draws) {
            if (draw.kind == kind)
                found.push_back(draw);
        }
        return found;
    }

    ColorTable colors;
    PageGeometry geometry;
};

TEST_F(PagePainterTest, ColumnWithoutLinesIsAllBackground)
{
    DrawContext context(cache, device);
    PagePainter painter(context, geometry, colors);
    painter.paintColumn({ 0, 0, 100, 60 }, { 0, 0, 50, 54 }, {}, 3, nullptr, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    const auto& fill = device.draws[0];
    EXPECT_TRUE(fill.opaque);
    EXPECT_TRUE(fill.text.empty());
    EXPECT_EQ(fill.rect, (Rect { 0, 0, 50, 54 }));
    EXPECT_EQ(fill.backColor, PageColor);
}

TEST_F(PagePainterTest, SelectedWordAtAnIndentedLineStartKeepsTheIndentInThePageColour)
{
    const auto s = CharAttribute::Selection;
    LayoutLine line = makeLine(u"word rest", { s, s, s, s, 0, 0, 0, 0, 0 });
    DrawContext context(cache, device);
    PagePainter painter(context, geometry, colors);
    painter.paintLine({ 0, 0, 100, 10 }, 12, line);

    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[0].rect, (Rect { 0, 0, 12, 10 }));
    EXPECT_EQ(device.draws[0].backColor, PageColor);
    EXPECT_TRUE(device.draws[0].text.empty());

    EXPECT_EQ(device.draws[1].text, u"word");
    EXPECT_EQ(device.draws[1].rect, (Rect { 12, 0, 32, 10 }));
    EXPECT_EQ(device.draws[1].backColor, MarkedColor);
    EXPECT_TRUE(device.draws[1].opaque);

    // The last run, not selected, reaches the right edge of the line.
    EXPECT_EQ(device.draws[2].text, u" rest");
    EXPECT_EQ(device.draws[2].rect, (Rect { 32, 0, 100, 10 }));
    EXPECT_EQ(device.draws[2].backColor, PageColor);
    EXPECT_EQ(device.draws[2].x, 32);
}

TEST_F(PagePainterTest, UnselectedRunsAreDrawnOverOneFillInTheirColours)
{
    const std::uint16_t third = 3 << CharAttribute::ColorShift;
    colors.setColor(3, 0x123456);
    LayoutLine line = makeLine(u"ab cd", { 0, 0, third, third, CharAttribute::Bold });
    DrawContext context(cache, device);
    PagePainter painter(context, geometry, colors);
    painter.paintLine({ 0, 0, 100, 10 }, 3, line);

    ASSERT_EQ(device.draws.size(), 4u);
    EXPECT_EQ(device.draws[0].rect, (Rect { 0, 0, 100, 10 }));
    EXPECT_TRUE(device.draws[0].opaque);
    std::vector<std::u16string> runs;
    for (std::size_t i = 1; i < device.draws.size(); ++i) {
        EXPECT_FALSE(device.draws[i].opaque);
        runs.push_back(device.draws[i].text);
    }
    EXPECT_EQ(runs, (std::vector<std::u16string> { u"ab", u" c", u"d" }));
    EXPECT_EQ(device.draws[2].textColor, 0x123456u);
    EXPECT_EQ(device.draws[1].textColor, colors.color(ColorTable::Text));
    EXPECT_EQ(device.draws[2].x, 13);
    EXPECT_EQ(device.draws[3].x, 23);
    // The colours are put back for the next line.
    EXPECT_EQ(device.textColor, colors.color(ColorTable::Text));
}

TEST_F(PagePainterTest, BookmarksMarkTheLeftEdgeOfTheirCharacters)
{
    MemorySettingsStore store;
    FileState state("marks.txt", store);
    state.addEntry(0, 0, 0, u"one", { 0, 2, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(0, 0, 0, u"two", { 0, 5, 0 }, ContentsFlag::Bookmark, -1);
    state.addEntry(0, 0, 0, u"later", { 0, 9, 0 }, ContentsFlag::Bookmark, -1); // on the next line
    std::vector<LayoutLine> lines { makeLine(u"abcdefgh", {}, { 0, 0, 0 }), makeLine(u"ijkl", {}, { 0, 8, 0 }) };
    lines[0].x = 4;

    DrawContext context(cache, device);
    PagePainter painter(context, geometry, colors);
    painter.paintColumn({ 0, 0, 100, 60 }, { 0, 0, 50, 54 }, { std::span(lines).first(1), &lines[1] }, 3, nullptr,
        &state);
    auto marks = draws(Kind::Polyline);
    ASSERT_EQ(marks.size(), 4u);
    const Color tick = colors.color(ColorTable::BookmarkTick);
    for (const auto& mark : marks)
        EXPECT_EQ(mark.penColor, tick);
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
        geometry.compute({ 0, 0, 240, 320 }, c.orientation, 1, 6, true);
        DrawContext context(cache, device);
        PagePainter painter(context, geometry, colors);
        painter.drawTextAt(10, 20, { 10, 20, 50, 30 }, u"ab", 2, nullptr, false);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ((Point { device.draws[0].x, device.draws[0].y }), c.at) << c.orientation;
        EXPECT_EQ(device.draws[0].rect, c.rect) << c.orientation;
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
        std::int32_t sourceX;
        std::int32_t sourceY;
    };
    const Case cases[] = {
        { 0, { 0, 0, 100, 60 }, { 5, 0, 35, 10 }, 0, 0 },
        { 900, { 0, 0, 60, 100 }, { 0, 65, 10, 95 }, 0, 0 },
        { 1800, { 0, 0, 100, 60 }, { 65, 50, 95, 60 }, 0, 30 }, // top rows at the bottom of the screen area
        { 2700, { 0, 0, 60, 100 }, { 50, 5, 60, 35 }, 30, 0 },
    };
    Picture bitmap;
    for (const auto& c : cases) {
        device.draws.clear();
        geometry.compute(c.client, c.orientation, 1, 6, true);
        DrawContext context(cache, device);
        PagePainter painter(context, geometry, colors);
        painter.drawPictureStrip(bitmap, 5, 0, 10, 30, 40, 0);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].rect, c.destination) << c.orientation;
        EXPECT_EQ(device.draws[0].sourceX, c.sourceX) << c.orientation;
        EXPECT_EQ(device.draws[0].sourceY, c.sourceY) << c.orientation;
    }
}

TEST_F(PagePainterTest, PopupFrameIsBlackWhateverPenCameBefore)
{
    DrawContext context(cache, device);
    context.setPenColor(0x0000FF);
    PagePainter painter(context, geometry, colors);
    std::vector<LayoutLine> lines { makeLine(u"note") };
    painter.paintPopup({ 10, 10, 60, 40 }, lines, nullptr);
    auto frames = draws(Kind::Polyline);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].penColor, 0x000000u);
    EXPECT_EQ(frames[0].points,
        (std::vector<Point> { { 10, 10 }, { 59, 10 }, { 59, 39 }, { 10, 39 }, { 10, 10 } }));
    auto texts = draws(Kind::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, u"note");
    EXPECT_EQ(texts[0].x, 13); // inside the frame, margin 2
}

class PaintPageTest : public PagePainterTest {
protected:
    void SetUp() override
    {
        auto document = std::make_unique<test::FakeDocument>();
        document->add(u"aaaa bbbb");
        document->add(u"cccc dddd");
        book = Book::forDocument(std::move(document), "page.txt");
        formatter = std::make_unique<PageFormatter>(*book);
        geometry.compute({ 0, 0, 100, 60 }, 0, 2, 6, true);
        formatter->setGeometry(geometry.columnWidth, 3, geometry.textHeight, 2, 0);
        DrawContext context(cache, device);
        ASSERT_TRUE(formatter->formatForward(context, {}));
        state = std::make_unique<FileState>("page.txt", store);
        state->addEntry(0, 0, 0, u"mark", { 0, 5, 0 }, ContentsFlag::Bookmark, -1);
        scene.formatter = formatter.get();
        scene.book = book.get();
        scene.fileState = state.get();
        scene.clockEnable = false;
        scene.clockAreaWidth = 20;
    }

    void paint(const Rect& update)
    {
        device.draws.clear();
        DrawContext context(cache, device);
        paintPage(context, geometry, colors, scene, update);
    }

    std::size_t marksDrawn() const
    {
        std::size_t marks = 0;
        // In the text area: the status strip has bookmark ticks of its own.
        for (const auto& draw : draws(Kind::Polyline))
            marks += draw.penColor == colors.color(ColorTable::BookmarkTick) && draw.points[0].y < 54 ? 1 : 0;
        return marks;
    }

    MemorySettingsStore store;
    std::unique_ptr<Book> book;
    std::unique_ptr<PageFormatter> formatter;
    std::unique_ptr<FileState> state;
    PageScene scene;
};

TEST_F(PaintPageTest, OnlyWhatMeetsTheUpdateIsPainted)
{
    paint({ 0, 0, 0, 0 });
    EXPECT_TRUE(device.draws.empty());

    // Touching column 0 only at its right edge does not paint it.
    paint({ 50, 0, 100, 10 });
    for (const auto& draw : device.draws)
        EXPECT_GE(draw.rect.left, 50);
    EXPECT_FALSE(device.draws.empty());

    // The status strip only.
    paint({ 0, 55, 100, 60 });
    for (const auto& draw : device.draws) {
        if (draw.kind == Kind::Text && draw.opaque) {
            EXPECT_EQ(draw.rect, (Rect { 0, 54, 100, 60 }));
        }
    }
}

TEST_F(PaintPageTest, BookmarkMarksOnlyWithTheProgressStrip)
{
    paint({ 0, 0, 100, 60 });
    EXPECT_EQ(marksDrawn(), 2u);
    scene.showProgress = false;
    paint({ 0, 0, 100, 60 });
    EXPECT_EQ(marksDrawn(), 0u);
}

TEST_F(PaintPageTest, EntryBoxOnItsOwnColours)
{
    scene.entryBox = { 10, 20, 90, 41 };
    scene.entryText = u"25";
    scene.entryBoxVisible = true;
    paint({ 0, 0, 100, 60 });
    const auto& last = device.draws.back();
    EXPECT_EQ(last.text, u"25");
    EXPECT_EQ((Point { last.x, last.y }), (Point { 12, 22 }));
    EXPECT_EQ(last.rect, scene.entryBox);
    EXPECT_EQ(last.backColor, colors.color(ColorTable::UserInputBackground));
    EXPECT_EQ(last.textColor, colors.color(ColorTable::UserInputColor));
    EXPECT_TRUE(last.opaque);
}

}
}
