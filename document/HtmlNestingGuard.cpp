#include "document/HtmlNestingGuard.h"

#include "document/HtmlTagReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zelbo {

namespace {

// What the tree builder does with an element, as far as nesting goes.
namespace Tag {
constexpr std::uint32_t Void = 1u << 0; // never open
constexpr std::uint32_t RawText = 1u << 1; // its text runs to its end tag
constexpr std::uint32_t Plaintext = 1u << 2; // the rest of the text is its text
constexpr std::uint32_t ClosesParagraph = 1u << 3; // its start closes a p in button scope
constexpr std::uint32_t Special = 1u << 4; // stops the walk of an unknown end tag
constexpr std::uint32_t ScopeBoundary = 1u << 5; // bounds the default scope
constexpr std::uint32_t Formatting = 1u << 6; // may be opened again after it was closed
constexpr std::uint32_t Implied = 1u << 7; // html, head, body: the builder has them once
constexpr std::uint32_t ForeignRoot = 1u << 8; // svg, math
constexpr std::uint32_t Breakout = 1u << 9; // leaves foreign content
constexpr std::uint32_t Heading = 1u << 10;
constexpr std::uint32_t ListItem = 1u << 11; // li
constexpr std::uint32_t DefinitionItem = 1u << 12; // dd, dt
constexpr std::uint32_t TableSection = 1u << 13; // tbody, thead, tfoot
constexpr std::uint32_t TableRow = 1u << 14;
constexpr std::uint32_t TableCell = 1u << 15;
constexpr std::uint32_t Button = 1u << 16;
constexpr std::uint32_t List = 1u << 17; // ol, ul
constexpr std::uint32_t TableBoundary = 1u << 18; // html, table, template
constexpr std::uint32_t ItemStopsAt = 1u << 19; // special, but a new li passes it: address, div, p
constexpr std::uint32_t Paragraph = 1u << 21;
constexpr std::uint32_t Option = 1u << 22;
constexpr std::uint32_t OptionGroup = 1u << 23;
constexpr std::uint32_t FontBreakout = 1u << 24; // font: leaves foreign content with color, face or size
// An end tag whose effect the model leaves to the builder: it always goes
// through, whether or not the model sees an element it closes.
constexpr std::uint32_t EndPasses = 1u << 25;
// Opened only inside a table: the builder ignores it anywhere else.
constexpr std::uint32_t TablePart = 1u << 26;
// Closed in ways the model does not follow (a form's end tag takes it from
// under the elements above it; a frameset may be ignored): its end tag
// closes it only when it is on top.
constexpr std::uint32_t ClosedOnTop = 1u << 27;
constexpr std::uint32_t Select = 1u << 28;
// Inside a select, closes it: input, keygen, textarea.
constexpr std::uint32_t ClosesSelect = 1u << 29;
}

struct TagRow {
    std::string_view name;
    std::uint32_t flags;
};

using namespace Tag;

constexpr TagRow Rows[] = {
    { "a", Formatting | EndPasses },
    { "address", Special | ClosesParagraph | ItemStopsAt },
    { "applet", Special | ScopeBoundary },
    { "area", Special | Void },
    { "article", Special | ClosesParagraph },
    { "aside", Special | ClosesParagraph },
    { "b", Formatting | Breakout | EndPasses },
    { "base", Special | Void },
    { "basefont", Special | Void },
    { "bgsound", Special | Void },
    { "big", Formatting | Breakout | EndPasses },
    { "blockquote", Special | ClosesParagraph | Breakout },
    { "body", Special | Implied | Breakout | EndPasses },
    { "br", Special | Void | Breakout | EndPasses },
    { "button", Special | Button },
    { "caption", Special | ScopeBoundary | TablePart },
    { "center", Special | ClosesParagraph | Breakout },
    { "code", Formatting | Breakout | EndPasses },
    { "col", Special | Void | TablePart },
    { "colgroup", Special | EndPasses | TablePart },
    { "dd", Special | ClosesParagraph | DefinitionItem | Breakout },
    { "details", Special | ClosesParagraph },
    { "dialog", ClosesParagraph },
    { "dir", Special | ClosesParagraph },
    { "div", Special | ClosesParagraph | ItemStopsAt | Breakout },
    { "dl", Special | ClosesParagraph | Breakout },
    { "dt", Special | ClosesParagraph | DefinitionItem | Breakout },
    { "em", Formatting | Breakout | EndPasses },
    { "embed", Special | Void | Breakout },
    { "fieldset", Special | ClosesParagraph },
    { "figcaption", Special | ClosesParagraph },
    { "figure", Special | ClosesParagraph },
    { "font", Formatting | FontBreakout | EndPasses },
    { "footer", Special | ClosesParagraph },
    { "form", Special | ClosesParagraph | ClosedOnTop | EndPasses },
    { "frame", Special | Void },
    { "frameset", Special | ClosedOnTop | EndPasses },
    { "h1", Special | ClosesParagraph | Heading | Breakout },
    { "h2", Special | ClosesParagraph | Heading | Breakout },
    { "h3", Special | ClosesParagraph | Heading | Breakout },
    { "h4", Special | ClosesParagraph | Heading | Breakout },
    { "h5", Special | ClosesParagraph | Heading | Breakout },
    { "h6", Special | ClosesParagraph | Heading | Breakout },
    { "head", Special | Implied | Breakout | EndPasses },
    { "header", Special | ClosesParagraph },
    { "hgroup", Special | ClosesParagraph },
    { "hr", Special | Void | ClosesParagraph | Breakout },
    { "html", Special | Implied | ScopeBoundary | TableBoundary | EndPasses },
    { "i", Formatting | Breakout | EndPasses },
    { "iframe", Special | RawText },
    { "image", Void },
    { "img", Special | Void | Breakout },
    { "input", Special | Void | ClosesSelect },
    { "isindex", Special | Void },
    { "keygen", Special | Void | ClosesSelect },
    { "li", Special | ClosesParagraph | ListItem | Breakout },
    { "link", Special | Void },
    { "listing", Special | ClosesParagraph | Breakout },
    { "main", Special | ClosesParagraph },
    { "marquee", Special | ScopeBoundary },
    { "math", ForeignRoot },
    { "menu", Special | ClosesParagraph | Breakout },
    { "menuitem", Special | Void },
    { "meta", Special | Void | Breakout },
    { "nav", Special | ClosesParagraph },
    { "nobr", Formatting | Breakout | EndPasses },
    { "noembed", Special | RawText },
    { "noframes", Special | RawText },
    { "noscript", Special },
    { "object", Special | ScopeBoundary },
    { "ol", Special | ClosesParagraph | List | Breakout },
    { "optgroup", OptionGroup },
    { "option", Option },
    { "p", Special | ClosesParagraph | Paragraph | ItemStopsAt | Breakout | EndPasses },
    { "param", Special | Void },
    { "plaintext", Special | ClosesParagraph | Plaintext },
    { "pre", Special | ClosesParagraph | Breakout },
    { "ruby", Breakout },
    { "s", Formatting | Breakout | EndPasses },
    { "script", Special | RawText },
    { "search", Special | ClosesParagraph },
    { "section", Special | ClosesParagraph },
    { "select", Special | Select },
    { "small", Formatting | Breakout | EndPasses },
    { "source", Special | Void },
    { "span", Breakout },
    { "strike", Formatting | Breakout | EndPasses },
    { "strong", Formatting | Breakout | EndPasses },
    { "style", Special | RawText },
    { "sub", Breakout },
    { "summary", Special | ClosesParagraph },
    { "sup", Breakout },
    { "svg", ForeignRoot },
    { "table", Special | ScopeBoundary | TableBoundary | Breakout },
    { "tbody", Special | TableSection | EndPasses | TablePart },
    { "td", Special | ScopeBoundary | TableCell | TablePart },
    { "template", Special | ScopeBoundary | TableBoundary },
    { "textarea", Special | RawText | ClosesSelect },
    { "tfoot", Special | TableSection | EndPasses | TablePart },
    { "th", Special | ScopeBoundary | TableCell | TablePart },
    { "thead", Special | TableSection | EndPasses | TablePart },
    { "title", Special | RawText },
    { "tr", Special | TableRow | EndPasses | TablePart },
    { "track", Special | Void },
    { "tt", Formatting | Breakout | EndPasses },
    { "u", Formatting | Breakout | EndPasses },
    { "ul", Special | ClosesParagraph | List | Breakout },
    { "var", Breakout },
    { "wbr", Special | Void },
    { "xmp", Special | ClosesParagraph | RawText },
};

static_assert(
    std::is_sorted(std::begin(Rows), std::end(Rows), [](const TagRow& a, const TagRow& b) { return a.name < b.name; }));

constexpr std::size_t LongestName = 10; // no name of the table is longer
// Foreign elements kept open in a row: SVG and MathML nest a few levels.
constexpr std::size_t MaxForeignRun = 64;

std::uint32_t flagsOf(std::string_view lowerName)
{
    const auto* row = std::lower_bound(std::begin(Rows), std::end(Rows), lowerName,
        [](const TagRow& r, std::string_view name) { return r.name < name; });
    return row != std::end(Rows) && row->name == lowerName ? row->flags : 0;
}

enum class Namespace : std::uint8_t { Html, Svg, MathMl };

// The kinds of boundary a walk down the stack stops at.
enum Boundary : std::size_t {
    SpecialBoundary, // an unknown end tag's walk
    ItemBoundary, // a new li's, dd's or dt's walk
    DefaultScope,
    ButtonScope,
    ListScope,
    TableScope,
    HtmlElement, // the nearest element outside foreign content (or an integration point)
    HtmlNamespace, // the nearest element of HTML's own
    BoundaryCount,
};

class NestingModel {
public:
    explicit NestingModel(std::size_t maxDepth)
        : m_maxDepth(std::max<std::size_t>(maxDepth, 1))
    {
    }

    enum class Start {
        Pushed, // goes to the parser and opens an element of the model
        Passed, // goes to the parser, which opens nothing or closes it at once
        Dropped, // would nest too deep: left out
    };
    Start start(const HtmlTag& tag);
    // Whether the end tag goes to the parser.
    bool end(const HtmlTag& tag);
    // Text and most start tags make the builder open again the formatting
    // elements it keeps: they are open from then on, until something
    // closes them.
    void reopen();
    // Whether text at this point is a foreign element's (CDATA is text there).
    bool inForeignContent() const { return !m_stack.empty() && m_stack.back().foreign; }
    bool inFrameset() const { return topmost("frameset") != 0; }
    // What the element on top is (0 for a foreign one).
    std::uint32_t topFlags() const { return m_stack.empty() ? 0 : m_stack.back().flags; }

private:
    struct Entry {
        std::string name; // lower case
        std::uint32_t flags;
        bool foreign; // its children are foreign
        Namespace space; // SVG and MathML for integration points too
        std::string attributes; // of a formatting element, for its look-alikes
        // For each kind, 1 + the index of the nearest boundary at or below
        // this entry; 0 for none.
        std::array<std::uint32_t, BoundaryCount> boundaries;
    };

    // 1 + the index of the topmost open element of that name; 0 for none.
    std::uint32_t topmost(const std::string& name) const
    {
        const auto found = m_positions.find(name);
        return found == m_positions.end() || found->second.empty() ? 0 : found->second.back();
    }
    std::uint32_t nearest(Boundary kind) const { return m_stack.empty() ? 0 : m_stack.back().boundaries[kind]; }
    // 1 + the index of the topmost element of that name that the walk of
    // this kind reaches; 0 when a boundary comes first.
    std::uint32_t reachable(const std::string& name, Boundary kind) const
    {
        const std::uint32_t at = topmost(name);
        return at != 0 && at >= nearest(kind) ? at : 0;
    }

    void push(
        std::string name, std::uint32_t flags, bool foreign, std::string attributes, Namespace space = Namespace::Html);
    // Whether one more foreign element fits: the builder compares an end
    // tag with the name of every foreign element up to the nearest HTML one,
    // so a run of them is kept short.
    bool foreignFits() const { return fits() && m_stack.size() - nearest(HtmlNamespace) < MaxForeignRun; }
    // Pops every entry from the 1-based index `at` up; `closedAt` is the one
    // its own end tag closes (0 when an implied end closes them all).
    void popTo(std::uint32_t at, std::uint32_t closedAt = 0);
    void popTop() { popTo(static_cast<std::uint32_t>(m_stack.size())); }
    bool topHas(std::uint32_t flags) const { return !m_stack.empty() && (m_stack.back().flags & flags); }
    void closeParagraph();
    bool fits() const { return m_stack.size() + m_reopenable < m_maxDepth; }
    // Whether the builder is in a select (and not in a template inside it).
    bool inSelect() const
    {
        const std::uint32_t select = topmost("select");
        return select != 0 && select > topmost("template");
    }

    // A formatting element closed by anything but its end tag stays in the
    // builder's list of active formatting elements, which reopens it where
    // text follows; up to three alike (same name and attributes) at a time.
    void keepReopenable(const Entry& entry);
    void forgetReopenable(const std::string& name);

    std::size_t m_maxDepth;
    std::vector<Entry> m_stack;
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_positions;
    struct Reopenable {
        std::string name;
        std::string attributes;
        int count;
    };
    std::vector<Reopenable> m_reopenables;
    std::size_t m_reopenable { 0 }; // the sum of their counts
};

void NestingModel::push(std::string name, std::uint32_t flags, bool foreign, std::string attributes, Namespace space)
{
    const bool foreignNamespace = space != Namespace::Html;
    const auto index = static_cast<std::uint32_t>(m_stack.size() + 1);
    std::array<std::uint32_t, BoundaryCount> boundaries {};
    if (!m_stack.empty())
        boundaries = m_stack.back().boundaries;
    // A foreign element is taken for a boundary of every kind: a walk that
    // stops early closes less, and the model stays at least as deep.
    auto mark = [&](Boundary kind, bool is) {
        if (is)
            boundaries[kind] = index;
    };
    mark(SpecialBoundary, foreign || (flags & Special));
    mark(ItemBoundary, foreign || ((flags & Special) && !(flags & ItemStopsAt)));
    const bool scope = foreign || (flags & ScopeBoundary);
    mark(DefaultScope, scope);
    mark(ButtonScope, scope || (flags & Button));
    mark(ListScope, scope || (flags & List));
    mark(TableScope, foreign || (flags & TableBoundary));
    mark(HtmlElement, !foreign);
    mark(HtmlNamespace, !foreignNamespace);
    m_positions[name].push_back(index);
    m_stack.push_back(Entry { std::move(name), flags, foreign, space, std::move(attributes), boundaries });
}

void NestingModel::popTo(std::uint32_t at, std::uint32_t closedAt)
{
    while (at != 0 && m_stack.size() >= at) {
        const Entry& entry = m_stack.back();
        if ((entry.flags & Formatting) && !entry.foreign && m_stack.size() != closedAt)
            keepReopenable(entry);
        // Names no longer open leave the map, which holds at most as many
        // names as the stack elements.
        const auto positions = m_positions.find(entry.name);
        if (positions != m_positions.end()) {
            positions->second.pop_back();
            if (positions->second.empty())
                m_positions.erase(positions);
        }
        m_stack.pop_back();
    }
}

void NestingModel::keepReopenable(const Entry& entry)
{
    for (Reopenable& kept : m_reopenables) {
        if (kept.name == entry.name && kept.attributes == entry.attributes) {
            if (kept.count < 3) {
                ++kept.count;
                ++m_reopenable;
            }
            return;
        }
    }
    m_reopenables.push_back(Reopenable { entry.name, entry.attributes, 1 });
    ++m_reopenable;
}

void NestingModel::reopen()
{
    if (m_reopenables.empty())
        return;
    std::vector<Reopenable> reopened;
    reopened.swap(m_reopenables);
    m_reopenable = 0;
    for (Reopenable& kept : reopened) {
        for (int i = 0; i < kept.count; ++i)
            push(kept.name, flagsOf(kept.name), false, kept.attributes);
    }
}

void NestingModel::forgetReopenable(const std::string& name)
{
    for (auto it = m_reopenables.rbegin(); it != m_reopenables.rend(); ++it) {
        if (it->name == name) {
            --m_reopenable;
            if (--it->count == 0)
                m_reopenables.erase(std::next(it).base());
            return;
        }
    }
}

void NestingModel::closeParagraph()
{
    popTo(reachable("p", ButtonScope));
}

std::string lowerName(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    return lower;
}

NestingModel::Start NestingModel::start(const HtmlTag& tag)
{
    std::string name = lowerName(tag.name);
    std::uint32_t flags = name.size() <= LongestName ? flagsOf(name) : 0;
    reopen();

    if (inForeignContent()) {
        bool breaksOut = flags & Breakout;
        if (flags & FontBreakout) {
            forEachHtmlAttribute(tag.attributes, [&](std::string_view attribute, std::string_view) {
                breaksOut = breaksOut || equalsAsciiLower(attribute, "color") || equalsAsciiLower(attribute, "face")
                    || equalsAsciiLower(attribute, "size");
            });
        }
        if (!breaksOut) {
            // A foreign element: closed at once when written so; its
            // children are HTML again at an integration point, which bounds
            // walks as the builder's special elements do.
            if (tag.selfClosing)
                return Start::Passed;
            if (!foreignFits())
                return Start::Dropped;
            // The children of SVG's foreignObject, desc and title, of
            // MathML's text elements and of an annotation that says it holds
            // HTML are HTML.
            const Entry& parent = m_stack.back();
            const Namespace space = name == "svg" && parent.name == "annotation-xml" ? Namespace::Svg : parent.space;
            bool integration = false;
            if (space == Namespace::Svg)
                integration = name == "foreignobject" || name == "desc" || name == "title";
            else if (name == "annotation-xml")
                forEachHtmlAttribute(tag.attributes, [&](std::string_view attribute, std::string_view value) {
                    integration = integration
                        || (equalsAsciiLower(attribute, "encoding")
                            && (equalsAsciiLower(value, "text/html")
                                || equalsAsciiLower(value, "application/xhtml+xml")));
                });
            else
                integration = name == "mi" || name == "mo" || name == "mn" || name == "ms" || name == "mtext";
            push(std::move(name), integration ? Special | ScopeBoundary : 0, !integration, {}, space);
            return Start::Pushed;
        }
        popTo(nearest(HtmlElement) + 1);
    }

    if (inFrameset()) {
        // The builder either takes the frameset for the page's body and
        // ignores nearly everything from then on, or ignores the frameset:
        // the model, which cannot tell, keeps every element open.
        if (flags & Void)
            return Start::Passed;
        if (!fits())
            return Start::Dropped;
        push(std::move(name), flags, false, {});
        return Start::Pushed;
    }
    const bool inSelect = this->inSelect();
    if (inSelect) {
        // In a select the builder takes options, and little else.
        if (flags & Select) {
            popTo(topmost("select"));
            return Start::Passed;
        }
        if (flags & ClosesSelect)
            popTo(topmost("select"));
        else if (!(flags & (Option | OptionGroup)) && name != "script" && name != "template")
            return Start::Passed;
    }
    if (flags & Implied)
        return Start::Passed;
    // Table parts outside a table (or a template) are ignored.
    if ((flags & TablePart) && reachable("table", TableScope) == 0 && reachable("template", TableScope) == 0)
        return Start::Passed;
    if (flags & ForeignRoot) {
        if (tag.selfClosing)
            return Start::Passed;
        if (!foreignFits())
            return Start::Dropped;
        const Namespace space = name == "svg" ? Namespace::Svg : Namespace::MathMl;
        push(std::move(name), 0, true, {}, space);
        return Start::Pushed;
    }
    if (flags & ClosesParagraph)
        closeParagraph();
    if (flags & ListItem) {
        popTo(reachable("li", ItemBoundary));
    } else if (flags & DefinitionItem) {
        popTo(std::max(reachable("dd", ItemBoundary), reachable("dt", ItemBoundary)));
    } else if (flags & Heading) {
        if (topHas(Heading))
            popTop();
    } else if (flags & Option) {
        if (topHas(Option))
            popTop();
    } else if (flags & OptionGroup) {
        if (topHas(Option))
            popTop();
        if (inSelect && topHas(OptionGroup))
            popTop();
    } else if (flags & (TableCell | TableRow | TableSection)) {
        // A new cell ends the cell open, a new row the row, a new section
        // the section, each the one on top.
        if (topHas(TableCell))
            popTop();
        if ((flags & (TableRow | TableSection)) && topHas(TableRow))
            popTop();
        if ((flags & TableSection) && topHas(TableSection))
            popTop();
    }
    if (flags & Void)
        return Start::Passed;
    if (!fits())
        return Start::Dropped;
    push(std::move(name), flags, false, (flags & Formatting) ? std::string(tag.attributes) : std::string());
    return Start::Pushed;
}

bool NestingModel::end(const HtmlTag& tag)
{
    const std::string name = lowerName(tag.name);
    const std::uint32_t flags = name.size() <= LongestName ? flagsOf(name) : 0;

    if (!m_stack.empty() && m_stack.back().space != Namespace::Html) {
        // Foreign elements above the nearest HTML one close by name.
        const std::uint32_t at = topmost(name);
        if (at != 0 && at > nearest(HtmlNamespace)) {
            popTo(at, at);
            return true;
        }
    }
    if (inFrameset()) {
        if (name == "frameset" && topmost(name) == m_stack.size())
            popTop();
        return true;
    }
    if (inSelect()) {
        // In a select the builder ends options and the select, and ignores
        // every other end tag.
        std::uint32_t at = 0;
        if ((flags & (Option | OptionGroup)) && topmost(name) == m_stack.size())
            at = topmost(name);
        else if (flags & Select)
            at = topmost(name);
        popTo(at, at);
        if (name != "template")
            return true;
    }
    if (flags & Formatting) {
        const std::uint32_t at = reachable(name, DefaultScope);
        if (topmost(name) == 0) {
            forgetReopenable(name);
        } else if (at == 0) {
        } else if (nearest(SpecialBoundary) <= at) {
            popTo(at, at);
        }
        // With a special element above it the builder moves things around
        // without making the stack shallower: the model stays as it is.
        return true;
    }
    std::uint32_t at = 0;
    if (flags & ClosedOnTop)
        at = topmost(name) == m_stack.size() ? topmost(name) : 0;
    else if (flags & Paragraph)
        at = reachable(name, ButtonScope);
    else if (flags & ListItem)
        at = reachable(name, ListScope);
    else if (flags & Heading) {
        for (const char* heading : { "h1", "h2", "h3", "h4", "h5", "h6" })
            at = std::max(at, reachable(heading, DefaultScope));
    } else if ((flags & (TableSection | TableRow)) || name == "table")
        at = reachable(name, TableScope);
    else if (flags & Special)
        at = reachable(name, DefaultScope);
    else
        at = reachable(name, SpecialBoundary);
    popTo(at, at);
    return at != 0 || (flags & (EndPasses | RawText));
}

// Whether the end tag of `name` starts at `at`: "</", the name in any
// case, and white space, '/' or '>'.
bool endTagAt(std::string_view text, std::size_t at, std::string_view name)
{
    const std::size_t after = at + 2 + name.size();
    return text.substr(at).starts_with("</") && startsWithAsciiLower(text.substr(at + 2), name)
        && (after >= text.size() || isHtmlSpace(text[after]) || text[after] == '/' || text[after] == '>');
}

// Where the text of a raw-text element that starts at `at` ends: at its end
// tag. In a script, "<!--" begins an escaped stretch in which "<script"
// begins one more script whose end tag does not end the outer one, as the
// tokenizer reads them; "-->" ends the stretch.
std::size_t rawTextEnd(std::string_view text, std::size_t at, std::string_view name)
{
    if (name != "script") {
        for (std::size_t i = text.find("</", at); i != std::string_view::npos; i = text.find("</", i + 2)) {
            if (endTagAt(text, i, name))
                return i;
        }
        return text.size();
    }
    enum class State { Data, Escaped, DoubleEscaped } state = State::Data;
    for (std::size_t i = at; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (state != State::Data && rest.starts_with("-->")) {
            state = State::Data;
            i += 2;
        } else if (rest.starts_with("<!--") && state == State::Data) {
            state = State::Escaped;
            i += 3;
        } else if (state == State::Escaped && startsWithAsciiLower(rest.substr(1), "script") && rest[0] == '<'
            && (rest.size() == 7 || isHtmlSpace(rest[7]) || rest[7] == '/' || rest[7] == '>')) {
            state = State::DoubleEscaped;
        } else if (endTagAt(text, i, name)) {
            if (state != State::DoubleEscaped)
                return i;
            state = State::Escaped;
        }
    }
    return text.size();
}

}

std::string_view boundHtmlNesting(std::string_view text, std::size_t maxDepth, std::string& storage)
{
    NestingModel model(maxDepth);
    // Bytes of the text from `copied` on still go to the parser as they are;
    // once a tag is left out, what comes before it is copied to storage.
    std::size_t copied = 0;
    bool leftOut = false;
    auto leaveOut = [&](std::size_t from, std::size_t to) {
        if (!leftOut) {
            storage.clear();
            leftOut = true;
        }
        storage.append(text.substr(copied, from - copied));
        copied = to;
    };

    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('<', i);
        if (open == std::string_view::npos)
            break;
        if (open > i)
            model.reopen();
        if (!htmlTagStartsAt(text, open)) {
            const char next = open + 1 < text.size() ? text[open + 1] : '\0';
            if (next == '!' && model.inForeignContent() && text.substr(open).starts_with("<![CDATA[")) {
                const std::size_t close = text.find("]]>", open + 9);
                i = close == std::string_view::npos ? text.size() : close + 3;
            } else if (next == '!' || next == '?' || next == '/') {
                i = skipHtmlMarkup(text, open);
            } else {
                i = open + 1;
            }
            continue;
        }
        const HtmlTag tag = readHtmlTag(text, open);
        if (!tag.complete)
            break;
        bool opened = false;
        bool passes = true;
        if (tag.end) {
            passes = model.end(tag);
        } else {
            const NestingModel::Start start = model.start(tag);
            passes = start != NestingModel::Start::Dropped;
            opened = start == NestingModel::Start::Pushed;
        }
        if (!passes)
            leaveOut(open, tag.next);
        i = tag.next;
        // The text of raw-text elements holds no tags; but in a frameset
        // the builder may have ignored the element, and its text is markup.
        if (!opened || model.inFrameset())
            continue;
        const std::string name = lowerName(tag.name);
        const std::uint32_t flags = model.topFlags();
        if (flags & Plaintext)
            break;
        if (flags & RawText)
            i = rawTextEnd(text, i, name);
    }
    if (!leftOut)
        return text;
    storage.append(text.substr(copied));
    return storage;
}

}
