/*
 * Tests for ContentsTree::build, which turns a FileState's entries into a flat item list. Each
 * item points to its parent by index, so nesting, per-body headers, bookmark placement and the
 * selected item can all be read from that list. Each test adds sections and bookmarks through the
 * fixture, builds the tree for a body count and a reading position, and compares every item's
 * value, depth and image.
 */
#include "reading/ContentsTree.h"

#include "reading/FileState.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

// One row of a tree: the item's value, its depth and its image.
struct Row {
    std::int32_t data;
    int depth;
    int image;
    friend bool operator==(const Row&, const Row&) = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << '{' << row.data << ", depth " << row.depth << ", image " << row.image << '}';
}

// Depth is not stored, so it is counted by following parent indices until one is negative; this
// relies on each parent coming before its child in items.
std::vector<Row> rowsOf(const ContentsTree& tree)
{
    std::vector<Row> rows;
    for (const auto& item : tree.items) {
        int depth = 0;
        for (std::int32_t p = item.parent; p >= 0; p = tree.items[static_cast<std::size_t>(p)].parent)
            ++depth;
        rows.push_back({ item.data, depth, item.image });
    }
    return rows;
}

class ContentsTreeTest : public ::testing::Test {
protected:
    // A section's entry takes its body from the position and has no stored title, so only its
    // level orders it in the tree.
    void section(Position at, std::int32_t level) { state.addEntry(0, 0, at.body, u"", at, 0, level); }
    // Bookmarks are added with level -1 and the bookmark flag; the builder places them by position
    // alone.
    void bookmark(Position at, std::u16string_view text = u"mark")
    {
        state.addEntry(0, 0, 0, text, at, ContentsFlag::Bookmark, -1);
    }

    MemorySettingsStore store;
    FileState state { "book.fb2", store };
};

constexpr int Mark = ContentsImage::Bookmark;
constexpr int Parent = ContentsImage::Parent;
constexpr int Section = ContentsImage::Section;

// Levels need not step by one: the level-2 and level-1 entries both become children of the level-0
// entry before them, and the first one gets the Parent image because it has children.
TEST_F(ContentsTreeTest, LevelsZeroTwoOneNestBothBelowTheFirst)
{
    section({ 0, 0, 0 }, 0);
    section({ 5, 0, 0 }, 2);
    section({ 9, 0, 0 }, 1);
    section({ 20, 0, 0 }, 0);
    // The position {10,0,0} lies past the entry at paragraph 9 and before the one at 20, so the
    // selected item's value is 2.
    const ContentsTree tree = ContentsTree::build(state, 1, { 10, 0, 0 });
    EXPECT_EQ(rowsOf(tree), (std::vector<Row> { { 0, 0, Parent }, { 1, 1, Section }, { 2, 1, Section },
                                { 3, 0, Section } }));
    ASSERT_TRUE(tree.selected);
    EXPECT_EQ(tree.items[*tree.selected].data, 2);
}

TEST_F(ContentsTreeTest, BookmarksHangBelowTheEntryBeforeThemAsSiblings)
{
    section({ 0, 0, 0 }, 0);
    bookmark({ 3, 0, 0 });
    bookmark({ 4, 0, 0 });
    section({ 10, 0, 0 }, 0);
    section({ 12, 0, 0 }, 1);
    bookmark({ 13, 0, 0 });
    // The position {3,5,0} is just after the first bookmark, yet the expected selection is section
    // 0.
    const ContentsTree tree = ContentsTree::build(state, 1, { 3, 5, 0 });
    EXPECT_EQ(rowsOf(tree), (std::vector<Row> { { 0, 0, Parent }, { 1, 1, Mark }, { 2, 1, Mark }, { 3, 0, Parent },
                                { 4, 1, Parent }, { 5, 2, Mark } }));
    // The reading position marks the section, never a bookmark.
    ASSERT_TRUE(tree.selected);
    EXPECT_EQ(tree.items[*tree.selected].data, 0);
}

TEST_F(ContentsTreeTest, SeveralBodiesEachGetAHeaderWithTheirSectionsBelow)
{
    section({ 0, 0, 0 }, 0);
    section({ 8, 0, 0 }, 1);
    section({ 0, 0, 2 }, 0);
    // Body 1 has no sections, body 3 none either: their headers still show.
    const ContentsTree tree = ContentsTree::build(state, 4, { 4, 0, 1 });
    EXPECT_EQ(rowsOf(tree), (std::vector<Row> { { ~0, 0, Parent }, { 0, 1, Parent }, { 1, 2, Section },
                                { ~1, 0, Parent }, { ~2, 0, Parent }, { 2, 1, Section }, { ~3, 0, Parent } }));
    // No entry of body 1 precedes the position: its header is selected.
    ASSERT_TRUE(tree.selected);
    EXPECT_EQ(tree.items[*tree.selected].data, ~1);
}

TEST_F(ContentsTreeTest, OneBodyHasNoHeaderAndAnEmptyListNoItems)
{
    // With no entries and one body there is neither a header nor a selection.
    EXPECT_TRUE(ContentsTree::build(state, 1, {}).items.empty());
    EXPECT_FALSE(ContentsTree::build(state, 1, {}).selected);
    bookmark({ 2, 0, 0 });
    // Added after the bookmark but at a later paragraph, the section still appears below it: items
    // follow position order, not the order of the calls.
    section({ 3, 0, 0 }, 0);
    EXPECT_EQ(rowsOf(ContentsTree::build(state, 1, { 9, 0, 0 })),
        (std::vector<Row> { { 0, 0, Mark }, { 1, 0, Section } }));
}

}
}
