/*
 * Tests for laying out a paragraph into lines. The fixture uses fixed metrics: the base font gives
 * 5-pixel characters on 10-pixel lines with an 8-pixel ascent, and the default text width of 50
 * holds ten characters. Each test builds a paragraph and runs it through layoutParagraph. The
 * tests check where lines break, where hyphens and justification slack go, and how the height
 * limit stops layout. Further tests call computeHyphenPoints, applyIndents, measureRuns,
 * layoutBeforeCut and layoutFreeText directly. Every call gets its own DrawContext built from the
 * fixture's shared cache and device.
 */
#include "layout/LineBreaker.h"

#include "tests/layout/LayoutFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace zelbo {
namespace {

using test::advancesOf;
using test::lineText;
using test::lineTexts;
using test::makeParagraph;

// Attribute bit that marks a character a hyphen may be placed before; computeHyphenPoints sets it,
// and a test may also set it by hand.
constexpr std::uint16_t Hp = CharAttribute::HyphenPoint;

// The fixture supplies settings, a start position and an output vector, and its helpers reset them
// before each layout, so one test can lay out many times in a row.
class LineBreakerTest : public ::testing::Test, protected test::FixedMetricsWorld {
protected:
    LineBreakerTest() { settings.textWidth = 50; }

    // Lays out the paragraph from `offset` into `lines`.
    std::int32_t layout(Paragraph& paragraph, std::int32_t heightLimit = 1000, std::int32_t offset = 0)
    {
        // Paragraph index 7 shows up again in every line's position. layoutParagraph moves
        // position.offset forward past what it laid out, which lets tests check how far it got.
        position = { 7, offset, 0 };
        // layoutParagraph appends to the vector, so without this clear, lines from an earlier call
        // would mix with the new ones.
        lines.clear();
        DrawContext context(cache, device);
        return layoutParagraph(settings, context, paragraph, position, lines, heightLimit);
    }

    // Lays out with the default 1000-pixel limit, which is room for a hundred base lines, and
    // returns only the line strings.
    std::vector<std::u16string> texts(std::u16string_view text, std::uint8_t flags = 0)
    {
        Paragraph paragraph = makeParagraph(text, flags);
        layout(paragraph);
        return lineTexts(lines);
    }

    // Starts with the fixture's 50-pixel width; tests change textWidth, justify and hyphenate on
    // it before laying out.
    LineSettings settings;
    Position position;
    std::vector<LayoutLine> lines;
};

TEST_F(LineBreakerTest, EmptyParagraphIsOneLineOfTheBaseFont)
{
    // A lone space yields the same single empty line as no text, yet the offset still ends past
    // the space, at paragraph.length 1.
    for (std::u16string_view text : { u"", u" " }) {
        Paragraph paragraph = makeParagraph(text);
        EXPECT_EQ(layout(paragraph), 10);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].flags, LineFlag::FirstLine | LineFlag::LastLine | LineFlag::PlainLine);
        EXPECT_EQ(lines[0].height, 10);
        EXPECT_EQ(lines[0].ascent, 8);
        EXPECT_EQ(lines[0].length(), 0);
        EXPECT_EQ(lines[0].position, (Position { 7, 0, 0 }));
        EXPECT_EQ(position.offset, paragraph.length);

        // Nine pixels is less than the one 10-pixel line, so layout refuses it: -1 with no lines.
        EXPECT_EQ(layout(paragraph, 9), -1);
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(LineBreakerTest, BreaksAtSpacesDashesAndInsideOverlongWords)
{
    struct Case {
        std::u16string_view text;
        std::vector<std::u16string> lines;
    };
    // Each case lists the expected lines. A dash breaks after itself, and spaces at a break belong
    // to neither line.
    const Case cases[] = {
        // ten 5-pixel characters fill a 50-pixel line
        { u"abcdefghijklmnopqrstuvw", { u"abcdefghij", u"klmnopqrst", u"uvw" } },
        { u"aaaa bbbb cccc", { u"aaaa bbbb", u"cccc" } },
        // a line ending right before a space keeps it out; the next starts after all spaces
        { u"aaaaaaaaaa   bbbb", { u"aaaaaaaaaa", u"bbbb" } },
        { u"abcd-efghijkl", { u"abcd-", u"efghijkl" } },
        { u"abcd\u2014 efghijk", { u"abcd\u2014", u"efghijk" } },
        { u"abcd\u2013efghijkl", { u"abcd\u2013", u"efghijkl" } },
        { u"ab cd-efghijkl", { u"ab cd-", u"efghijkl" } },
        // a dash before a digit is no place to break
        { u"abcd-12345678", { u"abcd-12345", u"678" } },
        { u"ab abcd-12345678", { u"ab", u"abcd-12345", u"678" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(c.text), c.lines) << std::string(c.text.begin(), c.text.end());
}

// An 80-pixel character cannot fit a 50-pixel line, but it is still placed alone on a line rather
// than lost; the total of 20 is two 10-pixel lines.
TEST_F(LineBreakerTest, CharacterWiderThanTheLineGetsALineOfItsOwn)
{
    backend.advance = [](char16_t c, const FontRequest&) { return c == u'W' ? 80 : 5; };
    Paragraph paragraph = makeParagraph(u"Wab");
    EXPECT_EQ(layout(paragraph), 20);
    EXPECT_EQ(lineTexts(lines), (std::vector<std::u16string> { u"W", u"ab" }));
    EXPECT_EQ(advancesOf(lines[0]), (std::vector<std::int32_t> { 80 }));
}

TEST_F(LineBreakerTest, HyphenationPointsBreakOnlyWhenHyphenationIsOnAndTheHyphenFits)
{
    // Here the hyphen is 2 pixels wide and every other character is 5, so the hyphen's width
    // decides whether a break point can be used.
    backend.advance = [](char16_t c, const FontRequest&) { return c == u'-' ? 2 : 5; };
    struct Case {
        std::int32_t width;
        bool hyphenate;
        std::vector<std::u16string> lines;
    };
    // Width 51 leaves no room for the hyphen at point 10 (50 + 2 = 52), so the break falls back to
    // the point at 6 (30 + 2 = 32). With hyphenation off the line is cut after ten characters.
    const Case cases[] = {
        // the point is on the first character that does not fit; 50 + 2 <= 52
        { 52, true, { u"abcdefghij-", u"klm" } },
        { 51, true, { u"abcdef-", u"ghijklm" } },
        { 52, false, { u"abcdefghij", u"klm" } },
    };
    for (const auto& c : cases) {
        settings.textWidth = c.width;
        settings.hyphenate = c.hyphenate;
        Paragraph paragraph = makeParagraph(u"abcdefghijklm");
        paragraph.attributes[6] = Hp; // as a soft hyphen from the document would
        paragraph.attributes[10] = Hp;
        layout(paragraph);
        EXPECT_EQ(lineTexts(lines), c.lines) << "width " << c.width << " hyphenate " << c.hyphenate;
        // A hyphenated line gains a hyphen character that is not in the source: count covers only
        // the source characters consumed, which is one fewer than the line's length.
        if (lines[0].text[lines[0].length() - 1] == u'-') {
            EXPECT_EQ(lines[0].advances[lines[0].length() - 1], 2);
            EXPECT_EQ(lines[0].count, lines[0].length() - 1);
            EXPECT_EQ(lines[0].attributes[lines[0].length() - 1], 0) << "hyphen points are cleared in lines";
        }
    }
}

// Each case runs computeHyphenPoints on a fresh paragraph and collects the indices that carry the
// Hp bit.
TEST_F(LineBreakerTest, CyrillicHyphenationPoints)
{
    struct Case {
        std::u16string_view text;
        std::vector<std::int32_t> points; // indices of characters a hyphen may precede
    };
    const Case cases[] = {
        { u"молоко", { 4 } }, // моло-ко, never мо-локо
        { u"сестра", { 3 } },
        { u"письмо", { 4 } }, // a soft sign stays with its consonant
        { u"подъезд", { 4 } }, // a hard sign too
        { u"ёлка", { } },
        { u"мол\u0400око", { } }, // U+0400 ends a word
        { u"молоко молоко", { 4, 11 } },
        { u"abcdefgh", { } },
    };
    for (const auto& c : cases) {
        Paragraph paragraph = makeParagraph(c.text);
        computeHyphenPoints(paragraph);
        std::vector<std::int32_t> points;
        for (std::int32_t i = 0; i < paragraph.length; ++i) {
            if (paragraph.attributes[i] & Hp)
                points.push_back(i);
        }
        EXPECT_EQ(points, c.points) << "case " << (&c - cases);
        EXPECT_TRUE(paragraph.flags & ParagraphFlag::HyphenationDone);
    }

    // With HyphenationDone already set, no bits are added, so the flag is what keeps the work to
    // one pass per paragraph.
    Paragraph done = makeParagraph(u"молоко", ParagraphFlag::HyphenationDone);
    computeHyphenPoints(done);
    EXPECT_EQ(done.attributes[4], 0) << "points are computed once per paragraph";
}

TEST_F(LineBreakerTest, CyrillicWordsHyphenateOnlyWithHyphenationOn)
{
    // The text is 15 characters long. Unhyphenated, the last word moves down whole. Hyphenated,
    // the point at index 13 gives "моло" plus a hyphen, which is 14 characters at 5 pixels each,
    // exactly 70.
    settings.textWidth = 70; // 14 characters
    EXPECT_EQ(texts(u"а молоко молоко"), (std::vector<std::u16string> { u"а молоко", u"молоко" }));
    settings.hyphenate = true;
    EXPECT_EQ(texts(u"а молоко молоко"), (std::vector<std::u16string> { u"а молоко моло-", u"ко" }));
}

TEST_F(LineBreakerTest, JustificationSpreadsSlackFromTheLeft)
{
    // "aaaa b c d" is 50 pixels, which leaves 7 pixels of slack over 3 spaces. 7 / 3 is 2 with 1
    // left over, and that leftover pixel goes to the first space.
    settings.textWidth = 57;
    settings.justify = true;
    Paragraph paragraph = makeParagraph(u"aaaa b c d eeeeeeeee");
    layout(paragraph);
    ASSERT_EQ(lineText(lines[0]), u"aaaa b c d");
    // 3 spaces and 7 pixels of slack: +3, +2, +2
    EXPECT_EQ(advancesOf(lines[0]), (std::vector<std::int32_t> { 5, 5, 5, 5, 8, 5, 7, 5, 7, 5 }));
    // The second line holds nine 5-pixel characters, so its advances sum to 45, not the full
    // width.
    EXPECT_EQ(std::accumulate(lines[1].advances.begin(), lines[1].advances.end(), 0), 45)
        << "the last line is not justified";

    settings.justify = false;
    layout(paragraph);
    EXPECT_EQ(advancesOf(lines[0])[4], 5);

    // A paragraph with the Justified flag is justified even with settings.justify off.
    Paragraph flagged = makeParagraph(u"aaaa b c d eeeeeeeee", ParagraphFlag::Justified);
    layout(flagged);
    EXPECT_EQ(advancesOf(lines[0])[4], 8) << "the paragraph's own justify flag";
}

TEST_F(LineBreakerTest, AlignmentAndIndents)
{
    settings.justify = true;
    struct Case {
        const char* what;
        std::u16string_view text;
        std::uint8_t flags;
        std::int32_t first, left, right;
        std::vector<std::int32_t> xs;
        std::vector<std::int32_t> widths;
    };
    // Centring uses integer halves: (50 - 15) / 2 = 17. The right-aligned "aaaa bbbb" stays 45
    // wide at x 5, so a right-aligned line is not justified. The first-line indent of 3 is 12
    // pixels, and the justified first line fills the 88 that remain.
    const Case cases[] = {
        { "one-line paragraph: not justified", u"a b", 0, 0, 0, 0, { 0 }, { 15 } },
        { "centred one line", u"abc", ParagraphFlag::Centered, 0, 0, 0, { 17 }, { 15 } },
        { "right one line", u"abc", ParagraphFlag::RightAligned, 0, 0, 0, { 35 }, { 15 } },
        { "right, last line too", u"aaaa bbbb cccc", ParagraphFlag::RightAligned, 0, 0, 0, { 5, 30 }, { 45, 20 } },
        { "centred lines", u"aaaa bbbb cccc", ParagraphFlag::Centered, 0, 0, 0, { 2, 15 }, { 45, 20 } },
        { "first-line indent", u"aaaa bbbb cccc dddd eeee", 0, 3, 0, 0, { 12, 0 }, { 88, 45 } },
        { "no first-line indent when centred", u"abc", ParagraphFlag::Centered, 3, 0, 0, { 42 }, { 15 } },
        { "no first-line indent when right", u"abc", ParagraphFlag::RightAligned, 3, 0, 0, { 85 }, { 15 } },
        { "left indent larger than the line", u"abcdefghijkl", 0, 0, 100, 0, { 50, 50 }, { 50, 10 } },
        { "right indent larger than the line", u"abcdefghijkl", 0, 0, 0, 100, { 0, 0 }, { 50, 10 } },
    };
    settings.textWidth = 100;
    for (const auto& c : cases) {
        // Cases with any indent get a 100-pixel width so the indent leaves room for text; the
        // others get the fixture's 50.
        settings.textWidth = c.left || c.right || c.first ? 100 : 50;
        Paragraph paragraph = makeParagraph(c.text, c.flags);
        paragraph.firstLineIndent = c.first;
        paragraph.leftIndent = c.left;
        paragraph.rightIndent = c.right;
        layout(paragraph);
        std::vector<std::int32_t> xs, widths;
        for (const auto& line : lines) {
            xs.push_back(line.x);
            // Widths are sums of advances, so justification slack is counted.
            widths.push_back(std::accumulate(line.advances.begin(), line.advances.end(), 0));
        }
        EXPECT_EQ(xs, c.xs) << c.what;
        EXPECT_EQ(widths, c.widths) << c.what;
    }
}

TEST_F(LineBreakerTest, ApplyIndentsKeepsFiftyPixels)
{
    struct Case {
        std::int32_t width, left, right, first, dpi;
        std::int32_t expectedWidth, expectedX;
    };
    // Indents are converted to pixels as dpi * units / 25: at dpi 100, 1 unit is 4 pixels. Case 0
    // gives x = 4 + 8 = 12 and width 200 - 4 - 4 - 8 = 184. When the indents would leave less than
    // 50 pixels, the width stays at 50.
    const Case cases[] = {
        { 200, 1, 1, 2, 100, 184, 12 },
        { 200, 100, 0, 0, 100, 50, 150 },
        { 200, 0, 100, 0, 100, 50, 0 },
        { 60, 5, 5, 0, 100, 50, 10 },
        { 200, 3, 0, 0, 96, 189, 11 }, // 96 x 3 / 25 truncates
    };
    for (const auto& c : cases) {
        std::int32_t width = c.width, x = 0;
        applyIndents(width, x, c.left, c.right, c.first, c.dpi);
        EXPECT_EQ(width, c.expectedWidth) << "case " << (&c - cases);
        EXPECT_EQ(x, c.expectedX) << "case " << (&c - cases);
    }
}

TEST_F(LineBreakerTest, HeightLimitStopsAtTheLineThatDoesNotFit)
{
    Paragraph paragraph = makeParagraph(u"aaaa bbbb cccc dddd eeee");
    // Nothing fits in 9 pixels, so the offset stays at 0 and the caller can retry from the same
    // place.
    EXPECT_EQ(layout(paragraph, 9), -1);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(position.offset, 0);

    // Offset 20 is the start of "eeee", the first character not laid out.
    EXPECT_EQ(layout(paragraph, 20), 20) << "two lines fill the limit exactly";
    EXPECT_EQ(lineTexts(lines), (std::vector<std::u16string> { u"aaaa bbbb", u"cccc dddd" }));
    EXPECT_EQ(position.offset, 20);

    // With 25 pixels the third line does not fit in the 5 left. The two lines that did fit are
    // kept, but the return value is -1.
    EXPECT_EQ(layout(paragraph, 25), -1);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(position.offset, 20);

    // A layout that starts past offset 0 does not mark its first line as FirstLine.
    EXPECT_EQ(layout(paragraph, 1000, 20), 10) << "continues from an offset";
    EXPECT_EQ(lineTexts(lines), (std::vector<std::u16string> { u"eeee" }));
    EXPECT_EQ(lines[0].flags & (LineFlag::FirstLine | LineFlag::LastLine), LineFlag::LastLine);
    // An offset equal to the paragraph length lays out nothing and returns 0.
    EXPECT_EQ(layout(paragraph, 1000, 24), 0) << "nothing left";
}

TEST_F(LineBreakerTest, CutParagraphGivesTheSameLinesAsTheWhole)
{
    settings.justify = true;
    settings.hyphenate = true;
    settings.textWidth = 63;
    const std::u16string_view text = u"Пьер вошёл в гостиную и увидел молоко на столе около окна";
    Paragraph whole = makeParagraph(text);
    layout(whole);
    std::vector<LayoutLine> wholeLines = lines;
    ASSERT_GE(wholeLines.size(), 4u);
    for (std::size_t cutLine = 1; cutLine < wholeLines.size(); ++cutLine) {
        Paragraph cut = makeParagraph(text);
        // Cutting the length at the start of line cutLine should leave exactly the cutLine lines
        // before it.
        cut.length = wholeLines[cutLine].position.offset;
        layout(cut);
        ASSERT_EQ(lines.size(), cutLine);
        for (std::size_t i = 0; i < cutLine; ++i) {
            EXPECT_EQ(lineText(lines[i]), lineText(wholeLines[i]));
            EXPECT_EQ(advancesOf(lines[i]), advancesOf(wholeLines[i]));
            // The cut's final line keeps the whole layout's flags and justified advances, even
            // though it now ends the shortened paragraph.
            EXPECT_EQ(lines[i].flags, wholeLines[i].flags);
        }
    }
}

TEST_F(LineBreakerTest, LinesBeforeADeepCutAreTheWholeLayoutsAndEndThere)
{
    settings.justify = true;
    // Words of 1 to 9 letters: 20,000 characters, some 2,500 lines.
    std::u16string text;
    // A linear congruential generator with a fixed seed makes the same text on every run: each
    // word is one letter repeated 1 to 9 times.
    for (std::uint32_t seed = 3; text.size() < 20000;) {
        seed = seed * 1103515245u + 12345u;
        if (!text.empty())
            text += u' ';
        text += std::u16string(1 + (seed >> 16) % 9, static_cast<char16_t>(u'a' + (seed >> 8) % 26));
    }
    Paragraph whole = makeParagraph(text);
    // The limit 1 << 30 is high enough for the whole paragraph to be laid out.
    layout(whole, 1 << 30);
    const std::vector<LayoutLine> wholeLines = lines;
    ASSERT_GT(wholeLines.size(), 2000u);

    struct Case {
        std::int32_t cut;
        bool fromStart; // near the start the paragraph is laid out from its first character
    };
    // The first case cuts exactly at a line start of the whole layout, and the second cuts 3
    // characters into that line.
    const std::int32_t lineStart = wholeLines[2000].position.offset;
    const Case cases[] = { { lineStart, false }, { lineStart + 3, false }, { 19000, false }, { 40, true },
        { 2 * ResyncSpan - 1, true } };
    for (const auto& c : cases) {
        Paragraph cut = makeParagraph(text);
        cut.length = c.cut;
        lines.clear();
        DrawContext context(cache, device);
        // A 300-pixel limit is room for 30 lines of 10, which is why cases not laid out from the
        // start expect at least 30 lines.
        layoutBeforeCut(settings, context, cut, { 7, 0, 0 }, lines, 300);
        ASSERT_FALSE(lines.empty()) << c.cut;
        EXPECT_EQ(lines.front().position.offset == 0, c.fromStart) << c.cut;
        EXPECT_GE(lines.size(), c.fromStart ? 5u : 30u) << c.cut;
        // The last line may stop before spaces that come just before the cut; stepping over them
        // must land exactly on the cut.
        std::int32_t end = lines.back().position.offset + lines.back().count;
        while (end < c.cut && text[static_cast<std::size_t>(end)] == u' ')
            ++end;
        EXPECT_EQ(end, c.cut) << "the last line ends at the cut, or at the spaces before it";
        // Each line must start where the one before it ended, after any spaces the break
        // swallowed.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::int32_t next = lines[i - 1].position.offset + lines[i - 1].count;
            while (next < c.cut && text[static_cast<std::size_t>(next)] == u' ')
                ++next;
            ASSERT_EQ(lines[i].position.offset, next) << c.cut << ", line " << i;
        }
        // Apart from the two a cut inside a word changes, the lines are those
        // of the whole paragraph.
        std::size_t same = 0;
        // The last line is left out: a cut inside a word changes it.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            auto found = std::find_if(wholeLines.begin(), wholeLines.end(),
                [&](const LayoutLine& line) { return line.position == lines[i].position; });
            if (found != wholeLines.end() && lineText(*found) == lineText(lines[i])
                && advancesOf(*found) == advancesOf(lines[i]))
                ++same;
        }
        // At most 8 lines may differ from the whole layout. These can only be the first few, which
        // are laid out before the resynchronised breaks agree.
        EXPECT_GE(same + 8, lines.size()) << c.cut << ": all but the first few";
        const std::size_t tail = std::min<std::size_t>(30, lines.size() - 2);
        // Walks the up to 30 lines that come before the last two; each must start at a position of
        // the whole layout with the same text.
        for (std::size_t i = lines.size() - 2 - tail; i + 2 < lines.size(); ++i) {
            auto found = std::find_if(wholeLines.begin(), wholeLines.end(),
                [&](const LayoutLine& line) { return line.position == lines[i].position; });
            ASSERT_NE(found, wholeLines.end()) << c.cut << ", line " << i;
            EXPECT_EQ(lineText(*found), lineText(lines[i])) << c.cut << ", line " << i;
        }
    }
}

TEST_F(LineBreakerTest, RunsLongerThanALineMeasureAsOne)
{
    // 600 characters of one font fit a 3000-pixel line whole; a surrogate
    // pair across the pieces runs are measured in stays a pair.
    std::u16string text(700, u'x');
    // A surrogate pair sits across code units 255 and 256 of the measured range.
    text[255] = u'\xD83D';
    text[256] = u'\xDE00';
    Paragraph paragraph = makeParagraph(text);
    std::vector<std::int32_t> positions(text.size() + 1);
    DrawContext context(cache, device);
    // The arguments are the range [0, 700) and a 3000-pixel limit. positions needs one entry per
    // character plus one, for the x of every prefix.
    MeasuredRuns measured = measureRuns(context, paragraph, 0, 700, 3000, positions.data());
    // 600 characters at 5 pixels fill 3000 exactly, so fit is 600 and positions[k] is 5k for every
    // k up to 600.
    EXPECT_EQ(measured.fit, 600);
    for (std::int32_t k = 0; k <= 600; ++k)
        ASSERT_EQ(positions[static_cast<std::size_t>(k)], 5 * k) << k;
    EXPECT_EQ(measured.lineHeight, 10);
}

TEST_F(LineBreakerTest, CharactersWithoutWidthFillALineOnlyUpToItsCharacterLimit)
{
    // 70,000 characters that take no room would all fit one line; a line
    // takes at most 65,536 of them, so that what is measured for a line never
    // grows with the paragraph. Every character is laid out once.
    backend.advance = [](char16_t c, const FontRequest&) { return c == u'\u200B' ? 0 : 5; };
    // The surrogate pair at 65535 and 65536 straddles the per-line character limit, so the first
    // line stops at 65535 and the second takes the remaining 4465 units.
    std::u16string text(70000, u'\u200B');
    text[65535] = u'\xD83D';
    text[65536] = u'\xDE00';
    Paragraph paragraph = makeParagraph(text);
    layout(paragraph, 1000);
    ASSERT_EQ(lines.size(), 2u);
    // The surrogate pair at the limit goes whole to the second line.
    EXPECT_EQ(lines[0].count, 65535);
    EXPECT_EQ(lines[1].position.offset, 65535);
    EXPECT_EQ(lines[1].count, 70000 - 65535);
    EXPECT_EQ(position.offset, paragraph.length);
}

TEST_F(LineBreakerTest, RunsOfDifferentFontsSetAdvancesAndTheTallestLine)
{
    Paragraph paragraph = makeParagraph(u"ab cd ef gh ij");
    // Characters 3 and 4 ("cd") are bold and 6 pixels wide. Characters 12 and 13 ("ij") use the
    // larger size.
    const std::uint16_t bold = CharAttribute::Bold;
    const std::uint16_t larger = 4; // size 14: advance 7, height 14, ascent 11
    paragraph.attributes[3] = bold;
    paragraph.attributes[4] = bold;
    paragraph.attributes[12] = larger;
    // Character 13 also carries the ColorMask bits, yet its advance is still 7, so colour does not
    // change measuring.
    paragraph.attributes[13] = larger | CharAttribute::ColorMask;
    layout(paragraph);
    ASSERT_EQ(lineTexts(lines), (std::vector<std::u16string> { u"ab cd ef", u"gh ij" }));
    EXPECT_EQ(advancesOf(lines[0]), (std::vector<std::int32_t> { 5, 5, 5, 6, 6, 5, 5, 5 }));
    EXPECT_EQ(lines[0].height, 10);
    EXPECT_TRUE(lines[1].flags & LineFlag::LastLine);
    EXPECT_EQ(advancesOf(lines[1]), (std::vector<std::int32_t> { 5, 5, 5, 7, 7 }));
    EXPECT_EQ(lines[1].height, 14);
    EXPECT_EQ(lines[1].ascent, 11);
    EXPECT_FALSE(lines[0].flags & LineFlag::PlainLine);

    std::int32_t positions[16];
    DrawContext context(cache, device);
    MeasuredRuns runs = measureRuns(context, paragraph, 0, paragraph.length, 1000, positions);
    EXPECT_EQ(runs.fit, 14);
    // positions[5] = 3 * 5 + 2 * 6 = 27. positions[14] = 27 + 7 * 5 + 2 * 7 = 76. lineHeight is
    // that of the tallest run.
    EXPECT_EQ(positions[5], 27);
    EXPECT_EQ(positions[14], 76);
    EXPECT_EQ(runs.lineHeight, 14);
    for (auto& entry : cache.entries())
        EXPECT_EQ(entry->orientation, 0) << "measuring uses upright fonts";
}

TEST_F(LineBreakerTest, PictureParagraphBecomesStrips)
{
    test::FakeDocument document;
    document.addPicture(u"#pic", 100, 100);
    settings.pictures = &document;
    settings.columnWidth = 140;
    settings.margin = 3;
    settings.pageHeight = 300;
    settings.orientation = 900;
    Paragraph paragraph;
    document.getParagraph(paragraph, 0, 0);

    // 100 rows over 32 characters: strips of max(ceil(100 / 32), 16) = 16 rows, 7 of them.
    EXPECT_EQ(layout(paragraph, 40), 32);
    // A 40-pixel limit takes two 16-row strips; a third would need 48. Each of these strips covers
    // one character, which leaves the offset at 2.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].sourceY, 16);
    EXPECT_EQ(lines[0].flags, LineFlag::PictureStrip);
    EXPECT_EQ(lines[0].x, 17); // (140 - 100) / 2 - 3
    EXPECT_EQ(lines[0].ascent, 140);
    // The picture was requested with columnWidth and pageHeight as its bounds and with the
    // settings' orientation.
    EXPECT_EQ(lines[0].pictureMaxHeight, 300);
    EXPECT_EQ(document.lastRequest.maxWidth, 140);
    EXPECT_EQ(document.lastRequest.maxHeight, 300);
    EXPECT_EQ(document.lastRequest.orientation, 900);
    EXPECT_EQ(position.offset, 2);

    // Called directly without clearing, so the five remaining strips are appended to the first two
    // (7 in all), continuing from position.offset 2.
    std::int32_t rest = layoutParagraph(settings, *std::make_unique<DrawContext>(cache, device), paragraph, position,
        lines, 1000);
    // The 68 pixels are the picture's remaining rows: 100 - 32.
    EXPECT_EQ(rest, 68);
    ASSERT_EQ(lines.size(), 7u);
    // The last strip holds the rows left after six full strips: 100 - 6 * 16 = 4 rows, starting at
    // row 96.
    EXPECT_EQ(lines[6].height, 4);
    EXPECT_EQ(lines[6].count, 26) << "the last strip covers the remaining characters";
    EXPECT_EQ(lines[6].sourceY, 96);
    EXPECT_EQ(position.offset, 32);

    EXPECT_EQ(layout(paragraph, 10), -1) << "no strip fits";
    // The last strip covers offsets 6 to 31, so offset 20 lays out only that 4-row strip.
    EXPECT_EQ(layout(paragraph, 1000, 20), 4) << "an offset inside the last strip starts there";

    // A paragraph with the Picture flag but no picture in the document takes no height, yet its
    // offset still reaches the end.
    Paragraph missing = test::makeParagraph(std::u16string(32, u' '), ParagraphFlag::Picture);
    EXPECT_EQ(layout(missing), 0);
    EXPECT_EQ(position.offset, 32) << "a paragraph without its picture is skipped";
}

TEST_F(LineBreakerTest, FreeTextDropsEmptyLinesAndShiftsToTheLeft)
{
    settings.justify = true;
    DrawContext context(cache, device);
    std::vector<LayoutLine> popup;
    // Size delta 2: 6-pixel characters, 12-pixel lines; first lines are indented by 3 units (12 pixels).
    std::int32_t width = 80, height = 100;
    // Empty lines from "\r\n\r\n" are dropped. "fg hi klmno" is 11 characters, 66 pixels, and with
    // the 12-pixel indent it fills 78 of the 80. width and height come back as the extent actually
    // used: 78 wide and 3 lines of 12.
    layoutFreeText(settings, context, width, height, 0x1FC0 | 2, u"abc de\r\n\r\nfg hi klmno pq\n", popup);
    EXPECT_EQ(lineTexts(popup), (std::vector<std::u16string> { u"abc de", u"fg hi klmno", u"pq" }));
    EXPECT_EQ(popup[0].x, 12);
    EXPECT_EQ(popup[2].x, 0);
    EXPECT_EQ(popup[0].attributes[0], 2) << "only the size bits are kept";
    EXPECT_EQ(advancesOf(popup[1])[2], 6) << "popup text is never justified";
    EXPECT_EQ(width, 78);
    EXPECT_EQ(height, 36);

    width = 80;
    height = 100;
    // Both lines here are first lines and both are indented, so all of them shift left to x 0. The
    // width shrinks to "abc"'s 15 pixels.
    layoutFreeText(settings, context, width, height, 0, u"abc\n\nde", popup);
    EXPECT_EQ(popup[0].x, 0) << "lines all indented move left";
    EXPECT_EQ(popup[1].x, 0);
    EXPECT_EQ(width, 15);
    EXPECT_EQ(height, 20);

    // A height of 20 holds only two 10-pixel lines; the rest of the text is dropped, and the
    // height stays 20.
    width = 50;
    height = 20;
    layoutFreeText(settings, context, width, height, 0, u"aaaa bbbb cccc dddd eeee", popup);
    EXPECT_EQ(lineTexts(popup), (std::vector<std::u16string> { u"aaaa bbbb", u"cccc dddd" }));
    EXPECT_EQ(height, 20);
}

}
}
