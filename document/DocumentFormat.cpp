#include "document/DocumentFormat.h"

#include "document/TextDocument.h"
#include "document/TextFormat.h"
#include "document/HtmlEncoding.h"
#include "document/XmlDocument.h"
#include "encodings/EncodingDetection.h"
#include "encodings/Utf.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"
#include "sources/EpubSource.h"
#include "sources/LoadStopped.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace zelbo {

namespace {

constexpr std::size_t DetectionBytes = 2048;
// When the first bytes hold no line end, detection reads on this far for the
// first one.
constexpr std::size_t LineEndSearchBytes = 64 * 1024;

bool hasLineEnd(const unsigned char* bytes, std::size_t count)
{
    return std::any_of(bytes, bytes + count, [](unsigned char byte) { return byte == '\n' || byte == '\r'; });
}

// UTF-16 text as the layout detection sees bytes: one byte per unit, the
// unit itself where it is a byte, a stand-in that is neither a line end nor a
// space where it is not. The byte order mark goes.
std::vector<unsigned char> narrowUtf16(const unsigned char* bytes, std::size_t count, bool bigEndian)
{
    std::vector<unsigned char> narrow;
    narrow.reserve(count / 2);
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        unsigned unit = bigEndian ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i];
        if (i == 0 && unit == 0xFEFF)
            continue;
        narrow.push_back(unit < 0x100 ? static_cast<unsigned char>(unit) : 0xFF);
    }
    return narrow;
}

template<std::int32_t Layout>
int probeTextLayout(const FormatEvidence& evidence)
{
    // Any bytes read as text; the layout the evidence suggests reads best.
    return evidence.textLayout == Layout ? 50 : 1;
}

int probeXml(const FormatEvidence& evidence)
{
    if (evidence.epubChapters || evidence.htmlMarkup)
        return 0;
    return evidence.xmlDeclaration ? 100 : evidence.fictionBookMarkup ? 90 : 0;
}

int probeEpub(const FormatEvidence& evidence)
{
    return evidence.epubChapters ? 200 : 0;
}

int probeHtml(const FormatEvidence& evidence)
{
    return evidence.htmlMarkup ? 100 : 0;
}

// Whether the text opens, past white space, with markup ('<') and holds the
// start of a FictionBook root element.
bool looksLikeFictionBook(const unsigned char* bytes, std::size_t count)
{
    std::size_t i = 0;
    while (i < count && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    if (i == count || bytes[i] != '<')
        return false;
    constexpr std::string_view Root = "<FictionBook";
    return std::string_view(reinterpret_cast<const char*>(bytes) + i, count - i).find(Root) != std::string_view::npos;
}

std::unique_ptr<PrivateHeap> budgetedHeap(const LoadRequest& request)
{
    auto heap = std::make_unique<PrivateHeap>();
    heap->setLimit(indexBudget(request.stream.sourceSize()));
    return heap;
}

template<std::int32_t Layout>
std::unique_ptr<Document> loadText(const LoadRequest& request)
{
    // The document owns the heap from here on; if the load throws, the heap
    // goes with the half-built document.
    request.stream.seek(0);
    return std::make_unique<TextDocument>(request.progress, request.stream, budgetedHeap(request), Layout,
        request.encoding, request.contents);
}

std::unique_ptr<Document> loadXml(const LoadRequest& request)
{
    auto fresh = [&] {
        auto document = std::make_unique<XmlDocument>(
            request.context, request.progress, request.stream, request.contents, budgetedHeap(request));
        document->setFormat(XmlFormat);
        return document;
    };
    // Most books are well-formed UTF-8, which the quick reader takes; what it
    // does not take, expat reads again from the start.
    if (XmlDocument::readsQuickly(request.encoding)) {
        auto document = fresh();
        if (document->loadQuickly(request.encoding))
            return document;
    }
    auto document = fresh();
    XmlParseBreak broke;
    if (document->load(request.encoding, broke))
        return document;
    if (broke.error.empty())
        return nullptr;
    // A book expat gives up on reads as a browser would read it; one that
    // does not read so either is shown up to the break.
    document.reset();
    document = fresh();
    if (document->loadRecovered(request.encoding, broke))
        return document;
    document.reset();
    document = fresh();
    if (!document->load(request.encoding))
        return nullptr;
    return document;
}

// What the loader needs of an EPUB: its chapters where its source lays
// them out, its contents and what it says about itself.
XhtmlBook xhtmlBookOf(const EpubSource& epub)
{
    XhtmlBook book;
    for (const EpubSource::Chapter& chapter : epub.chapters())
        book.parts.push_back(XhtmlPart { chapter.offset, chapter.size, chapter.path });
    const EpubPackage& package = epub.package();
    for (const EpubNavEntry& entry : package.contents)
        book.contents.push_back(XhtmlContentsEntry { utf8ToUtf16(entry.title), entry.path, entry.fragment, entry.level });
    const EpubMetadata& from = package.metadata;
    XhtmlMetadata& meta = book.metadata;
    meta.title = from.title;
    for (const EpubCreator& creator : from.creators) {
        if (creator.role == "trl")
            meta.translators.push_back(creator.name);
        else if (creator.role.empty() || creator.role == "aut")
            meta.authors.push_back(creator.name);
    }
    meta.language = from.language;
    meta.identifier = from.identifier;
    meta.date = from.date;
    meta.description = from.description;
    meta.publisher = from.publisher;
    meta.series = from.series;
    meta.seriesIndex = from.seriesIndex;
    meta.coverPath = package.coverPath;
    return book;
}

// An EPUB's chapters, or a lone page: the whole stream.
std::unique_ptr<Document> loadXhtml(const LoadRequest& request, std::int32_t format)
{
    XhtmlBook book;
    if (const auto* epub = dynamic_cast<const EpubSource*>(&request.stream.source()))
        book = xhtmlBookOf(*epub);
    else
        book.parts.push_back(XhtmlPart { 0, request.stream.sourceSize(), {} });
    auto document = std::make_unique<XmlDocument>(
        request.context, request.progress, request.stream, request.contents, budgetedHeap(request));
    document->setFormat(format);
    if (!document->loadXhtml(request.encoding, book))
        return nullptr;
    return document;
}

std::unique_ptr<Document> loadEpub(const LoadRequest& request)
{
    return loadXhtml(request, EpubFormat);
}

std::unique_ptr<Document> loadHtml(const LoadRequest& request)
{
    return loadXhtml(request, HtmlFormat);
}

constexpr std::array<DocumentFormat, FormatCount> Formats { {
    { 0, "Line per paragraph", probeTextLayout<0>, loadText<0> },
    { 1, "Indented first line", probeTextLayout<1>, loadText<1> },
    { 2, "MAC Line per paragraph", probeTextLayout<2>, loadText<2> },
    { 3, "MAC Indented first line", probeTextLayout<3>, loadText<3> },
    { XmlFormat, "XML", probeXml, loadXml },
    { EpubFormat, "EPUB", probeEpub, loadEpub },
    { HtmlFormat, "HTML", probeHtml, loadHtml },
} };

}

std::span<const DocumentFormat> documentFormats()
{
    return Formats;
}

const DocumentFormat* documentFormat(std::int32_t id)
{
    if (id < 0 || id >= FormatCount)
        return nullptr;
    return &Formats[static_cast<std::size_t>(id)];
}

std::string_view formatName(std::int32_t id)
{
    const DocumentFormat* format = documentFormat(id);
    return format ? format->name : "Invalid format ID";
}

FormatEvidence examineBytes(const unsigned char* bytes, std::size_t count)
{
    FormatEvidence evidence;
    if (count >= 9)
        evidence.xmlDeclaration
            = std::memcmp(bytes, "<?xml", 5) == 0 || std::memcmp(bytes, "\xEF\xBB\xBF<?xml", 8) == 0;
    // Line ends, indentation and markup are units in UTF-16 text, not bytes.
    const std::uint32_t codePage = detectCodePage(bytes, count);
    if (codePage == 1200 || codePage == 1201) {
        std::vector<unsigned char> narrow = narrowUtf16(bytes, count, codePage == 1201);
        evidence.textLayout = detectTextLayout(narrow.data(), narrow.size());
        evidence.fictionBookMarkup = looksLikeFictionBook(narrow.data(), narrow.size());
    } else {
        evidence.textLayout = detectTextLayout(bytes, count);
        std::size_t mark = count >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        evidence.fictionBookMarkup = looksLikeFictionBook(bytes + mark, count - mark);
    }
    evidence.htmlMarkup = looksLikeHtml(bytes, count);
    return evidence;
}

namespace {

std::int32_t surestFormat(const FormatEvidence& evidence)
{
    const DocumentFormat* best = &Formats.front();
    int bestScore = -1;
    for (const DocumentFormat& format : Formats) {
        int score = format.probe(evidence);
        if (score > bestScore) {
            best = &format;
            bestScore = score;
        }
    }
    return best->id;
}

}

std::int32_t detectFormat(const unsigned char* bytes, std::size_t count)
{
    return surestFormat(examineBytes(bytes, count));
}

std::int32_t detectFormat(ByteStream& stream)
{
    if (dynamic_cast<const EpubSource*>(&stream.source())) {
        FormatEvidence evidence;
        evidence.epubChapters = true;
        return surestFormat(evidence);
    }
    std::vector<unsigned char> bytes(DetectionBytes);
    stream.seek(0);
    std::size_t count = static_cast<std::size_t>(std::max(stream.read(bytes.data(), static_cast<int>(bytes.size())), 0));
    // A first paragraph longer than the first block: read on to the first line
    // end, which tells the line ends of the whole text.
    while (count == bytes.size() && bytes.size() < LineEndSearchBytes && !hasLineEnd(bytes.data(), count)) {
        bytes.resize(std::min(2 * bytes.size(), LineEndSearchBytes));
        count += static_cast<std::size_t>(
            std::max(stream.read(bytes.data() + count, static_cast<int>(bytes.size() - count)), 0));
    }
    return detectFormat(bytes.data(), count);
}

std::unique_ptr<Document> loadDocument(const DocumentContext& context, ProgressSink* progress, ByteStream& stream,
    std::int32_t format, std::int32_t encoding, ContentsSink* contents)
{
    const DocumentFormat* row = documentFormat(format);
    if (!row)
        return nullptr;
    try {
        return row->load(LoadRequest { context, progress, stream, encoding, contents });
    } catch (const HeapLimitExceeded&) {
        throw LoadStopped::tooLarge({ "Book too large to open: its index would take more than %s MB",
            { std::to_string(indexBudget(stream.sourceSize()) / (1024 * 1024)) } });
    }
}

std::size_t indexBudget(std::uint32_t bookBytes)
{
    constexpr std::size_t Floor = std::size_t { 64 } << 20;
    constexpr std::size_t PerByte = 16;
    // With the reader's own memory (Qt, fonts, the window's buffers, the
    // book shown while another loads), a process that loads the largest
    // index stays below 512 MiB: a phone shares two or three gigabytes among
    // everything it runs. The largest real books need a tenth of it.
    constexpr std::size_t Ceiling = std::size_t { 320 } << 20;
    return std::min(Floor + PerByte * bookBytes, Ceiling);
}

}
