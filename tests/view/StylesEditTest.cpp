/*
 * Checks how StylesEdit turns StyleTable rows into list-item indexes for the style dialog and back
 * again, working on a copy that reaches the table only through applyTo. Each test builds an editor
 * from the fixture's table and calls show for a row. It changes the returned StyleControls, passes
 * them to store, and then checks the copy, the result of applyTo and sometimes the text that
 * table.save writes to the settings store. The value 127 in an ElementStyle field is the one the
 * tests use for inheriting, and they trace how it and out-of-range values map to indexes.
 */
#include "view/StylesEdit.h"

#include "document/StyleTable.h"
#include "encodings/Utf.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

class StylesEditTest : public ::testing::Test {
protected:
    // The store holds nothing yet, so the rows start from what loadStyleTable gives them, such as
    // Title's size 5 and Epigraph's left indent -8.
    StylesEditTest() { loadStyleTable(table, store); }

    // The tests pass lowercase keys such as "title", while the names the editor lists are
    // capitalised.
    std::int32_t rowOf(std::string_view element) const { return table.find(element); }

    MemorySettingsStore store;
    StyleTable table;
};

TEST_F(StylesEditTest, ElementListHoldsTheFormattedNamedRowsSorted)
{
    StylesEdit edit(table);
    std::vector<std::string> names;
    for (const auto& element : edit.elements()) {
        names.push_back(utf16ToUtf8(element.name));
        // Each listed entry must point back at the table row that carries the same name.
        EXPECT_EQ(table.row(element.row).name, element.name);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "Annotation", "Big", "Block", "Cite", "Definition",
                         "Definition term", "Emphasis", "Epigraph", "Footnote", "Heading 1", "Heading 2", "Heading 3",
                         "Heading 4", "Heading 5", "Heading 6", "Hyperlink", "Keyword", "List", "List item", "Paragraph",
                         "Preformatted", "Small", "Span", "Stanza", "Strong", "Subscript", "Subtitle", "Superscript",
                         "Table cell", "Table heading", "Text author", "Title", "Underlined", "Verse" }));
}

TEST_F(StylesEditTest, RowsShowAsListItems)
{
    struct Case {
        const char* what;
        ElementStyle row;
        StyleControls shown;
    };
    // Builds a row field by field; the narrowing casts let a case write 127, the inherit value,
    // into every field.
    auto style = [](int size, int bold, int italic, int underline, int color, int align, int left, int right,
                     int first) {
        ElementStyle row;
        row.size = static_cast<std::int8_t>(size);
        row.bold = static_cast<std::uint8_t>(bold);
        row.italic = static_cast<std::uint8_t>(italic);
        row.underline = static_cast<std::uint8_t>(underline);
        row.color = static_cast<std::uint8_t>(color);
        row.align = static_cast<std::uint8_t>(align);
        row.left = left;
        row.right = right;
        row.first = first;
        return row;
    };
    // Size deltas -5..+10 map to indexes 0..15, with 16 for Inherit, so size 0 shows as 5 and 12
    // is clamped to 15. Bold, italic and underline inherit at 2, color at 8 and align at 4, and an
    // inherited indent shows 0. Alignment 4 shows as 3, while 3 has no item and shows as 4, the
    // same index inherited alignment gets.
    const Case cases[] = {
        { "all inherited", style(127, 127, 127, 127, 127, 127, 127, 127, 127), { 16, 2, 2, 2, 8, 4, 0, 0, 0 } },
        { "plain values", style(0, 1, 0, 1, 3, 2, -8, 5, 3), { 5, 1, 0, 1, 3, 2, -8, 5, 3 } },
        { "size +12 shows +10", style(12, 0, 0, 0, 0, 0, 1, 1, 1), { 15, 0, 0, 0, 0, 0, 1, 1, 1 } },
        { "size -7 shows -5", style(-7, 0, 0, 0, 0, 0, 1, 1, 1), { 0, 0, 0, 0, 0, 0, 1, 1, 1 } },
        { "justified", style(0, 0, 0, 0, 0, 4, 1, 1, 1), { 5, 0, 0, 0, 0, 3, 1, 1, 1 } },
        { "an alignment no item has", style(0, 0, 0, 0, 0, 3, 1, 1, 1), { 5, 0, 0, 0, 0, 4, 1, 1, 1 } },
    };
    for (const auto& c : cases) {
        // A new editor is built after row 1 is rewritten, so each case sees its own values rather
        // than the previous case's.
        table.row(1) = c.row;
        StylesEdit edit(table);
        EXPECT_EQ(edit.show(1), c.shown) << c.what;
        EXPECT_EQ(edit.currentRow(), 1) << c.what;
    }
    // The size list behind those indexes: item i stands for a delta of i - 5.
    EXPECT_EQ(StyleItems::sizes().front(), "-5");
    EXPECT_EQ(StyleItems::sizes()[5], "+0");
    EXPECT_EQ(StyleItems::sizes()[15], "+10");
    EXPECT_EQ(StyleItems::sizes()[16], "Inherit");
}

TEST_F(StylesEditTest, SizeBeyondTheListIsStoredAsItsEnd)
{
    const std::int32_t title = rowOf("title");
    table.row(title).size = 12;
    StylesEdit edit(table);
    // Showing clamps 12 to index 15, and storing that index writes +10, so the round trip changes
    // the row and applyTo returns true.
    edit.store(edit.show(title));
    EXPECT_EQ(edit.row(title).size, 10);
    ASSERT_TRUE(edit.applyTo(table));
    table.save(store);
    // Only the size moved, from 12 to 10; the other numbers are Title's loaded values in
    // ElementStyle's field order.
    EXPECT_EQ(store.getString("Styles", "Title", ""), "10,1,127,127,127,2,127,127,127");
}

TEST_F(StylesEditTest, IndentOfZeroStoresInherit)
{
    const std::int32_t epigraph = rowOf("epigraph");
    ASSERT_EQ(table.row(epigraph).left, -8);
    StylesEdit edit(table);
    StyleControls controls = edit.show(epigraph);
    EXPECT_EQ(controls.left, -8);
    // An indent control at 0 stores 127, so the row inherits; a nonzero value such as -3 is kept
    // as given.
    controls.left = 0;
    controls.right = -3;
    edit.store(controls);
    ASSERT_TRUE(edit.applyTo(table));
    EXPECT_EQ(table.row(epigraph).left, 127);
    EXPECT_EQ(table.row(epigraph).right, -3);
    table.save(store);
    EXPECT_EQ(store.getString("Styles", "Epigraph", ""), "127,127,127,127,1,127,127,-3,127");
}

TEST_F(StylesEditTest, SwitchingElementsKeepsTheWorkingCopyAndOnlyApplyReachesTheTable)
{
    const std::int32_t title = rowOf("title");
    const std::int32_t cite = rowOf("cite");
    StylesEdit edit(table);
    StyleControls controls = edit.show(title);
    controls.size = 8; // +3
    controls.color = 4;
    edit.store(controls);
    controls = edit.show(cite);
    controls.italic = 1;
    edit.store(controls);
    EXPECT_EQ(edit.show(title).size, 8);
    EXPECT_EQ(edit.show(title).color, 4);
    EXPECT_EQ(edit.show(cite).italic, 1);
    // Cancel: the copy goes, the table never saw it.
    EXPECT_EQ(table.row(title).size, 5);
    EXPECT_EQ(table.row(cite).italic, 127);

    // applyTo copies the stored values into the table and leaves the row names as they were.
    ASSERT_TRUE(edit.applyTo(table));
    EXPECT_EQ(table.row(title).size, 3);
    EXPECT_EQ(table.row(title).color, 4);
    EXPECT_EQ(table.row(cite).italic, 1);
    EXPECT_EQ(table.row(title).name, u"Title");
}

TEST_F(StylesEditTest, OkWithoutAChangeAppliesNothing)
{
    StylesEdit edit(table);
    // Storing each row exactly as shown leaves the copy equal to the table, so applyTo reports no
    // change.
    for (const auto& element : edit.elements())
        edit.store(edit.show(element.row));
    EXPECT_FALSE(edit.applyTo(table));

    // Nothing to store before a row was shown.
    StylesEdit fresh(table);
    // store needs a row chosen by show first; before that, it changes nothing.
    fresh.store(StyleControls {});
    EXPECT_FALSE(fresh.applyTo(table));
}

TEST_F(StylesEditTest, ATableOfAnotherSizeIsLeftAlone)
{
    StylesEdit edit(table);
    StyleControls controls = edit.show(1);
    controls.bold = 1;
    edit.store(controls);
    // A default-constructed table has a single row, so its size differs from the copy's and
    // applyTo leaves it untouched.
    StyleTable other;
    EXPECT_FALSE(edit.applyTo(other));
    EXPECT_EQ(other.rowCount(), 1);
}

}
}
