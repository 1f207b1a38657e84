// The FictionBook loader: expat's handlers and the load loop of XmlDocument.

#include "document/XmlDocument.h"

#include "document/ElementStyle.h"
#include "document/StyleTable.h"
#include "document/StyleTableScan.h"
#include "encodings/CodePageTable.h"
#include "encodings/Utf.h"
#include "platform/ErrorReporter.h"
#include "reading/FileState.h"
#include "sources/ByteStream.h"
#include "sources/DataSource.h"
#include "sources/ProgressSink.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace zelbo {

namespace {

// Only a stylesheet element whose type attribute equals this string exactly feeds the embedded
// style reader; any other stylesheet element is still tracked so that its end keeps the depth
// count balanced.
constexpr std::string_view StylesheetType = "text/x-zb-stylesheet-1";
// The parser is created with "|" as its namespace separator, so a namespaced attribute reaches the
// handlers as namespace URI, bar, local name, and is matched here by that whole string.
constexpr char XLinkHref[] = "http://www.w3.org/1999/xlink|href";
// Upper bound for each indent before packing: packIndents gives each indent ten bits, and 500 fits
// well inside them.
constexpr std::int32_t MaxIndent = 500;
// Characters of a style name past this count are dropped, so a long name in the stylesheet text
// cannot grow without limit.
constexpr std::size_t MaxStyleNameLength = 127;

// Expat's memory comes from the document's private heap. Its memory functions
// take no context, so each block starts with the heap it came from (freeing and
// resizing find it there), and new blocks come from the heap of the document
// whose parser is being called.
thread_local PrivateHeap* t_parserHeap = nullptr;
// The header is a multiple of max_align_t's alignment, so the pointer handed to the parser keeps
// whatever alignment the heap gave the block, while the header's front holds the owning heap
// pointer.
constexpr std::size_t HeapHeader = alignof(std::max_align_t);

// Allocation hook for the parser. The owning heap is taken from the thread-local set by
// ParserHeapScope; with no scope active it returns null, which the parser treats as an
// out-of-memory failure.
void* parserMalloc(std::size_t size)
{
    PrivateHeap* heap = t_parserHeap;
    // Guards the addition below: with a 16-byte header, a request of SIZE_MAX - 10 would otherwise
    // wrap round to a 5-byte block.
    if (!heap || size > SIZE_MAX - HeapHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(heap->tryAllocate(size + HeapHeader));
    if (!block)
        return nullptr;
    // The heap pointer is copied bytewise into the header rather than stored through a cast, so
    // neither alignment nor aliasing rules constrain it.
    std::memcpy(block, &heap, sizeof heap);
    return block + HeapHeader;
}

// Reads back the heap pointer that parserMalloc wrote at the start of a raw block.
PrivateHeap* heapOf(unsigned char* block)
{
    PrivateHeap* heap;
    std::memcpy(&heap, block, sizeof heap);
    return heap;
}

// Resizing follows realloc's contract. The heap comes from the block's own header, not from the
// thread-local, so a block is always resized by the heap that allocated it.
void* parserRealloc(void* pointer, std::size_t size)
{
    // A null pointer means a fresh allocation, as with realloc.
    if (!pointer)
        return parserMalloc(size);
    // Same wrap-round guard as in parserMalloc.
    if (size > SIZE_MAX - HeapHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(pointer) - HeapHeader;
    // The header moves with the block's contents, so the stored heap pointer is still valid in the
    // moved block.
    auto* moved = static_cast<unsigned char*>(heapOf(block)->tryReallocate(block, size + HeapHeader));
    return moved ? moved + HeapHeader : nullptr;
}

// Freeing also finds its heap in the header, so it works even when no ParserHeapScope is active on
// this thread.
void parserFree(void* pointer)
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - HeapHeader;
    heapOf(block)->free(block);
}

// Passed to XML_ParserCreate_MM, so every allocation the parser makes goes through the three hooks
// above.
const XML_Memory_Handling_Suite ParserMemory { parserMalloc, parserRealloc, parserFree };

// Sets the heap for parser allocations on this thread for the scope's lifetime, then restores
// whatever was set before. Nested loads on one thread, and early returns or exceptions, therefore
// leave the thread-local as they found it.
class ParserHeapScope {
public:
    explicit ParserHeapScope(PrivateHeap& heap)
        : m_previous(std::exchange(t_parserHeap, &heap))
    {
    }
    ~ParserHeapScope() { t_parserHeap = m_previous; }

private:
    PrivateHeap* m_previous;
};

// The value of an attribute by its exact name, or null.
const char* attribute(const XML_Char** attributes, std::string_view name)
{
    // The parser gives attributes as a null-terminated array of name/value pairs, so the loop
    // steps two entries at a time. A null array gives null.
    for (const XML_Char** a = attributes; a && a[0]; a += 2) {
        if (name == a[0])
            return a[1];
    }
    return nullptr;
}

// The part of a parser name after the last namespace separator.
std::string_view localName(std::string_view name)
{
    // The last bar is taken: for "uri|href" the result is "href"; a name without a bar comes back
    // whole.
    auto bar = name.rfind('|');
    return bar == std::string_view::npos ? name : name.substr(bar + 1);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first, and only ASCII letters are folded, so other bytes must match
    // exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The encodings the parser knows itself, by the names it accepts.
enum class BuiltInEncoding { None, Utf8, Utf16, Utf16BE, Utf16LE, Latin1, Ascii };

// Maps an encoding name to one the parser decodes itself; None sends the decision to the
// unknown-encoding handler. Matching ignores ASCII case, so "utf-8" gives Utf8.
BuiltInEncoding builtInEncoding(std::string_view name)
{
    struct Known {
        std::string_view name;
        BuiltInEncoding encoding;
    };
    static constexpr Known known[] = {
        { "ISO-8859-1", BuiltInEncoding::Latin1 },
        { "US-ASCII", BuiltInEncoding::Ascii },
        { "UTF-8", BuiltInEncoding::Utf8 },
        { "UTF-16", BuiltInEncoding::Utf16 },
        { "UTF-16BE", BuiltInEncoding::Utf16BE },
        { "UTF-16LE", BuiltInEncoding::Utf16LE },
    };
    for (const Known& k : known) {
        if (equalsIgnoringAsciiCase(name, k.name))
            return k.encoding;
    }
    return BuiltInEncoding::None;
}

int clampIndent(std::int32_t indent)
{
    return std::clamp(indent, 0, MaxIndent);
}

// Packs the three clamped indents into ten-bit fields, first indent highest. For first 20, left
// 10, right 0: (20 << 20) | (10 << 10) = 20971520 + 10240 = 20981760. A negative indent becomes 0
// and 600 becomes 500.
std::uint32_t packIndents(const FormatState& format)
{
    return (static_cast<std::uint32_t>(clampIndent(format.first)) << 20)
        | (static_cast<std::uint32_t>(clampIndent(format.left)) << 10) | static_cast<std::uint32_t>(clampIndent(format.right));
}

}

// The state of one load, discarded when it ends.
struct XmlParseState {
    explicit XmlParseState(PrivateHeap& heap)
        : namedStyleIds(heap, true)
    {
    }

    // Characters counted so far in the open paragraph, including the spaces that run flags stand
    // for.
    std::int32_t paraChars { 0 };
    // Character offset of the next paragraph within the current body; reset to 0 when a body
    // starts.
    std::int32_t offset { 0 };
    std::uint32_t flags { 0 }; // InCdata, SpaceBefore, SpaceAfter
    // Formatting attributes of the last text or whitespace seen, compared with the current ones to
    // decide whether a pending space needs a run of its own.
    std::uint16_t lastAttributes { 0 };
    // True when the last run of the paragraph ends with a space counted in paraChars; it stops a
    // second space being added and lets closeParagraph trim the space.
    bool trailingSpace { false };
    FormatState format;
    FormatStack formatStack;
    // Depth of open paragraph elements; text is recorded only while this is above zero.
    std::int32_t openParagraphs { 0 };
    // Count of open stylesheet elements of the recognised type; their text goes to the style
    // reader while it is above zero.
    std::int32_t stylesheetDepth { 0 };
    std::int32_t contentDepth { 0 };
    std::int32_t sectionDepth { 0 };
    // Index of the first paragraph record of the title most recently opened, used by the contents
    // entry made at its end.
    std::int32_t titleStart { 0 };
    // Character position within the open paragraph where the current link's text begins.
    std::int32_t linkStart { 0 };
    const char16_t* linkTarget { nullptr };
    // Indexes in the run and link tables where the open paragraph's spans begin.
    std::uint32_t paraFirstRun { 0 };
    std::uint32_t paraFirstLink { 0 };
    std::int32_t paraRuns { 0 };
    std::uint32_t lastParagraphRun { 0 }; // the run the trailing-space rule trims
    // True only between the start and end of a binary element that had both an id and a content
    // type.
    bool inBinary { false };

    std::vector<ElementStyle> namedStyles;
    StringMap namedStyleIds;
    // Whether each open stylesheet element is of the recognised type.
    std::vector<bool> stylesheetKinds;
    // The row of every open element, so its end needs no second look-up.
    std::vector<const ElementStyle*> openRows;
    // The pseudo-elements' rows.
    const ElementStyle* linkRow { &findStyle(std::u16string_view(u">link")) };
    const ElementStyle* footnoteRow { &findStyle(std::u16string_view(u">footnote")) };
    const ElementStyle* keywordRow { &findStyle(std::u16string_view(u">keyword")) };

    // The embedded stylesheet reader.
    struct {
        std::u16string name;
        ElementStyle style;
        // Reader mode: 0 skips spaces before a name, 1 reads the name, 2 reads commands, 3 to 7
        // read a number for one field.
        int mode { 0 };
        // Digits read so far, capped at 1000000 so that further digits cannot overflow.
        std::int32_t number { 0 };
        bool negative { false };
    } sheet;

    // What the parser was told about the encoding, to follow the choice it
    // makes from the byte order mark and the declaration.
    bool protocolEncoding { false };
    bool ascii { false }; // the parser reads US-ASCII (decoded like ISO-8859-1)

    // An exception a handler caught; rethrown once the parser has returned.
    std::exception_ptr failure;

    std::u16string text; // scratch: normalised text of a run
    std::u16string delivered; // scratch: the parser's text of a run, as UTF-16
};

struct XmlDocument::Handlers {
    // The parser's user data is the loading document, set in load().
    static XmlDocument& document(void* data) { return *static_cast<XmlDocument*>(data); }

    // Handlers never let an exception unwind through the parser: it is kept,
    // the parser is stopped, and load() rethrows it.
    template<typename Body>
    static void guarded(void* data, Body body)
    {
        // Once one handler has failed, every later call returns at once, so nothing more is
        // recorded after the failure.
        XmlDocument& doc = document(data);
        if (doc.m_parseState->failure)
            return;
        try {
            body(doc, *doc.m_parseState);
        } catch (...) {
            doc.m_parseState->failure = std::current_exception();
            // A non-resumable stop makes XML_ParseBuffer return an error. load() checks the kept
            // exception before the status, so the exception is what the caller sees, not a
            // parse-error report.
            XML_StopParser(doc.m_parser, XML_FALSE);
        }
    }

    static void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        guarded(data, [&](XmlDocument& doc, XmlParseState& state) { onStartElement(doc, state, name, attributes); });
    }

    static void XMLCALL endElement(void* data, const XML_Char* name)
    {
        guarded(data, [&](XmlDocument& doc, XmlParseState& state) { onEndElement(doc, state, name); });
    }

    static void XMLCALL characterData(void* data, const XML_Char* text, int length)
    {
        guarded(data, [&](XmlDocument& doc, XmlParseState& state) {
            onCharacterData(doc, state, std::string_view(text, static_cast<std::size_t>(std::max(length, 0))));
        });
    }

    // CDATA marks only toggle a flag, which is copied into the attributes of each run read inside
    // the section.
    static void XMLCALL startCdata(void* data) { document(data).m_parseState->flags |= RunFlag::InCdata; }
    static void XMLCALL endCdata(void* data) { document(data).m_parseState->flags &= ~RunFlag::InCdata; }

    static void XMLCALL xmlDeclaration(void* data, const XML_Char*, const XML_Char* encoding, int)
    {
        XmlDocument& doc = document(data);
        // A protocol encoding overrides the declaration; so does a two-byte
        // encoding already seen in the first bytes for the name "UTF-16".
        if (doc.m_parseState->protocolEncoding || !encoding)
            return;
        // The declared name, such as "utf-16", is matched without regard to ASCII case.
        BuiltInEncoding declared = builtInEncoding(encoding);
        bool twoBytes = doc.m_sourceEncoding == SourceEncoding::Utf16LE || doc.m_sourceEncoding == SourceEncoding::Utf16BE;
        switch (declared) {
        case BuiltInEncoding::Utf16:
            if (!twoBytes)
                doc.m_sourceEncoding = SourceEncoding::Utf16BE;
            break;
        case BuiltInEncoding::None:
            break; // the unknown-encoding handler decides
        default:
            // Any other built-in name replaces the current choice; ASCII shares Latin-1's
            // decoding, and only the ascii flag tells them apart.
            doc.m_sourceEncoding = sourceEncodingOf(declared);
            doc.m_parseState->ascii = declared == BuiltInEncoding::Ascii;
            break;
        }
    }

    // Called by the parser for a name it cannot decode itself. Only code pages with a single-byte
    // table in the code-page table are accepted; for any other name the handler returns an error
    // and the parse fails.
    static int XMLCALL unknownEncoding(void* data, const XML_Char* name, XML_Encoding* info)
    {
        XmlDocument& doc = document(data);
        const CodePageTable& table = codePageTable();
        std::int32_t index = name ? table.indexOfName(name) : -1;
        const char16_t* map = index >= 0 ? table.singleByteTable(index) : nullptr;
        if (!map)
            return XML_STATUS_ERROR;
        // Each byte maps to one character, so no conversion callback is needed and none is given.
        for (int i = 0; i < 256; ++i)
            info->map[i] = map[i];
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        // Kept so that runs stored as byte ranges can later be decoded with the same table; the
        // document's encoding becomes the matched row.
        std::copy(map, map + 256, doc.m_byteMap);
        doc.m_sourceEncoding = SourceEncoding::ByteMap;
        doc.setEncoding(index);
        return XML_STATUS_OK;
    }

    // UTF-16 with no stated order counts as big-endian, and ASCII as Latin-1; every other value,
    // None included, gives UTF-8.
    static SourceEncoding sourceEncodingOf(BuiltInEncoding encoding)
    {
        switch (encoding) {
        case BuiltInEncoding::Utf16:
        case BuiltInEncoding::Utf16BE:
            return SourceEncoding::Utf16BE;
        case BuiltInEncoding::Utf16LE:
            return SourceEncoding::Utf16LE;
        case BuiltInEncoding::Latin1:
        case BuiltInEncoding::Ascii:
            return SourceEncoding::Latin1;
        default:
            return SourceEncoding::Utf8;
        }
    }

    // The parser looks at the first bytes for a byte order mark or the zero
    // bytes of UTF-16 before anything else, whatever it was told.
    static void sniff(XmlDocument& doc, const unsigned char* bytes, int count)
    {
        // Fewer than two bytes cannot show a mark, so the choice stays as it was.
        if (count < 2)
            return;
        SourceEncoding before = doc.m_sourceEncoding;
        // The first two bytes as one big-endian number: FE FF is a big-endian mark, FF FE a
        // little-endian one, 3C 00 a little-endian "<", and EF BB followed by BF the UTF-8 mark.
        unsigned pair = (unsigned { bytes[0] } << 8) | bytes[1];
        if (pair == 0xFEFF)
            doc.m_sourceEncoding = SourceEncoding::Utf16BE;
        else if (pair == 0xFFFE || pair == 0x3C00)
            doc.m_sourceEncoding = SourceEncoding::Utf16LE;
        else if (pair == 0xEFBB && count >= 3 && bytes[2] == 0xBF)
            doc.m_sourceEncoding = SourceEncoding::Utf8;
        else if (bytes[0] == 0)
            doc.m_sourceEncoding = SourceEncoding::Utf16BE;
        else if (bytes[1] == 0)
            doc.m_sourceEncoding = SourceEncoding::Utf16LE;
        // Any change means the ASCII setting taken from the protocol no longer applies.
        if (doc.m_sourceEncoding != before)
            doc.m_parseState->ascii = false;
    }

    // --- Records -------------------------------------------------------------

    static void addEmptyParagraph(XmlDocument& doc, XmlParseState& state)
    {
        // A record with no runs, links or formatting that does not advance the offset; it serves
        // for blank lines, for the gap after a body and as the description's end.
        doc.m_paragraphs.append(XmlParagraphRecord { 0, state.offset, 0, 0, 0 });
    }

    static void addPictureParagraph(XmlDocument& doc, XmlParseState& state, std::u16string_view id)
    {
        // The first field holds the pooled picture id instead of a run span, and the flag marks
        // the record as a picture; the caller advances the offset by PictureParagraphLength.
        doc.m_paragraphs.append(XmlParagraphRecord { doc.storeString(id), state.offset, 0, packIndents(state.format),
            (static_cast<std::uint32_t>(state.format.align) & 0xFF) | PictureFlag });
    }

    static void storeRun(XmlDocument& doc, XmlParseState& state, const TextRun& run, std::int32_t characters)
    {
        doc.m_runs.append(run);
        // Remembered so that closeParagraph can clear the trailing-space flag on exactly this run.
        state.lastParagraphRun = doc.m_runs.count() - 1;
        ++state.paraRuns;
        state.paraChars += characters;
    }

    // A run holding its own text: inline up to two characters, pooled beyond.
    static TextRun copiedRun(XmlDocument& doc, std::u16string_view text, std::uint32_t attributes)
    {
        auto length = static_cast<std::int32_t>(text.size());
        if (text.size() <= 2) {
            std::uint32_t packed = text.empty() ? 0 : text[0];
            if (text.size() == 2)
                packed |= std::uint32_t { text[1] } << 16;
            return TextRun { packed, length, attributes | RunFlag::InlineText };
        }
        return TextRun { doc.storeString(text), length, attributes | RunFlag::PooledText };
    }

    static void storeCopied(XmlDocument& doc, XmlParseState& state, std::u16string_view text)
    {
        // Only character attributes pass to the run, so generated text never carries the
        // pending-space or CDATA flags.
        storeRun(doc, state, copiedRun(doc, text, state.format.attributes & RunFlag::CharAttributes),
            static_cast<std::int32_t>(text.size()));
    }

    // --- Paragraphs ----------------------------------------------------------

    static void startAccumulating(XmlDocument& doc, XmlParseState& state)
    {
        // Clears whitespace pending from before the paragraph, so the paragraph never opens with a
        // space.
        state.flags &= ~(RunFlag::SpaceBefore | RunFlag::SpaceAfter);
        state.paraFirstRun = doc.m_runs.count();
        state.paraFirstLink = doc.m_links.count();
        state.paraRuns = 0;
        state.paraChars = 0;
        state.trailingSpace = false;
        // Setting lastAttributes to the current formatting stops the first text from producing a
        // separating space run.
        state.lastAttributes = static_cast<std::uint16_t>(state.format.attributes);
        // A link still open continues at the start of the new accumulation.
        if (state.linkTarget)
            state.linkStart = 0;
    }

    // Appends the record of the text accumulated since startAccumulating.
    static void closeParagraph(XmlDocument& doc, XmlParseState& state)
    {
        // A space at the very end of the paragraph is not shown: it is removed from the count and
        // from the last run's flags. A paragraph ending "Hello " counts 5 characters, not 6.
        if (state.trailingSpace) {
            --state.paraChars;
            doc.m_runs[state.lastParagraphRun].attributes &= ~RunFlag::SpaceAfter;
            state.trailingSpace = false;
        }
        // Text that normalises to nothing produces an empty record instead, so every paragraph
        // still gets exactly one record.
        if (state.paraRuns > 0 && state.paraChars > 0) {
            doc.m_paragraphs.append(XmlParagraphRecord {
                doc.packSpan(state.paraFirstRun, doc.m_runs.count() - state.paraFirstRun),
                state.offset,
                doc.packSpan(state.paraFirstLink, doc.m_links.count() - state.paraFirstLink),
                packIndents(state.format),
                static_cast<std::uint32_t>(state.format.align) & 0xFF,
            });
        } else {
            addEmptyParagraph(doc, state);
        }
        // The next paragraph starts where this one's characters end.
        state.offset += std::max(state.paraChars, 0);
    }

    // A paragraph element inside an open one (not expected in a book) ends the
    // open paragraph's text there, and the rest after the inner one becomes a
    // paragraph of its own, so no text is lost or repeated.
    static void beginParagraph(XmlDocument& doc, XmlParseState& state)
    {
        // Ends the open paragraph's text at this point before the inner paragraph starts its own
        // accumulation.
        if (state.openParagraphs > 0)
            closeParagraph(doc, state);
        ++state.openParagraphs;
        startAccumulating(doc, state);
    }

    static void endParagraph(XmlDocument& doc, XmlParseState& state)
    {
        // An end with no open paragraph is ignored.
        if (state.openParagraphs <= 0)
            return;
        closeParagraph(doc, state);
        // After an inner paragraph closes, the outer one resumes as a new accumulation.
        if (--state.openParagraphs > 0)
            startAccumulating(doc, state);
    }

    // --- Elements ------------------------------------------------------------

    static void applyRow(XmlParseState& state, const ElementStyle& row)
    {
        // Every applyRow in this file is later matched by a popFormat, which restores the
        // formatting that was in effect before it.
        applyStyle(state.format, state.formatStack, row);
    }

    static void popFormat(XmlParseState& state) { state.formatStack.pop(state.format); }

    static const char16_t* poolCopy(XmlDocument& doc, std::string_view utf8)
    {
        return doc.m_pool.copy(utf8ToUtf16(utf8));
    }

    static void onStartElement(XmlDocument& doc, XmlParseState& state, const XML_Char* name, const XML_Char** attributes)
    {
        // Pushed for every element, so onEndElement pops the same row without looking the name up
        // again.
        const ElementStyle& row = findStyle(std::string_view(name));
        state.openRows.push_back(&row);
        const std::uint32_t flags = row.flags;

        // The first body is preceded by an empty sentinel record. The body's own first paragraph
        // is the record count after that sentinel, and its paragraph count is filled in at its
        // end.
        if (flags & StyleFlag::TextBody) {
            if (doc.m_bodies.empty())
                addEmptyParagraph(doc, state); // the sentinel that ends the description
            const char* bodyName = attribute(attributes, "name");
            doc.m_bodies.append(BodyEntry { static_cast<std::int32_t>(doc.m_paragraphs.count()), 0,
                bodyName ? poolCopy(doc, bodyName) : u"" });
            state.offset = 0;
        }
        if (flags & StyleFlag::Content)
            ++state.contentDepth;
        if (flags & StyleFlag::SectionLevel)
            ++state.sectionDepth;
        if (flags & StyleFlag::EmptyLineBefore)
            addEmptyParagraph(doc, state);
        // Formatting is applied before any paragraph is started below, so the paragraph record
        // takes the element's indents and alignment.
        if (flags & StyleFlag::Formatted)
            applyRow(state, row);
        if (flags & StyleFlag::NamedStyle) {
            std::uint32_t index = 0;
            const char* styleName = attribute(attributes, "name");
            // A name defined earlier in the embedded stylesheet selects its style. An unknown or
            // missing name pushes the unchanged format, so the pop at the element's end stays
            // balanced.
            if (styleName && state.namedStyleIds.find(utf8ToUtf16(styleName), index))
                applyRow(state, state.namedStyles[index]);
            else
                state.formatStack.push(state.format);
        }
        if (flags & StyleFlag::Stylesheet) {
            const char* type = attribute(attributes, "type");
            bool recognised = type && StylesheetType == type;
            // An entry is pushed even for an unrecognised type, so the end can tell whether to
            // lower stylesheetDepth.
            state.stylesheetKinds.push_back(recognised);
            // Reader state is reset only when the outermost recognised stylesheet opens.
            if (recognised && ++state.stylesheetDepth == 1) {
                state.sheet.name.clear();
                state.sheet.style = ElementStyle {};
                state.sheet.mode = 0;
            }
        }
        // Records the index of the record the title's first paragraph will take.
        if (flags & StyleFlag::Title)
            state.titleStart = static_cast<std::int32_t>(doc.m_paragraphs.count());
        if (flags & StyleFlag::Id) {
            const char* id = attribute(attributes, "id");
            if (id && *id) {
                const char16_t* key = poolCopy(doc, id);
                // The id refers to the index of the next paragraph record, the first one this
                // element produces.
                doc.m_ids.findOrAdd(key, true, false)->value = doc.m_paragraphs.count();
            }
        }
        if (flags & StyleFlag::Link) {
            const char* type = attribute(attributes, "type");
            // A link of type "note" takes the footnote style, any other link the link style;
            // either one is popped at the link's end.
            applyRow(state, type && std::string_view(type) == "note" ? *state.footnoteRow : *state.linkRow);
            const char* href = attribute(attributes, XLinkHref);
            state.linkTarget = href ? poolCopy(doc, href) : nullptr;
            // Link positions are relative to the start of the paragraph's text.
            state.linkStart = state.paraChars;
        }
        // Paragraph elements count only inside content, but a description heading always starts a
        // one-line paragraph.
        if ((state.contentDepth > 0 && (flags & StyleFlag::Paragraph)) || (flags & StyleFlag::DescriptionHeading))
            beginParagraph(doc, state);
        if (flags & (StyleFlag::DescriptionHeading | StyleFlag::DescriptionItem))
            descriptionLine(doc, state, name, attributes, flags);
        if (flags & StyleFlag::Binary) {
            const char* id = attribute(attributes, "id");
            const char* contentType = attribute(attributes, "content-type");
            // A binary without both an id and a content type is skipped: inBinary stays false, so
            // its text is not kept.
            if (id && contentType) {
                state.inBinary = true;
                const char16_t* key = poolCopy(doc, id);
                doc.m_binaries.append(
                    BinaryRecord { key, poolCopy(doc, contentType), 0, static_cast<std::int32_t>(doc.m_runs.count()) });
                doc.m_binaryIds.findOrAdd(key, true, false)->value = doc.m_binaries.count() - 1;
            }
        }
        if (flags & StyleFlag::Picture) {
            const char* href = attribute(attributes, XLinkHref);
            // Only local references starting with '#' give a picture; the id is stored without the
            // '#'.
            if (href && href[0] == '#') {
                addPictureParagraph(doc, state, utf8ToUtf16(href + 1));
                state.offset += PictureParagraphLength;
            }
        }
    }

    // The description's lines: a category heading alone, or an item: an
    // indent, its name in the keyword style, its attributes, ": " and then
    // the item's own text.
    static void descriptionLine(
        XmlDocument& doc, XmlParseState& state, const XML_Char* name, const XML_Char** attributes, std::uint32_t flags)
    {
        // An item outside any open paragraph produces no text.
        if (state.openParagraphs <= 0)
            return;
        bool item = flags & StyleFlag::DescriptionItem;
        if (item)
            storeCopied(doc, state, u"\u00A0\u00A0");
        applyRow(state, *state.keywordRow);
        // The keyword is the element's local name, the part after the namespace separator.
        std::u16string keyword = utf8ToUtf16(localName(name));
        auto keywordLength = static_cast<std::int32_t>(keyword.size());
        // Unlike copiedRun, the keyword is always pooled, whatever its length.
        storeRun(doc, state,
            TextRun { doc.storeString(keyword), keywordLength,
                (state.format.attributes & RunFlag::CharAttributes) | RunFlag::PooledText },
            keywordLength);
        popFormat(state);
        // Attributes are listed as separate runs: one attribute lang="en" gives " (", "lang", "=",
        // "en" and ")".
        if (item && attributes && attributes[0]) {
            storeCopied(doc, state, u" (");
            for (const XML_Char** a = attributes; a[0]; a += 2) {
                if (a != attributes)
                    storeCopied(doc, state, u" ");
                storeCopied(doc, state, utf8ToUtf16(localName(a[0])));
                storeCopied(doc, state, u"=");
                storeCopied(doc, state, utf8ToUtf16(a[1]));
            }
            storeCopied(doc, state, u")");
        }
        if (flags & StyleFlag::DescriptionHeading) {
            endParagraph(doc, state);
        } else {
            storeCopied(doc, state, u": ");
            // The ": " already separates the item's text, as a trailing space
            // would: whitespace before that text adds no second space.
            state.trailingSpace = true;
            state.lastAttributes = static_cast<std::uint16_t>(state.format.attributes);
        }
    }

    static void onEndElement(XmlDocument& doc, XmlParseState& state, const XML_Char* name)
    {
        // Progress is reported at each element end as the byte position reached in the source.
        if (ProgressSink* progress = doc.progress())
            progress->report(static_cast<std::uint32_t>(XML_GetCurrentByteIndex(doc.m_parser)));

        // The parser pairs every end with its start.
        const ElementStyle* row;
        // The row pushed at the element's start; the name is looked up only if the stack is
        // unexpectedly empty.
        if (!state.openRows.empty()) {
            row = state.openRows.back();
            state.openRows.pop_back();
        } else {
            row = &findStyle(std::string_view(name));
        }
        const std::uint32_t flags = row->flags;

        // The paragraph is closed before the formatting pops below, so its record keeps the
        // indents and alignment in force inside the element.
        if (state.contentDepth > 0 && (flags & StyleFlag::Paragraph))
            endParagraph(doc, state);
        if (flags & StyleFlag::NamedStyle)
            popFormat(state);
        if ((flags & StyleFlag::Stylesheet) && !state.stylesheetKinds.empty()) {
            if (state.stylesheetKinds.back())
                --state.stylesheetDepth;
            state.stylesheetKinds.pop_back();
        }
        if (flags & StyleFlag::Formatted)
            popFormat(state);
        if (flags & StyleFlag::Link) {
            if (state.linkTarget) {
                // The link record holds its start within the paragraph and its length: a link
                // opened at character 10 and closed at 25 is 15 long. Closing before the paragraph
                // ends keeps it inside that paragraph's link span.
                doc.m_links.append(LinkRecord { state.linkStart, std::max(state.paraChars - state.linkStart, 0), state.linkTarget });
                state.linkTarget = nullptr;
            }
            popFormat(state);
        }
        if (flags & StyleFlag::SectionLevel)
            --state.sectionDepth;
        // An element with this style flag leaves a pending space for the text that follows it.
        if (flags & StyleFlag::SpaceAfter)
            state.flags |= RunFlag::SpaceBefore;
        // Only titles inside sections make contents entries, and only when the document has a
        // contents target.
        if ((flags & StyleFlag::Title) && !doc.m_bodies.empty() && state.sectionDepth > 0 && doc.contentsTarget()) {
            auto body = static_cast<std::int32_t>(doc.m_bodies.count() - 1);
            // Paragraph positions are relative to the body: with the body starting at record 6 and
            // the title at 20, the entry points to 14, and a title that ended at record 22 spans
            // 2.
            std::int32_t p = state.titleStart - doc.m_bodies[static_cast<std::uint32_t>(body)].firstParagraph;
            doc.contentsTarget()->addEntry(p, static_cast<std::int32_t>(doc.m_paragraphs.count()) - state.titleStart, body,
                std::u16string_view {}, Position { p, 0, body }, 0, state.sectionDepth);
        }
        if (flags & StyleFlag::EmptyLineAfter)
            addEmptyParagraph(doc, state);
        if (flags & StyleFlag::Content)
            --state.contentDepth;
        if (flags & StyleFlag::TextBody) {
            if (!doc.m_bodies.empty()) {
                BodyEntry& body = doc.m_bodies[doc.m_bodies.count() - 1];
                // The body's count is set before the closing empty record is added, so that record
                // lies outside the body.
                body.count = static_cast<std::int32_t>(doc.m_paragraphs.count()) - body.firstParagraph;
            }
            addEmptyParagraph(doc, state);
        }
        if ((flags & StyleFlag::Binary) && state.inBinary) {
            state.inBinary = false;
            BinaryRecord& binary = doc.m_binaries[doc.m_binaries.count() - 1];
            // The binary's runs are those appended since its start.
            binary.runCount = static_cast<std::int32_t>(doc.m_runs.count()) - binary.firstRun;
        }
    }

    // --- Text ----------------------------------------------------------------

    // Whether the parser's current event stands in the source with exactly the
    // text it delivered, so the run may be kept as a byte range: false for the
    // replacement text of an internal entity (whose byte range is the
    // reference, such as "&e;") and whenever in doubt.
    static bool sourceHolds(XmlDocument& doc, XmlParseState& state, std::string_view text)
    {
        // Any failure to get a consistent span answers false, so the text is copied instead.
        int offset = 0;
        int size = 0;
        // XML_GetInputContext gives the parser's buffer, the current event's offset in it, and the
        // buffer's size; the checks keep the span within that buffer.
        const char* context = XML_GetInputContext(doc.m_parser, &offset, &size);
        int count = XML_GetCurrentByteCount(doc.m_parser);
        if (!context || count <= 0 || offset < 0 || offset > size || count > size - offset)
            return false;
        const char* span = context + offset;
        // UTF-8 text is delivered straight from the parse buffer.
        if (doc.m_sourceEncoding == SourceEncoding::Utf8 && span == text.data()
            && static_cast<std::size_t>(count) == text.size())
            return true;
        // Otherwise decode the span as it would be read back and compare.
        state.delivered.clear();
        // The scratch strings are reused, so a comparison does not allocate afresh for every
        // event.
        appendUtf16(state.delivered, text);
        return doc.decodeSource(reinterpret_cast<const unsigned char*>(span), static_cast<std::size_t>(count),
                   state.flags & RunFlag::InCdata, state.text)
            && state.text == state.delivered;
    }

    // A run that points back into the source: the byte position of the current event and its byte
    // count, with no inline or pooled flag.
    static TextRun sourceRun(XmlDocument& doc, std::uint32_t attributes)
    {
        return TextRun { static_cast<std::uint32_t>(XML_GetCurrentByteIndex(doc.m_parser)),
            XML_GetCurrentByteCount(doc.m_parser), attributes };
    }

    static void onCharacterData(XmlDocument& doc, XmlParseState& state, std::string_view text)
    {
        // Stylesheet text is fed to the reader and still goes through the steps below.
        if (state.stylesheetDepth > 0)
            readStylesheet(state, text);
        // Whitespace-only pieces of a binary are skipped. Each remaining piece becomes a run of
        // its own, as a byte range where the source holds it and as a pooled copy otherwise.
        if (state.inBinary && text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            std::uint32_t attributes = state.flags & RunFlag::InCdata;
            if (sourceHolds(doc, state, text)) {
                doc.m_runs.append(sourceRun(doc, attributes));
            } else {
                std::u16string copy = utf8ToUtf16(text);
                doc.m_runs.append(
                    TextRun { doc.storeString(copy), static_cast<std::int32_t>(copy.size()), attributes | RunFlag::PooledText });
            }
        }
        // Text outside any paragraph is otherwise dropped.
        if (state.openParagraphs <= 0 || text.empty())
            return;

        // The length after normalisation, in UTF-16 units: whitespace (codes
        // below 33) trimmed at both ends and single spaces between words. A
        // UTF-8 byte starts a character unless it continues one (10xxxxxx);
        // four-byte characters take two units. Kept free of branches, as it
        // sees every byte of the book's text.
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t units = 0;
        // A leading non-whitespace byte starts the first word; each later
        // whitespace-to-non-whitespace step starts another.
        std::size_t words = !text.empty() && bytes[0] >= 33;
        for (std::size_t i = 0; i < text.size(); ++i) {
            unsigned b = bytes[i];
            // For "  a  bc ", the units are 3 and the words 2, so n = 3 + 1 = 4, the length of "a
            // bc". The bytes C3 A9 count 1; a four-byte character's F0 lead counts 2.
            units += static_cast<std::size_t>((b >= 33) & ((b & 0xC0) != 0x80)) + static_cast<std::size_t>(b >= 0xF0);
        }
        for (std::size_t i = 1; i < text.size(); ++i)
            words += static_cast<std::size_t>((bytes[i] >= 33) & (bytes[i - 1] < 33));
        auto n = static_cast<std::int32_t>(units + (words ? words - 1 : 0));

        const std::uint16_t current = static_cast<std::uint16_t>(state.format.attributes);
        if (n == 0) {
            // A whitespace-only piece becomes a pending space, but only once the paragraph has a
            // run: leading whitespace is dropped.
            if (state.paraRuns > 0) {
                state.flags |= RunFlag::SpaceBefore;
                state.lastAttributes = current;
            }
            return;
        }
        // A pending space between differently formatted texts is a run of its
        // own, in the formatting of the text before it; unless the last run
        // already ends with a space, which separates the texts enough.
        if ((state.flags & RunFlag::SpaceBefore) && state.lastAttributes != current && !state.trailingSpace) {
            // A bold word, then a newline in plain text, then an italic word: the space becomes a
            // one-character run in the newline's plain formatting, and the italic word adds no
            // space of its own.
            storeRun(doc, state, TextRun { u' ', 1, state.lastAttributes | RunFlag::InlineText }, 1);
            state.flags &= ~RunFlag::SpaceBefore;
            // It ends with a space: whitespace that opens this text adds none.
            state.trailingSpace = true;
        }
        // Leading whitespace counts as a space only after earlier runs in the paragraph.
        if (static_cast<unsigned char>(text.front()) < 33 && state.paraRuns > 0)
            state.flags |= RunFlag::SpaceBefore;
        // The run's count is its normalised length plus one for each flagged space: " foo " after
        // a run not ending in a space counts 3 + 1 + 1 = 5.
        std::int32_t characters = n;
        if (static_cast<unsigned char>(text.back()) < 33) {
            state.flags |= RunFlag::SpaceAfter;
            ++characters;
        }
        if (state.flags & RunFlag::SpaceBefore)
            ++characters;
        // The previous run's trailing space already separates the two, in
        // whatever formatting: never two spaces in a row.
        if (state.paraRuns > 0 && state.trailingSpace && (state.flags & RunFlag::SpaceBefore)) {
            state.flags &= ~RunFlag::SpaceBefore;
            --characters;
        }
        std::uint32_t attributes = (state.flags & (RunFlag::InCdata | RunFlag::SpaceBefore | RunFlag::SpaceAfter)) | current;

        TextRun run;
        // Only texts of five or more characters whose source bytes match are kept as byte ranges;
        // shorter texts are always copied.
        if (n >= 5 && sourceHolds(doc, state, text)) {
            run = sourceRun(doc, attributes);
        } else {
            normalise(text, state.text);
            run = copiedRun(doc, state.text, attributes);
        }
        storeRun(doc, state, run, characters);
        // The trailing-space state passes to the next text, and both flags clear so they apply to
        // this run only.
        state.trailingSpace = state.flags & RunFlag::SpaceAfter;
        state.flags &= ~(RunFlag::SpaceBefore | RunFlag::SpaceAfter);
        state.lastAttributes = current;
    }

    // Drops whitespace at both ends and turns each inner stretch into one space: "  a \n b  "
    // becomes "a b". The gap is written only before the next character, so a trailing space never
    // is.
    static void normalise(std::string_view text, std::u16string& out)
    {
        out.clear();
        std::size_t i = 0;
        bool gap = false;
        while (i < text.size()) {
            auto b = static_cast<unsigned char>(text[i]);
            if (b < 33) {
                gap = !out.empty();
                ++i;
                continue;
            }
            if (gap) {
                out.push_back(u' ');
                gap = false;
            }
            // decodeUtf8 advances i past the whole character.
            appendUtf16(out, decodeUtf8(text, i));
        }
    }

    // --- The embedded stylesheet ---------------------------------------------

    static void readStylesheet(XmlParseState& state, std::string_view text)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            // The reader keeps its mode and number in the parse state, so a name or number split
            // between two text events continues in the next one.
            char32_t c = decodeUtf8(text, i);
            if (c >= 0x10000)
                c = ReplacementCharacter; // outside the command set in any case
            stylesheetCharacter(state, static_cast<char16_t>(c));
        }
    }

    static void stylesheetCharacter(XmlParseState& state, char16_t c)
    {
        auto& sheet = state.sheet;
        // Number modes: digits accumulate and '-' marks the value negative wherever it appears.
        // Any other character ends the number, which is clamped to -100..100 and stored; that
        // character is then read as a command, so "F-12b" sets first to -12 and then bold.
        if (sheet.mode >= 3) {
            if (c >= u'0' && c <= u'9') {
                sheet.number = std::min(sheet.number * 10 + (c - u'0'), 1000000);
                return;
            }
            if (c == u'-') {
                sheet.negative = true;
                return;
            }
            std::int32_t value = sheet.negative ? -sheet.number : sheet.number;
            value = std::clamp(value, -100, 100);
            switch (sheet.mode) {
            case 3:
                sheet.style.first = value;
                break;
            case 4:
                sheet.style.left = value;
                break;
            case 5:
                sheet.style.right = value;
                break;
            case 6:
                sheet.style.size = static_cast<std::int8_t>(value);
                break;
            default:
                // Colour is limited further, to 0..7.
                sheet.style.color = static_cast<std::uint8_t>(std::clamp(value, 0, 7));
                break;
            }
            sheet.mode = 2;
        }
        switch (sheet.mode) {
        case 0:
            if (isWideSpace(c))
                return;
            // A name starts at the first character that is not a space and ends only at
            // whitespace, so a ';' before any space is part of the name.
            sheet.name.assign(1, c);
            sheet.mode = 1;
            return;
        case 1:
            if (isWideSpace(c))
                sheet.mode = 2;
            else if (sheet.name.size() < MaxStyleNameLength)
                sheet.name.push_back(c);
            return;
        default:
            break;
        }
        auto startNumber = [&](int mode) {
            sheet.mode = mode;
            sheet.number = 0;
            sheet.negative = false;
        };
        // Characters that are not commands, whitespace included, are ignored in command mode.
        switch (c) {
        case u'b':
            sheet.style.bold = 1;
            break;
        case u'B':
            sheet.style.bold = 0;
            break;
        case u'i':
            sheet.style.italic = 1;
            break;
        case u'I':
            sheet.style.italic = 0;
            break;
        case u'u':
            sheet.style.underline = 1;
            break;
        case u'U':
            sheet.style.underline = 0;
            break;
        case u'l':
            sheet.style.align = 0;
            break;
        case u'r':
            sheet.style.align = 1;
            break;
        case u'c':
            sheet.style.align = 2;
            break;
        case u'j':
            sheet.style.align = 4;
            break;
        case u'F':
            startNumber(3);
            break;
        case u'L':
            startNumber(4);
            break;
        case u'R':
            startNumber(5);
            break;
        case u'S':
            startNumber(6);
            break;
        case u'h':
            startNumber(7);
            break;
        case u';': {
            // Registers the style under its name at the next index in namedStyles, then resets the
            // reader for the next definition.
            auto index = static_cast<std::uint32_t>(state.namedStyles.size());
            state.namedStyleIds.findOrAdd(sheet.name, true, true)->value = index;
            state.namedStyles.push_back(sheet.style);
            sheet.name.clear();
            sheet.style = ElementStyle {};
            sheet.mode = 0;
            break;
        }
        default:
            break;
        }
    }
};

// Parses the whole stream once, filling the document's tables through the handlers. Returns false
// if a parser already exists or loading has finished, and on a parse or memory error; an exception
// thrown in a handler is rethrown from here.
bool XmlDocument::load(std::int32_t encoding)
{
    if (m_parser || m_loaded)
        return false;

    // The parse state lives on this stack frame; Release clears the document's pointer to it on
    // every way out, exceptions included.
    XmlParseState state(heap());
    m_parseState = &state;
    struct Release {
        XmlDocument& doc;
        ~Release() { doc.m_parseState = nullptr; }
    } release { *this };

    std::string protocol;
    if (encoding >= 0) {
        // The protocol encoding is the row's first alias when it has one, else its name; a name
        // the parser does not know goes to the unknown-encoding handler.
        if (const CodePageTable::Row* row = codePageTable().row(encoding))
            protocol = row->alias1 ? *row->alias1 : row->name;
    }

    // The scope is active before the parser is created, so the parser's own setup also allocates
    // from the document's heap.
    ParserHeapScope scope(heap());
    // The "|" separator is what localName and XLinkHref rely on.
    m_parser = XML_ParserCreate_MM(protocol.empty() ? nullptr : protocol.c_str(), &ParserMemory, "|");
    if (!m_parser)
        return false;
    XML_SetElementHandler(m_parser, Handlers::startElement, Handlers::endElement);
    XML_SetCharacterDataHandler(m_parser, Handlers::characterData);
    XML_SetCdataSectionHandler(m_parser, Handlers::startCdata, Handlers::endCdata);
    XML_SetUnknownEncodingHandler(m_parser, Handlers::unknownEncoding, this);
    XML_SetXmlDeclHandler(m_parser, Handlers::xmlDeclaration);
    // A book never makes the parser read another file or the network:
    // external entities and parameter entities are not loaded.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUserData(m_parser, this);
    // The document has no encoding row until the unknown-encoding handler or the end of the load
    // chooses one.
    setEncoding(-1);

    state.protocolEncoding = !protocol.empty();
    // With no protocol encoding the source is first taken as UTF-8; a protocol naming an unknown
    // encoding turns off sniffing, since the handler's table decides.
    BuiltInEncoding told = protocol.empty() ? BuiltInEncoding::Utf8 : builtInEncoding(protocol);
    bool sniffs = told != BuiltInEncoding::None;
    m_sourceEncoding = Handlers::sourceEncodingOf(told);
    state.ascii = told == BuiltInEncoding::Ascii;

    stream().seek(0);
    const int size = static_cast<int>(fileBufSize());
    bool first = true;
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, size);
        if (!buffer) {
            reportError("XML parser: Out of memory");
            return false;
        }
        // A read shorter than the buffer marks the last piece, so a failed read (counted as 0)
        // also ends the parse.
        int read = std::max(stream().read(buffer, size), 0);
        if (first && sniffs)
            Handlers::sniff(*this, static_cast<const unsigned char*>(buffer), read);
        first = false;
        bool final = read < size;
        XML_Status status = XML_ParseBuffer(m_parser, read, final);
        // Checked before the status, because a stopped parser also reports an error.
        if (state.failure)
            std::rethrow_exception(state.failure);
        if (status != XML_STATUS_OK) {
            XML_Error code = XML_GetErrorCode(m_parser);
            // The parser's column numbers start at 0, so one is added; on this path m_parser stays
            // set, and a later load() returns false.
            reportError("XML parse error: %s at line %d, column %d", XML_ErrorString(code),
                static_cast<int>(XML_GetCurrentLineNumber(m_parser)),
                static_cast<int>(XML_GetCurrentColumnNumber(m_parser)) + 1);
            return false;
        }
        if (final)
            break;
    }

    if (!m_bodies.empty()) {
        // The description becomes the last body: records 0 up to the one before the sentinel. With
        // the first body starting at 6, it spans records 0 to 4, a count of 5.
        m_bodies.append(BodyEntry { 0, m_bodies[0].firstParagraph - 1, u"#Description" });
    }
    // The row of the encoding the parser used, where the table has one.
    if (this->encoding() < 0) {
        // With no row chosen yet, the row is looked up by the code page number the switch pairs
        // with the decoding used; a UTF-16 source leaves the encoding unset.
        std::uint32_t codePage = 0;
        switch (m_sourceEncoding) {
        case SourceEncoding::Utf8:
            codePage = 65001;
            break;
        case SourceEncoding::Latin1:
            codePage = state.ascii ? 20127 : 28591;
            break;
        default:
            break;
        }
        if (codePage)
            setEncoding(codePageTable().indexOfCodePage(codePage));
    }
    // Source runs are read back with the document's own decoders, so the
    // parser's tables are not needed after the load.
    XML_ParserFree(m_parser);
    m_parser = nullptr;
    // Marks the document loaded, so any later call to load() returns false.
    m_loaded = true;
    return true;
}

}
