#pragma once

#include "document/ChunkedArray.h"
#include "document/DocumentContext.h"
#include "document/LoadedDocument.h"
#include "document/Picture.h"
#include "document/StringMap.h"
#include "document/StringPool.h"
#include "document/XhtmlBook.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct XML_ParserStruct;

namespace zelbo {

class BinaryStream;

// Bits of TextRun::attributes above the character attribute word.
namespace RunFlag {
inline constexpr std::uint32_t InCdata = 1u << 24; // the source bytes are the inside of a CDATA section
inline constexpr std::uint32_t SpaceBefore = 1u << 25;
inline constexpr std::uint32_t PooledText = 1u << 26; // text indexes the document's pooled strings
inline constexpr std::uint32_t InlineText = 1u << 27; // text holds up to two characters itself
inline constexpr std::uint32_t SpaceAfter = 1u << 28;
inline constexpr std::uint32_t CharAttributes = 0xFFFF;
}

// A piece of paragraph (or binary) text. Text of five or more characters that
// stands in the file is kept only as its byte range there and decoded again
// when its paragraph is built.
struct TextRun {
    // PooledText: index of the string in the document's pooled strings;
    // InlineText: the first character in bits 0-15, the second in 16-31;
    // neither: the byte offset of the text in the source.
    std::uint32_t text;
    // Characters for pooled and inline text, source bytes otherwise. A soft
    // hyphen among the characters is no character of the paragraph: it
    // marks the one after it as a place to hyphenate.
    std::int32_t length;
    std::uint32_t attributes; // the character attribute word and RunFlag bits
};
static_assert(sizeof(TextRun) == 12);

// Bit 31 of XmlParagraphRecord::align: a picture paragraph.
inline constexpr std::uint32_t PictureFlag = 1u << 31;

// One paragraph of the book. `runs` and `links` are packed spans (see
// XmlDocument::unpackSpan). The record after a paragraph says where the next
// one starts, so every body ends with an empty sentinel record.
struct XmlParagraphRecord {
    std::uint32_t runs; // for a picture paragraph: the pooled-string index of its id
    std::int32_t start; // character offset of the paragraph within its body
    std::uint32_t links;
    std::uint32_t indents; // first-line in bits 20-29, left in 10-19, right in 0-9 (1/25 inch)
    std::uint32_t align; // alignment code in the low byte; PictureFlag
};
static_assert(sizeof(XmlParagraphRecord) == 20);

struct LinkRecord {
    std::int32_t start; // characters into the paragraph
    std::int32_t length;
    const char16_t* target; // the href as written ("#id" for internal targets), in the pool
};

struct BinaryRecord {
    const char16_t* id;
    const char16_t* contentType;
    std::int32_t runCount;
    std::int32_t firstRun; // the runs holding the element's base64 text
};

struct BodyEntry {
    std::int32_t firstParagraph; // absolute record index
    std::int32_t count; // records of the body, without its sentinel
    const char16_t* name; // in the pool; empty when the body had none
};

// Where a parse of a book broke, told by the load that reads it again.
struct XmlParseBreak {
    std::string error; // the parser's words for it; empty while nothing broke
    int line { 0 };
    int column { 0 };
};

// A FictionBook 2.0 book (format 4). `load` runs the XML parser over the
// stream once and keeps a compact index: text runs, paragraph records grouped
// into bodies, links, ids, binaries, and contents entries for section titles.
// Paragraphs are rebuilt on demand from their runs, reading long runs back
// from the source. Body 0 is the first `body` element; when the book has any
// body, the last body is "#Description", made of the records the book's
// description produced.
class XmlDocument final : public LoadedDocument {
public:
    static constexpr std::int32_t PictureParagraphLength = 32;

    // Builds empty tables in `heap`; nothing is parsed yet.
    // The context must outlive the document.
    XmlDocument(const DocumentContext& context, ProgressSink* progress, ByteStream& stream, ContentsSink* contentsTarget,
        std::unique_ptr<PrivateHeap> heap);
    ~XmlDocument() override;

    // Parses the whole stream. `encoding` is a code page table row, or -1 for
    // what the file declares. A parse error is reported ("XML parse error: %s
    // at line %d, column %d") and gives false; the caller then drops the
    // document. Out of memory throws.
    bool load(std::int32_t encoding);
    // The same load, for a caller that reads a broken book again with
    // loadRecovered: a parse error other than the parser's own limits (an
    // attack, no memory) is not reported but kept in `broke`, and gives
    // false; contents entries reach the target only once the load succeeded.
    bool load(std::int32_t encoding, XmlParseBreak& broke);
    // Reads a book whose parse broke (see load) again, into a fresh
    // document, through the HTML5 parser: as a browser would recover it,
    // each end tag closing the nearest open element of its name, and one
    // that closes none closing the innermost element when one of the two
    // names is an element of the style table and the other not (a misspelt
    // tag). Every text is copied into the document. Reports "XML parse
    // error: %s at line %d, column %d; the book was read as a browser
    // would". False, with nothing reported or given to the contents target,
    // when the book does not read so (no body with text, more memory than
    // the budget leaves); the caller then loads it as before, up to the
    // break.
    bool loadRecovered(std::int32_t encoding, const XmlParseBreak& broke);
    // Whether loadQuickly may read a book loaded with `encoding`: UTF-8, told
    // or left to the file.
    static bool readsQuickly(std::int32_t encoding);
    // The same load for the common case, without expat: a UTF-8 book that is
    // well formed and needs nothing but elements, attributes, text, the
    // predefined entities, character references, comments and CDATA. Gives
    // false as soon as the book holds anything else (an error, a document
    // type, another encoding); the tables are then half built, and the caller
    // drops this document and loads the book with `load` into a fresh one.
    // Contents entries reach the target only once the load succeeded.
    bool loadQuickly(std::int32_t encoding);
    // Loads a book whose text is XHTML or HTML (see XhtmlBook) into the same
    // tables: every part in order in body 0, its footnotes in a notes body,
    // its metadata as the description. A part expat reads whole keeps its
    // text in the source; a part expat refuses (HTML, or XHTML that is not
    // well formed) is read again by an HTML parser, as a browser would, and
    // its text is copied. `encoding` is a code page table row for a lone
    // HTML file, or -1 for what the bytes say. False, after a message, when
    // no part gives any text.
    bool loadXhtml(std::int32_t encoding, const XhtmlBook& book);

    void getParagraph(Paragraph& out, std::int32_t body, std::int32_t index) override;
    std::int32_t paragraphCount(std::int32_t body) const override;
    std::int32_t paragraphLength(std::int32_t body, std::int32_t index) const override;
    std::int32_t paragraphStart(std::int32_t body, std::int32_t index) const override;
    std::int32_t bodyLength(std::int32_t body) const override;
    std::int32_t paragraphAt(std::int32_t body, std::int32_t charOffset) const override;
    // Decodes the binary of `id` through the installed picture decoder and
    // keeps the bitmap in a cache of four; false without a decoder, without
    // such a binary, or when it does not decode.
    bool getPicture(const char16_t* id, std::int32_t hint, std::int32_t maxWidth, std::int32_t maxHeight,
        std::int32_t orientation, PictureRef& out) override;
    void flushPictures() override;
    std::size_t cachedPictureCount() const { return m_pictures.size(); }
    std::int32_t bodyCount() const override;
    std::u16string bodyName(std::int32_t body) const override;
    bool bodyNamedByBook(std::int32_t body) const override;
    // Resolves a link id (the part of a target after '#') to the start of the
    // paragraph that carries it.
    bool lookupWord(std::u16string_view id, Position& out) override;
    bool isLinkTarget(std::int32_t body, std::int32_t index) const override;

    // The base64 data of the binary with this id, and its content type; null
    // when there is none.
    std::unique_ptr<BinaryStream> openBinary(std::u16string_view id, std::u16string* contentType = nullptr);

    // The tables, read-only, for tests and tools.
    std::uint32_t runCount() const { return m_runs.count(); }
    const TextRun& run(std::uint32_t index) const { return m_runs[index]; }
    std::uint32_t recordCount() const { return m_paragraphs.count(); }
    const XmlParagraphRecord& record(std::uint32_t index) const { return m_paragraphs[index]; }
    std::uint32_t linkCount() const { return m_links.count(); }
    const LinkRecord& link(std::uint32_t index) const { return m_links[index]; }
    std::uint32_t binaryCount() const { return m_binaries.count(); }
    const BinaryRecord& binary(std::uint32_t index) const { return m_binaries[index]; }
    const BodyEntry& bodyEntry(std::int32_t body) const { return m_bodies[static_cast<std::uint32_t>(body)]; }
    const char16_t* pooledText(std::uint32_t index) const { return m_texts[index]; }
    // The first index and the count of a packed span of runs or links.
    void unpackSpan(std::uint32_t word, std::uint32_t& first, std::uint32_t& count) const;
    // Packs a span: the index in bits 0-21 and the count in bits 22-31; a span
    // that does not fit (1023 or more, or an index past 22 bits) goes to a
    // table of wide spans, and the word holds its index under the count 1023.
    std::uint32_t packSpan(std::uint32_t first, std::uint32_t count);

    // The text of a run as the parser delivered it (source runs decoded again,
    // without normalisation); false on a short read or a decoding error.
    bool runText(const TextRun& run, std::u16string& out);

    // How the bytes of the source decode, as the parser read them.
    enum class SourceEncoding : std::uint8_t { Utf8, Utf16LE, Utf16BE, Latin1, ByteMap };
    SourceEncoding sourceEncoding() const { return m_sourceEncoding; }

private:
    // Saves the tables and fills them back instead of a load.
    friend class XmlDocumentIndex;

    // The two halves of a load, private to the document like expat's
    // handlers they hold: Parser drives expat and follows the encoding it
    // reads, Builder turns its events into the tables.
    class Parser;
    class Builder;
    // Reads XHTML and HTML into the builder (XmlDocumentXhtml.cpp).
    class Xhtml;

    struct WideSpan {
        std::uint32_t first;
        std::uint32_t count;
    };

    struct PictureEntry {
        std::u16string id;
        std::shared_ptr<const Picture> bitmap;
        std::int32_t width { 0 };
        std::int32_t height { 0 };
        std::int32_t maxWidth { 0 };
        std::int32_t maxHeight { 0 };
        std::int32_t orientation { 0 };
    };

    // Runs a load with its contents entries held back, for the target to
    // get them only when it succeeds: a load that fails is followed by
    // another, and no entry may reach the target twice.
    bool holdingContents(const std::function<bool()>& load);
    bool validBody(std::int32_t body) const { return body >= 0 && static_cast<std::uint32_t>(body) < m_bodies.count(); }
    std::uint32_t storeString(std::u16string_view text);
    // Decodes source bytes as the parser read them, as XML content (or as
    // plain characters inside CDATA); false on a decoding error.
    bool decodeSource(const unsigned char* bytes, std::size_t count, bool inCdata, std::u16string& out);
    bool readSource(std::uint32_t offset, std::int32_t length, std::vector<unsigned char>& bytes);
    void removePicture(std::size_t index);

    const DocumentContext& m_context;
    ChunkedArray<TextRun> m_runs;
    ChunkedArray<XmlParagraphRecord> m_paragraphs;
    ChunkedArray<LinkRecord> m_links;
    ChunkedArray<BinaryRecord> m_binaries;
    StringPool m_pool;
    // Pooled strings referred to by a 32-bit index from runs and picture
    // records (a pointer does not fit their 32-bit fields).
    ChunkedArray<const char16_t*> m_texts;
    ChunkedArray<WideSpan> m_wideSpans;
    XML_ParserStruct* m_parser { nullptr }; // while loading; its memory is in the heap
    // Where the text m_parser reads starts in the source: a part of an XHTML
    // book is parsed on its own.
    std::uint64_t m_parseBase { 0 };
    // While the quick reader loads (without m_parser): where its current event
    // stands in the source, and its bytes in the read buffer.
    struct QuickEvent {
        std::uint64_t offset { 0 };
        int count { 0 };
        const char* bytes { nullptr };
    };
    QuickEvent m_quickEvent;
    ChunkedArray<BodyEntry> m_bodies;
    StringMap m_ids;
    StringMap m_binaryIds;
    // The records where ids lead, ascending.
    ChunkedArray<std::uint32_t> m_targets;

    SourceEncoding m_sourceEncoding { SourceEncoding::Utf8 };
    char16_t m_byteMap[256] {}; // for ByteMap: the code page the parser was taught

    static constexpr std::size_t PictureCacheCapacity = 4;
    // The picture cache, oldest first (the entry recycled when it is full).
    std::vector<PictureEntry> m_pictures;
    std::size_t m_pictureCapacity { PictureCacheCapacity };

    // Scratch buffers of paragraph building, kept to spare allocations.
    std::vector<unsigned char> m_bytes;
    std::u16string m_decoded; // text of inline and pooled runs
    std::u16string m_content; // decoded source runs
    std::u16string m_raw; // characters before references are resolved
    bool m_loaded { false };
};

}
