/*
 * Wraps expat to turn an EPUB's XML member into calls on an EpubXmlHandler. Those calls are
 * element starts and ends by local name, character data, and the HTML named characters a document
 * uses without declaring them. parseEpubXml sets up the parser so nothing outside the document is
 * read and entity growth is bounded, then feeds the bytes in chunks. Reader receives expat's
 * callbacks and drops those nested deeper than EpubXmlMaximumDepth or arriving after the handler
 * stopped; it also carries any handler exception past expat to be rethrown. The epub namespace
 * adds the string helpers the handlers share: white space collapsing, byte-limited appending,
 * ASCII-caseless comparison and token lookup.
 */
#include "sources/EpubXml.h"

#include "encodings/CodePageTable.h"
#include "encodings/Utf.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <new>

namespace zelbo {

namespace {

// Past the first MaxEntityExpansion bytes, entities may add at most
// MaxAmplification times the document's own bytes: nothing an EPUB says about
// itself needs more, and a few kilobytes of nested entities cannot grow into
// gigabytes.
constexpr unsigned long long MaxEntityExpansion = 1024 * 1024;
constexpr float MaxAmplification = 4.0f;

// Documents are handed to the parser in pieces of this size, well below the
// int its length is counted in.
constexpr std::size_t ParseChunk = 1024 * 1024;

// Names arrive with their prefix because the parser is not namespace-aware. The part after the
// last colon is kept, so dc:title gives title, and a name without a colon stays whole. The view
// points into the parser's string.
std::string_view localName(const char* name)
{
    std::string_view whole(name);
    const std::size_t colon = whole.rfind(':');
    return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

// Only XML's four white space characters count; other spaces such as U+00A0 are text.
bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Only A..Z change, so the bytes of multi-byte UTF-8 sequences pass through untouched.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// HTML's names of U+00A0..U+00FF, in order.
constexpr std::string_view Latin1Names[] = { "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect",
    "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro",
    "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute",
    "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
    "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave",
    "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml", "aring",
    "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde",
    "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute",
    "thorn", "yuml" };
// Entry i is U+00A0 + i, so the table must hold exactly 96 names for the last one, yuml, to land
// on U+00FF.
static_assert(std::size(Latin1Names) == 0x60);

struct NamedCharacter {
    std::string_view name;
    char32_t character;
};

// The others that titles and descriptions use.
constexpr NamedCharacter OtherNames[] = { { "OElig", 0x152 }, { "oelig", 0x153 }, { "Scaron", 0x160 },
    { "scaron", 0x161 }, { "Yuml", 0x178 }, { "fnof", 0x192 }, { "circ", 0x2C6 }, { "tilde", 0x2DC },
    { "ensp", 0x2002 }, { "emsp", 0x2003 }, { "thinsp", 0x2009 }, { "zwnj", 0x200C }, { "zwj", 0x200D },
    { "lrm", 0x200E }, { "rlm", 0x200F }, { "ndash", 0x2013 }, { "mdash", 0x2014 }, { "lsquo", 0x2018 },
    { "rsquo", 0x2019 }, { "sbquo", 0x201A }, { "ldquo", 0x201C }, { "rdquo", 0x201D }, { "bdquo", 0x201E },
    { "dagger", 0x2020 }, { "Dagger", 0x2021 }, { "bull", 0x2022 }, { "hellip", 0x2026 }, { "permil", 0x2030 },
    { "prime", 0x2032 }, { "Prime", 0x2033 }, { "lsaquo", 0x2039 }, { "rsaquo", 0x203A }, { "euro", 0x20AC },
    { "trade", 0x2122 }, { "larr", 0x2190 }, { "rarr", 0x2192 }, { "minus", 0x2212 } };

// A linear, case-sensitive lookup where 0 means the name is unknown. For example, copy at index 9
// gives U+00A9, while Copy gives 0.
char32_t namedCharacter(std::string_view name)
{
    for (std::size_t i = 0; i < std::size(Latin1Names); ++i) {
        if (Latin1Names[i] == name)
            return static_cast<char32_t>(0xA0 + i);
    }
    for (const NamedCharacter& named : OtherNames) {
        if (named.name == name)
            return named.character;
    }
    return 0;
}

// Bridges expat's C callbacks to the handler. The parser's user data points at it, and it tracks
// element depth and any exception the handler throws.
class Reader {
public:
    Reader(XML_Parser parser, EpubXmlHandler& handler)
        : m_parser(parser)
        , m_handler(handler)
    {
    }

    static void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Reader& reader = of(data);
        // Depth counts every element, forwarded or not, and endElement decrements only after its
        // own check, so starts and ends stay paired. An element past EpubXmlMaximumDepth is
        // dropped along with its content and end tag.
        ++reader.m_depth;
        if (reader.reaches())
            reader.guarded([&] { reader.m_handler.startElement(localName(name), EpubXmlAttributes(attributes)); });
    }

    static void XMLCALL endElement(void* data, const XML_Char* name)
    {
        Reader& reader = of(data);
        if (reader.reaches())
            reader.guarded([&] { reader.m_handler.endElement(localName(name)); });
        --reader.m_depth;
    }

    // The text is not null-terminated, and one run of text may arrive in several calls, so
    // handlers must append rather than replace.
    static void XMLCALL characters(void* data, const XML_Char* text, int length)
    {
        Reader& reader = of(data);
        if (reader.reaches())
            reader.guarded([&] { reader.m_handler.characters({ text, static_cast<std::size_t>(length) }); });
    }

    // Entities no DTD declared (the parser is told a DTD it never reads
    // might have): HTML's named characters, the rest dropped.
    static void XMLCALL skippedEntity(void* data, const XML_Char* name, int isParameterEntity)
    {
        Reader& reader = of(data);
        // Parameter entities are treated like unknown names: 0, then dropped without an error.
        const char32_t character = isParameterEntity ? 0 : namedCharacter(name);
        if (character == 0 || !reader.reaches())
            return;
        reader.guarded([&] {
            std::string text;
            // The code point is passed on as its UTF-8 bytes, so nbsp becomes C2 A0.
            appendUtf8(text, character);
            reader.m_handler.characters(text);
        });
    }

    // Single-byte code pages beyond the four the parser knows, from the
    // program's own table.
    static int XMLCALL unknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
    {
        const CodePageTable& table = codePageTable();
        const std::int32_t index = name ? table.indexOfName(name) : -1;
        char16_t map[256];
        // A null name, a name the table lacks, or a missing byte map makes the parser fail with
        // its unknown-encoding error. Each byte maps to one UTF-16 unit and no convert function is
        // set, so only single-byte encodings are accepted.
        if (index < 0 || !table.byteMap(index, map))
            return XML_STATUS_ERROR;
        for (int i = 0; i < 256; ++i)
            info->map[i] = map[i];
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }

    std::exception_ptr failure() const { return m_failure; }

private:
    static Reader& of(void* data) { return *static_cast<Reader*>(data); }

    // Forwarding ends past the depth limit, once the handler has stopped, and after a handler
    // exception, because expat may still deliver a few callbacks after being told to stop.
    bool reaches() const { return m_depth <= EpubXmlMaximumDepth && !m_handler.stopped() && !m_failure; }

    // No exception unwinds through the parser: it is kept, the parser
    // stopped, and rethrown once the parser has returned.
    template<typename Body>
    void guarded(Body body)
    {
        try {
            body();
        } catch (...) {
            m_failure = std::current_exception();
        }
        // A non-resumable stop makes XML_Parse return an error, which parseEpubXml tells apart by
        // checking for a failure or a stop before reporting it.
        if (m_failure || m_handler.stopped())
            XML_StopParser(m_parser, XML_FALSE);
    }

    XML_Parser m_parser;
    EpubXmlHandler& m_handler;
    std::size_t m_depth { 0 };
    std::exception_ptr m_failure;
};

// Lets unique_ptr free the parser on every exit, including the throws in parseEpubXml.
struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}

// Matches on the local name only, so opf:role and role both answer role, and the first match wins.
// A missing attribute and an empty one both give an empty view, which is why has exists. A null
// attribute array counts as empty.
std::string_view EpubXmlAttributes::value(std::string_view name) const
{
    for (const char** pair = m_pairs; pair && pair[0]; pair += 2) {
        if (localName(pair[0]) == name)
            return pair[1];
    }
    return {};
}

bool EpubXmlAttributes::has(std::string_view name) const
{
    for (const char** pair = m_pairs; pair && pair[0]; pair += 2) {
        if (localName(pair[0]) == name)
            return true;
    }
    return false;
}

// Returns true when the whole document parsed or the handler stopped early. Returns false with a
// message for malformed XML. Throws bad_alloc when the parser runs out of memory, and rethrows
// whatever a handler threw.
bool parseEpubXml(std::string_view bytes, EpubXmlHandler& handler, std::string* error)
{
    // Names keep their prefixes: the handlers match local names, and an
    // undeclared prefix is no reason to refuse a book.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> owner(XML_ParserCreate(nullptr));
    // Created with no encoding, so the document's declaration or byte order mark decides, and
    // unknownEncoding is asked for any other name.
    XML_Parser parser = owner.get();
    if (!parser)
        throw std::bad_alloc();
    Reader reader(parser, handler);
    // Reader must outlive every XML_Parse call, since each callback reaches it through the user
    // data.
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, Reader::startElement, Reader::endElement);
    XML_SetCharacterDataHandler(parser, Reader::characters);
    XML_SetSkippedEntityHandler(parser, Reader::skippedEntity);
    XML_SetUnknownEncodingHandler(parser, Reader::unknownEncoding, nullptr);
    // Nothing is read from outside: no parameter entities, no external
    // entities; a foreign DTD that is never read makes undeclared entities
    // skipped rather than fatal.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_UseForeignDTD(parser, XML_TRUE);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, MaxEntityExpansion);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, MaxAmplification);

    // Fed in pieces: a 2.5 MiB document goes as 1 MiB, 1 MiB and a final 0.5 MiB. An empty one
    // goes as a single final call of 0 bytes, which expat rejects for having no element.
    std::size_t at = 0;
    for (;;) {
        const std::size_t piece = std::min(ParseChunk, bytes.size() - at);
        const bool final = at + piece == bytes.size();
        const XML_Status status = XML_Parse(parser, bytes.data() + at, static_cast<int>(piece), final);
        // A handler exception is checked first: it also stopped the parser, and would otherwise
        // look like an early stop or a parse error.
        if (reader.failure())
            std::rethrow_exception(reader.failure());
        // An early stop returns true even though XML_Parse reports the abort as an error.
        if (handler.stopped())
            return true;
        if (status != XML_STATUS_OK) {
            const XML_Error code = XML_GetErrorCode(parser);
            if (code == XML_ERROR_NO_MEMORY)
                throw std::bad_alloc();
            // Expat counts columns from 0, hence the + 1; its lines already start at 1.
            if (error) {
                char text[256];
                std::snprintf(text, sizeof text, "%s at line %lu, column %lu", XML_ErrorString(code),
                    static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
                    static_cast<unsigned long>(XML_GetCurrentColumnNumber(parser)) + 1);
                *error = text;
            }
            return false;
        }
        at += piece;
        if (final)
            return true;
    }
}

namespace epub {

// Leading and trailing white space go, and each inner run becomes one space, so "  a \n b " gives
// "a b". A pending space is written only before the next character that is not white space.
std::string collapseWhiteSpace(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (isXmlSpace(c)) {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Never grows out past limit bytes. When text does not fit, the cut result is shortened to what
// wellFormedUtf8Prefix allows, so out may end a few bytes under limit. Once out is at or over
// limit, nothing is added.
void appendLimited(std::string& out, std::string_view text, std::size_t limit)
{
    if (out.size() >= limit)
        return;
    if (text.size() <= limit - out.size()) {
        out.append(text);
        return;
    }
    out.append(text.substr(0, limit - out.size()));
    out.resize(wellFormedUtf8Prefix(out));
}

// Folding is ASCII-only, and strings of different byte lengths never match.
bool equalsAsciiCaseless(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Scans white-space-separated tokens for a whole, ASCII-caseless match: "nav  scripted" holds NAV
// but not na. An empty token never matches, since only nonempty tokens are compared.
bool hasToken(std::string_view tokens, std::string_view token)
{
    std::size_t at = 0;
    while (at < tokens.size()) {
        while (at < tokens.size() && isXmlSpace(tokens[at]))
            ++at;
        std::size_t end = at;
        while (end < tokens.size() && !isXmlSpace(tokens[end]))
            ++end;
        if (end > at && equalsAsciiCaseless(tokens.substr(at, end - at), token))
            return true;
        at = end;
    }
    return false;
}

}

}
