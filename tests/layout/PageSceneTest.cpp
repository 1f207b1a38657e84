/*
 * Drives paintPage over a two-paragraph book laid out in two columns on a 100 x 60 page, and
 * checks which draws reach the recording device for a given update rectangle. SetUp builds the
 * book, the formatter and a file state with one bookmark, then points the scene at them. The scene
 * holds raw pointers, so the fixture's owning members must outlive every paint. Each paint clears
 * the recorded draws first, so every check sees one call only.
 */
#include "layout/PageScene.h"

#include "reading/Book.h"
#include "layout/PageFormatter.h"
#include "platform/SettingsStore.h"
#include "reading/FileState.h"
#include "tests/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelbo {
namespace {

using Kind = RecordedDraw::Kind;

constexpr Color PageColor = 0xEEEEEE;

// The leftmost window column a drawing call touches.
std::int32_t leftmost(const RecordedDraw& draw)
{
    // Text reports its origin x, a polyline the smallest x of its points (0 when it has none), and
    // every other kind its rectangle's left edge.
    switch (draw.kind) {
    case Kind::Text:
        return draw.x;
    case Kind::Polyline: {
        std::int32_t x = draw.points.empty() ? 0 : draw.points[0].x;
        for (const Point& point : draw.points)
            x = std::min(x, point.x);
        return x;
    }
    default:
        return draw.rect.left;
    }
}

class PaintPageTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    PaintPageTest()
    {
        colors.setColor(ColorTable::Background, PageColor);
    }

    std::vector<RecordedDraw> draws(Kind kind) const { return test::drawsOf(device, kind); }

    void SetUp() override
    {
        auto document = std::make_unique<test::FakeDocument>();
        document->add(u"aaaa bbbb");
        document->add(u"cccc dddd");
        book = Book::forDocument(books.context, std::move(document), "page.txt");
        formatter = std::make_unique<PageFormatter>(*book);
        geometry.compute({ 0, 0, 100, 60 }, 0, 2, 6, true);
        // The formatter gets the geometry's column width and text height, so its lines fit the
        // columns that paintPage draws into.
        formatter->setGeometry(geometry.columnWidth, 3, geometry.textHeight, 2, 0);
        DrawContext context(cache, device);
        ASSERT_TRUE(formatter->formatForward(context, {}));
        state = std::make_unique<FileState>("page.txt", store);
        // The one bookmark, at offset 5 of paragraph 0.
        state->addEntry(0, 0, 0, u"mark", { 0, 5, 0 }, ContentsFlag::Bookmark, -1);
        scene.formatter = formatter.get();
        scene.book = book.get();
        scene.fileState = state.get();
        scene.clockEnable = false;
        scene.clockAreaWidth = 20;
    }

    void paint(const Rect& update)
    {
        // Clearing first lets one test call paint several times and inspect only the last call's
        // draws.
        device.draws.clear();
        DrawContext context(cache, device);
        paintPage(context, geometry, colors, scene, update);
    }

    std::size_t marksDrawn() const
    {
        std::size_t marks = 0;
        // In the text area: the status strip has bookmark ticks of its own.
        for (const auto& draw : draws(Kind::Polyline))
            marks += draw.color == colors.color(ColorTable::BookmarkTick) && draw.points[0].y < 54 ? 1 : 0;
        return marks;
    }

    ColorTable colors;
    PageGeometry geometry;
    MemorySettingsStore store;
    std::unique_ptr<Book> book;
    std::unique_ptr<PageFormatter> formatter;
    std::unique_ptr<FileState> state;
    PageScene scene;
};

TEST_F(PaintPageTest, OnlyWhatMeetsTheUpdateIsPainted)
{
    // An empty update rectangle paints nothing at all.
    paint({ 0, 0, 0, 0 });
    EXPECT_TRUE(device.draws.empty());

    // Touching column 0 only at its right edge does not paint it.
    paint({ 50, 0, 100, 10 });
    for (const auto& draw : device.draws)
        EXPECT_GE(leftmost(draw), 50);
    EXPECT_FALSE(device.draws.empty());

    // The status strip only.
    paint({ 0, 55, 100, 60 });
    for (const auto& draw : draws(Kind::Fill))
        EXPECT_EQ(draw.rect, (Rect { 0, 54, 100, 60 }));
    EXPECT_FALSE(draws(Kind::Fill).empty());
}

TEST_F(PaintPageTest, BookmarkMarksOnlyWithTheProgressStrip)
{
    paint({ 0, 0, 100, 60 });
    // The one bookmark draws two polylines in the text area, as a mark does in the painter's
    // bookmark test.
    EXPECT_EQ(marksDrawn(), 2u);
    scene.showProgress = false;
    paint({ 0, 0, 100, 60 });
    EXPECT_EQ(marksDrawn(), 0u);
}

TEST_F(PaintPageTest, EntryBoxOnItsOwnColours)
{
    // The box is drawn last, over the page, and its text starts 2 pixels in from the box's
    // top-left corner, at (12, 22).
    scene.entryBox = { 10, 20, 90, 41 };
    scene.entryText = u"25";
    scene.entryBoxVisible = true;
    paint({ 0, 0, 100, 60 });
    ASSERT_GE(device.draws.size(), 2u);
    const auto& box = device.draws[device.draws.size() - 2];
    EXPECT_EQ(box.kind, Kind::Fill);
    EXPECT_EQ(box.rect, scene.entryBox);
    EXPECT_EQ(box.color, colors.color(ColorTable::UserInputBackground));
    const auto& last = device.draws.back();
    EXPECT_EQ(last.kind, Kind::Text);
    EXPECT_EQ(last.text, u"25");
    EXPECT_EQ((Point { last.x, last.y }), (Point { 12, 22 }));
    EXPECT_EQ(last.color, colors.color(ColorTable::UserInputColor));
}

}
}
