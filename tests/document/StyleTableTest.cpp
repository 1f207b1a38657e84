/*
 * Checks the style table that maps element names to rows of formatting, the scanFields parser
 * those rows are read with, and applyStyle with FormatStack, which layer rows onto a running
 * FormatState. BuiltInTable loads the program's own table text with overrides taken from a
 * settings store, so the lookup, override and save tests all start from the same 48 rows. Row
 * parsing is checked on hand-made text, where only complete, well-formed lines become rows and
 * their keys feed find. Saving writes each named row back to the store's "Styles" section, and
 * loading that store again must reproduce every row.
 */
#include "document/ElementStyle.h"
#include "document/Paragraph.h"
#include "document/StyleTable.h"
#include "document/StyleTableScan.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>

namespace zelbo {
namespace {

// The built-in table, loaded into a table of the test's own with the given
// overrides.
struct BuiltInTable {
    // By default an empty MemorySettingsStore is used, so the rows are exactly as the built-in
    // text gives them.
    explicit BuiltInTable(const SettingsStore& store = MemorySettingsStore {})
    {
        // When builtInStyleText gives nothing, the expectation fails but load still runs with
        // nullopt, which leaves only the neutral row 0 (see
        // MissingTableTextLeavesTheNeutralRowOnly).
        auto text = builtInStyleText();
        EXPECT_TRUE(text) << "the program carries the built-in table";
        table.load(text ? std::optional<std::u16string_view>(*text) : std::nullopt, store);
    }
    // find gives 0 for an unknown name, so an unknown name yields the neutral row instead of
    // failing. Tests compare the returned addresses to show that two keys share one row.
    const ElementStyle& operator[](std::u16string_view name) const { return table.row(table.find(name)); }
    StyleTable table;
};

TEST(ScanFieldsTest, IntegersAreLimitedByTheirParameters)
{
    // result is an int compared against ScanResult values. value is what the single %d stores, and
    // -1 there means it was never written.
    struct Case {
        std::u16string input;
        const char16_t* format;
        int result;
        int conversions;
        int value;
    };
    // A single parameter acts as a floor, so "3" with %10d gives 10. Three parameters are low,
    // high and the value for '*': "300" with %-100,100,127d is cut to 100, "-300" to -100, and "*"
    // gives 127. A first parameter not below the second sets no limit. A number too large for int
    // saturates at 2147483647.
    const Case cases[] = {
        { u"42", u"%d", ScanResult::Done, 1, 42 },
        { u"+5", u"%d", ScanResult::Done, 1, 5 },
        { u"-7", u"%d", ScanResult::Done, 1, -7 },
        { u"3", u"%10d", ScanResult::Done, 1, 10 }, // one parameter raises
        { u"300", u"%-100,100,127d", ScanResult::Done, 1, 100 },
        { u"-300", u"%-100,100,127d", ScanResult::Done, 1, -100 },
        { u"*", u"%-100,100,127d", ScanResult::Done, 1, 127 },
        { u"9", u"%0,7,127d", ScanResult::Done, 1, 7 },
        { u"9", u"%7,0d", ScanResult::Done, 1, 9 }, // first not below second: no limit
        { u"*", u"%1,2d", ScanResult::ConversionFailed, 0, -1 }, // '*' needs three parameters
        { u"x", u"%d", ScanResult::ConversionFailed, 0, -1 },
        { u"-", u"%d", ScanResult::ConversionFailed, 0, -1 },
        { u"99999999999", u"%d", ScanResult::Done, 1, 2147483647 },
    };
    for (const Case& c : cases) {
        // Both start at -1 so each case shows whether scanFields wrote them. A failed conversion
        // sets conversions to 0 and leaves value at -1.
        int value = -1;
        int conversions = -1;
        int result = scanFields(c.input.data(), c.input.size(), c.format, nullptr, &conversions, &value);
        SCOPED_TRACE(std::string(c.input.begin(), c.input.end()));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(conversions, c.conversions);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ScanFieldsTest, TextCharactersLiteralsAndEnds)
{
    // The format's leading space skips the two blanks. %S takes "name" up to the tab, and the next
    // space skips the tab. %c takes 'x' and ',' is matched. %T takes "rest" up to the ';' that
    // follows it in the format, that ';' is matched, and %t fills the small buffer.
    std::u16string input = u"  name\tx,rest;tail";
    std::u16string word, upToSemicolon;
    char16_t character = 0;
    char16_t buffer[4];
    // Four units leave room for three characters and the terminating zero that
    // std::u16string(buffer) relies on below, so "tail" is cut to "tai".
    FieldBuffer small { buffer, 4 };
    std::size_t consumed = 0;
    int conversions = 0;
    EXPECT_EQ(scanFields(input.data(), input.size(), u" %S %c,%T;%t!", &consumed, &conversions, &word, &character,
                  &upToSemicolon, &small),
        ScanResult::Done);
    EXPECT_EQ(word, u"name");
    EXPECT_EQ(character, u'x');
    EXPECT_EQ(upToSemicolon, u"rest");
    EXPECT_EQ(std::u16string(buffer), u"tai") << "a caller's buffer is never overrun";
    EXPECT_EQ(conversions, 4);
    EXPECT_EQ(consumed, input.size()) << "the input ran out before the format's '!'";

    std::u16string ab = u"ab";
    // 'a' matches the first unit, then '-' fails against 'b', so consumed stops at 1.
    EXPECT_EQ(scanFields(ab.data(), ab.size(), u"a-", &consumed, &conversions), ScanResult::Mismatch);
    EXPECT_EQ(consumed, 1u);
    // An unknown conversion letter, parameters with no letter after them, and %T with nothing
    // after it to stop at all give BadFormat.
    EXPECT_EQ(scanFields(ab.data(), ab.size(), u"%q", nullptr, nullptr), ScanResult::BadFormat);
    EXPECT_EQ(scanFields(ab.data(), ab.size(), u"%12", nullptr, nullptr), ScanResult::BadFormat);
    EXPECT_EQ(scanFields(ab.data(), ab.size(), u"%T", nullptr, nullptr), ScanResult::BadFormat);
}

TEST(StyleTableTest, BuiltInRowsAreFoundUnderEveryKey)
{
    BuiltInTable table;
    // There are 48 rows: the neutral row 0 plus the 47 named rows that save writes out in the
    // override test.
    EXPECT_EQ(table.table.rowCount(), 48);
    const ElementStyle& title = table[u"title"];
    EXPECT_EQ(title.name, u"Title");
    EXPECT_EQ(title.size, 5);
    EXPECT_EQ(title.bold, 1);
    EXPECT_EQ(title.align, 2);
    EXPECT_EQ(title.italic, StyleInherit);
    EXPECT_EQ(title.flags, StyleFlag::EmptyLineAfter | StyleFlag::Title | StyleFlag::Formatted | StyleFlag::Id);

    // A namespace-qualified key, and a '|' key with an empty namespace, both resolve to the very
    // same row object as the bare name.
    EXPECT_EQ(&table[u"http://www.gribuser.ru/xml/fictionbook/2.0|title"], &title);
    EXPECT_EQ(&table[u"|title"], &title);
    // find also takes a narrow std::string_view and gives the same index as the UTF-16 form.
    EXPECT_EQ(table.table.find(std::string_view("http://www.gribuser.ru/xml/fictionbook/2.0|title")),
        table.table.find(u"title"));
    EXPECT_EQ(table[u">keyword"].name, u"Keyword");
    // Only the table's own namespace is known. A key in any other namespace, an unlisted name and
    // the empty string all give 0.
    EXPECT_EQ(table.table.find(u"http://www.w3.org/1999/xhtml|p"), 0) << "another namespace is unknown";
    EXPECT_EQ(table.table.find(u"nonsense"), 0);
    EXPECT_EQ(table.table.find(u""), 0);

    // Short aliases share rows with their full names. A row's display name need not match its key,
    // as title-info and genre show.
    EXPECT_EQ(&table[u"e"], &table[u"emphasis"]);
    EXPECT_EQ(&table[u"el"], &table[u"empty-line"]);
    EXPECT_EQ(table[u"text-author"].name, u"Text author");
    EXPECT_EQ(table[u"empty-line"].name, u"Empty line");
    EXPECT_EQ(table[u"title-info"].name, u"Desc Category");
    EXPECT_EQ(table[u"genre"].name, u"Desc Item");
    EXPECT_EQ(table[u"genre"].flags, StyleFlag::DescriptionItem | StyleFlag::Paragraph | StyleFlag::Content);
    EXPECT_EQ(table[u"epigraph"].left, -8);
    EXPECT_EQ(table[u"p"].first, 3);
    EXPECT_EQ(table[u"emphasis"].color, 5);
    EXPECT_EQ(table[u">footnote"].underline, 1);
    EXPECT_EQ(table[u"image"].flags, StyleFlag::Picture);
    // A default-constructed ElementStyle equals row 0, which is what unknown names fall back to.
    EXPECT_EQ(table.table.row(0), ElementStyle {}) << "row 0 is neutral";
}

TEST(StyleTableTest, OnlyCompleteRowsAreTaken)
{
    StyleTable table;
    std::u16string longName(100, u'n');
    // A well-formed line has twelve fields: name, nine formatting values, flag letters and
    // comma-separated keys. Short has eleven fields and is dropped. Bad has a letter where the
    // size number goes. Indented starts with a tab and is dropped too. The comment line and the
    // leading U+FEFF add no row.
    std::u16string text = u"\uFEFF# a comment\r\n"
                          u"Short\t*\t*\t*\t*\t*\t*\t*\t*\t*\tf\r\n" // 11 fields
                          u"Bad\tx\t*\t*\t*\t*\t*\t*\t*\t*\tf\tbad\n" // a letter for the size
                          u"\tIndented\t*\t*\t*\t*\t*\t*\t*\t*\t*\tf\tindented\n"
                          u"Stars\t*\t*\t*\t*\t*\t*\t*\t*\t*\tzf?\tone,,two\n"
                          u"Numbers +3 - + x 9 J -4 200 0 apofestcdlqxrivbg two,"
        + longName + u"\n";
    table.parseRows(text);
    // Row 0 stays neutral, so three rows means only Stars and Numbers were accepted, as rows 1 and
    // 2.
    ASSERT_EQ(table.rowCount(), 3);

    const ElementStyle& stars = table.row(1);
    EXPECT_EQ(stars.name, u"Stars");
    EXPECT_EQ(stars.size, StyleInherit);
    EXPECT_EQ(stars.color, StyleInherit);
    EXPECT_EQ(stars.left, StyleInherit);
    EXPECT_EQ(stars.first, StyleInherit);
    // Of "zf?", only 'f' is a flag letter, and it maps to Formatted.
    EXPECT_EQ(stars.flags, StyleFlag::Formatted) << "letters outside the set are ignored";
    // The empty key between the two commas adds nothing, while "one" points to row 1.
    EXPECT_EQ(table.find(u"one"), 1);

    const ElementStyle& numbers = table.row(2);
    // Fields may be separated by spaces as well as tabs. "+3" gives 3, and '-' and '+' give 0 and
    // 1. 'x' leaves underline inheriting, 9 is capped at 7, and 'J' gives alignment 4. 200 is
    // capped at 100, and the seventeen flag letters set bits 0 to 16, giving 0x1FFFF.
    EXPECT_EQ(numbers.size, 3);
    EXPECT_EQ(numbers.bold, 0);
    EXPECT_EQ(numbers.italic, 1);
    EXPECT_EQ(numbers.underline, StyleInherit);
    EXPECT_EQ(numbers.color, 7);
    EXPECT_EQ(numbers.align, 4);
    EXPECT_EQ(numbers.left, -4);
    EXPECT_EQ(numbers.right, 100);
    EXPECT_EQ(numbers.first, 0);
    EXPECT_EQ(numbers.flags, 0x1FFFFu);
    EXPECT_EQ(table.find(u"two"), 2) << "a name listed again points to the later row";
    // Keys are stored cut to 84 units. The 100-unit key is found by its first 84 units with the
    // '|' prefix, but not at its full length.
    EXPECT_EQ(table.find(u"|" + longName.substr(0, 84)), 2);
    EXPECT_EQ(table.find(longName), 0);
    EXPECT_EQ(table.find(u"bad"), 0);
    EXPECT_EQ(table.find(u"indented"), 0);
}

TEST(StyleTableTest, MissingTableTextLeavesTheNeutralRowOnly)
{
    StyleTable table;
    // With no text, load builds only the neutral row, so every lookup gives 0.
    table.load(std::nullopt, MemorySettingsStore {});
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.find(u"p"), 0);
}

TEST(StyleTableTest, OverridesReplaceTheFormattingOfNamedRows)
{
    MemorySettingsStore store;
    // An override value is nine comma-separated numbers in the order size, bold, italic,
    // underline, color, align, left, right, first. Here 127 stands for StyleInherit, so Title
    // loses its built-in align 2 while keeping its flags, which no override touches.
    store.writeString("Styles", "Title", "3,1,127,127,127,127,-5,127,127");
    store.writeString("Styles", "Text author", "1,2,3,4,5,6,7,8"); // eight numbers only
    store.writeString("Styles", "Paragraph", "1,2,3,4,five,6,7,8,9");
    // A value stored as an integer rather than a string is ignored like a malformed one, so Cite's
    // left stays at -5.
    store.writeInt("Styles", "Cite", 4);
    store.writeString("Styles", "Strong", "300,256,0,0,3,1,-1000,1000,0"); // taken as they are
    BuiltInTable table(store);

    const ElementStyle& title = table[u"title"];
    EXPECT_EQ(title.size, 3);
    EXPECT_EQ(title.bold, 1);
    EXPECT_EQ(title.align, StyleInherit);
    EXPECT_EQ(title.left, -5);
    EXPECT_EQ(title.flags, StyleFlag::EmptyLineAfter | StyleFlag::Title | StyleFlag::Formatted | StyleFlag::Id);

    EXPECT_EQ(table[u"text-author"].color, 2) << "a malformed value is ignored";
    EXPECT_EQ(table[u"p"].first, 3);
    EXPECT_EQ(table[u"cite"].left, -5);
    const ElementStyle& strong = table[u"strong"];
    // Numbers are narrowed to the fields' types without range checks. 300 becomes the int8 value
    // of 300 and 256 arrives as bold 0, while left and right keep -1000 and 1000.
    EXPECT_EQ(strong.size, static_cast<std::int8_t>(300));
    EXPECT_EQ(strong.bold, 0);
    EXPECT_EQ(strong.left, -1000);
    EXPECT_EQ(strong.right, 1000);

    // Saving writes every named row, with the display name as value name.
    MemorySettingsStore saved;
    table.table.save(saved);
    EXPECT_EQ(saved.readString("Styles", "Title"), "3,1,127,127,127,127,-5,127,127");
    // Rows without an override are saved from their built-in values, so Text author still shows
    // color 2 and align 1.
    EXPECT_EQ(saved.readString("Styles", "Text author"), "127,127,127,127,2,1,127,127,127");
    EXPECT_EQ(saved.readString("Styles", "Epigraph"), "127,127,127,127,1,127,-8,127,127");
    EXPECT_EQ(saved.readString("Styles", "Body"), "127,127,127,127,127,127,127,127,127");
    // There are 47 values, one for every row except the neutral one.
    EXPECT_EQ(saved.values("Styles").size(), 47u);

    // Loading the saved store over the built-in text must reproduce every row, overrides included.
    BuiltInTable reloaded(saved);
    for (std::int32_t i = 0; i < table.table.rowCount(); ++i)
        EXPECT_EQ(reloaded.table.row(i), table.table.row(i)) << "row " << i;
}

TEST(ApplyStyleTest, NestedElementsCombine)
{
    BuiltInTable table;
    FormatState state;
    FormatStack stack;
    // Cite's left of -5 and epigraph's -8 add up: a negative left grows the indent by its size,
    // giving 13. Epigraph's color 1 lands in the color bits of attributes.
    applyStyle(state, stack, table[u"cite"]);
    applyStyle(state, stack, table[u"epigraph"]);
    EXPECT_EQ(state.left, 13);
    EXPECT_EQ(state.right, 5);
    EXPECT_EQ(CharAttribute::colorIndex(static_cast<std::uint16_t>(state.attributes)), 1);
    applyStyle(state, stack, table[u"title"]);
    EXPECT_EQ(CharAttribute::sizeDelta(static_cast<std::uint16_t>(state.attributes)), 5);
    EXPECT_TRUE(state.attributes & CharAttribute::Bold);
    EXPECT_EQ(state.align, 2);
    EXPECT_EQ(stack.count, 3);

    // Each pop restores the state saved by the matching push, so two pops return to the state
    // after cite alone, with left 5.
    stack.pop(state);
    stack.pop(state);
    EXPECT_EQ(state.left, 5);
    stack.pop(state);
    EXPECT_EQ(state, FormatState {});
    stack.pop(state);
    EXPECT_EQ(state, FormatState {}) << "popping an empty stack changes nothing";
}

TEST(ApplyStyleTest, FieldsWrapIntoTheirBits)
{
    ElementStyle style;
    style.size = -40; // wraps to +24 in six bits
    style.color = 9; // low three bits: 1
    style.bold = 0;
    style.underline = 3; // bit 0 of the value
    FormatState state;
    // Bold is set beforehand to show that a field of 0 clears its bit rather than leaving it.
    state.attributes = CharAttribute::Bold;
    FormatStack stack;
    applyStyle(state, stack, style);
    EXPECT_EQ(CharAttribute::sizeDelta(static_cast<std::uint16_t>(state.attributes)), 24);
    EXPECT_EQ(CharAttribute::colorIndex(static_cast<std::uint16_t>(state.attributes)), 1);
    EXPECT_FALSE(state.attributes & CharAttribute::Bold);
    EXPECT_TRUE(state.attributes & CharAttribute::Underline);

    // A full stack keeps the state but saves nothing more.
    ElementStyle indent;
    indent.left = -1;
    // The style push plus these 70 pushes exceed FormatStack::Capacity. Every push still changes
    // the state, so left reaches 70, but only Capacity states are saved.
    for (int i = 0; i < 70; ++i)
        applyStyle(state, stack, indent);
    EXPECT_EQ(stack.count, FormatStack::Capacity);
    EXPECT_EQ(state.left, 70);
    // Popping more times than states were saved stops at the oldest saved state, which here has
    // left 0.
    for (int i = 0; i < 70; ++i)
        stack.pop(state);
    EXPECT_EQ(state.left, 0);
}

}
}
