#include "layout/PageSelection.h"

#include "reading/Book.h"
#include "layout/PageFormatter.h"
#include "layout/PageGeometry.h"
#include "tests/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

// Two columns 56 wide with margin 3: lines of 10 characters of 5 pixels, 10
// pixels high, 3 lines to a column.
class PageSelectionTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    void SetUp() override
    {
        auto document = std::make_unique<test::FakeDocument>();
        document->add(u"aaaa bbbb cccc dddd"); // two lines
        document->add(u"eeee");
        document->add(u"ffff gggg");
        document->add(u"hhhh iiii jjjj kkkk llll mmmm");
        book = Book::forDocument(books.context, std::move(document), "select.txt");
        formatter = std::make_unique<PageFormatter>(*book);
        geometry.compute({ 0, 0, 112, 40 }, 0, 2, 6, true);
        formatter->setGeometry(geometry.columnWidth, 3, geometry.textHeight, 2, 0);
        DrawContext context(cache, device);
        ASSERT_TRUE(formatter->formatForward(context, {}));
        ASSERT_EQ(formatter->linesPerColumn(0), 3);
    }

    std::unique_ptr<Book> book;
    std::unique_ptr<PageFormatter> formatter;
    PageGeometry geometry;
};

TEST_F(PageSelectionTest, HitTestFindsTheCharacterUnderThePoint)
{
    struct Case {
        Point at;
        Position position;
        bool onCharacter;
    };
    const Case cases[] = {
        { { 3, 0 }, { 0, 0, 0 }, true },
        { { 7, 5 }, { 0, 0, 0 }, true },
        { { 8, 5 }, { 0, 1, 0 }, true },
        { { 2, 5 }, { 0, 0, 0 }, false }, // in the margin
        { { 8, 15 }, { 0, 11, 0 }, true }, // second line starts at offset 10
        { { 52, 15 }, { 0, 19, 0 }, false }, // past the line's last character
        { { 8, -3 }, { 0, 0, 0 }, false }, // above the column
        { { 60, 5 }, { 2, 0, 0 }, true }, // the second column
        { { 8, 33 }, { 1, 4, 0 }, false }, // below the column's last line
        { { 200, 5 }, formatter->end(), false },
        { { -60, 5 }, formatter->start(), false },
    };
    for (const auto& c : cases) {
        auto hit = hitTest(*formatter, geometry, c.at);
        EXPECT_EQ(hit.position, c.position) << c.at.x << "," << c.at.y;
        EXPECT_EQ(hit.onCharacter, c.onCharacter) << c.at.x << "," << c.at.y;
    }
}

TEST_F(PageSelectionTest, SelectionRunsInReadingOrderWithoutTheLaterCharacter)
{
    TextRange forward = selectionFromPoints(*formatter, geometry, { 8, 5 }, { 28, 5 });
    EXPECT_EQ(forward, (TextRange { { 0, 1, 0 }, 4 }));
    TextRange backward = selectionFromPoints(*formatter, geometry, { 28, 5 }, { 8, 5 });
    EXPECT_EQ(backward, forward);
    // From the first paragraph into the third: "ffff" is in column 2.
    TextRange across = selectionFromPoints(*formatter, geometry, { 3, 15 }, { 60, 5 });
    EXPECT_EQ(across, (TextRange { { 0, 10, 0 }, 9 + 4 }));
}

TEST_F(PageSelectionTest, CopiedTextJoinsParagraphsWithLineFeeds)
{
    EXPECT_EQ(selectedText(*book, { { 0, 15, 0 }, 4 + 4 + 4 }), u"dddd\neeee\nffff");
    EXPECT_EQ(selectedText(*book, { { 0, 5, 0 }, 4 }), u"bbbb");
    EXPECT_EQ(selectedText(*book, { { 3, 25, 0 }, 100 }), u"mmmm"); // the body ends first
    EXPECT_EQ(selectedText(*book, { { 0, 0, 0 }, 0 }), u"");
}

TEST_F(PageSelectionTest, ChangedSelectionRepaintsOnlyTheLinesBetweenTheEnds)
{
    // Growing a selection on line 1 to the start of line 2 repaints lines 1
    // and 2 of column 0 only where the end moved.
    auto grown = selectionChangeRectangles(*formatter, geometry, { { 0, 1, 0 }, 4 }, { { 0, 1, 0 }, 12 });
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0], (Rect { 0, 0, 56, 20 }));

    // Two separate selections repaint both.
    auto moved = selectionChangeRectangles(*formatter, geometry, { { 0, 0, 0 }, 2 }, { { 2, 0, 0 }, 2 });
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], (Rect { 0, 0, 56, 10 }));
    EXPECT_EQ(moved[1], (Rect { 56, 0, 112, 10 }));

    EXPECT_TRUE(selectionChangeRectangles(*formatter, geometry, { { 0, 1, 0 }, 4 }, { { 0, 1, 0 }, 4 }).empty());
}

}
}
