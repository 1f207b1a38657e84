#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelbo {

// The documents an EPUB says about itself (its container, package, NCX and
// navigation document, a cover page) read as a stream of elements, the way
// their producers actually write them: names are matched by their local part
// whatever prefix and namespace they carry (books bind the namespaces oddly,
// or not at all), HTML's named characters (&nbsp;, &mdash;...) read as their
// characters although no DTD declares them, and nothing is ever loaded from
// outside the document. Entities may add at most a few times the document's
// own bytes, and elements nested deeper than MaximumDepth are passed over
// with everything inside them.

// The attributes of one element, as expat gives them.
class EpubXmlAttributes {
public:
    explicit EpubXmlAttributes(const char** pairs)
        : m_pairs(pairs)
    {
    }
    // The value of the first attribute whose local name is `name` ("type"
    // finds epub:type and type, "lang" finds xml:lang); "" when none has it.
    std::string_view value(std::string_view name) const;
    bool has(std::string_view name) const;

private:
    const char** m_pairs;
};

class EpubXmlHandler {
public:
    virtual ~EpubXmlHandler() = default;
    // `name` is the element's local name.
    virtual void startElement(std::string_view name, const EpubXmlAttributes& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    // Text, in pieces of any size.
    virtual void characters(std::string_view) { }
    // The handler has what it wanted: no further element reaches it.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

private:
    bool m_stopped { false };
};

inline constexpr std::size_t EpubXmlMaximumDepth = 256;

// Reads `bytes` into the handler. False when they are not well-formed XML;
// the handler then has had the elements before the fault, and `error` (when
// given) says what and where ("mismatched tag at line 3, column 5"). A
// handler that stopped makes it true.
bool parseEpubXml(std::string_view bytes, EpubXmlHandler& handler, std::string* error = nullptr);

// Text helpers of the EPUB readers, in a namespace of their own: other
// readers have theirs.
namespace epub {

// Runs of white space made one space, none at either end: titles as they
// show.
std::string collapseWhiteSpace(std::string_view text);

// `text` appended to `out` while `out` stays within `limit` bytes, cut at a
// character boundary: what a hostile document repeats without end is kept to
// a bounded size.
void appendLimited(std::string& out, std::string_view text, std::size_t limit);

// Equal, ASCII letters' case aside.
bool equalsAsciiCaseless(std::string_view a, std::string_view b);

// Whether the white-space separated list `tokens` holds `token` ("toc" in
// "toc landmarks"), ASCII case aside.
bool hasToken(std::string_view tokens, std::string_view token);

}

}
