/*
 * Reads a CSS declaration list from a tokenizer and applies the declarations it understands to two
 * CssStyle records, one for normal declarations and one for !important ones. readCssDeclarations
 * gathers the non-white-space tokens of each declaration up to a semicolon, a closing brace or the
 * end of input. It then hands them to applyDeclaration, which strips !important, refuses the
 * cascade-wide keywords and looks up the property's setter. Each setter turns its values into the
 * layout's terms: lengths in 1/25 inch, font size as point steps around 12 pt, and flags or enums
 * for the rest. The caller gets back the number of declarations applied.
 */
#include "document/CssDeclarations.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

namespace {

// A declaration longer than this (font families aside, no supported value
// comes near it) is skipped.
constexpr std::size_t MaxDeclarationTokens = 256;

// The layout's units: 1/25 inch, a 12 pt text, a 6-inch line.
constexpr double UnitsPerInch = 25;
// A 12 pt em is 1/6 inch, about 4.17 units; the layout uses 4.
constexpr double UnitsPerEm = 4;
// Percentages are taken of a 150-unit line, so 50% gives 75 units.
constexpr double LineUnits = 6 * UnitsPerInch;
constexpr double BasePoints = 12;

// Margins are clamped to 0..250 units and indents to -250..250 units, that is, up to 10 inches.
constexpr int MaxMargin = 250;
constexpr int MaxIndent = 250;
// Font size is clamped to between 10 steps below and 20 steps above the base text.
constexpr int MinSizeSteps = -10;
constexpr int MaxSizeSteps = 20;

using Values = std::span<const CssToken>;

template <typename T>
struct Keyword {
    std::string_view name;
    T value;
};

std::string keywordOf(const CssToken& token)
{
    // A non-identifier gives an empty string, so comparing it with any keyword simply fails.
    return token.type == CssTokenType::Ident ? cssName(token.text, true) : std::string();
}

template <typename T, std::size_t N>
std::optional<T> lookUp(const CssToken& token, const Keyword<T> (&table)[N])
{
    // The table is scanned in order, and the first entry whose name matches the token's name wins;
    // a non-identifier or an unknown name gives nullopt.
    if (token.type != CssTokenType::Ident)
        return std::nullopt;
    const std::string name = keywordOf(token);
    for (const Keyword<T>& entry : table) {
        if (entry.name == name)
            return entry.value;
    }
    return std::nullopt;
}

// Rounds to the nearest whole unit within [low, high]; infinities land on
// the bounds.
int clampRound(double value, int low, int high)
{
    // Comparing before lround keeps huge values and infinities from reaching an int conversion.
    if (value <= low)
        return low;
    if (value >= high)
        return high;
    return static_cast<int>(std::lround(value));
}

// How many of a unit make one of the layout's: relative units against a
// 12 pt text, absolute ones by their length.
struct Unit {
    std::string_view name;
    double points; // of an absolute unit; 0 for a relative one
    double ems; // of a relative unit
};
// Absolute units are given in points per unit, e.g. px as 0.75 pt and cm as 72/2.54 pt. rem counts
// as em, and ex and ch as half an em, because everything is measured against the same 12 pt text.
constexpr Unit Units[] = {
    { "em", 0, 1 },
    { "rem", 0, 1 },
    { "ex", 0, 0.5 },
    { "ch", 0, 0.5 },
    { "pt", 1, 0 },
    { "px", 0.75, 0 },
    { "in", 72, 0 },
    { "pc", 12, 0 },
    { "cm", 72 / 2.54, 0 },
    { "mm", 7.2 / 2.54, 0 },
    { "q", 1.8 / 2.54, 0 },
};

const Unit* unitOf(const CssToken& token)
{
    const std::string name = cssName(token.text, true);
    for (const Unit& unit : Units) {
        if (unit.name == name)
            return &unit;
    }
    return nullptr;
}

// A length or percentage (of the line) in 1/25 inch; a bare number only when
// it is 0.
std::optional<double> lengthOf(const CssToken& token)
{
    // Worked values: 10pt gives 10 * 25 / 72 ≈ 3.47 units, 2em gives 2 * 4 = 8, 50% gives 75, and
    // a bare 5 is refused because only a bare 0 counts as a length.
    switch (token.type) {
    case CssTokenType::Number:
        if (token.number == 0)
            return 0.0;
        return std::nullopt;
    case CssTokenType::Percentage:
        return token.number / 100 * LineUnits;
    case CssTokenType::Dimension:
        if (const Unit* unit = unitOf(token)) {
            if (unit->points > 0)
                return token.number * unit->points * UnitsPerInch / 72;
            return token.number * unit->ems * UnitsPerEm;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<int> marginOf(const CssToken& token)
{
    // The keyword auto counts as a zero margin.
    if (keywordOf(token) == "auto")
        return 0;
    if (auto length = lengthOf(token))
        return clampRound(*length, 0, MaxMargin);
    return std::nullopt;
}

// These are steps relative to medium, which is 0. smaller and larger are fixed steps of -2 and +2,
// not relative to the parent.
constexpr Keyword<int> SizeKeywords[] = {
    { "xx-small", -4 },
    { "x-small", -3 },
    { "small", -2 },
    { "medium", 0 },
    { "large", 2 },
    { "x-large", 5 },
    { "xx-large", 8 },
    { "xxx-large", 12 },
    { "smaller", -2 },
    { "larger", 2 },
};

// A font size as steps of about a point against the surrounding 12 pt text.
std::optional<int> sizeStepsOf(const CssToken& token)
{
    // Worked values: 150% gives (1.5 - 1) * 12 = 6 steps, 18pt gives 18 - 12 = 6, 1.5em gives 6
    // too, and a bare 0 gives -12, clamped to -10. Negative sizes are refused.
    double steps = 0;
    switch (token.type) {
    case CssTokenType::Ident:
        return lookUp(token, SizeKeywords);
    case CssTokenType::Number:
        if (token.number != 0)
            return std::nullopt;
        steps = -BasePoints;
        break;
    case CssTokenType::Percentage:
        if (token.number < 0)
            return std::nullopt;
        steps = (token.number / 100 - 1) * BasePoints;
        break;
    case CssTokenType::Dimension: {
        const Unit* unit = unitOf(token);
        if (!unit || token.number < 0)
            return std::nullopt;
        if (unit->points > 0)
            steps = token.number * unit->points - BasePoints;
        else
            steps = (token.number * unit->ems - 1) * BasePoints;
        break;
    }
    default:
        return std::nullopt;
    }
    return clampRound(steps, MinSizeSteps, MaxSizeSteps);
}

// font-weight: a keyword, or a number from 1 to 1000 (bold from 600).
std::optional<bool> boldOf(const CssToken& token)
{
    // For example, 500 is not bold, 700 is bold, and 0 or 1001 are refused.
    if (token.type == CssTokenType::Number)
        return token.number >= 1 && token.number <= 1000 ? std::optional<bool>(token.number >= 600) : std::nullopt;
    static constexpr Keyword<bool> Weights[] = {
        { "normal", false },
        { "lighter", false },
        { "bold", true },
        { "bolder", true },
    };
    return lookUp(token, Weights);
}

bool setDisplay(Values values, CssStyle& style)
{
    static constexpr Keyword<CssDisplay> Single[] = {
        { "block", CssDisplay::Block },
        { "flow-root", CssDisplay::Block },
        { "flex", CssDisplay::Block },
        { "grid", CssDisplay::Block },
        { "table", CssDisplay::Block },
        { "table-row-group", CssDisplay::Block },
        { "table-header-group", CssDisplay::Block },
        { "table-footer-group", CssDisplay::Block },
        { "table-caption", CssDisplay::Block },
        { "run-in", CssDisplay::Block },
        { "inline", CssDisplay::Inline },
        { "inline-block", CssDisplay::Inline },
        { "inline-flex", CssDisplay::Inline },
        { "inline-grid", CssDisplay::Inline },
        { "inline-table", CssDisplay::Inline },
        { "ruby", CssDisplay::Inline },
        { "none", CssDisplay::None },
        { "list-item", CssDisplay::ListItem },
        { "table-cell", CssDisplay::TableCell },
        { "table-row", CssDisplay::TableRow },
    };
    // A single keyword goes through the table; an unknown one leaves the style unchanged.
    if (values.size() == 1) {
        auto display = lookUp(values[0], Single);
        if (display)
            style.display = display;
        return display.has_value();
    }
    // The multi-keyword form ("block flow", "inline flow-root", "list-item
    // block"): the outer keyword decides.
    if (values.size() > 3)
        return false;
    // list-item outranks inline, so "inline list-item" becomes ListItem. Any word outside the
    // accepted set refuses the whole value.
    bool inlineOuter = false;
    bool listItem = false;
    for (const CssToken& token : values) {
        const std::string name = keywordOf(token);
        if (name == "inline")
            inlineOuter = true;
        else if (name == "list-item")
            listItem = true;
        else if (name != "block" && name != "run-in" && name != "flow" && name != "flow-root" && name != "flex"
            && name != "grid" && name != "table" && name != "ruby")
            return false;
    }
    style.display = listItem ? CssDisplay::ListItem : inlineOuter ? CssDisplay::Inline : CssDisplay::Block;
    return true;
}

bool setTextAlign(Values values, CssStyle& style)
{
    static constexpr Keyword<CssAlign> Aligns[] = {
        { "left", CssAlign::Left },
        { "start", CssAlign::Left },
        { "right", CssAlign::Right },
        { "end", CssAlign::Right },
        { "center", CssAlign::Center },
        { "justify", CssAlign::Justify },
        { "justify-all", CssAlign::Justify },
    };
    if (values.size() != 1)
        return false;
    auto align = lookUp(values[0], Aligns);
    if (align)
        style.align = align;
    return align.has_value();
}

// A length or percentage, with the "hanging" and "each-line" keywords
// allowed and not shown.
bool setTextIndent(Values values, CssStyle& style)
{
    // "2em hanging" sets an indent of 8 units. A second length, or keywords with no length at all,
    // refuse the value.
    std::optional<double> length;
    for (const CssToken& token : values) {
        const std::string name = keywordOf(token);
        if (name == "hanging" || name == "each-line")
            continue;
        if (length)
            return false;
        length = lengthOf(token);
        if (!length)
            return false;
    }
    if (!length)
        return false;
    style.textIndent = clampRound(*length, -MaxIndent, MaxIndent);
    return true;
}

bool setMargin(Values values, CssStyle& style)
{
    // At least one and at most four values are accepted, and every one of them must be a valid
    // margin before any side is set.
    if (values.empty() || values.size() > 4)
        return false;
    std::optional<int> sides[4];
    for (std::size_t i = 0; i < values.size(); ++i) {
        sides[i] = marginOf(values[i]);
        if (!sides[i])
            return false;
    }
    // top, right, bottom, left; a missing side repeats its opposite.
    if (!sides[1])
        sides[1] = sides[0];
    if (!sides[2])
        sides[2] = sides[0];
    if (!sides[3])
        sides[3] = sides[1];
    style.marginTop = sides[0];
    style.marginRight = sides[1];
    style.marginBottom = sides[2];
    style.marginLeft = sides[3];
    return true;
}

// The member-pointer parameter lets this one function serve every single-side margin property in
// the table below.
template <std::optional<int> CssStyle::*Field>
bool setOneMargin(Values values, CssStyle& style)
{
    if (values.size() != 1)
        return false;
    auto margin = marginOf(values[0]);
    if (margin)
        style.*Field = margin;
    return margin.has_value();
}

bool setFontWeight(Values values, CssStyle& style)
{
    if (values.size() != 1)
        return false;
    auto bold = boldOf(values[0]);
    if (bold)
        style.bold = bold;
    return bold.has_value();
}

// normal, italic, or oblique with an optional angle.
bool setFontStyle(Values values, CssStyle& style)
{
    // "oblique 10deg" is accepted; the second token only has to be a dimension, and its angle is
    // not shown.
    if (values.empty() || values.size() > 2)
        return false;
    const std::string name = keywordOf(values[0]);
    if (values.size() == 2 && (name != "oblique" || values[1].type != CssTokenType::Dimension))
        return false;
    if (name == "normal")
        style.italic = false;
    else if (name == "italic" || name == "oblique")
        style.italic = true;
    else
        return false;
    return true;
}

bool setFontSize(Values values, CssStyle& style)
{
    if (values.size() != 1)
        return false;
    auto steps = sizeStepsOf(values[0]);
    if (steps)
        style.sizeSteps = steps;
    return steps.has_value();
}

bool isSmallCapsKeyword(std::string_view name)
{
    return name == "small-caps" || name == "all-small-caps" || name == "petite-caps" || name == "all-petite-caps";
}

// font-variant sets the capitals with the rest of the variants: any value
// without small capitals turns them off.
bool setFontVariant(Values values, CssStyle& style)
{
    // Any token that is not an identifier refuses the value; one small-capitals keyword anywhere
    // turns small capitals on.
    if (values.empty())
        return false;
    bool smallCaps = false;
    for (const CssToken& token : values) {
        if (token.type != CssTokenType::Ident)
            return false;
        smallCaps = smallCaps || isSmallCapsKeyword(keywordOf(token));
    }
    style.smallCaps = smallCaps;
    return true;
}

bool setFontVariantCaps(Values values, CssStyle& style)
{
    if (values.size() != 1)
        return false;
    const std::string name = keywordOf(values[0]);
    if (isSmallCapsKeyword(name))
        style.smallCaps = true;
    else if (name == "normal" || name == "unicase" || name == "titling-caps")
        style.smallCaps = false;
    else
        return false;
    return true;
}

// [style || variant || weight || stretch]? size [/ line-height]? family:
// what is left out goes back to normal; the family is required and not
// read.
bool setFont(Values values, CssStyle& style)
{
    bool bold = false;
    bool italic = false;
    bool smallCaps = false;
    std::size_t i = 0;
    // The prefix is at most four tokens. A token outside the prefix words ends it and is read as
    // the size: in "italic bold 14pt/1.2 serif" the dimension 14pt ends the prefix and gives 2
    // steps. medium is not a prefix word, so it is read as a size.
    for (; i < values.size() && i < 4; ++i) {
        const CssToken& token = values[i];
        if (token.type == CssTokenType::Number && token.number >= 1 && token.number <= 1000) {
            bold = token.number >= 600;
            continue;
        }
        const std::string name = keywordOf(token);
        if (name == "italic" || name == "oblique")
            italic = true;
        else if (name == "small-caps")
            smallCaps = true;
        else if (name == "bold" || name == "bolder")
            bold = true;
        else if (name != "normal" && name != "lighter" && name != "ultra-condensed" && name != "extra-condensed"
            && name != "condensed" && name != "semi-condensed" && name != "semi-expanded" && name != "expanded"
            && name != "extra-expanded" && name != "ultra-expanded")
            break;
    }
    if (i >= values.size())
        return false;
    const auto steps = sizeStepsOf(values[i++]);
    if (!steps)
        return false;
    // The delimiter and the token after it are skipped together; a family must still follow, or
    // the declaration is refused.
    if (i < values.size() && values[i].isDelim('/'))
        i += 2; // the line height
    if (i >= values.size())
        return false;
    style.bold = bold;
    style.italic = italic;
    style.smallCaps = smallCaps;
    style.sizeSteps = steps;
    return true;
}

// Underline on when named; "none" or only other lines turn it off. Colours
// and line styles are allowed and not shown.
bool setTextDecoration(Values values, CssStyle& style)
{
    // "underline red" turns underline on; "none" or "overline" alone turns it off; "red" alone is
    // refused because it names no line.
    bool underline = false;
    bool lines = false;
    for (const CssToken& token : values) {
        const std::string name = keywordOf(token);
        if (name == "underline")
            underline = true;
        else if (name == "none" || name == "overline" || name == "line-through" || name == "blink")
            lines = true;
    }
    if (!underline && !lines)
        return false;
    style.underline = underline;
    return true;
}

// super, sub and baseline; a length or percentage raises or lowers by its
// sign.
bool setVerticalAlign(Values values, CssStyle& style)
{
    static constexpr Keyword<CssVertical> Positions[] = {
        { "baseline", CssVertical::Baseline },
        { "super", CssVertical::Super },
        { "sub", CssVertical::Sub },
    };
    if (values.size() != 1)
        return false;
    if (auto position = lookUp(values[0], Positions)) {
        style.verticalAlign = position;
        return true;
    }
    // Only the sign of the number is used: "-2px" gives Sub, a bare 0 gives Baseline, and a bare
    // non-zero number is refused.
    if (values[0].type != CssTokenType::Percentage && !lengthOf(values[0]))
        return false;
    const double offset = values[0].number;
    style.verticalAlign = offset > 0 ? CssVertical::Super : offset < 0 ? CssVertical::Sub : CssVertical::Baseline;
    return true;
}

bool setWhiteSpace(Values values, CssStyle& style)
{
    // Only whether white space is preserved is kept; the wrapping differences between these values
    // are not.
    static constexpr Keyword<bool> Spaces[] = {
        { "normal", false },
        { "nowrap", false },
        { "pre", true },
        { "pre-wrap", true },
        { "pre-line", true },
        { "break-spaces", true },
    };
    if (values.size() != 1)
        return false;
    auto pre = lookUp(values[0], Spaces);
    if (pre)
        style.pre = pre;
    return pre.has_value();
}

bool setPageBreakBefore(Values values, CssStyle& style)
{
    static constexpr Keyword<bool> Breaks[] = {
        { "always", true },
        { "left", true },
        { "right", true },
        { "recto", true },
        { "verso", true },
        { "auto", false },
        { "avoid", false },
    };
    if (values.size() != 1)
        return false;
    auto page = lookUp(values[0], Breaks);
    if (page)
        style.pageBreakBefore = page;
    return page.has_value();
}

bool setBreakBefore(Values values, CssStyle& style)
{
    // A break into a new page or side sets the flag; column, region and avoid values clear it.
    static constexpr Keyword<bool> Breaks[] = {
        { "page", true },
        { "always", true },
        { "all", true },
        { "left", true },
        { "right", true },
        { "recto", true },
        { "verso", true },
        { "auto", false },
        { "avoid", false },
        { "avoid-page", false },
        { "column", false },
        { "avoid-column", false },
        { "region", false },
        { "avoid-region", false },
    };
    if (values.size() != 1)
        return false;
    auto page = lookUp(values[0], Breaks);
    if (page)
        style.pageBreakBefore = page;
    return page.has_value();
}

struct Property {
    std::string_view name;
    bool (*set)(Values values, CssStyle& style); // false, having set nothing, for a value it does not take
};
// Names are compared exactly with the name cssName gives, and the first match is used. Logical
// margins map onto physical sides.
constexpr Property Properties[] = {
    { "display", setDisplay },
    { "text-align", setTextAlign },
    { "text-indent", setTextIndent },
    { "margin", setMargin },
    { "margin-left", setOneMargin<&CssStyle::marginLeft> },
    { "margin-right", setOneMargin<&CssStyle::marginRight> },
    { "margin-top", setOneMargin<&CssStyle::marginTop> },
    { "margin-bottom", setOneMargin<&CssStyle::marginBottom> },
    // Left to right text: the start of a line is its left.
    { "margin-inline-start", setOneMargin<&CssStyle::marginLeft> },
    { "margin-inline-end", setOneMargin<&CssStyle::marginRight> },
    { "margin-block-start", setOneMargin<&CssStyle::marginTop> },
    { "margin-block-end", setOneMargin<&CssStyle::marginBottom> },
    { "font", setFont },
    { "font-weight", setFontWeight },
    { "font-style", setFontStyle },
    { "font-size", setFontSize },
    { "font-variant", setFontVariant },
    { "font-variant-caps", setFontVariantCaps },
    { "text-decoration", setTextDecoration },
    { "text-decoration-line", setTextDecoration },
    { "vertical-align", setVerticalAlign },
    { "white-space", setWhiteSpace },
    { "page-break-before", setPageBreakBefore },
    { "break-before", setBreakBefore },
};

// Applies one declaration, its tokens without white space; false when it
// is not one the style can hold.
bool applyDeclaration(Values tokens, CssStyle& normal, CssStyle& important)
{
    // A declaration needs at least a name, a colon and one value token.
    if (tokens.size() < 3 || tokens[0].type != CssTokenType::Ident || tokens[1].type != CssTokenType::Colon)
        return false;
    const std::string name = cssName(tokens[0].text, true);
    Values values = tokens.subspan(2);
    bool isImportant = false;
    // The flag is the final pair of a '!' delimiter followed by the identifier important. For
    // example, "font-weight: bold ! important" applies [bold] to the important style.
    if (values.size() >= 2 && values[values.size() - 2].isDelim('!') && keywordOf(values.back()) == "important") {
        isImportant = true;
        values = values.first(values.size() - 2);
    }
    if (values.empty())
        return false;
    // The keywords every property takes would need the cascade's own
    // values, which the style does not hold: they are not applied.
    if (values.size() == 1) {
        const std::string value = keywordOf(values[0]);
        if (value == "inherit" || value == "initial" || value == "unset" || value == "revert" || value == "revert-layer")
            return false;
    }
    // An unknown property name is not applied and does not count.
    for (const Property& property : Properties) {
        if (property.name == name)
            return property.set(values, isImportant ? important : normal);
    }
    return false;
}

}

// With inBlock, an unmatched '}' ends the list, as in a rule body; without it, reading goes on to
// the end of input. nesting.empty() is taken to mean the list's own level, outside any brackets.
std::size_t readCssDeclarations(CssTokenizer& tokens, bool inBlock, CssStyle& normal, CssStyle& important)
{
    std::vector<CssToken> declaration;
    declaration.reserve(16);
    bool tooLong = false;
    bool nestedRule = false;
    std::size_t applied = 0;
    CssNesting nesting;
    // finish applies the gathered tokens unless they were too long or formed a nested rule, then
    // resets for the next declaration. It runs at a top-level ';', at the end, at the closing
    // brace and after a skipped nested rule.
    auto finish = [&] {
        if (!tooLong && !nestedRule && applyDeclaration(declaration, normal, important))
            ++applied;
        declaration.clear();
        tooLong = false;
        nestedRule = false;
    };
    for (;;) {
        const CssToken token = tokens.next();
        if (token.type == CssTokenType::End) {
            finish();
            return applied;
        }
        // Semicolons and braces inside brackets do not end the declaration.
        if (nesting.empty()) {
            if (token.type == CssTokenType::Semicolon) {
                finish();
                continue;
            }
            if (token.type == CssTokenType::CloseBrace && inBlock) {
                finish();
                return applied;
            }
            // A rule nested in the list is read to its end and skipped.
            if (token.type == CssTokenType::OpenBrace)
                nestedRule = true;
        }
        // Nesting is updated after the top-level checks, so a '{' is judged while still at level
        // zero. For "a: b; p { x: y } c: d", the "p { x: y }" part is gathered as one unit,
        // dropped when its '}' returns to level zero, and then "c: d" is read.
        nesting.update(token);
        if (token.type != CssTokenType::Whitespace) {
            // Tokens past 256 are not stored, but the declaration is still read to its end so that
            // the next one starts in the right place; it is then dropped.
            if (declaration.size() < MaxDeclarationTokens)
                declaration.push_back(token);
            else
                tooLong = true;
        }
        if (nestedRule && token.type == CssTokenType::CloseBrace && nesting.empty())
            finish();
    }
}

}
