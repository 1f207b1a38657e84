#pragma once

#include <cstddef>
#include <string_view>

namespace zelbo {

// Tags and comments of HTML text read as the HTML tokenizer reads them, for
// the quick looks taken before (or instead of) a whole parse: the nesting
// guard, the encoding prescan. Nothing is decoded: names, attribute names
// and values are the bytes as written.

constexpr bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsAsciiLower(std::string_view text, std::string_view lower);
bool startsWithAsciiLower(std::string_view text, std::string_view lower);

struct HtmlTag {
    std::string_view name;
    // The text between the name and the tag's end, attributes and all.
    std::string_view attributes;
    bool end { false };
    bool selfClosing { false };
    // False when the text ends inside the tag (the tokenizer drops it).
    bool complete { false };
    // Where the text goes on after the tag.
    std::size_t next { 0 };
};

// Whether a tag starts at `at`: '<' and an ASCII letter, or "</" and one.
bool htmlTagStartsAt(std::string_view text, std::size_t at);
// Reads the tag that starts at `at` (htmlTagStartsAt holds). Attribute
// values in quotes may hold '>'.
HtmlTag readHtmlTag(std::string_view text, std::size_t at);

// Where the markup that is no tag and starts at `at` ('<' followed by '!',
// '?' or '/' without a letter) ends: after "-->" (or "--!>", or at once
// for "<!-->" and "<!--->") for a comment, after the first '>' for a
// doctype or anything bogus; the end of the text when it has none.
std::size_t skipHtmlMarkup(std::string_view text, std::size_t at);

// Calls `visit(name, value)` for each attribute of a tag's attribute text, as
// written (a value without '=' is empty).
template<typename Visit>
void forEachHtmlAttribute(std::string_view text, Visit visit);

// --- Implementation of the template -----------------------------------------

template<typename Visit>
void forEachHtmlAttribute(std::string_view text, Visit visit)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && (isHtmlSpace(text[i]) || text[i] == '/'))
            ++i;
        if (i >= n || text[i] == '>')
            return;
        // The first character of a name may be '='.
        const std::size_t nameStart = i++;
        while (i < n && !isHtmlSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=')
            ++i;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        while (i < n && isHtmlSpace(text[i]))
            ++i;
        std::string_view value;
        if (i < n && text[i] == '=') {
            ++i;
            while (i < n && isHtmlSpace(text[i]))
                ++i;
            if (i < n && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i++];
                const std::size_t close = text.find(quote, i);
                const std::size_t end = close == std::string_view::npos ? n : close;
                value = text.substr(i, end - i);
                i = end == n ? n : end + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < n && !isHtmlSpace(text[i]) && text[i] != '>')
                    ++i;
                value = text.substr(valueStart, i - valueStart);
            }
        }
        visit(name, value);
    }
}

}
