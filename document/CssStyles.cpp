#include "document/CssStyles.h"

#include "document/CssDeclarations.h"
#include "document/CssTokenizer.h"

#include <algorithm>
#include <utility>

namespace zelbo {

namespace {

// A prelude (selectors or an at-rule's conditions) longer than this is
// read to its block and dropped.
constexpr std::size_t MaxPreludeTokens = 8192;

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Calls `visit` with each class of a class attribute.
template <typename Visit>
void forEachClass(std::string_view classes, Visit visit)
{
    std::size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && isHtmlSpace(classes[i]))
            ++i;
        const std::size_t start = i;
        while (i < classes.size() && !isHtmlSpace(classes[i]))
            ++i;
        if (i > start)
            visit(classes.substr(start, i - start));
    }
}

bool hasClass(std::string_view classes, std::string_view name)
{
    bool found = false;
    forEachClass(classes, [&](std::string_view one) { found = found || one == name; });
    return found;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lowerAscii(text[i]) != lower[i])
            return false;
    }
    return true;
}

}

bool CssStyle::empty() const
{
    return *this == CssStyle {};
}

void CssStyle::overlay(const CssStyle& over)
{
    auto take = [](auto& field, const auto& value) {
        if (value)
            field = value;
    };
    take(display, over.display);
    take(align, over.align);
    take(textIndent, over.textIndent);
    take(marginLeft, over.marginLeft);
    take(marginRight, over.marginRight);
    take(marginTop, over.marginTop);
    take(marginBottom, over.marginBottom);
    take(bold, over.bold);
    take(italic, over.italic);
    take(sizeSteps, over.sizeSteps);
    take(smallCaps, over.smallCaps);
    take(underline, over.underline);
    take(verticalAlign, over.verticalAlign);
    take(pre, over.pre);
    take(pageBreakBefore, over.pageBreakBefore);
}

// Reads one style sheet's text into a sheet: the rule structure, at-rules
// and selectors here, declarations through readCssDeclarations. One pass
// over the tokens; nesting is counted, never recursed into.
class CssSheetReader {
public:
    CssSheetReader(CssStyleSheet& sheet, std::string_view text) : m_sheet(sheet), m_tokens(text) { }

    void read();

private:
    enum class PreludeEnd { Block, Semicolon, CloseBrace, End };
    enum class SelectorResult { Kept, Dropped, Invalid };
    struct Selector {
        std::uint32_t firstCompound;
        std::uint8_t compoundCount;
        std::uint64_t specificity;
    };
    // Where the sheet's selector arrays ended before a rule, to go back to.
    struct Marks {
        std::size_t names;
        std::size_t classes;
        std::size_t compounds;
    };

    PreludeEnd readPrelude(const CssToken* first, bool atRule, bool nested);
    void skipBlock();
    bool mediaMatches() const;
    void readStyleRule();
    SelectorResult readSelector(std::span<const CssToken> tokens);
    CssStyleSheet::NameRef addName(const std::string& name);
    Marks marks() const { return { m_sheet.m_names.size(), m_sheet.m_classes.size(), m_sheet.m_compounds.size() }; }
    void rollBack(const Marks& to);

    CssStyleSheet& m_sheet;
    CssTokenizer m_tokens;
    std::vector<CssToken> m_prelude;
    bool m_preludeTooLong { false };
    std::vector<Selector> m_selectors;
};

void CssSheetReader::read()
{
    // Kept @media blocks open around the current rule: their "}" closes
    // them, not a rule.
    std::size_t keptMedia = 0;
    while (!m_sheet.m_full) {
        const CssToken token = m_tokens.next();
        switch (token.type) {
        case CssTokenType::End:
            return;
        case CssTokenType::Whitespace:
        case CssTokenType::Cdo:
        case CssTokenType::Cdc:
            break;
        case CssTokenType::CloseBrace:
            if (keptMedia > 0)
                --keptMedia;
            break;
        case CssTokenType::AtKeyword: {
            const bool media = cssName(token.text, true) == "media";
            const PreludeEnd end = readPrelude(nullptr, true, keptMedia > 0);
            if (end == PreludeEnd::Block) {
                if (media && !m_preludeTooLong && mediaMatches())
                    ++keptMedia;
                else
                    skipBlock();
            } else if (end == PreludeEnd::CloseBrace) {
                --keptMedia;
            }
            break;
        }
        default: {
            const PreludeEnd end = readPrelude(&token, false, keptMedia > 0);
            if (end == PreludeEnd::Block)
                readStyleRule();
            else if (end == PreludeEnd::CloseBrace)
                --keptMedia;
            break;
        }
        }
    }
}

// Reads into m_prelude up to the "{" of the block, a ";" ending an at-rule,
// or the "}" of the block it is nested in; none of them inside parentheses
// or brackets counts.
CssSheetReader::PreludeEnd CssSheetReader::readPrelude(const CssToken* first, bool atRule, bool nested)
{
    m_prelude.clear();
    m_preludeTooLong = false;
    CssNesting nesting;
    for (;;) {
        const CssToken token = first ? *first : m_tokens.next();
        first = nullptr;
        if (token.type == CssTokenType::End)
            return PreludeEnd::End;
        if (nesting.empty()) {
            if (token.type == CssTokenType::OpenBrace)
                return PreludeEnd::Block;
            if (atRule && token.type == CssTokenType::Semicolon)
                return PreludeEnd::Semicolon;
            if (nested && token.type == CssTokenType::CloseBrace)
                return PreludeEnd::CloseBrace;
        }
        nesting.update(token);
        if (m_prelude.size() < MaxPreludeTokens)
            m_prelude.push_back(token);
        else
            m_preludeTooLong = true;
    }
}

// After a "{": reads past its block.
void CssSheetReader::skipBlock()
{
    CssToken open;
    open.type = CssTokenType::OpenBrace;
    CssNesting nesting;
    nesting.update(open);
    for (;;) {
        const CssToken token = m_tokens.next();
        if (token.type == CssTokenType::End)
            return;
        nesting.update(token);
        if (nesting.empty())
            return;
    }
}

// Whether an @media's query list could hold for a screen: a query whose
// media type is screen or all (or missing, or negated and another) could;
// the media features are not evaluated. No query at all means every medium.
bool CssSheetReader::mediaMatches() const
{
    std::vector<const CssToken*> words;
    bool any = false;
    auto queryMatches = [&] {
        // The idents before the first feature: "not"/"only", then the type.
        if (words.empty())
            return false;
        std::size_t i = 0;
        const std::string first = words[0] ? cssName(words[0]->text, true) : std::string();
        const bool negated = first == "not";
        if (negated || first == "only")
            ++i;
        if (i >= words.size() || !words[i])
            return true;
        const std::string type = cssName(words[i]->text, true);
        if (type == "and")
            return true;
        const bool screen = type == "screen" || type == "all";
        return negated ? !screen : screen;
    };
    CssNesting nesting;
    bool inFeatures = false;
    for (const CssToken& token : m_prelude) {
        if (nesting.empty() && token.type == CssTokenType::Comma) {
            if (queryMatches())
                return true;
            words.clear();
            inFeatures = false;
            continue;
        }
        if (token.type != CssTokenType::Whitespace) {
            any = true;
            // A feature or anything but an ident ends the words; null marks it.
            if (!inFeatures && (token.type != CssTokenType::Ident || !nesting.empty())) {
                words.push_back(nullptr);
                inFeatures = true;
            } else if (!inFeatures && words.size() < 3) {
                words.push_back(&token);
            }
        }
        nesting.update(token);
    }
    return !any || queryMatches();
}

CssStyleSheet::NameRef CssSheetReader::addName(const std::string& name)
{
    CssStyleSheet::NameRef ref;
    ref.offset = static_cast<std::uint32_t>(m_sheet.m_names.size());
    ref.length = static_cast<std::uint32_t>(name.size());
    m_sheet.m_names += name;
    return ref;
}

void CssSheetReader::rollBack(const Marks& to)
{
    m_sheet.m_names.resize(to.names);
    m_sheet.m_classes.resize(to.classes);
    m_sheet.m_compounds.resize(to.compounds);
}

// A selector of type, universal, class and id selectors joined by the
// descendant and child combinators, appended to the sheet's compounds.
// Valid CSS beyond that is dropped; what is no selector at all invalidates
// the whole group, as in browsers.
CssSheetReader::SelectorResult CssSheetReader::readSelector(std::span<const CssToken> tokens)
{
    while (!tokens.empty() && tokens.front().type == CssTokenType::Whitespace)
        tokens = tokens.subspan(1);
    while (!tokens.empty() && tokens.back().type == CssTokenType::Whitespace)
        tokens = tokens.first(tokens.size() - 1);
    if (tokens.empty())
        return SelectorResult::Invalid;

    const Marks start = marks();
    auto fail = [&](SelectorResult result) {
        rollBack(start);
        return result;
    };
    CssStyleSheet::Compound compound;
    bool open = false; // a compound is being read
    bool simple = false; // it has a simple selector already
    bool child = false; // the combinator before the next compound is ">"
    bool spaced = false; // white space since the last simple selector
    std::size_t compounds = 0;
    std::uint64_t ids = 0;
    std::uint64_t classes = 0;
    std::uint64_t types = 0;
    auto close = [&] {
        m_sheet.m_compounds.push_back(compound);
        ++compounds;
        open = false;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CssToken& token = tokens[i];
        if (token.type == CssTokenType::Whitespace) {
            spaced = true;
            continue;
        }
        if (token.isDelim('>')) {
            if (open)
                close();
            else if (compounds == 0 || child)
                return fail(SelectorResult::Invalid);
            child = true;
            spaced = false;
            continue;
        }
        if (token.isDelim('+') || token.isDelim('~'))
            return fail(SelectorResult::Dropped);
        if (open && spaced)
            close();
        spaced = false;
        if (!open) {
            if (compounds == CssStyleSheet::MaxCompounds)
                return fail(SelectorResult::Dropped);
            compound = {};
            compound.child = child;
            compound.firstClass = static_cast<std::uint32_t>(m_sheet.m_classes.size());
            child = false;
            open = true;
            simple = false;
        }
        if (token.type == CssTokenType::Ident || token.isDelim('*')) {
            if (simple)
                return fail(SelectorResult::Invalid);
            if (token.type == CssTokenType::Ident) {
                const std::string name = cssName(token.text, true);
                if (name.size() > CssStyleSheet::MaxNameLength)
                    return fail(SelectorResult::Dropped);
                compound.type = addName(name);
                ++types;
            }
        } else if (token.type == CssTokenType::Hash) {
            if (!token.hashIsIdent)
                return fail(SelectorResult::Invalid);
            const std::string name = cssName(token.text, false);
            if (name.size() > CssStyleSheet::MaxNameLength)
                return fail(SelectorResult::Dropped);
            // An element has one id: two different ones never match.
            if (compound.id.length > 0 && m_sheet.name(compound.id) != name)
                return fail(SelectorResult::Dropped);
            compound.id = addName(name);
            ++ids;
        } else if (token.isDelim('.')) {
            if (i + 1 >= tokens.size() || tokens[i + 1].type != CssTokenType::Ident)
                return fail(SelectorResult::Invalid);
            const std::string name = cssName(tokens[++i].text, false);
            if (name.size() > CssStyleSheet::MaxNameLength
                || compound.classCount == CssStyleSheet::MaxClassesPerCompound)
                return fail(SelectorResult::Dropped);
            m_sheet.m_classes.push_back(addName(name));
            ++compound.classCount;
            ++classes;
        } else if (token.type == CssTokenType::Colon || token.type == CssTokenType::Function
            || token.type == CssTokenType::OpenBracket || token.isDelim('|')) {
            return fail(SelectorResult::Dropped);
        } else {
            return fail(SelectorResult::Invalid);
        }
        simple = true;
    }
    if (!open)
        return fail(SelectorResult::Invalid);
    close();
    if (m_sheet.m_compounds.size() + m_sheet.m_classes.size() > CssStyleSheet::MaxSelectorParts) {
        m_sheet.m_full = true;
        return fail(SelectorResult::Dropped);
    }
    m_selectors.push_back({ static_cast<std::uint32_t>(start.compounds), static_cast<std::uint8_t>(compounds),
        (ids << 40) | (classes << 20) | types });
    return SelectorResult::Kept;
}

// After the "{" of a style rule: its selectors from m_prelude, then its
// declarations. A rule that keeps a selector and sets something becomes
// one rule of the sheet for each of its selectors.
void CssSheetReader::readStyleRule()
{
    const Marks start = marks();
    m_selectors.clear();
    bool valid = !m_preludeTooLong;
    CssNesting nesting;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; valid && i <= m_prelude.size(); ++i) {
        if (i == m_prelude.size() || (nesting.empty() && m_prelude[i].type == CssTokenType::Comma)) {
            const auto piece = std::span<const CssToken>(m_prelude).subspan(pieceStart, i - pieceStart);
            valid = readSelector(piece) != SelectorResult::Invalid;
            pieceStart = i + 1;
            continue;
        }
        nesting.update(m_prelude[i]);
    }

    CssStyleSheet::Block block;
    const std::size_t declarations = readCssDeclarations(m_tokens, true, block.normal, block.important);
    if (m_sheet.m_declarations + declarations > CssStyleSheet::MaxDeclarations)
        m_sheet.m_full = true;
    if (!valid || m_selectors.empty() || declarations == 0 || m_sheet.m_full) {
        rollBack(start);
        return;
    }
    m_sheet.m_declarations += declarations;
    const auto blockIndex = static_cast<std::uint32_t>(m_sheet.m_blocks.size());
    m_sheet.m_blocks.push_back(block);
    for (const Selector& selector : m_selectors) {
        if (m_sheet.m_rules.size() >= CssStyleSheet::MaxRules) {
            m_sheet.m_full = true;
            return;
        }
        CssStyleSheet::Rule rule;
        rule.specificity = selector.specificity;
        rule.firstCompound = selector.firstCompound;
        rule.compoundCount = selector.compoundCount;
        rule.block = blockIndex;
        const auto ruleIndex = static_cast<std::uint32_t>(m_sheet.m_rules.size());
        m_sheet.m_rules.push_back(rule);
        // Indexed by what the element itself must have that is rarest.
        const CssStyleSheet::Compound& last = m_sheet.m_compounds[selector.firstCompound + selector.compoundCount - 1];
        if (last.id.length > 0)
            m_sheet.m_byId[std::string(m_sheet.name(last.id))].push_back(ruleIndex);
        else if (last.classCount > 0)
            m_sheet.m_byClass[std::string(m_sheet.name(m_sheet.m_classes[last.firstClass]))].push_back(ruleIndex);
        else if (last.type.length > 0)
            m_sheet.m_byType[std::string(m_sheet.name(last.type))].push_back(ruleIndex);
        else
            m_sheet.m_universal.push_back(ruleIndex);
    }
}

void CssStyleSheet::add(std::string_view text)
{
    // A file saved with a byte order mark: the mark is no part of the text.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!m_full)
        CssSheetReader(*this, text).read();
}

bool CssStyleSheet::compoundMatches(const Compound& compound, const CssElement& element) const
{
    if (compound.type.length > 0 && !equalsIgnoringCase(element.name, name(compound.type)))
        return false;
    if (compound.id.length > 0 && element.id != name(compound.id))
        return false;
    for (std::uint32_t i = 0; i < compound.classCount; ++i) {
        if (!hasClass(element.classes, name(m_classes[compound.firstClass + i])))
            return false;
    }
    return true;
}

// Right to left: the compounds joined by ">" form chains, which descendant
// combinators separate. The last chain must end at the element; each
// earlier one is placed at the nearest ancestors where it fits, since a
// nearer place leaves every further ancestor free for the chains before
// it. No backtracking, no recursion: at most one pass up the path.
bool CssStyleSheet::ruleMatches(const Rule& rule, std::span<const CssElement> path) const
{
    const Compound* compounds = m_compounds.data() + rule.firstCompound;
    auto chainFits = [&](std::ptrdiff_t first, std::ptrdiff_t last, std::ptrdiff_t at) {
        for (std::ptrdiff_t j = last; j >= first; --j, --at) {
            if (at < 0 || !compoundMatches(compounds[j], path[static_cast<std::size_t>(at)]))
                return false;
        }
        return true;
    };
    std::ptrdiff_t top = static_cast<std::ptrdiff_t>(path.size()) - 1; // the deepest element still free
    std::ptrdiff_t last = static_cast<std::ptrdiff_t>(rule.compoundCount) - 1;
    bool anchored = true;
    while (last >= 0) {
        std::ptrdiff_t first = last;
        while (first > 0 && compounds[first].child)
            --first;
        const std::ptrdiff_t length = last - first + 1;
        if (anchored) {
            if (!chainFits(first, last, top))
                return false;
            anchored = false;
        } else {
            while (top >= length - 1 && !chainFits(first, last, top))
                --top;
            if (top < length - 1)
                return false;
        }
        top -= length;
        last = first - 1;
    }
    return true;
}

CssStyle CssStyleSheet::styleFor(std::span<const CssElement> path) const
{
    CssStyle style;
    if (path.empty() || m_rules.empty())
        return style;
    if (path.size() > MaxMatchDepth)
        path = path.last(MaxMatchDepth);
    const CssElement& element = path.back();

    // The matching rules as (specificity, order), for sorting into the
    // cascade's order.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> matched;
    auto consider = [&](const std::vector<std::uint32_t>& rules) {
        for (std::uint32_t index : rules) {
            if (ruleMatches(m_rules[index], path))
                matched.emplace_back(m_rules[index].specificity, index);
        }
    };
    auto lookIn = [&](const RuleIndex& index, std::string_view key) {
        if (auto found = index.find(key); found != index.end())
            consider(found->second);
    };
    if (!element.id.empty())
        lookIn(m_byId, element.id);
    forEachClass(element.classes, [&](std::string_view name) { lookIn(m_byClass, name); });
    if (!element.name.empty()) {
        std::string lowered;
        std::string_view type = element.name;
        if (std::any_of(type.begin(), type.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            lowered.resize(type.size());
            std::transform(type.begin(), type.end(), lowered.begin(), lowerAscii);
            type = lowered;
        }
        lookIn(m_byType, type);
    }
    consider(m_universal);
    if (matched.empty())
        return style;

    // A class listed twice finds its rules twice.
    std::sort(matched.begin(), matched.end());
    matched.erase(std::unique(matched.begin(), matched.end()), matched.end());
    for (const auto& [specificity, index] : matched)
        style.overlay(m_blocks[m_rules[index].block].normal);
    for (const auto& [specificity, index] : matched)
        style.overlay(m_blocks[m_rules[index].block].important);
    return style;
}

CssStyle parseCssDeclarations(std::string_view text)
{
    CssTokenizer tokens(text);
    CssStyle normal;
    CssStyle important;
    readCssDeclarations(tokens, false, normal, important);
    normal.overlay(important);
    return normal;
}

}
