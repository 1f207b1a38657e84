/*
 * Tests the CSS subset that sets CssStyle fields. parseCssDeclarations turns one declaration list
 * into optional fields. CssStyleSheet collects rules from one or more sheets, and styleFor
 * computes the style of the last element in an ancestor path by selector matching, specificity,
 * source order and !important. Lengths come out in twenty-fifths of an inch and font sizes in
 * steps; unsupported selectors, properties and values are dropped, not widened. Limits on rules,
 * declarations, compounds and classes hold against hostile input. The last test runs the
 * stylesheets of a corpus book extracted with unzip.
 */
#include "document/CssStyles.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zelbo {

// Failures show the fields that are set.
void PrintTo(const CssStyle& style, std::ostream* out);
// gtest calls this to print a CssStyle in failure messages; unset fields are left out.
void PrintTo(const CssStyle& style, std::ostream* out)
{
    *out << "{";
    // Casting to int prints enums and bools as numbers, so any set field shows the same way.
    auto field = [&](const char* name, const auto& value) {
        if (value)
            *out << " " << name << "=" << static_cast<int>(*value);
    };
    field("display", style.display);
    field("align", style.align);
    field("textIndent", style.textIndent);
    field("marginLeft", style.marginLeft);
    field("marginRight", style.marginRight);
    field("marginTop", style.marginTop);
    field("marginBottom", style.marginBottom);
    field("bold", style.bold);
    field("italic", style.italic);
    field("sizeSteps", style.sizeSteps);
    field("smallCaps", style.smallCaps);
    field("underline", style.underline);
    field("verticalAlign", style.verticalAlign);
    field("pre", style.pre);
    field("pageBreakBefore", style.pageBreakBefore);
    *out << " }";
}

namespace {

struct DeclarationCase {
    const char* text;
    CssStyle expected;
};

// Each result is compared as a whole style, so a case also checks that no other field was set.
void expectDeclarations(std::span<const DeclarationCase> cases)
{
    for (const DeclarationCase& c : cases)
        EXPECT_EQ(parseCssDeclarations(c.text), c.expected) << c.text;
}

TEST(CssDeclarationsTest, LengthsInTwentyFifthsOfAnInch)
{
    // With 1em at 4 units and 1in at 25, 10mm is 9.84 and rounds to 10, and 10% of a 6-inch line
    // is 15. Text indents are clamped to -250 through 250. Margins are clamped to 0 through 250,
    // so "-3em" and "auto" give 0 and "100em" (400) gives 250.
    const DeclarationCase cases[] = {
        { "text-indent: 2em", { .textIndent = 8 } },
        { "text-indent: 1rem", { .textIndent = 4 } },
        { "text-indent: 3ex", { .textIndent = 6 } },
        { "text-indent: -1.5em", { .textIndent = -6 } }, // a hanging indent
        { "text-indent: 1.5em hanging", { .textIndent = 6 } },
        { "text-indent: -100em", { .textIndent = -250 } },
        { "margin-left: 1in", { .marginLeft = 25 } },
        { "margin-left: 72pt", { .marginLeft = 25 } },
        { "margin-left: 96px", { .marginLeft = 25 } },
        { "margin-left: 2.54cm", { .marginLeft = 25 } },
        { "margin-left: 10mm", { .marginLeft = 10 } },
        { "margin-left: 6pc", { .marginLeft = 25 } },
        { "margin-left: 10%", { .marginLeft = 15 } }, // of a 6-inch line
        { "margin-left: .5EM", { .marginLeft = 2 } },
        { "margin-left: 0", { .marginLeft = 0 } },
        { "margin-left: auto", { .marginLeft = 0 } },
        { "margin-left: -3em", { .marginLeft = 0 } },
        { "margin-left: 100em", { .marginLeft = 250 } },
        { "margin-left: 1e3em", { .marginLeft = 250 } },
        { "margin-left: 1e999999999999em", { .marginLeft = 250 } },
        { "margin-right: 1em", { .marginRight = 4 } },
        { "margin-top: 1em", { .marginTop = 4 } },
        { "margin-bottom: 1em", { .marginBottom = 4 } },
        { "margin-inline-start: 1em; margin-block-end: 2em", { .marginLeft = 4, .marginBottom = 8 } },
        // Not lengths: a bare number, an unknown unit, two values.
        { "margin-left: 5", {} },
        { "margin-left: 5furlongs", {} },
        { "margin-left: 1em 2em", {} },
        { "text-indent: calc(1em + 2px)", {} },
        { "text-indent: 1em 2em", {} },
    };
    expectDeclarations(cases);
}

TEST(CssDeclarationsTest, MarginShorthandTakesOneToFourSides)
{
    // Values follow CSS order (top, right, bottom, left), with missing sides copied from their
    // opposites. For example, "1em 2em 3em" sets both left and right to 8. A bad or extra value
    // leaves every side unset.
    const DeclarationCase cases[] = {
        { "margin: 1em", { .marginLeft = 4, .marginRight = 4, .marginTop = 4, .marginBottom = 4 } },
        { "margin: 1em 2em", { .marginLeft = 8, .marginRight = 8, .marginTop = 4, .marginBottom = 4 } },
        { "margin: 1em 2em 3em", { .marginLeft = 8, .marginRight = 8, .marginTop = 4, .marginBottom = 12 } },
        { "margin: 1em 2em 3em 4em", { .marginLeft = 16, .marginRight = 8, .marginTop = 4, .marginBottom = 12 } },
        { "margin: 0.5em auto", { .marginLeft = 0, .marginRight = 0, .marginTop = 2, .marginBottom = 2 } },
        { "margin: 1em 2em 3em 4em 5em", {} },
        { "margin: 1em red", {} },
        { "margin:", {} },
    };
    expectDeclarations(cases);
}

TEST(CssDeclarationsTest, FontProperties)
{
    // Weights of 600 and above are bold and 500 and below are not; 0 is not a weight. Size steps
    // are about the points above or below a 12-point base, clamped to -10 through 20. For example,
    // 1.5em is 18pt, or +6, and 10em would be +108 but gives 20.
    const DeclarationCase cases[] = {
        { "font-weight: bold", { .bold = true } },
        { "font-weight: bolder", { .bold = true } },
        { "font-weight: 600", { .bold = true } },
        { "font-weight: 900", { .bold = true } },
        { "font-weight: 500", { .bold = false } },
        { "font-weight: normal", { .bold = false } },
        { "font-weight: lighter", { .bold = false } },
        { "font-weight: 0", {} },
        { "font-weight: heavy", {} },
        { "font-style: italic", { .italic = true } },
        { "font-style: oblique", { .italic = true } },
        { "font-style: oblique 10deg", { .italic = true } },
        { "font-style: normal", { .italic = false } },
        { "font-style: slanted", {} },
        { "font-variant: small-caps", { .smallCaps = true } },
        { "font-variant: normal", { .smallCaps = false } },
        { "font-variant: oldstyle-nums", { .smallCaps = false } },
        { "font-variant-caps: all-small-caps", { .smallCaps = true } },
        // Sizes against the surrounding text, about a point a step.
        { "font-size: 1.5em", { .sizeSteps = 6 } },
        { "font-size: 0.8em", { .sizeSteps = -2 } },
        { "font-size: 150%", { .sizeSteps = 6 } },
        { "font-size: 2ex", { .sizeSteps = 0 } },
        { "font-size: 18pt", { .sizeSteps = 6 } },
        { "font-size: 16px", { .sizeSteps = 0 } },
        { "font-size: xx-small", { .sizeSteps = -4 } },
        { "font-size: medium", { .sizeSteps = 0 } },
        { "font-size: xx-large", { .sizeSteps = 8 } },
        { "font-size: smaller", { .sizeSteps = -2 } },
        { "font-size: larger", { .sizeSteps = 2 } },
        { "font-size: 10em", { .sizeSteps = 20 } },
        { "font-size: 0.1em", { .sizeSteps = -10 } },
        { "font-size: -1em", {} },
        { "font-size: huge", {} },
        // The shorthand: what it leaves out goes back to normal.
        { "font: italic bold 12pt serif", { .bold = true, .italic = true, .sizeSteps = 0, .smallCaps = false } },
        { "font: small-caps 1.5em/1.2 Georgia, 'Times New Roman', serif",
            { .bold = false, .italic = false, .sizeSteps = 6, .smallCaps = true } },
        { "font: 700 large/normal sans-serif", { .bold = true, .italic = false, .sizeSteps = 2, .smallCaps = false } },
        { "font: 1em serif", { .bold = false, .italic = false, .sizeSteps = 0, .smallCaps = false } },
        { "font: bold 12pt", {} }, // no family
        { "font: caption", {} },
        { "font: bold serif", {} }, // no size
    };
    expectDeclarations(cases);
}

TEST(CssDeclarationsTest, BlockAndTextProperties)
{
    // A value naming list-item gives ListItem; otherwise an inline outer keyword gives Inline, and
    // flex, grid and flow layouts count as Block. text-decoration is true only when underline is
    // among its lines, and a vertical-align length picks Super or Sub by its sign.
    const DeclarationCase cases[] = {
        { "display: block", { .display = CssDisplay::Block } },
        { "display: inline", { .display = CssDisplay::Inline } },
        { "display: inline-block", { .display = CssDisplay::Inline } },
        { "display: none", { .display = CssDisplay::None } },
        { "display: list-item", { .display = CssDisplay::ListItem } },
        { "display: table-cell", { .display = CssDisplay::TableCell } },
        { "display: table-row", { .display = CssDisplay::TableRow } },
        { "display: flex", { .display = CssDisplay::Block } },
        { "display: grid", { .display = CssDisplay::Block } },
        { "display: inline flow-root", { .display = CssDisplay::Inline } },
        { "display: block list-item", { .display = CssDisplay::ListItem } },
        { "display: contents", {} },
        { "display: block inline-block", {} },
        { "text-align: left", { .align = CssAlign::Left } },
        { "text-align: start", { .align = CssAlign::Left } },
        { "text-align: end", { .align = CssAlign::Right } },
        { "text-align: center", { .align = CssAlign::Center } },
        { "text-align: justify", { .align = CssAlign::Justify } },
        { "text-align: middle", {} },
        { "text-decoration: underline", { .underline = true } },
        { "text-decoration: underline dotted red", { .underline = true } },
        { "text-decoration: none", { .underline = false } },
        { "text-decoration: line-through", { .underline = false } },
        { "text-decoration-line: underline overline", { .underline = true } },
        { "text-decoration: dotted", {} },
        { "vertical-align: super", { .verticalAlign = CssVertical::Super } },
        { "vertical-align: sub", { .verticalAlign = CssVertical::Sub } },
        { "vertical-align: baseline", { .verticalAlign = CssVertical::Baseline } },
        { "vertical-align: 0.3em", { .verticalAlign = CssVertical::Super } },
        { "vertical-align: -20%", { .verticalAlign = CssVertical::Sub } },
        { "vertical-align: middle", {} },
        { "white-space: pre", { .pre = true } },
        { "white-space: pre-wrap", { .pre = true } },
        { "white-space: pre-line", { .pre = true } },
        { "white-space: nowrap", { .pre = false } },
        { "white-space: normal", { .pre = false } },
        { "page-break-before: always", { .pageBreakBefore = true } },
        { "page-break-before: right", { .pageBreakBefore = true } },
        { "page-break-before: avoid", { .pageBreakBefore = false } },
        { "break-before: page", { .pageBreakBefore = true } },
        { "break-before: column", { .pageBreakBefore = false } },
        { "break-before: auto", { .pageBreakBefore = false } },
        { "page-break-before: sometimes", {} },
    };
    expectDeclarations(cases);
}

TEST(CssDeclarationsTest, ListSyntaxImportanceAndBadInput)
{
    // "!important" ignores case and spaces after the '!', but "importantly" spoils the
    // declaration. A comment inside a property name breaks the name, while one inside a value is
    // skipped. CSS escapes in a name are resolved before the name is matched.
    const DeclarationCase cases[] = {
        // The later declaration wins, an important one over any other.
        { "font-weight: bold; font-weight: normal", { .bold = false } },
        { "font-weight: bold !important; font-weight: normal", { .bold = true } },
        { "font-weight: bold ! IMPORTANT; font-weight: normal", { .bold = true } },
        { "font-weight: bold !importantly", {} },
        // Unknown properties, bad values and the cascade's own keywords are
        // skipped, the rest kept.
        { "color: red; text-indent: 1em", { .textIndent = 4 } },
        { "margin-left: x; font-style: italic;;", { .italic = true } },
        { "font-weight: inherit; font-style: initial", {} },
        { "text-indent 1em; font-style: italic", { .italic = true } },
        { "  FONT-WEIGHT :  BOLD  ", { .bold = true } },
        { "font-w\\65 ight: bold", { .bold = true } },
        { "text-indent: /* first */ 1em /* line */", { .textIndent = 4 } },
        { "text-/**/indent: 1em", {} },
        // Strings, url() and blocks hold their ";" and "}".
        { "font-family: 'a;b}'; font-weight: bold", { .bold = true } },
        { "background: url(data:image/png;base64,AAA=); font-style: italic", { .italic = true } },
        { "x: f(a; b); y: [;]; font-style: italic", { .italic = true } },
        { "font-weight: bold; .nested { font-style: italic } text-indent: 1em", { .textIndent = 4, .bold = true } },
        // Unfinished text ends the declaration where it stops.
        { "font-weight: bold; font-family: 'Times", { .bold = true } },
        { "font-weight: bold; x: url(a", { .bold = true } },
        { "font-weight: bold /* unclosed", { .bold = true } },
        { "", {} },
        { "}}};;{", {} },
    };
    expectDeclarations(cases);
}

// The list goes from the outermost ancestor to the element being styled.
CssStyle styleOf(const CssStyleSheet& sheet, std::initializer_list<CssElement> path)
{
    return sheet.styleFor(std::vector<CssElement>(path));
}

TEST(CssStyleSheetTest, SpecificityThenOrderThenImportance)
{
    CssStyleSheet sheet;
    // Cascade traces: for a plain p, "body p" (two types) beats "p", so bold is false. Of the two
    // p indents, the later 6em (24) wins. For p.late, both font-style declarations are important,
    // and the more specific ".late" wins with normal.
    sheet.add(R"(
        p { text-indent: 1em; font-weight: bold }
        .note { text-indent: 2em }
        p.note { text-indent: 3em }
        #first { text-indent: 4em }
        .note { text-indent: 5em }
        p { text-indent: 6em }
        body p { font-weight: normal }
        #first { font-style: normal }
        p { font-style: italic !important }
        .late { font-style: normal !important }
    )");
    struct Case {
        CssElement element;
        CssStyle expected;
    };
    // For p.note, "p.note" (class plus type) beats both ".note" rules, giving 3em (12). For
    // #first, its normal font style still loses to the important italic on p.
    const Case cases[] = {
        { { "p", "", "" }, { .textIndent = 24, .bold = false, .italic = true } },
        { { "p", "", "note" }, { .textIndent = 12, .bold = false, .italic = true } },
        // The later of two rules of one specificity.
        { { "div", "", "note" }, { .textIndent = 20 } },
        // An id outweighs any number of classes and types, but not an
        // important declaration.
        { { "p", "first", "note" }, { .textIndent = 16, .bold = false, .italic = true } },
        { { "p", "", "late" }, { .textIndent = 24, .bold = false, .italic = false } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(styleOf(sheet, { { "html", "", "" }, { "body", "", "" }, c.element }), c.expected)
            << c.element.name << "#" << c.element.id << "." << c.element.classes;
    }
}

TEST(CssStyleSheetTest, SelectorsMatchTheirElementsOnly)
{
    CssStyleSheet sheet;
    // Type selectors ignore case and class selectors do not. The class string is split on any
    // whitespace, and ".a.b" needs both classes.
    sheet.add(R"(
        P { margin-left: 1em }
        .Note { margin-right: 1em }
        .a.b { margin-top: 1em }
        div p { text-indent: 1em }
        div > p { font-weight: bold }
        * > p { font-style: italic }
        .x > .y .z { underline: x; text-decoration: underline }
        section * em { font-variant: small-caps }
        #main.wide > * { text-align: center }
    )");
    struct Case {
        const char* name;
        std::vector<CssElement> path;
        CssStyle expected;
    };
    // The ".x > .y .z" row needs the matcher to look past the nearest .y, whose parent is another
    // .y, and try the higher .y, whose parent is .x. The unknown "underline" property there is
    // skipped.
    const Case cases[] = {
        { "type without regard to case", { { "P", "", "" } }, { .marginLeft = 4 } },
        { "class with regard to case", { { "span", "", "note" } }, {} },
        { "class as written", { { "span", "", "Note" } }, { .marginRight = 4 } },
        { "both classes, any order and spacing", { { "span", "", "\tb  a\n" } }, { .marginTop = 4 } },
        { "one class of two", { { "span", "", "a" } }, {} },
        { "child", { { "div", "", "" }, { "p", "", "" } },
            { .textIndent = 4, .marginLeft = 4, .bold = true, .italic = true } },
        { "descendant, not child", { { "div", "", "" }, { "blockquote", "", "" }, { "p", "", "" } },
            { .textIndent = 4, .marginLeft = 4, .italic = true } },
        { "no ancestor", { { "p", "", "" } }, { .marginLeft = 4 } },
        // The chain ".x > .y" sits further up than the nearest .y.
        { "chain above the nearest",
            { { "div", "", "x" }, { "div", "", "y" }, { "div", "", "y" }, { "span", "", "z" } },
            { .underline = true } },
        { "chain nowhere", { { "div", "", "y" }, { "div", "", "x" }, { "span", "", "z" } }, {} },
        { "universal between", { { "section", "", "" }, { "em", "", "" } }, {} },
        { "universal between", { { "section", "", "" }, { "p", "", "" }, { "em", "", "" } }, { .smallCaps = true } },
        { "id and class", { { "div", "main", "wide" }, { "span", "", "" } }, { .align = CssAlign::Center } },
        { "id without its class", { { "div", "main", "" }, { "span", "", "" } }, {} },
        { "element itself", { { "div", "main", "wide" } }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheet.styleFor(c.path), c.expected) << c.name;
    // An empty path gives an empty style.
    EXPECT_EQ(sheet.styleFor({}), CssStyle {});
}

TEST(CssStyleSheetTest, UnsupportedSelectorsAreDroppedNotWidened)
{
    struct Case {
        const char* sheet;
        std::size_t rules;
    };
    // Each selector of a group counts as one rule. An unsupported selector drops only itself,
    // while malformed syntax drops the whole group. Rules that set no shown field are not counted
    // at all. Escapes in class names are resolved, so ".a\.b" matches class "a.b".
    const Case cases[] = {
        { "p:first-child, a[href], h1 + p, p ~ p, p::first-line, svg|a, a:not(.x) { font-weight: bold }", 0 },
        { "h1, p:hover, h2 { font-weight: bold }", 2 }, // the others of the group stay
        { "h1, :is(h2, h3) { font-weight: bold }", 1 },
        // No selector at all spoils the group, as in browsers.
        { "h1, #1x { font-weight: bold }", 0 },
        { "h1, { font-weight: bold }", 0 },
        { "> p { font-weight: bold }", 0 },
        { "p > { font-weight: bold }", 0 },
        { "p > > em { font-weight: bold }", 0 },
        { "p* { font-weight: bold }", 0 },
        { "#a#b { font-weight: bold }", 0 }, // two ids never match
        { "{ font-weight: bold }", 0 },
        { "h1, h2 { color: red }", 0 }, // sets nothing shown
        { "h1, h2 { font-weight: bold }", 2 },
        { ".a\\.b, .\\31 23 { font-weight: bold }", 2 },
    };
    for (const Case& c : cases) {
        CssStyleSheet sheet;
        sheet.add(c.sheet);
        EXPECT_EQ(sheet.ruleCount(), c.rules) << c.sheet;
        EXPECT_EQ(sheet.empty(), c.rules == 0) << c.sheet;
        // A bare p must match nothing here, which shows that a dropped "p:hover" was not kept as a
        // plain "p".
        EXPECT_TRUE(sheet.styleFor(std::vector<CssElement> { { "p", "", "" } }).empty()) << c.sheet;
    }
    CssStyleSheet escaped;
    escaped.add(".a\\.b, .\\31 23 { font-weight: bold }");
    EXPECT_EQ(styleOf(escaped, { { "p", "", "a.b" } }), CssStyle { .bold = true });
    EXPECT_EQ(styleOf(escaped, { { "p", "", "123" } }), CssStyle { .bold = true });
    EXPECT_EQ(styleOf(escaped, { { "p", "", "a" } }), CssStyle {});
}

TEST(CssStyleSheetTest, AtRulesCommentsAndMedia)
{
    CssStyleSheet sheet;
    // Expected for p: HTML comment markers are ignored, so the rule between them applies. Media
    // lists containing screen or print, "not print", a bare feature query and an empty @media
    // apply. print, "not screen", unknown media, @supports, @page and a nested print block do not.
    // Strings keep their braces, and a stray '}' is skipped.
    sheet.add(R"(@charset "utf-8";
        @import url("print.css") print;
        @namespace svg url(http://www.w3.org/2000/svg);
        /* p { font-weight: bold } */
        @font-face { font-family: "X}"; src: url(x.ttf) }
        @page :first { margin: 5pt; p { font-size: 2em } }
        <!-- p { white-space: pre } -->
        @media print { p { font-style: italic } }
        @media screen { p { text-align: center } }
        @media amzn-kf8 { p { text-indent: 3em } }
        @media only screen and (max-width: 600px), print { p { margin-left: 1em } }
        @media not print { p { margin-right: 2em } }
        @media not screen { p { margin-top: 2em } }
        @media (min-width: 10em) { p { margin-bottom: 1em } }
        @media { p { font-variant: small-caps } }
        @supports (display: grid) { p { font-size: 2em } }
        @media screen { @media print { p { text-decoration: underline } } h1 { display: block } }
        @unknown-rule { h1 { display: none } }
        h1 { x: "}"; font-weight: bold }
        h1 { font-style: italic } }
        h1 { vertical-align: sub
    )");
    EXPECT_EQ(styleOf(sheet, { { "p", "", "" } }),
        (CssStyle { .align = CssAlign::Center, .marginLeft = 4, .marginRight = 8, .marginBottom = 4, .smallCaps = true,
            .pre = true }));
    // The last rule runs to the end of the text.
    EXPECT_EQ(styleOf(sheet, { { "h1", "", "" } }),
        (CssStyle { .display = CssDisplay::Block, .bold = true, .italic = true, .verticalAlign = CssVertical::Sub }));
}

TEST(CssStyleSheetTest, SheetsAddUpInOrderEachFromItsStart)
{
    CssStyleSheet sheet;
    EXPECT_TRUE(sheet.empty());
    // A byte order mark before the first rule, and an @media block the
    // second sheet leaves open: neither reaches into the next rule.
    sheet.add("\xEF\xBB\xBFp { text-indent: 1em; font-weight: bold; font-style: italic }");
    // Each add starts fresh, so the @media block left open here does not swallow the next sheet,
    // while rule order still carries across sheets.
    sheet.add("p { text-indent: 2em } @media screen { ");
    sheet.add("p { font-weight: normal }");
    EXPECT_EQ(sheet.ruleCount(), 3u);
    // The later "2em" and "normal" override the first sheet, and italic from the first sheet
    // stays.
    EXPECT_EQ(styleOf(sheet, { { "p", "", "" } }), (CssStyle { .textIndent = 8, .bold = false, .italic = true }));
}

TEST(CssStyleSheetTest, LimitsHoldAgainstHostileSheets)
{
    // Rules beyond the limit are dropped, the first ones kept.
    std::string many;
    // MaxRules + 10 one-class rules: only the first MaxRules are kept, and a rule added after the
    // limit is refused too.
    for (std::size_t i = 0; i < CssStyleSheet::MaxRules + 10; ++i)
        many += ".c" + std::to_string(i) + "{font-weight:bold}";
    CssStyleSheet sheet;
    sheet.add(many);
    EXPECT_EQ(sheet.ruleCount(), CssStyleSheet::MaxRules);
    EXPECT_EQ(styleOf(sheet, { { "p", "", "c0" } }), CssStyle { .bold = true });
    EXPECT_EQ(styleOf(sheet, { { "p", "", "c20005" } }), CssStyle {});
    sheet.add(".late { font-weight: bold }");
    EXPECT_EQ(styleOf(sheet, { { "p", "", "late" } }), CssStyle {});

    // Declarations beyond theirs likewise.
    std::string declarations = "p {";
    // One rule holds MaxDeclarations + 1 declarations, one over the limit. Neither it nor a rule
    // from a later add is kept.
    for (std::size_t i = 0; i <= CssStyleSheet::MaxDeclarations; ++i)
        declarations += "font-weight:bold;";
    declarations += "}";
    CssStyleSheet tooMany;
    tooMany.add(declarations);
    tooMany.add("h1 { font-weight: bold }");
    EXPECT_EQ(tooMany.ruleCount(), 0u);

    // Selectors with more compounds or classes than kept are dropped whole.
    std::string deep = "div";
    // deep has exactly MaxCompounds compounds and is kept. Adding one more div, or giving p
    // MaxClassesPerCompound + 1 classes, drops that selector, leaving one rule.
    for (std::size_t i = 1; i < CssStyleSheet::MaxCompounds; ++i)
        deep += " div";
    std::string classes;
    for (std::size_t i = 0; i <= CssStyleSheet::MaxClassesPerCompound; ++i)
        classes += ".c" + std::to_string(i);
    CssStyleSheet compounds;
    compounds.add(deep + " { font-weight: bold } " + deep + " div { font-style: italic } p" + classes
        + " { text-indent: 1em }");
    EXPECT_EQ(compounds.ruleCount(), 1u);

    // Nesting opened and never closed swallows the rest, as in browsers,
    // without recursion.
    CssStyleSheet nested;
    // A million unclosed brackets of each kind swallow the rest of the sheet without deep
    // recursion, and only the leading rule survives.
    nested.add("p { font-weight: bold }" + std::string(1000000, '(') + std::string(1000000, '{')
        + std::string(1000000, '['));
    nested.add("@media screen {" + std::string(100000, '{'));
    EXPECT_EQ(nested.ruleCount(), 1u);
}

TEST(CssStyleSheetTest, DeepPathsMatchTheirNearestAncestors)
{
    CssStyleSheet sheet;
    sheet.add("body p { font-weight: bold } div > p { font-style: italic } .top p { text-indent: 1em }");
    std::vector<CssElement> path { { "html", "", "top" }, { "body", "", "" } };
    // With 100000 div ancestors, html.top and body lie beyond the ancestors that matching looks
    // at, so only "div > p" applies. With 100 elements in the path, all three rules match.
    for (int i = 0; i < 100000; ++i)
        path.push_back({ "div", "", "" });
    path.push_back({ "p", "", "" });
    // Only the deepest ancestors are looked at, so a deep element finds
    // what is near it.
    EXPECT_EQ(sheet.styleFor(path), CssStyle { .italic = true });
    std::vector<CssElement> shallow(path.begin(), path.begin() + 100);
    shallow.push_back({ "p", "", "" });
    EXPECT_EQ(sheet.styleFor(shallow), (CssStyle { .textIndent = 4, .bold = true, .italic = true }));
}

// The calibre sheet of the corpus book, against what its file says.
TEST(CssStyleSheetTest, CorpusCalibreSheet)
{
    ZELBO_CORPUS_FILE(book, "epub/twain_tom_sawyer_en.calibre.epub");
    // Skips where unzip cannot be run, since the two stylesheets are extracted from the book with
    // it.
    if (!test::haveProgram("unzip"))
        GTEST_SKIP() << "unzip is not here; skipping";
    test::TemporaryFolder folder;
    // stylesheet.css comes back through cat as the command's output, and page_styles.css is read
    // from the extracted folder.
    const auto extracted = test::runCommand("cd '" + folder.path().string() + "' && unzip -q -o '" + book.string()
        + "' stylesheet.css page_styles.css && cat stylesheet.css");
    ASSERT_EQ(extracted.status, 0);
    const auto pageStyles = test::readFileBytes(folder / "page_styles.css");

    CssStyleSheet sheet;
    sheet.add(extracted.output);
    sheet.add(std::string(pageStyles.begin(), pageStyles.end()));
    // Twenty rules; two of them set only what is not shown (line height,
    // width and height), and @page sets nothing for an element.
    EXPECT_EQ(sheet.ruleCount(), 18u);

    struct Case {
        const char* classes;
        CssStyle expected;
    };
    // Worked numbers: 5pt is 1.74 units and rounds to 2, and 0.2em is 0.8 and rounds to 1. 25% of
    // a 6-inch line is 37.5 and gives 38. 1.125em is 13.5pt, giving 2 steps.
    const Case cases[] = {
        // display: block; font-size: 1em; text-align: justify; margin: 0 5pt
        { "calibre",
            { .display = CssDisplay::Block, .align = CssAlign::Justify, .marginLeft = 2, .marginRight = 2,
                .marginTop = 0, .marginBottom = 0, .sizeSteps = 0 } },
        // font-size: 1.125em; font-style: normal; font-weight: bold;
        // text-align: left; margin: 1em 0
        { "calibre2",
            { .display = CssDisplay::Block, .align = CssAlign::Left, .marginLeft = 0, .marginRight = 0,
                .marginTop = 4, .marginBottom = 4, .bold = true, .italic = false, .sizeSteps = 2 } },
        { "calibre5", { .display = CssDisplay::ListItem } },
        // font-size: 0.75em; vertical-align: super
        { "calibre12", { .sizeSteps = -3, .verticalAlign = CssVertical::Super } },
        // margin: 1em 0.2em 1em 4em
        { "calibre14",
            { .display = CssDisplay::Block, .marginLeft = 16, .marginRight = 1, .marginTop = 4, .marginBottom = 4 } },
        // font-style: italic; margin: 1em 0.2em 1em 25%
        { "epigraph",
            { .display = CssDisplay::Block, .marginLeft = 38, .marginRight = 1, .marginTop = 4, .marginBottom = 4,
                .italic = true } },
        { "paragraph calibre13", { .display = CssDisplay::Block, .textIndent = 8, .italic = true } },
        { "calibre9", {} },
        { "calibre10", {} },
    };
    // Each p sits inside an html element with class "calibre", so rules matching only the root do
    // not reach it.
    for (const Case& c : cases)
        EXPECT_EQ(styleOf(sheet, { { "html", "", "calibre" }, { "p", "", c.classes } }), c.expected) << c.classes;
}

}
}
