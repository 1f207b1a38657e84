// XmlDocument::Xhtml: XHTML and HTML read into the builder.

#include "document/XmlDocumentXhtml.h"

#include "document/ContentsSink.h"
#include "document/HtmlEncoding.h"
#include "document/HtmlTagReader.h"
#include "document/StyleTable.h"
#include "document/XmlDocumentParser.h"
#include "encodings/CodePageTable.h"
#include "encodings/Utf.h"
#include "platform/ErrorReporter.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"
#include "sources/DataSource.h"
#include "sources/EpubPackage.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace zelbo {

namespace {

constexpr std::string_view XhtmlNamespace = "http://www.w3.org/1999/xhtml";
// attributeValue accepts epub:type in this namespace when the name has been resolved to the
// namespace, a '|' and the local part.
constexpr std::string_view OpsNamespace = "http://www.idpf.org/2007/ops";
// A style sheet larger than this is not read: real ones are a few kilobytes.
constexpr std::size_t MaxStyleSheetBytes = 4u << 20;
// Footnotes kept for the notes body, at most; past it they stay in place.
constexpr std::size_t MaxRecordedBytes = 16u << 20;
// The HTML parser reads parts up to this size; a larger part expat refuses
// is not shown.
constexpr std::size_t MaxHtmlPartBytes = 32u << 20;
// Elements nested deeper than this are read as their parent's content.
constexpr std::size_t MaxDepth = 512;

std::string_view localPart(std::string_view name)
{
    const auto bar = name.rfind('|');
    if (bar != std::string_view::npos)
        return name.substr(bar + 1);
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Empty for a name without '|', so a prefixed but unresolved name such as "epub:type" has no
// namespace here.
std::string_view namespacePart(std::string_view name)
{
    const auto bar = name.rfind('|');
    return bar == std::string_view::npos ? std::string_view {} : name.substr(0, bar);
}

// Element names are compared in lower case, so <P> and <p> find the same table entry.
std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
    return out;
}

// Every byte below 33 counts as space, control characters included. Bytes of multibyte UTF-8 are
// 0x80 and up, so a text holding any letter is not space only.
bool isSpaceOnly(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 33; });
}

// Whether a space-separated list holds a word.
bool holdsWord(std::string_view list, std::string_view word)
{
    // Only ' ' separates words; a tab or newline stays inside a word. Example: for "noteref
    // footnote" and "footnote", the loop tests "noteref", then "footnote", and returns true;
    // "foot" matches neither word.
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ')
            ++i;
        std::size_t end = list.find(' ', i);
        if (end == std::string_view::npos)
            end = list.size();
        if (list.substr(i, end - i) == word)
            return true;
        i = end;
    }
    return false;
}

// What an element is, by its lower-case local name.
struct ElementKind {
    std::string_view name;
    std::uint8_t kind; // Xhtml::Kind, by value
    // Empty for kinds that get no builder element of their own; start falls back to ">span" when
    // it is empty.
    std::string_view row; // the style table's name for it
};

// The kinds, as numbers in the order of Xhtml::Kind.
enum : std::uint8_t { KTransparent, KHead, KSkip, KStyle, KLink, KContainer, KParagraph, KInline, KAnchor, KBreak, KRule, KPicture, KSvg };

// Sorted by name.
constexpr std::array<ElementKind, 106> ElementKinds { {
    { "a", KAnchor, "a" },
    { "abbr", KInline, ">span" },
    { "acronym", KInline, ">span" },
    { "address", KContainer, ">div" },
    { "area", KSkip, "" },
    { "article", KContainer, ">div" },
    { "aside", KContainer, ">div" },
    { "audio", KContainer, ">div" },
    { "b", KInline, "strong" },
    { "base", KSkip, "" },
    { "bdi", KInline, ">span" },
    { "bdo", KInline, ">span" },
    { "big", KInline, ">big" },
    { "blockquote", KContainer, "cite" },
    { "body", KContainer, ">div" },
    { "br", KBreak, "" },
    { "button", KInline, ">span" },
    { "caption", KContainer, ">div" },
    { "center", KContainer, ">div" },
    { "cite", KInline, "emphasis" },
    { "code", KInline, ">span" },
    { "col", KSkip, "" },
    { "colgroup", KSkip, "" },
    { "dd", KContainer, ">dd" },
    { "del", KInline, ">span" },
    { "details", KContainer, ">div" },
    { "dfn", KInline, "emphasis" },
    { "div", KContainer, ">div" },
    { "dl", KContainer, ">div" },
    { "dt", KContainer, ">dt" },
    { "em", KInline, "emphasis" },
    { "embed", KSkip, "" },
    { "fieldset", KContainer, ">div" },
    { "figcaption", KContainer, ">div" },
    { "figure", KContainer, ">div" },
    { "font", KInline, ">span" },
    { "footer", KContainer, ">div" },
    { "form", KContainer, ">div" },
    { "h1", KParagraph, ">h1" },
    { "h2", KParagraph, ">h2" },
    { "h3", KParagraph, ">h3" },
    { "h4", KParagraph, ">h4" },
    { "h5", KParagraph, ">h5" },
    { "h6", KParagraph, ">h6" },
    { "head", KHead, "" },
    { "header", KContainer, ">div" },
    { "hgroup", KContainer, ">div" },
    { "hr", KRule, "" },
    { "html", KTransparent, "" },
    { "i", KInline, "emphasis" },
    { "iframe", KSkip, "" },
    { "image", KPicture, "image" },
    { "img", KPicture, "image" },
    { "input", KSkip, "" },
    { "ins", KInline, ">u" },
    { "kbd", KInline, ">span" },
    { "label", KInline, ">span" },
    { "li", KContainer, ">li" },
    { "link", KLink, "" },
    { "main", KContainer, ">div" },
    { "map", KSkip, "" },
    { "mark", KInline, ">span" },
    { "math", KInline, ">span" },
    { "meta", KSkip, "" },
    { "nav", KContainer, ">div" },
    { "nobr", KInline, ">span" },
    { "noscript", KContainer, ">div" },
    { "object", KContainer, ">div" },
    { "ol", KContainer, ">list" },
    { "p", KParagraph, "p" },
    { "pre", KParagraph, ">pre" },
    { "q", KInline, ">span" },
    { "rb", KInline, ">span" },
    { "rp", KSkip, "" },
    { "rt", KInline, ">span" },
    { "ruby", KInline, ">span" },
    { "s", KInline, ">span" },
    { "samp", KInline, ">span" },
    { "script", KSkip, "" },
    { "section", KContainer, ">div" },
    { "select", KSkip, "" },
    { "small", KInline, ">small" },
    { "span", KInline, ">span" },
    { "strike", KInline, ">span" },
    { "strong", KInline, "strong" },
    { "style", KStyle, "" },
    { "sub", KInline, ">sub" },
    { "summary", KContainer, ">div" },
    { "sup", KInline, ">sup" },
    { "svg", KSvg, "" },
    { "table", KContainer, ">div" },
    { "tbody", KContainer, ">div" },
    { "td", KContainer, ">td" },
    { "template", KSkip, "" },
    { "textarea", KSkip, "" },
    { "tfoot", KContainer, ">div" },
    { "th", KContainer, ">th" },
    { "thead", KContainer, ">div" },
    { "time", KInline, ">span" },
    { "title", KSkip, "" },
    { "tr", KContainer, ">div" },
    { "tt", KInline, ">span" },
    { "u", KInline, ">u" },
    { "ul", KContainer, ">list" },
    { "var", KInline, ">span" },
    { "video", KContainer, ">div" },
} };

// The binary search needs ElementKinds sorted by name in byte order. A name not found returns
// nullptr, which kindOf and start treat as an unknown inline element with the ">span" row.
const ElementKind* elementKind(std::string_view local)
{
    auto found = std::lower_bound(ElementKinds.begin(), ElementKinds.end(), local,
        [](const ElementKind& kind, std::string_view name) { return kind.name < name; });
    return found != ElementKinds.end() && found->name == local ? &*found : nullptr;
}

// The entities of HTML that books use, for parts that use them without
// declaring them: expat passes them over, and a word would lose its
// no-break space.
struct NamedCharacter {
    std::string_view name;
    char32_t code;
};
// expatSkippedEntity searches this linearly, so order does not matter here. Names are
// case-sensitive, so "Dagger" and "dagger" are separate entries.
constexpr NamedCharacter HtmlEntities[] = {
    { "AElig", 0xC6 }, { "Aacute", 0xC1 }, { "Agrave", 0xC0 }, { "Auml", 0xC4 }, { "Ccedil", 0xC7 }, { "Eacute", 0xC9 },
    { "Egrave", 0xC8 }, { "Ouml", 0xD6 }, { "Uuml", 0xDC }, { "aacute", 0xE1 }, { "acirc", 0xE2 }, { "acute", 0xB4 },
    { "aelig", 0xE6 }, { "agrave", 0xE0 }, { "alpha", 0x3B1 }, { "auml", 0xE4 }, { "bdquo", 0x201E }, { "beta", 0x3B2 },
    { "brvbar", 0xA6 }, { "bull", 0x2022 }, { "ccedil", 0xE7 }, { "cent", 0xA2 }, { "copy", 0xA9 }, { "dagger", 0x2020 },
    { "Dagger", 0x2021 }, { "deg", 0xB0 }, { "divide", 0xF7 }, { "eacute", 0xE9 }, { "ecirc", 0xEA }, { "egrave", 0xE8 },
    { "emsp", 0x2003 }, { "ensp", 0x2002 }, { "euml", 0xEB }, { "euro", 0x20AC }, { "frac12", 0xBD }, { "frac14", 0xBC },
    { "frac34", 0xBE }, { "hellip", 0x2026 }, { "iacute", 0xED }, { "icirc", 0xEE }, { "iexcl", 0xA1 }, { "iquest", 0xBF },
    { "iuml", 0xEF }, { "laquo", 0xAB }, { "ldquo", 0x201C }, { "lsaquo", 0x2039 }, { "lsquo", 0x2018 }, { "macr", 0xAF },
    { "mdash", 0x2014 }, { "micro", 0xB5 }, { "middot", 0xB7 }, { "minus", 0x2212 }, { "nbsp", 0xA0 }, { "ndash", 0x2013 },
    { "not", 0xAC }, { "ntilde", 0xF1 }, { "oacute", 0xF3 }, { "ocirc", 0xF4 }, { "ouml", 0xF6 }, { "para", 0xB6 },
    { "plusmn", 0xB1 }, { "pound", 0xA3 }, { "prime", 0x2032 }, { "Prime", 0x2033 }, { "raquo", 0xBB }, { "rdquo", 0x201D },
    { "reg", 0xAE }, { "rsaquo", 0x203A }, { "rsquo", 0x2019 }, { "sbquo", 0x201A }, { "sect", 0xA7 }, { "shy", 0xAD },
    { "sup1", 0xB9 }, { "sup2", 0xB2 }, { "sup3", 0xB3 }, { "szlig", 0xDF }, { "thinsp", 0x2009 }, { "times", 0xD7 },
    { "trade", 0x2122 }, { "uacute", 0xFA }, { "ucirc", 0xFB }, { "uuml", 0xFC }, { "yen", 0xA5 }, { "zwj", 0x200D },
    { "zwnj", 0x200C }, { "zwsp", 0x200B },
};

// The expat side of a part: its events go to the reading as a parser's raw
// events, with names as written.
struct ExpatPart {
    // The Xhtml reading that receives the part's raw start, end and text events.
    MarkupEvents* events;
    // The first exception a handler threw. Once it is set, later callbacks do nothing, and
    // readWithExpat rethrows it after XML_ParseBuffer returns.
    std::exception_ptr failure;
    // Kept so a handler can stop the parser from inside a callback.
    XML_Parser parser;
    // The text of a CDATA section stands in the source as it is, not as
    // XML content: the builder is told, to read it back so.
    std::function<void(bool)> cdata;
};

// Wraps each expat callback so that no exception unwinds through expat's C frames. The exception
// is stored, and the parser is stopped without the option to resume. Callbacks expat still makes
// before it stops are dropped by the failure check.
template<typename Body>
void guarded(void* data, Body body)
{
    auto* part = static_cast<ExpatPart*>(data);
    if (part->failure)
        return;
    try {
        body(*part->events);
    } catch (...) {
        part->failure = std::current_exception();
        XML_StopParser(part->parser, XML_FALSE);
    }
}

void XMLCALL expatStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    guarded(data, [&](MarkupEvents& events) { events.startElement(name, attributes); });
}

void XMLCALL expatEnd(void* data, const XML_Char* name)
{
    guarded(data, [&](MarkupEvents& events) { events.endElement(name); });
}

void XMLCALL expatText(void* data, const XML_Char* text, int length)
{
    guarded(data, [&](MarkupEvents& events) {
        // expat passes a pointer and a length, not a terminated string; a negative length is
        // clamped to zero.
        events.characterData(std::string_view(text, static_cast<std::size_t>(std::max(length, 0))));
    });
}

void XMLCALL expatStartCdata(void* data)
{
    static_cast<ExpatPart*>(data)->cdata(true);
}

void XMLCALL expatEndCdata(void* data)
{
    static_cast<ExpatPart*>(data)->cdata(false);
}

// Called for an entity reference that has no declaration, which XML_UseForeignDTD in readWithExpat
// makes possible. Parameter entities and calls without a name are ignored. A known HTML name is
// delivered as its UTF-8 character through the same path as text, for example "nbsp" as U+00A0. An
// unknown name adds nothing.
void XMLCALL expatSkippedEntity(void* data, const XML_Char* name, int parameter)
{
    if (parameter || !name)
        return;
    const std::string_view entity(name);
    for (const NamedCharacter& known : HtmlEntities) {
        if (known.name == entity) {
            std::string utf8;
            appendUtf8(utf8, known.code);
            guarded(data, [&](MarkupEvents& events) { events.characterData(utf8); });
            return;
        }
    }
}

} // namespace

XmlDocument::Xhtml::Xhtml(XmlDocument& document, Builder& builder, const XhtmlBook& book, std::int32_t encoding)
    : m_document(document)
    , m_builder(builder)
    , m_book(book)
    , m_encoding(encoding)
{
    // Prepares the rows for elements the page does not write itself: anonymous paragraphs, empty
    // lines, each part's section and the body.
    m_anonymousRow.flags = StyleFlag::Paragraph;
    m_emptyLineRow.flags = StyleFlag::EmptyLineBefore;
    m_sectionRow = m_document.m_context.styles.styleOf(std::string_view("section"));
    m_bodyRow = m_document.m_context.styles.styleOf(std::string_view("body"));
    // When the book brings its own contents list, start strips the Title flag from heading rows,
    // so contents entries come only from addContents.
    m_headingsMakeContents = book.contents.empty();
}

XmlDocument::Xhtml::~Xhtml() = default;

// --- The load ----------------------------------------------------------------------

bool XmlDocument::Xhtml::load()
{
    // Reads every non-empty part, in book order, into one body. Each part is first tried with
    // expat. If expat fails, the builder and the notes list are rolled back to the point taken
    // before the part, and the part is read again with the HTML parser. Footnotes collected along
    // the way are written as a second body, and then the book's contents entries are mapped to
    // paragraphs.
    m_builder.setDropEmptyParagraphs(true);
    writeDescription();
    Open body;
    body.style = m_bodyRow;
    emitStart(body, "body", {});
    for (const XhtmlPart& part : m_book.parts) {
        if (part.size == 0)
            continue;
        const Builder::Checkpoint point = m_builder.checkpoint();
        // Notes are recorded while a part is read, so a rollback must drop the ones this attempt
        // added.
        const std::size_t notes = m_notes.size();
        // Stays true until some part has given text or a picture, so a leading part that is empty
        // gets no empty line in front of it.
        m_firstPart = !m_anyText;
        if (readWithExpat(part))
            continue;
        m_builder.rollback(point);
        m_notes.resize(notes);
        readWithHtmlParser(part);
    }
    emitEnd(body);
    writeNotes();
    m_builder.finish();
    // Pictures set m_anyText as well, so a book made only of images still loads.
    if (!m_anyText) {
        reportError(m_document.m_context.reporter, "This book has no text to show");
        return false;
    }
    // Runs after finish and looks up the ids and body ranges that the build recorded.
    addContents();
    return true;
}

// Feeds the book's metadata to the builder as description elements: title-info, an optional
// publish-info and an optional annotation. The item helper writes nothing for an empty value that
// has no attributes. It appends the null that ends the name/value attribute list.
void XmlDocument::Xhtml::writeDescription()
{
    const XhtmlMetadata& meta = m_book.metadata;
    auto item = [&](const char* name, const std::string& value, std::vector<const char*> attributes = {}) {
        if (value.empty() && attributes.empty())
            return;
        attributes.push_back(nullptr);
        m_builder.startElement(name, attributes.data());
        m_builder.characterData(value);
        m_builder.endElement(name);
    };
    const char* none[] = { nullptr };
    m_builder.startElement("title-info", none);
    item("book-title", meta.title);
    for (const std::string& author : meta.authors)
        item("author", author);
    for (const std::string& translator : meta.translators)
        item("translator", translator);
    item("lang", meta.language);
    if (!meta.series.empty()) {
        // The series becomes a sequence element with a name attribute, an optional number
        // attribute and no text.
        std::vector<const char*> attributes { "name", meta.series.c_str() };
        if (!meta.seriesIndex.empty()) {
            attributes.push_back("number");
            attributes.push_back(meta.seriesIndex.c_str());
        }
        item("sequence", {}, attributes);
    }
    item("date", meta.date);
    m_builder.endElement("title-info");
    if (!meta.publisher.empty() || !meta.identifier.empty()) {
        m_builder.startElement("publish-info", none);
        item("publisher", meta.publisher);
        // The identifier goes in as isbn, whatever form it has.
        item("isbn", meta.identifier);
        m_builder.endElement("publish-info");
    }
    if (!meta.description.empty()) {
        m_builder.startElement("annotation", none);
        m_builder.startElement("p", none);
        m_builder.characterData(meta.description);
        m_builder.endElement("p");
        m_builder.endElement("annotation");
    }
}

// Resets all state kept per part, so that neither reader inherits anything from an earlier part or
// a failed attempt. This covers namespace bindings, open elements, the CSS path, the counters for
// skipped, SVG, preformatted and too-deep elements, the head flag, recording, the list marker and
// the page's own sheets. Linked sheets cached in m_linkedSheets stay for the whole book. A section
// is then opened at the bottom of m_open.
void XmlDocument::Xhtml::beginPart(const XhtmlPart& part)
{
    m_path = part.path;
    m_namespaces = XmlNamespaces();
    m_open.clear();
    m_cssPath.clear();
    m_skip = m_svg = m_pre = m_tooDeep = 0;
    m_inHead = false;
    m_recording = 0;
    m_pendingMarker.clear();
    m_sheets.clear();
    m_pageSheets.clear();
    Open& section = keep(Open {});
    section.kind = Kind::Container;
    section.style = m_sectionRow;
    std::vector<const char*> attributes;
    const std::string key = m_path;
    if (!key.empty()) {
        // The section's id is the part's path, so links to the page itself land at its start. The
        // attribute vector points into key, which lives until emitStart returns.
        attributes = { "id", key.c_str() };
    } else {
        // A lone page has no path, so its section has no id and the Id flag is cleared to match.
        section.style.flags &= ~StyleFlag::Id;
    }
    // The book's first page starts at its first line.
    if (m_firstPart)
        section.style.flags &= ~StyleFlag::EmptyLineBefore;
    emitStart(section, "section", attributes);
}

// Closes whatever the page left open as if its end tags had come, then ends any anonymous
// paragraph and the section at the bottom. Afterwards m_open and the CSS path are both empty.
void XmlDocument::Xhtml::endPart()
{
    while (m_open.size() > 1)
        end();
    if (!m_open.empty()) {
        closeAnonymous(m_open.front());
        emitEnd(m_open.front());
        m_open.clear();
        m_cssPath.clear();
    }
}

bool XmlDocument::Xhtml::readWithExpat(const XhtmlPart& part)
{
    // Told another code page, a lone page is the HTML parser's: expat
    // reads only what the page declares.
    if (m_encoding >= 0)
        return false;
    XmlDocument& doc = m_document;
    ParserHeapScope scope(doc.heap());
    XML_Parser parser = createBookParser(nullptr);
    if (!parser)
        return false;
    // CDATA start and end go straight to the builder, not through the Xhtml events.
    ExpatPart state { this, nullptr, parser, [this](bool start) {
                         if (start)
                             m_builder.startCdata();
                         else
                             m_builder.endCdata();
                     } };
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, expatStart, expatEnd);
    XML_SetCharacterDataHandler(parser, expatText);
    XML_SetCdataSectionHandler(parser, expatStartCdata, expatEndCdata);
    XML_SetSkippedEntityHandler(parser, expatSkippedEntity);
    // As if the part named a document type it does not load: HTML's named
    // characters (&nbsp;) are then entities passed over, which the handler
    // above gives as their characters, not errors.
    XML_UseForeignDTD(parser, XML_TRUE);
    // m_parser and m_parseBase are set only while this part is read, and are cleared again on
    // every way out below.
    doc.m_parser = parser;
    doc.m_parseBase = part.offset;
    beginPart(part);

    bool ok = true;
    // left counts down the part's bytes. Each pass reads at most one stream block directly into
    // expat's buffer.
    std::uint32_t left = part.size;
    doc.stream().seek(part.offset);
    const int block = static_cast<int>(doc.stream().blockSize());
    while (ok) {
        const int wanted = static_cast<int>(std::min<std::uint32_t>(left, static_cast<std::uint32_t>(block)));
        // At least one byte is asked for, because the last call may have nothing left to read.
        void* buffer = XML_GetBuffer(parser, std::max(wanted, 1));
        if (!buffer) {
            // Out of the book's budget (a nesting thousands deep takes
            // the parser's memory): the HTML parser reads the part in a
            // bounded depth, or says the book is too large.
            ok = false;
            break;
        }
        const int read = wanted > 0 ? std::max(doc.stream().read(buffer, wanted), 0) : 0;
        left -= static_cast<std::uint32_t>(read);
        // A short read is taken as the end of the part, so that buffer is passed as final and
        // expat checks that the document is complete.
        const bool final = left == 0 || read < wanted;
        const XML_Status status = XML_ParseBuffer(parser, read, final);
        // An exception stored by a handler is rethrown after the parser is freed. The HTML parser
        // is not tried in that case.
        if (state.failure) {
            doc.m_parser = nullptr;
            XML_ParserFree(parser);
            // What the builder ran out of, the HTML parser would too.
            std::rethrow_exception(state.failure);
        }
        // A parse error makes the loop stop at its next check.
        if (status != XML_STATUS_OK)
            ok = false;
        if (final)
            break;
    }
    doc.m_parser = nullptr;
    XML_ParserFree(parser);
    if (ok) {
        endPart();
    } else {
        // On failure the open elements are dropped without end events, because load rolls the
        // builder back to before the part.
        m_open.clear();
        m_cssPath.clear();
    }
    return ok;
}

bool XmlDocument::Xhtml::readWithHtmlParser(const XhtmlPart& part)
{
    XmlDocument& doc = m_document;
    // Parts above MaxHtmlPartBytes are reported and not read. Since expat already failed on such a
    // part, it is left out of the book.
    if (part.size > MaxHtmlPartBytes) {
        reportError(doc.m_context.reporter, "'%s' is too large to read as HTML", part.path.c_str());
        return false;
    }
    std::string bytes(part.size, '\0');
    doc.stream().seek(part.offset);
    // A negative count from read is taken as zero bytes.
    bytes.resize(static_cast<std::size_t>(std::max(doc.stream().read(bytes.data(), static_cast<int>(part.size)), 0)));
    std::int32_t used = -1;
    // Decodes with m_encoding, which is negative when none was given, and returns the encoding
    // actually used in used.
    const std::string text = htmlToUtf8(bytes, m_encoding, &used);
    bytes = std::string();
    // Only a book of one part takes that encoding as the document's, since each part is decoded on
    // its own.
    if (m_book.parts.size() == 1 && used >= 0)
        doc.setEncoding(used);
    // The text is copied: no parser stands for the source while it is read.
    doc.m_quickEvent = QuickEvent { part.offset, 0, nullptr };
    beginPart(part);
    const HtmlReadResult result = readHtml(text, *this);
    endPart();
    doc.m_quickEvent = QuickEvent {};
    // Only TooLarge is reported. Any other failure returns false without a message, and load does
    // not look at the result.
    if (result == HtmlReadResult::TooLarge) {
        reportError(doc.m_context.reporter, "'%s' is too large to read as HTML", part.path.c_str());
        return false;
    }
    return result == HtmlReadResult::Read;
}

// Replays the recorded footnotes into a second body named notes, one section per note. State is
// reset as in beginPart, but the section gets no id and no empty line before it.
void XmlDocument::Xhtml::writeNotes()
{
    if (m_notes.empty())
        return;
    Open body;
    body.style = m_bodyRow;
    emitStart(body, "body", { "name", "notes" });
    // The list is moved out first, so the replay, which calls start, never appends to the list it
    // is walking.
    std::vector<Note> notes = std::move(m_notes);
    m_notes.clear();
    for (const Note& note : notes) {
        XhtmlPart part;
        part.path = note.path;
        // A note is a section of its own, not a part: no id of the page.
        m_path = note.path;
        m_namespaces = XmlNamespaces();
        m_open.clear();
        m_cssPath.clear();
        m_skip = m_svg = m_pre = m_tooDeep = 0;
        m_inHead = false;
        m_pendingMarker.clear();
        Open& section = keep(Open {});
        section.kind = Kind::Container;
        section.style = m_sectionRow;
        section.style.flags &= ~(StyleFlag::Id | StyleFlag::EmptyLineBefore);
        emitStart(section, "section", {});
        // With m_recording at -1, the note test in start fails, so the replayed note elements are
        // built rather than recorded again.
        m_recording = -1; // replaying: never record again
        for (const Recorded& event : note.events) {
            // Attributes are rebuilt as a null-terminated name/value array. The strings belong to
            // event, which outlives the call.
            std::vector<const char*> attributes;
            for (const std::string& a : event.attributes)
                attributes.push_back(a.c_str());
            attributes.push_back(nullptr);
            switch (event.type) {
            case Recorded::Type::Start:
                start(event.text, attributes.data());
                break;
            case Recorded::Type::End:
                end();
                break;
            case Recorded::Type::Text:
                text(event.text);
                break;
            }
        }
        // Closes any elements left open if the page ended inside the note, then closes the note's
        // section.
        endPart();
        m_recording = 0;
    }
    emitEnd(body);
}

// Maps each contents entry to a paragraph of the first body. It looks up "path#fragment", then
// falls back to "path", and skips an entry found under neither.
void XmlDocument::Xhtml::addContents()
{
    ContentsSink* contents = m_document.contentsTarget();
    if (!contents || m_book.contents.empty() || m_document.m_bodies.empty())
        return;
    const BodyEntry& body = m_document.m_bodies[0];
    for (const XhtmlContentsEntry& entry : m_book.contents) {
        std::uint32_t record = 0;
        const std::string key = entry.fragment.empty() ? entry.path : entry.path + "#" + entry.fragment;
        if (!m_document.m_ids.find(utf8ToUtf16(key), record) && !m_document.m_ids.find(utf8ToUtf16(entry.path), record))
            continue;
        // Records are made relative to the body's first paragraph, and an index equal to count is
        // moved to the last paragraph. Example, with firstParagraph 10 and count 50: record 35
        // gives 25, record 60 gives 49, and records 61 or 9 are skipped.
        const auto index = static_cast<std::int32_t>(record) - body.firstParagraph;
        if (index < 0 || index > body.count)
            continue;
        const std::int32_t paragraph = std::min(index, std::max(body.count - 1, 0));
        // The book's levels count from 0, and each is passed one deeper here.
        contents->addEntry(paragraph, 0, 0, entry.title, Position { paragraph, 0, 0 }, 0, entry.level + 1);
    }
}

// --- Raw events ----------------------------------------------------------------

void XmlDocument::Xhtml::startElement(const char* name, const char** attributes)
{
    const char* resolved = nullptr;
    const char** resolvedAttributes = nullptr;
    // Resolves the prefixes declared on this element and its ancestors before start sees the
    // element.
    m_namespaces.startElement(name, attributes, resolved, resolvedAttributes);
    start(resolved, resolvedAttributes);
}

void XmlDocument::Xhtml::endElement(const char* name)
{
    // Called before end so that the bindings stay in step with the element nesting.
    m_namespaces.endElement(name);
    end();
}

void XmlDocument::Xhtml::characterData(std::string_view data)
{
    text(data);
}

// --- Resolved events -----------------------------------------------------------

std::string_view XmlDocument::Xhtml::attributeValue(const char** attributes, std::string_view local) const
{
    // A missing attribute gives an empty view with a null data pointer, while a present but empty
    // value has non-null data. This lets kindOf tell "hidden" present from absent.
    for (const char** a = attributes; a && a[0]; a += 2) {
        const std::string_view name(a[0]);
        // Plain attributes, and xml:lang, xlink:href and the like by their
        // local name; epub:type only in its namespace or as written.
        if (name == local || (localPart(name) == local && local != "type"))
            return a[1];
        // "epub-type" names no real attribute. It asks for epub:type, either written with its
        // prefix or resolved to the OPS namespace. Plain "type" is matched only as written.
        if (local == "epub-type"
            && (name == "epub:type" || (namespacePart(name) == OpsNamespace && localPart(name) == "type")))
            return a[1];
    }
    return {};
}

// Ids are prefixed with the part's path to keep them apart across pages: "text/ch1.xhtml" and id
// "n1" give "text/ch1.xhtml#n1". This is the form that linkTarget puts after its leading '#'.
std::string XmlDocument::Xhtml::idKey(std::string_view id) const
{
    if (m_path.empty())
        return std::string(id);
    std::string key = m_path;
    key += '#';
    key += id;
    return key;
}

std::string XmlDocument::Xhtml::linkTarget(std::string_view href) const
{
    // External hrefs, those of a lone page and hrefs the package cannot resolve all pass through
    // unchanged. Other hrefs become internal links "#path" or "#path#fragment", matching the ids
    // that beginPart and idKey give.
    if (href.empty() || isExternalHref(href))
        return std::string(href);
    // A lone page leads only into itself.
    if (m_path.empty())
        return std::string(href);
    std::string fragment;
    const std::string path = resolveEpubHref(m_path, href, &fragment);
    if (path.empty())
        return std::string(href);
    return "#" + (fragment.empty() ? path : path + "#" + fragment);
}

std::string XmlDocument::Xhtml::picturePath(std::string_view href) const
{
    // An external picture gives an empty path, which start treats as no picture. On a lone page
    // the href is used as written.
    if (href.empty() || isExternalHref(href))
        return {};
    if (m_path.empty())
        return std::string(href);
    return resolveEpubHref(m_path, href, nullptr);
}

XmlDocument::Xhtml::Kind XmlDocument::Xhtml::kindOf(
    std::string_view local, const char** attributes, const CssStyle& css, bool& pre) const
{
    // Starts from the table's kind, taking unknown names as inline, then lets the hidden attribute
    // and CSS display override it.
    const ElementKind* known = elementKind(local);
    auto kind = known ? static_cast<Kind>(known->kind) : Kind::Inline;
    pre = local == "pre";
    if (attributeValue(attributes, "hidden").data())
        return Kind::Skip;
    if (css.display) {
        switch (*css.display) {
        case CssDisplay::None:
            // display:none skips the element, except head, style and link, which must still be
            // tracked to read the page's styles.
            return kind == Kind::Head || kind == Kind::Style || kind == Kind::Link ? kind : Kind::Skip;
        case CssDisplay::Block:
        case CssDisplay::ListItem:
        case CssDisplay::TableCell:
        case CssDisplay::TableRow:
            // A block-like display promotes only an inline element, and display:inline demotes
            // only a container other than body. Paragraphs, pictures and anchors keep their kind.
            if (kind == Kind::Inline)
                kind = Kind::Container;
            break;
        case CssDisplay::Inline:
            if (kind == Kind::Container && local != "body")
                kind = Kind::Inline;
            break;
        }
    }
    // A CSS white-space value, when the sheet sets one, overrides the default that the pre element
    // gives.
    if (css.pre)
        pre = *css.pre;
    return kind;
}

CssStyle XmlDocument::Xhtml::cssFor(const Open& open, const char** attributes)
{
    // Empty when publisher styles are off. Otherwise the element is pushed onto the CSS path only
    // for the lookup, so selectors see it under its ancestors. Results are overlaid in the order
    // the sheets were met, with the inline style attribute last.
    CssStyle style;
    if (!m_document.m_context.styles.publisherStyles())
        return style;
    if (!m_sheets.empty()) {
        m_cssPath.push_back(CssElement { open.name, open.id, open.classes });
        for (const CssStyleSheet* sheet : m_sheets)
            style.overlay(sheet->styleFor(m_cssPath));
        m_cssPath.pop_back();
    }
    const std::string_view inlineStyle = attributeValue(attributes, "style");
    if (!inlineStyle.empty())
        style.overlay(parseCssDeclarations(inlineStyle));
    return style;
}

void XmlDocument::Xhtml::styleElement(Open& open, const CssStyle& css)
{
    // Turns the CSS result into the element's row overrides. Formatted is set when any text
    // formatting, alignment or indent changes.
    ElementStyle& style = open.style;
    bool formatted = false;
    const int parentSize = CharAttribute::sizeDelta(static_cast<std::uint16_t>(m_builder.format().attributes));
    if (css.bold) {
        style.bold = *css.bold ? 1 : 0;
        formatted = true;
    }
    if (css.italic) {
        style.italic = *css.italic ? 1 : 0;
        formatted = true;
    }
    if (css.underline) {
        style.underline = *css.underline ? 1 : 0;
        formatted = true;
    }
    // Sizes are steps from the parent's current size, clamped to -10..20: with the parent at +2
    // and a sheet asking +3, size becomes 5. Sub- or superscript alignment with no size of its own
    // shrinks the text three steps.
    if (css.sizeSteps && *css.sizeSteps != 0) {
        style.size = static_cast<std::int8_t>(std::clamp(parentSize + *css.sizeSteps, -10, 20));
        formatted = true;
    } else if (css.verticalAlign && *css.verticalAlign != CssVertical::Baseline) {
        style.size = static_cast<std::int8_t>(std::clamp(parentSize - 3, -10, 20));
        formatted = true;
    }
    if (css.align) {
        switch (*css.align) {
        case CssAlign::Left:
            style.align = 0;
            break;
        case CssAlign::Right:
            style.align = 1;
            break;
        case CssAlign::Center:
            style.align = 2;
            break;
        case CssAlign::Justify:
            style.align = 4;
            break;
        }
        formatted = true;
    }
    if (css.textIndent) {
        // Only indents from 0 to 100 are kept; a negative indent becomes 0.
        style.first = std::clamp(*css.textIndent, 0, 100);
        formatted = true;
    }
    if (css.marginLeft) {
        // Positive margins are stored negated and capped at 100. A zero or negative margin falls
        // back to inheriting and does not by itself mark the element formatted.
        style.left = *css.marginLeft > 0 ? -std::min(*css.marginLeft, 100) : StyleInherit;
        formatted = formatted || *css.marginLeft > 0;
    }
    if (css.marginRight) {
        style.right = *css.marginRight > 0 ? -std::min(*css.marginRight, 100) : StyleInherit;
        formatted = formatted || *css.marginRight > 0;
    }
    // A margin of about a line or more above or below a block is an empty
    // line there; less is none.
    constexpr int LineMargin = 3;
    // Inline elements and anchors have no lines of their own, so their vertical margins are
    // ignored.
    if (css.marginTop && open.kind != Kind::Inline && open.kind != Kind::Anchor) {
        if (*css.marginTop >= LineMargin)
            style.flags |= StyleFlag::EmptyLineBefore;
        else
            style.flags &= ~StyleFlag::EmptyLineBefore;
    }
    if (css.marginBottom && open.kind != Kind::Inline && open.kind != Kind::Anchor) {
        if (*css.marginBottom >= LineMargin)
            style.flags |= StyleFlag::EmptyLineAfter;
        else
            style.flags &= ~StyleFlag::EmptyLineAfter;
    }
    if (formatted)
        style.flags |= StyleFlag::Formatted;
}

// Only rel values holding "stylesheet" and not "alternate" are read, matched case-insensitively by
// substring. A lone page gets no linked sheets.
void XmlDocument::Xhtml::linkStyleSheet(const char** attributes)
{
    const std::string_view rel = attributeValue(attributes, "rel");
    const std::string_view href = attributeValue(attributes, "href");
    if (href.empty() || lowerAscii(rel).find("stylesheet") == std::string::npos
        || lowerAscii(rel).find("alternate") != std::string::npos)
        return;
    if (!m_document.m_context.styles.publisherStyles() || m_path.empty())
        return;
    const std::string path = resolveEpubHref(m_path, href, nullptr);
    if (path.empty())
        return;
    // Each sheet is read once per book, keyed by its resolved path. It is cached even when empty
    // or unreadable, so it is never read again. Only non-empty sheets join the page's list.
    auto found = m_linkedSheets.find(path);
    if (found == m_linkedSheets.end()) {
        std::string text;
        auto sheet = std::make_unique<CssStyleSheet>();
        if (m_document.stream().source().readMember(path, MaxStyleSheetBytes, text))
            sheet->add(text);
        found = m_linkedSheets.emplace(path, std::move(sheet)).first;
    }
    if (!found->second->empty())
        m_sheets.push_back(found->second.get());
}

void XmlDocument::Xhtml::start(std::string_view name, const char** attributes)
{
    // Events pass through the filters in a fixed order: note recording, skipping, too deep, SVG,
    // and then the element itself. Inside a note, each element is stored with copies of its name
    // and attributes. m_recordedBytes grows by their size plus 16 per element. m_recording counts
    // the depth, so end knows when the note closes.
    if (m_recording > 0) {
        Recorded& event = m_notes.back().events.emplace_back(Recorded { Recorded::Type::Start, std::string(name), {} });
        for (const char** a = attributes; a && a[0]; a += 2) {
            event.attributes.emplace_back(a[0]);
            event.attributes.emplace_back(a[1]);
            m_recordedBytes += std::strlen(a[1]);
        }
        m_recordedBytes += name.size() + 16;
        ++m_recording;
        return;
    }
    // A skipped subtree only counts its depth. end lowers the same counter, so skipping ends with
    // the skipped element's own end tag.
    if (m_skip > 0) {
        ++m_skip;
        return;
    }
    // Deeper than any book nests, elements count for nothing: their text
    // goes to the deepest one kept.
    if (m_tooDeep > 0 || m_open.size() >= MaxDepth) {
        ++m_tooDeep;
        return;
    }
    const std::string local = lowerAscii(localPart(name));

    Open open;
    open.name = local;
    open.id = std::string(attributeValue(attributes, "id"));
    open.classes = std::string(attributeValue(attributes, "class"));
    // An a with only a name attribute uses that attribute as its id.
    if (open.id.empty() && local == "a")
        open.id = std::string(attributeValue(attributes, "name"));

    // Inside SVG, elements other than image are kept as transparent entries so that end's pop
    // stays balanced. An image falls through and is read as a picture.
    if (m_svg > 0) {
        // Inside a picture drawn in SVG only its bitmaps show.
        ++m_svg;
        if (local != "image") {
            open.kind = Kind::Transparent;
            keep(std::move(open));
            return;
        }
    }

    // Elements in the head get no CSS, since nothing of theirs is shown.
    const CssStyle css = m_inHead ? CssStyle {} : cssFor(open, attributes);
    bool pre = false;
    open.kind = kindOf(local, attributes, css, pre);
    if (m_inHead && open.kind != Kind::Style && open.kind != Kind::Link)
        open.kind = Kind::Skip;

    // Footnotes go to the notes body, where a tap on their mark finds them.
    const std::string_view type = attributeValue(attributes, "epub-type");
    const std::string_view role = attributeValue(attributes, "role");
    // The way back from a note to its mark ("↩") is the reader's Back.
    if (local == "a" && (role == "doc-backlink" || holdsWord(type, "backlink"))) {
        m_skip = 1;
        return;
    }
    const bool note = (local == "aside" || local == "div" || local == "section" || local == "li" || local == "p")
        && (holdsWord(type, "footnote") || holdsWord(type, "endnote") || holdsWord(type, "rearnote")
            || holdsWord(type, "note") || role == "doc-footnote" || role == "doc-endnote");
    // A note is recorded instead of built only when nothing is being recorded or replayed
    // (m_recording 0), the size limit is not reached, and a part is open. Otherwise it is built in
    // place. Its own start event does not add to m_recordedBytes.
    if (note && m_recording == 0 && m_recordedBytes < MaxRecordedBytes && !m_open.empty()) {
        Note& kept = m_notes.emplace_back();
        kept.path = m_path;
        m_recording = 1;
        Recorded& event = kept.events.emplace_back(Recorded { Recorded::Type::Start, std::string(name), {} });
        for (const char** a = attributes; a && a[0]; a += 2) {
            event.attributes.emplace_back(a[0]);
            event.attributes.emplace_back(a[1]);
        }
        return;
    }

    // The row follows the final kind. A container whose table entry is not a container uses
    // ">div", for example span with display:block. A table container shown inline uses ">span", as
    // do unknown names and names without a row.
    const ElementKind* known = elementKind(local);
    std::string_view rowName = known ? known->row : std::string_view(">span");
    if (open.kind == Kind::Container && (!known || known->kind != KContainer))
        rowName = ">div";
    if (open.kind == Kind::Inline && known && known->kind == KContainer)
        rowName = ">span";
    if (rowName.empty())
        rowName = ">span";
    open.style = m_document.m_context.styles.styleOf(rowName);
    if (!m_headingsMakeContents)
        open.style.flags &= ~StyleFlag::Title;
    open.pre = pre;

    // These kinds build no element of their own and return before styling and ids. Each is still
    // pushed on m_open, except Skip, which counts in m_skip, so the matching end pops it.
    switch (open.kind) {
    case Kind::Transparent:
        keep(std::move(open));
        return;
    case Kind::Head:
        m_inHead = true;
        keep(std::move(open));
        return;
    case Kind::Skip:
        m_skip = 1;
        return;
    case Kind::Style:
        m_styleText.clear();
        keep(std::move(open));
        return;
    case Kind::Link:
        linkStyleSheet(attributes);
        keep(std::move(open));
        return;
    case Kind::Svg:
        m_svg = 1;
        open.kind = Kind::Transparent;
        keep(std::move(open));
        return;
    case Kind::Break:
        // A br ends the line without keeping an empty paragraph.
        breakParagraph(false);
        keep(std::move(open));
        return;
    case Kind::Rule:
        // An hr ends the enclosing block's anonymous paragraph and adds an empty line; the element
        // itself builds nothing.
        if (Open* block = innermostBlock())
            closeAnonymous(*block);
        emitEmptyLine();
        keep(std::move(open));
        return;
    default:
        break;
    }

    styleElement(open, css);
    // The id key becomes the builder's id attribute and sets the Id flag. Without an id the flag
    // is cleared, even when the row carries it.
    std::string key = open.id.empty() ? std::string() : idKey(open.id);
    std::vector<const char*> builderAttributes;
    if (!key.empty()) {
        open.style.flags |= StyleFlag::Id;
        builderAttributes = { "id", key.c_str() };
    } else {
        open.style.flags &= ~StyleFlag::Id;
    }

    switch (open.kind) {
    case Kind::Picture: {
        std::string_view href = attributeValue(attributes, "src");
        if (href.empty())
            href = attributeValue(attributes, "href");
        const std::string path = picturePath(href);
        // A picture is kept as transparent, so end has nothing special to do for it. The builder
        // gets a complete image element with the internal href "#path" right away.
        open.kind = Kind::Transparent;
        if (path.empty()) {
            keep(std::move(open));
            return;
        }
        // A picture stands between paragraphs: text before it in its
        // paragraph ends there, and what follows goes on after it.
        if (m_builder.paragraphHasText())
            breakParagraph(true);
        else if (!m_builder.paragraphOpen())
            if (Open* block = innermostBlock())
                closeAnonymous(*block);
        const std::string href2 = "#" + path;
        builderAttributes.push_back("href");
        builderAttributes.push_back(href2.c_str());
        Open& kept = keep(std::move(open));
        emitStart(kept, "image", builderAttributes);
        emitEnd(kept);
        m_anyText = true;
        return;
    }
    case Kind::Container:
    case Kind::Paragraph: {
        // Opening a block ends any anonymous paragraph in the enclosing block, so text written
        // before the block stays apart from it.
        if (Open* block = innermostBlock())
            closeAnonymous(*block);
        // A list resets its counter. Each li takes the next number of the nearest enclosing list:
        // the third li of an ol gets "3. ", and an li of a ul gets a bullet. The marker waits in
        // m_pendingMarker until the li's first paragraph opens.
        if (local == "ol" || local == "ul") {
            open.ordered = local == "ol";
            open.listCounter = 0;
        }
        if (local == "li") {
            for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
                if (it->name == "ol" || it->name == "ul") {
                    ++it->listCounter;
                    m_pendingMarker = it->ordered ? std::to_string(it->listCounter) + ". " : "\u2022 ";
                    break;
                }
            }
        }
        // m_pre counts nested preformatted blocks; text is read as preformatted while it is above
        // zero.
        if (open.pre)
            ++m_pre;
        Open& kept = keep(std::move(open));
        emitStart(kept, kept.name.c_str(), builderAttributes);
        // A paragraph writes the pending marker now. A container writes it when ensureParagraph
        // opens its first anonymous paragraph.
        if (kept.kind == Kind::Paragraph)
            writeMarker();
        return;
    }
    case Kind::Anchor: {
        const std::string_view href = attributeValue(attributes, "href");
        ensureParagraph();
        // An a without href is only a target. It becomes a span carrying the anchor's id and any
        // CSS formatting, but none of the link row's own look.
        if (href.empty()) {
            open.kind = Kind::Inline;
            const ElementStyle& span = m_document.m_context.styles.styleOf(std::string_view(">span"));
            const std::uint32_t kept = open.style.flags & (StyleFlag::Id | StyleFlag::Formatted);
            ElementStyle plain = span;
            plain.flags |= kept;
            if (kept & StyleFlag::Formatted) {
                plain.size = open.style.size;
                plain.bold = open.style.bold;
                plain.italic = open.style.italic;
                plain.underline = open.style.underline;
            }
            open.style = plain;
            Open& inlined = keep(std::move(open));
            emitStart(inlined, "span", builderAttributes);
            return;
        }
        const std::string target = linkTarget(href);
        // A note reference is passed to the builder with type="note".
        const bool noteReference = holdsWord(type, "noteref") || role == "doc-noteref";
        builderAttributes.push_back("href");
        builderAttributes.push_back(target.c_str());
        if (noteReference) {
            builderAttributes.push_back("type");
            builderAttributes.push_back("note");
        }
        Open& kept = keep(std::move(open));
        emitStart(kept, "a", builderAttributes);
        return;
    }
    case Kind::Inline:
    default: {
        ensureParagraph();
        Open& kept = keep(std::move(open));
        emitStart(kept, kept.name.c_str(), builderAttributes);
        return;
    }
    }
}

// Undoes start through the same filters in the same order, so each start is matched by one end.
// For a kept element it finishes what its kind needs, ends the builder element if it is still
// open, and pops m_open and the CSS path together.
void XmlDocument::Xhtml::end()
{
    if (m_recording > 0) {
        m_notes.back().events.push_back(Recorded { Recorded::Type::End, {}, {} });
        --m_recording;
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (m_tooDeep > 0) {
        --m_tooDeep;
        return;
    }
    // An end with nothing open is ignored.
    if (m_open.empty())
        return;
    // Lowered before the pop, so ending the svg element itself brings m_svg back to zero.
    if (m_svg > 0)
        --m_svg;
    Open& open = m_open.back();
    switch (open.kind) {
    case Kind::Head:
        m_inHead = false;
        break;
    case Kind::Style:
        // The style text becomes a page sheet only when it stays within MaxStyleSheetBytes.
        // m_pageSheets owns it and m_sheets lists it, and beginPart clears both.
        if (m_document.m_context.styles.publisherStyles() && m_styleText.size() <= MaxStyleSheetBytes) {
            auto sheet = std::make_unique<CssStyleSheet>();
            sheet->add(m_styleText);
            if (!sheet->empty()) {
                m_sheets.push_back(sheet.get());
                m_pageSheets.push_back(std::move(sheet));
            }
        }
        m_styleText.clear();
        break;
    case Kind::Container:
    case Kind::Paragraph:
        // Ending a block also ends its anonymous paragraph, and ending a pre block lowers m_pre.
        closeAnonymous(open);
        if (open.pre)
            --m_pre;
        break;
    default:
        break;
    }
    // builderOpen is already false when closeAnonymous or breakParagraph ended the element
    // earlier.
    if (open.builderOpen)
        emitEnd(open);
    m_open.pop_back();
    m_cssPath.pop_back();
}

void XmlDocument::Xhtml::text(std::string_view data)
{
    // Text goes through the same filters as elements. It is recorded inside a note and collected
    // as CSS inside a style element. It is dropped while skipping, in the head, in SVG, or with no
    // part open.
    if (m_recording > 0) {
        m_notes.back().events.push_back(Recorded { Recorded::Type::Text, std::string(data), {} });
        m_recordedBytes += data.size();
        return;
    }
    if (!m_open.empty() && m_open.back().kind == Kind::Style) {
        if (m_styleText.size() <= MaxStyleSheetBytes)
            m_styleText.append(data);
        return;
    }
    if (m_skip > 0 || m_inHead || m_svg > 0 || m_open.empty())
        return;
    // Each newline breaks the paragraph and keeps empty lines. Carriage returns are dropped. A
    // space becomes a no-break space and a tab four of them, so nothing is collapsed. Example: "a
    // b\n\nc" gives a line "a", two no-break spaces, "b", then an empty line, then "c".
    if (m_pre > 0) {
        // Preformatted text keeps its lines and its spaces.
        std::string line;
        auto flush = [&] {
            if (line.empty())
                return;
            ensureParagraph();
            m_builder.characterData(line);
            m_anyText = true;
            line.clear();
        };
        for (char c : data) {
            if (c == '\n') {
                flush();
                breakParagraph(true);
            } else if (c == '\r') {
                continue;
            } else if (c == ' ') {
                line += "\u00A0";
            } else if (c == '\t') {
                line += "\u00A0\u00A0\u00A0\u00A0";
            } else {
                line.push_back(c);
            }
        }
        flush();
        return;
    }
    // Space between blocks does not open a paragraph. Once a paragraph is open, spaces are passed
    // on, so words at element boundaries stay apart.
    if (!m_builder.paragraphOpen()) {
        if (isSpaceOnly(data))
            return;
        ensureParagraph();
    }
    m_builder.characterData(data);
    // Only text that is not space counts toward the no-text check in load.
    if (!isSpaceOnly(data))
        m_anyText = true;
}

// --- The builder's side ------------------------------------------------------------

XmlDocument::Xhtml::Open& XmlDocument::Xhtml::keep(Open&& open)
{
    // m_open and m_cssPath grow and shrink together. The returned reference is valid only until
    // the next push to m_open, since the vector may reallocate.
    Open& kept = m_open.emplace_back(std::move(open));
    m_cssPath.push_back(CssElement { kept.name, kept.id, kept.classes });
    return kept;
}

void XmlDocument::Xhtml::emitStart(Open& open, const char* name, std::vector<const char*> attributes)
{
    // The attribute list is taken by value so the ending null can be appended.
    attributes.push_back(nullptr);
    m_builder.startElementWith(open.style, name, attributes.data());
    open.builderOpen = true;
}

void XmlDocument::Xhtml::emitEnd(Open& open)
{
    m_builder.endElement("");
    open.builderOpen = false;
}

void XmlDocument::Xhtml::emitEmptyLine()
{
    const char* none[] = { nullptr };
    // Written as a complete element, so it never stays open.
    m_builder.startElementWith(m_emptyLineRow, "empty-line", none);
    m_builder.endElement("");
}

XmlDocument::Xhtml::Open* XmlDocument::Xhtml::innermostBlock()
{
    // Returns the nearest container or paragraph, possibly the section at the bottom of m_open; it
    // is null only when m_open is empty.
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        if (it->kind == Kind::Container || it->kind == Kind::Paragraph)
            return &*it;
    }
    return nullptr;
}

void XmlDocument::Xhtml::ensureParagraph()
{
    // Opens an anonymous paragraph in the innermost block when text or an inline element needs
    // one. The block's anonymous flag ties that paragraph to it, so ending the block or opening a
    // new block inside it ends the paragraph. Nothing opens without a block, or when the block
    // already has one.
    if (m_builder.paragraphOpen())
        return;
    Open* block = innermostBlock();
    if (!block || block->anonymous)
        return;
    const char* none[] = { nullptr };
    m_builder.startElementWith(m_anonymousRow, "p", none);
    block->anonymous = true;
    writeMarker();
}

void XmlDocument::Xhtml::writeMarker()
{
    if (m_pendingMarker.empty())
        return;
    const std::string marker = std::move(m_pendingMarker);
    m_pendingMarker.clear();
    m_builder.characterData(marker);
}

void XmlDocument::Xhtml::closeAnonymous(Open& block)
{
    if (!block.anonymous)
        return;
    // The inline elements opened inside it end with it; what they format
    // after the block that ends it shows plain.
    for (auto it = m_open.rbegin(); it != m_open.rend() && &*it != &block; ++it) {
        if (it->builderOpen)
            emitEnd(*it);
    }
    m_builder.endElement("");
    block.anonymous = false;
}

void XmlDocument::Xhtml::breakParagraph(bool keepEmpty)
{
    // With no paragraph or block open, a break is an empty line. In a paragraph that has no text
    // yet, it adds an empty line as well.
    Open* block = innermostBlock();
    if (!m_builder.paragraphOpen() || !block) {
        emitEmptyLine();
        return;
    }
    if (!m_builder.paragraphHasText()) {
        if (keepEmpty || !m_builder.paragraphHasText())
            emitEmptyLine();
        return;
    }
    // The inline elements inside the paragraph end with its line and begin
    // again on the next, without their ids, which lead to the first.
    std::vector<Open*> inlines;
    for (auto it = m_open.rbegin(); it != m_open.rend() && &*it != block; ++it) {
        if (it->builderOpen) {
            emitEnd(*it);
            inlines.push_back(&*it);
        }
    }
    const char* none[] = { nullptr };
    // Otherwise the line is split. An anonymous paragraph is ended and reopened. A p or heading is
    // ended and started again without id, title flag or margins, and with indent 0 unless
    // inherited, so only its first piece is a target or contents entry. In any other block a new
    // anonymous paragraph opens.
    if (block->anonymous) {
        m_builder.endElement("");
        m_builder.startElementWith(m_anonymousRow, "p", none);
    } else if (block->kind == Kind::Paragraph && block->builderOpen) {
        emitEnd(*block);
        block->style.flags &= ~(StyleFlag::Id | StyleFlag::Title | StyleFlag::EmptyLineBefore | StyleFlag::EmptyLineAfter);
        if (block->style.first != StyleInherit)
            block->style.first = 0;
        emitStart(*block, block->name.c_str(), {});
    } else {
        m_builder.startElementWith(m_anonymousRow, "p", none);
        block->anonymous = true;
    }
    // The inline elements are reopened outermost first, the reverse of the order they were ended
    // in.
    for (auto it = inlines.rbegin(); it != inlines.rend(); ++it) {
        (*it)->style.flags &= ~StyleFlag::Id;
        emitStart(**it, (*it)->name.c_str(), {});
    }
}

// --- The load's entry ----------------------------------------------------------------

bool XmlDocument::loadXhtml(std::int32_t encoding, const XhtmlBook& book)
{
    // Refuses when a parser is running or a book is already loaded. Without a given encoding, the
    // document is labelled with the UTF-8 code page, matching the UTF-8 text the parts are read
    // as. m_loaded is set only when the reading found text.
    if (m_parser || m_loaded)
        return false;
    setEncoding(encoding >= 0 ? encoding : codePageTable().indexOfCodePage(65001));
    m_sourceEncoding = SourceEncoding::Utf8;
    Builder builder(*this);
    Xhtml reading(*this, builder, book, encoding);
    if (!reading.load())
        return false;
    m_loaded = true;
    return true;
}

}
