#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelbo {

// The part of CSS the layout can show: block structure, alignment, indents,
// margins and the character attributes of the element styles. Everything
// else a style sheet says is read past.

enum class CssDisplay : std::uint8_t { Block, Inline, None, ListItem, TableCell, TableRow };
enum class CssAlign : std::uint8_t { Left, Right, Center, Justify };
enum class CssVertical : std::uint8_t { Baseline, Super, Sub };

// What the rules say about one element; a field left empty is not set by any
// of them. Lengths are in 1/25 inch, the unit of the layout's indents:
// 1em (and 1rem) = 4 (a 12 pt text), 1ex = 2, 1pt = 25/72, 1px = 25/96,
// 1in = 25, 1cm = 25/2.54, and a percentage is of a 6-inch line. Margins are
// clamped to 0..250, the text indent (negative for a hanging one) to
// -250..250.
struct CssStyle {
    std::optional<CssDisplay> display {};
    std::optional<CssAlign> align {}; // text-align: left/start, right/end, center, justify
    std::optional<int> textIndent {};
    std::optional<int> marginLeft {}, marginRight {}, marginTop {}, marginBottom {}; // auto is 0
    std::optional<bool> bold {}; // font-weight bold/bolder/600-1000; normal/lighter/1-599 false
    std::optional<bool> italic {}; // font-style italic/oblique
    // The font size against the surrounding text, in the layout's size steps
    // (one step is about a point of the 12 pt base): keywords from xx-small
    // -4 through medium 0 to xx-large +8, smaller -2, larger +2, em, ex and %
    // relative (1.5em +6, 0.8em -2), absolute sizes against 12 pt; -10..+20.
    std::optional<int> sizeSteps {};
    std::optional<bool> smallCaps {}; // font-variant small-caps
    std::optional<bool> underline {}; // text-decoration(-line): underline true, none or other lines false
    std::optional<CssVertical> verticalAlign {}; // super/sub/baseline, or the sign of a length
    std::optional<bool> pre {}; // white-space pre/pre-wrap/pre-line/break-spaces; normal/nowrap false
    std::optional<bool> pageBreakBefore {}; // page-break-before / break-before: always/page/left/right...

    bool empty() const;
    // Fields set in `over` replace this one's.
    void overlay(const CssStyle& over);

    friend bool operator==(const CssStyle&, const CssStyle&) = default;
};

// One element as the matcher sees it: its local name (lower case for HTML;
// type selectors match it without regard to case), its id, and its class
// attribute as written (separated by white space). The views are borrowed
// for the call only.
struct CssElement {
    std::string_view name;
    std::string_view id;
    std::string_view classes;
};

// The style rules of a document's style sheets, indexed for matching.
//
// Selectors: type, `*`, `.class` (any number), `#id`, combined by the
// descendant (white space) and child (`>`) combinators, grouped by `,`. A
// selector with anything else (attributes, pseudo-classes and -elements,
// `+`, `~`, namespaces) is dropped whole, so it never matches wrongly; the
// other selectors of its group stay.
class CssStyleSheet {
public:
    // What a hostile sheet can make the sheet keep: rules beyond these are
    // read past and dropped.
    static constexpr std::size_t MaxRules = 20000; // one per selector of a group
    static constexpr std::size_t MaxDeclarations = 100000; // properties kept in all
    static constexpr std::size_t MaxCompounds = 32; // per selector
    static constexpr std::size_t MaxClassesPerCompound = 32;
    static constexpr std::size_t MaxNameLength = 256; // bytes of a type, id or class name
    static constexpr std::size_t MaxSelectorParts = 100000; // compounds and classes in all
    // Selectors see an element and its nearest 255 ancestors only (those
    // further up as if absent), so that a hostile nesting depth cannot make
    // every look-up as long as the path.
    static constexpr std::size_t MaxMatchDepth = 256;

    // Appends the rules of a style sheet (a <style> element's text or a
    // linked file, UTF-8 with or without a byte order mark), in document
    // order. Rules of an @media block that could apply to a screen (no media
    // type, screen or all) are kept, others skipped; every other at-rule is
    // skipped with its block. Unknown properties, invalid values and rules
    // that set nothing supported are dropped; nothing is an error. Once a
    // limit above is reached, the rest of this sheet and every later one are
    // dropped.
    void add(std::string_view text);

    // The cascaded style of the last element of `path` (path.front() is the
    // root, path.back() the element): the declarations of every rule whose
    // selector matches it, by specificity then order, important ones above
    // the rest. Only what rules set for this element; inheritance is the
    // caller's. An empty path gives an empty style.
    CssStyle styleFor(std::span<const CssElement> path) const;

    bool empty() const { return m_rules.empty(); }
    // Rules kept, one for each selector of a group.
    std::size_t ruleCount() const { return m_rules.size(); }

private:
    friend class CssSheetReader;

    // A name in m_names.
    struct NameRef {
        std::uint32_t offset { 0 };
        std::uint32_t length { 0 };
    };
    // One compound selector: an optional type (empty for `*` or none), an
    // optional id and m_classes[firstClass, +classCount]; `child` when the
    // combinator before it is `>`, else a descendant one (or none for the
    // first compound).
    struct Compound {
        NameRef type;
        NameRef id;
        std::uint32_t firstClass { 0 };
        std::uint8_t classCount { 0 };
        bool child { false };
    };
    struct Rule {
        std::uint64_t specificity { 0 };
        std::uint32_t firstCompound { 0 };
        std::uint32_t block { 0 };
        std::uint8_t compoundCount { 0 };
    };
    struct Block {
        CssStyle normal;
        CssStyle important;
    };

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    using RuleIndex = std::unordered_map<std::string, std::vector<std::uint32_t>, NameHash, std::equal_to<>>;

    std::string_view name(NameRef ref) const { return std::string_view(m_names).substr(ref.offset, ref.length); }
    bool compoundMatches(const Compound& compound, const CssElement& element) const;
    bool ruleMatches(const Rule& rule, std::span<const CssElement> path) const;

    std::string m_names;
    std::vector<NameRef> m_classes;
    std::vector<Compound> m_compounds;
    std::vector<Rule> m_rules; // in document order
    std::vector<Block> m_blocks;
    std::size_t m_declarations { 0 };
    bool m_full { false }; // a limit was reached: further rules are dropped
    // Rules by the last compound's id, else its first class, else its type;
    // the rest match any element.
    RuleIndex m_byId;
    RuleIndex m_byClass;
    RuleIndex m_byType;
    std::vector<std::uint32_t> m_universal;
};

// The declarations of a style="" attribute; important ones win over the
// others.
CssStyle parseCssDeclarations(std::string_view text);

}
