#pragma once

#include <cstddef>
#include <string_view>

namespace zelbo {

// The events of a markup reading, in the form expat gives them without
// namespace processing: raw qualified names as written ("p", "epub:type",
// "xlink:href", "l:href", "xmlns:epub"), attributes as name/value pairs
// ending with a null, text as UTF-8. XmlNamespaces resolves them afterwards,
// as it does for expat, so both parsers feed the builder the same way. The
// names and attributes a call gets stay valid until it returns.
class MarkupEvents {
public:
    virtual ~MarkupEvents() = default;
    virtual void startElement(const char* name, const char** attributes) = 0;
    virtual void endElement(const char* name) = 0;
    virtual void characterData(std::string_view text) = 0;
};

struct HtmlReadLimits {
    std::size_t maxBytes { 32u << 20 };
    // Elements kept open at once; deeper ones give only their content.
    std::size_t maxDepth { 512 };
    // Nodes of the parsed tree (elements, texts, comments).
    std::size_t maxNodes { 4'000'000 };
    // The HTML parser's own memory, its per-block overhead included: at
    // most 24 bytes for each byte of the text (64 MiB at least; real pages
    // take 3 to 17), and never more than this (by default 24 times the
    // default maxBytes).
    std::size_t maxMemory { std::size_t { 24 } << 25 };
};

enum class HtmlReadResult { Read, TooLarge, Failed };

// Parses UTF-8 `text` as an HTML5 document, the way a browser would (stray
// '&', unclosed and misnested tags, HTML named XHTML), and walks the tree
// without recursion, giving each element's start (with its attributes), its
// content and its end. Elements deeper than maxDepth give their text to the
// deepest kept element (their tags are dropped), so a 10^6-deep nesting
// reads flat in bounded time and stack. Comments, the doctype and processing
// instructions give nothing; script/style/template content is given as text
// of their element (the caller drops it). SVG/MathML elements keep their
// names as written in the source ("image", "svg", "foreignObject", with
// "xlink:href" attributes); HTML element and attribute names are lower case.
//
// TooLarge, with no event given, for text longer than maxBytes, for a tree
// that would pass maxNodes or maxMemory, and for a parse that would take
// many times what any page takes (10 s and 2 s a megabyte); Failed when the
// parser gives no tree. An exception of an event handler goes to the caller.
HtmlReadResult readHtml(std::string_view text, MarkupEvents& events, const HtmlReadLimits& limits = {});

// The same reading of markup that a recovering reader of XML rewrote for the
// HTML parser: every element name in `text` begins with `prefix` (an ASCII
// letter first, and a name HTML gives no meaning, so that every element is
// one the parser treats alike). The elements the parser adds around them
// (html, head, body) give only their content. Element and attribute names
// are given as written, case kept, element names without the prefix.
HtmlReadResult readPrefixedMarkup(
    std::string_view text, std::string_view prefix, MarkupEvents& events, const HtmlReadLimits& limits = {});

}
