// StarDict's markup fields as plain lines: HTML (h), Pango markup (g) and
// XDXF (x).

#include "dictionary/DictionarySource.h"

#include "encodings/Utf.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zelbo::dictsource {

namespace {

// Elements that stand on lines of their own.
constexpr std::array<std::string_view, 20> HtmlBlocks { "br", "p", "div", "li", "ul", "ol", "dl", "dt", "dd", "tr",
    "table", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "hr" };
// In XDXF <tr> is a transcription, not a table row.
constexpr std::array<std::string_view, 7> XdxfBlocks { "br", "p", "div", "k", "def", "ex", "blockquote" };

// Only the HTML and XDXF lists are consulted; for Pango markup and any other type no element
// counts as a block, so there only <br> starts a new line in markupToText.
bool isBlock(std::string_view name, char type)
{
    if (type == 'h')
        return std::find(HtmlBlocks.begin(), HtmlBlocks.end(), name) != HtmlBlocks.end();
    if (type == 'x')
        return std::find(XdxfBlocks.begin(), XdxfBlocks.end(), name) != XdxfBlocks.end();
    return false;
}

// The character an entity stands for; nothing for one not known.
std::optional<char32_t> entityValue(std::string_view name)
{
    // A numeric reference such as "#233" or "#xE9" is read digit by digit; the limit of eight
    // digits keeps the value within char32_t before the range check below.
    if (name.starts_with('#')) {
        std::string_view digits = name.substr(1);
        int base = 10;
        if (digits.starts_with('x') || digits.starts_with('X')) {
            base = 16;
            digits.remove_prefix(1);
        }
        if (digits.empty() || digits.size() > 8)
            return std::nullopt;
        char32_t value = 0;
        for (char c : digits) {
            // A hex letter in a decimal reference gives -1 and rejects the whole reference: "#x1F"
            // is 1*16+15 = 31, while "#1F" is nothing.
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : base == 16 && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                             : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
        }
        // Zero, values past U+10FFFF and surrogates are refused, so the '&' is then copied as
        // ordinary text.
        if (value == 0 || value > 0x10FFFF || isSurrogate(value))
            return std::nullopt;
        return value;
    }
    struct Named {
        std::string_view name;
        char32_t value;
    };
    // Only these thirteen names are known, and they are compared case-sensitively: "AMP" is not an
    // entity.
    static constexpr Named Entities[] = { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' },
        { "apos", '\'' }, { "nbsp", 0xA0 }, { "mdash", 0x2014 }, { "ndash", 0x2013 }, { "hellip", 0x2026 },
        { "laquo", 0xAB }, { "raquo", 0xBB }, { "copy", 0xA9 }, { "shy", 0xAD } };
    for (const Named& entity : Entities) {
        if (entity.name == name)
            return entity.value;
    }
    return std::nullopt;
}

// Lines without trailing blanks, at most one empty line in a row, none at
// either end.
std::string tidyLines(const std::string& text)
{
    std::string out;
    std::size_t from = 0;
    bool pendingEmpty = false;
    // Comparing with <= also reads the last piece after a final '\n'; from then passes the size
    // and the loop ends.
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        std::string_view line(text.data() + from, end - from);
        from = end + 1;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty()) {
            // An empty line is remembered only once something has been written, and it is written
            // only as a separator before the next line, so empty lines at either end vanish:
            // "\n\na \n\n\n b\n" becomes "a\n\n b".
            pendingEmpty = !out.empty();
            continue;
        }
        if (!out.empty())
            out += pendingEmpty ? "\n\n" : "\n";
        pendingEmpty = false;
        out += line;
    }
    return out;
}

}

std::string markupToText(std::string_view markup, char type)
{
    // Only HTML folds runs of blanks and line breaks into one space; Pango and XDXF text keeps its
    // spacing and loses only carriage returns.
    const bool collapseSpaces = type == 'h';
    std::string out;
    out.reserve(markup.size());
    bool inSpace = false;
    auto lineBreak = [&] {
        out += '\n';
        inSpace = false;
    };
    std::string_view skipUntil; // the end tag of a script or style element
    std::size_t at = 0;
    while (at < markup.size()) {
        const char c = markup[at];
        if (c == '<') {
            const std::size_t close = markup.find('>', at + 1);
            // A '<' with no closing '>' ends the conversion, and the rest of the markup is
            // dropped.
            if (close == std::string_view::npos)
                break;
            std::string_view tag = markup.substr(at + 1, close - at - 1);
            at = close + 1;
            const bool ending = tag.starts_with('/');
            if (ending)
                tag.remove_prefix(1);
            // The name is the leading run of letters, digits and hyphens, lower-cased: "BR/" and
            // "br /" both give "br", and a comment such as "<!-- x -->" gives an empty name.
            std::size_t nameEnd = 0;
            while (nameEnd < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[nameEnd])) || tag[nameEnd] == '-'))
                ++nameEnd;
            std::string name(tag.substr(0, nameEnd));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            // Inside a script or style element every tag but its own end tag is passed over, and
            // the text between them is skipped below.
            if (!skipUntil.empty()) {
                if (ending && name == skipUntil)
                    skipUntil = {};
                continue;
            }
            if (type == 'h' && !ending && (name == "script" || name == "style")) {
                // A string literal is stored rather than a view of name, because name is destroyed
                // at the end of this pass through the loop.
                skipUntil = name == "script" ? "script" : "style";
                continue;
            }
            // A line break always breaks; other blocks only start a new line.
            if (name == "br" || (isBlock(name, type) && !out.empty() && out.back() != '\n'))
                lineBreak();
            continue;
        }
        if (!skipUntil.empty()) {
            ++at;
            continue;
        }
        if (c == '&') {
            const std::size_t semicolon = markup.find(';', at + 1);
            // An entity name may have at most nine characters before its ';'; a longer,
            // unterminated or unknown one leaves the '&' as ordinary text.
            if (semicolon != std::string_view::npos && semicolon - at <= 10) {
                if (auto value = entityValue(markup.substr(at + 1, semicolon - at - 1))) {
                    appendUtf8(out, *value);
                    inSpace = false;
                    at = semicolon + 1;
                    continue;
                }
            }
        }
        if (collapseSpaces && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            // No space is written at the very start or right after a line break, and a run of
            // blanks gives a single space.
            if (!inSpace && !out.empty() && out.back() != '\n')
                out += ' ';
            inSpace = true;
            ++at;
            continue;
        }
        if (c == '\r') {
            ++at;
            continue;
        }
        out += c;
        inSpace = false;
        ++at;
    }
    return tidyLines(out);
}

}
