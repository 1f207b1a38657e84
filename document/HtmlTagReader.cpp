/*
 * Lexing helpers for raw HTML text: ASCII case-insensitive matching against lower-case literals, a
 * test for where a start or end tag begins, a reader that finds a tag's name, attribute span and
 * end, and a skipper for comments and other markup. readHtmlTag follows only enough of the
 * tokenizer's attribute states to find the closing '>', so a '>' inside a quoted value does not
 * end the tag. It does not check the '<' at `at`, so callers test htmlTagStartsAt first.
 */
#include "document/HtmlTagReader.h"

namespace zelbo {

// Only `text` is folded, so `lower` must already be lower case: ("DIV", "div") matches, ("div",
// "DIV") does not.
bool equalsAsciiLower(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (asciiLower(text[i]) != lower[i])
            return false;
    }
    return true;
}

bool startsWithAsciiLower(std::string_view text, std::string_view lower)
{
    return text.size() >= lower.size() && equalsAsciiLower(text.substr(0, lower.size()), lower);
}

bool htmlTagStartsAt(std::string_view text, std::size_t at)
{
    // A tag needs '<' then a letter, or "</" then a letter. So "<" at the end, "< a", "<!" and
    // "</>" are not tags.
    if (at + 1 >= text.size() || text[at] != '<')
        return false;
    if (isAsciiAlpha(text[at + 1]))
        return true;
    return text[at + 1] == '/' && at + 2 < text.size() && isAsciiAlpha(text[at + 2]);
}

HtmlTag readHtmlTag(std::string_view text, std::size_t at)
{
    HtmlTag tag;
    const std::size_t n = text.size();
    std::size_t i = at + 1;
    if (i < n && text[i] == '/') {
        tag.end = true;
        ++i;
    }
    const std::size_t nameStart = i;
    // The name runs to a space, '/' or '>', so "<br/>" gives the name "br".
    while (i < n && !isHtmlSpace(text[i]) && text[i] != '/' && text[i] != '>')
        ++i;
    tag.name = text.substr(nameStart, i - nameStart);
    const std::size_t attributesStart = i;
    // The attribute span stops before the '>' or "/>", and `next` is the index just past the tag.
    auto finish = [&](std::size_t end, std::size_t next, bool selfClosing) {
        tag.attributes = text.substr(attributesStart, end - attributesStart);
        tag.selfClosing = selfClosing;
        tag.complete = true;
        tag.next = next;
        return tag;
    };
    // The tokenizer's attribute states, keeping only what finds the tag's
    // end: a quote opens a value only where a value begins.
    enum class State { BeforeName, AfterName, BeforeValue, AfterQuoted } state = State::BeforeName;
    while (i < n) {
        const char c = text[i];
        if (c == '>')
            return finish(i, i + 1, false);
        if (isHtmlSpace(c)) {
            if (state == State::AfterQuoted)
                state = State::BeforeName;
            ++i;
            continue;
        }
        // Outside a value, "/>" ends the tag as self-closing. A lone '/', as in "<a / b>", only
        // starts a new attribute name.
        if (c == '/' && state != State::BeforeValue) {
            if (i + 1 < n && text[i + 1] == '>')
                return finish(i, i + 2, true);
            state = State::BeforeName;
            ++i;
            continue;
        }
        switch (state) {
        case State::AfterName:
            if (c == '=') {
                state = State::BeforeValue;
                ++i;
                continue;
            }
            [[fallthrough]];
        case State::BeforeName:
        case State::AfterQuoted:
            // A name; its first character may be '='.
            ++i;
            while (i < n && !isHtmlSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=')
                ++i;
            state = State::AfterName;
            break;
        case State::BeforeValue:
            if (c == '"' || c == '\'') {
                const std::size_t close = text.find(c, i + 1);
                // With no closing quote, the rest of the text is the value and the tag never
                // completes.
                if (close == std::string_view::npos) {
                    i = n;
                    break;
                }
                i = close + 1;
                state = State::AfterQuoted;
            } else {
                // An unquoted value runs to a space or '>' and keeps any '/'. So "<a href=x/>"
                // ends at its '>' and is not self-closing.
                while (i < n && !isHtmlSpace(text[i]) && text[i] != '>')
                    ++i;
                state = State::BeforeName;
            }
            break;
        }
    }
    // Without a '>', `complete` stays false, the attributes run to the end of the text, and `next`
    // is the text's size.
    tag.attributes = text.substr(attributesStart);
    tag.next = n;
    return tag;
}

std::size_t skipHtmlMarkup(std::string_view text, std::size_t at)
{
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
        // "<!-->" and "<!--->" end the comment at once.
        if (rest.starts_with("<!-->"))
            return at + 5;
        if (rest.starts_with("<!--->"))
            return at + 6;
        std::size_t i = 4;
        while (i < rest.size()) {
            const std::size_t dashes = rest.find("--", i);
            if (dashes == std::string_view::npos)
                return text.size();
            if (dashes + 2 < rest.size() && rest[dashes + 2] == '>')
                return at + dashes + 3;
            if (dashes + 3 < rest.size() && rest[dashes + 2] == '!' && rest[dashes + 3] == '>')
                return at + dashes + 4;
            // The search resumes one past the dashes, so in "--->" the later "--" is found with
            // its '>'.
            i = dashes + 1;
        }
        return text.size();
    }
    // "</>" is dropped whole; the rest runs to its first '>'.
    const std::size_t close = rest.find('>', 1);
    return close == std::string_view::npos ? text.size() : at + close + 1;
}

}
