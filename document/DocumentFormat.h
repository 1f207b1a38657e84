#pragma once

#include "document/Document.h"
#include "document/DocumentContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zelbo {

class ByteStream;
class ContentsSink;
class ProgressSink;

// Format ids, stored with each book and offered by name when the user picks a
// format: 0..3 the plain-text layouts, 4 FictionBook XML, 5 EPUB, 6 HTML.
inline constexpr std::int32_t FormatCount = 7;
inline constexpr std::int32_t XmlFormat = 4;
inline constexpr std::int32_t EpubFormat = 5;
inline constexpr std::int32_t HtmlFormat = 6;

// What detection learns from the first bytes of a book. It is worked out once
// and shown to every format's probe.
struct FormatEvidence {
    // An XML declaration opens the bytes (after a UTF-8 byte order mark).
    bool xmlDeclaration { false };
    // The bytes, past a byte order mark and white space and read as UTF-16
    // when they are, open with markup and hold a FictionBook root element:
    // a FictionBook book without an XML declaration, or in UTF-16.
    bool fictionBookMarkup { false };
    // The plain-text layout the line ends and indentation suggest.
    std::int32_t textLayout { 2 };
    // The bytes open with an HTML document (or an XHTML one).
    bool htmlMarkup { false };
    // The bytes are the chapters of an EPUB book, as its source gives them.
    bool epubChapters { false };
};

// Everything one load reads from and writes to.
struct LoadRequest {
    const DocumentContext& context;
    ProgressSink* progress { nullptr };
    ByteStream& stream;
    // A code page table row, or -1 for automatic.
    std::int32_t encoding { -1 };
    // Receives the sections found, or nothing.
    ContentsSink* contents { nullptr };
};

// One row of the table of formats the reader loads.
struct DocumentFormat {
    std::int32_t id;
    std::string_view name;
    // How sure the format is that the evidence is its own: 0 not at all, 100
    // certain. The highest answer wins; the first row on a tie.
    int (*probe)(const FormatEvidence& evidence);
    // Loads the whole book into a document of this format. Nothing when the
    // bytes cannot be loaded as such; an exception of the load (out of memory,
    // a read error) goes to the caller.
    std::unique_ptr<Document> (*load)(const LoadRequest& request);
};

// The formats, by id.
std::span<const DocumentFormat> documentFormats();
// The row of a format id; null outside 0..FormatCount - 1.
const DocumentFormat* documentFormat(std::int32_t id);
// The name of a format id; "Invalid format ID" outside the table.
std::string_view formatName(std::int32_t id);

// The evidence of the first bytes of a book.
FormatEvidence examineBytes(const unsigned char* bytes, std::size_t count);
// The format whose probe is surest about the book's first 2048 bytes. Reads
// from position 0 and leaves the stream wherever the read ended. Never fails:
// no bytes at all give 2.
std::int32_t detectFormat(ByteStream& stream);
// The same over bytes already read.
std::int32_t detectFormat(const unsigned char* bytes, std::size_t count);

// The memory a book's index may take: its document's private heap, the XML
// parser's memory included, holds at most 64 MiB plus 16 bytes per byte of
// the book, and never more than 320 MiB. Real books need a fraction of it.
std::size_t indexBudget(std::uint32_t bookBytes);

// Loads a document of `format` from the stream into a private heap of its
// own, limited to the index budget of the stream's size. A book whose index
// would pass it, or that holds more characters in a body than a position can
// count, stops the load with LoadStopped (Reason::TooLarge). Nothing for a format id outside the table or a load that fails; an
// exception of the load goes to the caller, with the heap already released.
std::unique_ptr<Document> loadDocument(const DocumentContext& context, ProgressSink* progress, ByteStream& stream,
    std::int32_t format, std::int32_t encoding, ContentsSink* contents);

}
