// XmlDocument::Parser: expat's setup, its callbacks, and the encoding rules
// of the FictionBook loader.

#include "document/XmlDocumentParser.h"

#include "document/XmlDocumentBuilder.h"
#include "encodings/CodePageTable.h"
#include "platform/ErrorReporter.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"
#include "sources/DataSource.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace zelbo {

namespace {

// Expat's memory comes from the document's private heap. Its memory functions
// take no context, so each block starts with the heap it came from (freeing and
// resizing find it there), and new blocks come from the heap of the document
// whose parser is being called.
thread_local PrivateHeap* t_parserHeap = nullptr;
constexpr std::size_t HeapHeader = alignof(std::max_align_t);

void* parserMalloc(std::size_t size)
{
    PrivateHeap* heap = t_parserHeap;
    if (!heap || size > SIZE_MAX - HeapHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(heap->tryAllocate(size + HeapHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &heap, sizeof heap);
    return block + HeapHeader;
}

PrivateHeap* heapOf(unsigned char* block)
{
    PrivateHeap* heap;
    std::memcpy(&heap, block, sizeof heap);
    return heap;
}

void* parserRealloc(void* pointer, std::size_t size)
{
    if (!pointer)
        return parserMalloc(size);
    if (size > SIZE_MAX - HeapHeader)
        return nullptr;
    auto* block = static_cast<unsigned char*>(pointer) - HeapHeader;
    auto* moved = static_cast<unsigned char*>(heapOf(block)->tryReallocate(block, size + HeapHeader));
    return moved ? moved + HeapHeader : nullptr;
}

void parserFree(void* pointer)
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - HeapHeader;
    heapOf(block)->free(block);
}

const XML_Memory_Handling_Suite ParserMemory { parserMalloc, parserRealloc, parserFree };



// The encodings the parser knows itself, by the names it accepts.
enum class BuiltInEncoding { None, Utf8, Utf16, Utf16BE, Utf16LE, Latin1, Ascii };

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

XmlDocument::SourceEncoding sourceEncodingOf(BuiltInEncoding encoding)
{
    using SourceEncoding = XmlDocument::SourceEncoding;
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

// The encoding an XML declaration at the start of `bytes` names, read as
// ASCII in one-byte or (two-byte layouts) two-byte units past a byte order
// mark; empty without one. Only a hint: the parser reads the declaration
// itself, and this only finds names it would not know.
std::string declaredEncoding(const unsigned char* bytes, std::size_t count, XmlDocument::SourceEncoding layout)
{
    using SourceEncoding = XmlDocument::SourceEncoding;
    const bool twoBytes = layout == SourceEncoding::Utf16LE || layout == SourceEncoding::Utf16BE;
    const bool little = layout == SourceEncoding::Utf16LE;
    constexpr std::size_t LongestDeclaration = 256;
    std::size_t i = 0;
    if (twoBytes && count >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        i = 2;
    else if (!twoBytes && count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        i = 3;
    std::string text;
    while (text.size() < LongestDeclaration && i + (twoBytes ? 1 : 0) < count) {
        const unsigned unit = !twoBytes ? bytes[i] : little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1];
        i += twoBytes ? 2 : 1;
        if (unit >= 0x80)
            break;
        text.push_back(static_cast<char>(unit));
        if (text.ends_with("?>"))
            break;
    }
    if (!text.starts_with("<?xml") || !text.ends_with("?>"))
        return {};
    auto at = text.find("encoding");
    if (at == std::string::npos)
        return {};
    at += 8;
    auto skipSpace = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
    };
    skipSpace();
    if (at >= text.size() || text[at] != '=')
        return {};
    ++at;
    skipSpace();
    if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
        return {};
    const auto end = text.find(text[at], at + 1);
    if (end == std::string::npos)
        return {};
    return text.substr(at + 1, end - at - 1);
}

}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

ParserHeapScope::ParserHeapScope(PrivateHeap& heap)
    : m_previous(std::exchange(t_parserHeap, &heap))
{
}

ParserHeapScope::~ParserHeapScope()
{
    t_parserHeap = m_previous;
}

namespace {

constexpr unsigned long long MaxEntityExpansion = 1024 * 1024;
constexpr float MaxAmplification = 4.0f;

}

XML_Parser createBookParser(const char* encoding)
{
    XML_Parser parser = XML_ParserCreate_MM(encoding, &ParserMemory, nullptr);
    if (!parser)
        return nullptr;
    // A book never makes the parser read another file or the network:
    // external entities and parameter entities are not loaded.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // Books use entities for a character or a word, never for blocks of text:
    // past the first MaxEntityExpansion bytes, entities may at most add
    // MaxAmplification times the book's own bytes, so a small file cannot
    // make the index (and `zelbo text`) hundreds of times its size.
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, MaxEntityExpansion);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, MaxAmplification);
    return parser;
}

XmlDocument::Parser::Parser(XmlDocument& document, Builder& builder)
    : m_document(document)
    , m_builder(builder)
{
}

// Handlers never let an exception unwind through the parser: it is kept, the
// parser is stopped, and parse() rethrows it.
template<typename Body>
void XmlDocument::Parser::guarded(void* data, Body body)
{
    Parser& parser = of(data);
    if (parser.m_failure)
        return;
    try {
        body(parser.m_builder);
    } catch (...) {
        parser.m_failure = std::current_exception();
        // The quick reader has no parser; it looks for the failure itself.
        if (parser.m_document.m_parser)
            XML_StopParser(parser.m_document.m_parser, XML_FALSE);
    }
}

void XMLCALL XmlDocument::Parser::startElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    guarded(data, [&](Builder& builder) {
        const char* resolved = nullptr;
        const char** resolvedAttributes = nullptr;
        of(data).m_namespaces.startElement(name, attributes, resolved, resolvedAttributes);
        builder.startElement(resolved, resolvedAttributes);
    });
}

void XMLCALL XmlDocument::Parser::endElement(void* data, const XML_Char* name)
{
    guarded(data, [&](Builder& builder) { builder.endElement(of(data).m_namespaces.endElement(name)); });
}

void XMLCALL XmlDocument::Parser::characterData(void* data, const XML_Char* text, int length)
{
    guarded(data, [&](Builder& builder) {
        builder.characterData(std::string_view(text, static_cast<std::size_t>(std::max(length, 0))));
    });
}

void XMLCALL XmlDocument::Parser::startCdata(void* data)
{
    of(data).m_builder.startCdata();
}

void XMLCALL XmlDocument::Parser::endCdata(void* data)
{
    of(data).m_builder.endCdata();
}

void XMLCALL XmlDocument::Parser::xmlDeclaration(void* data, const XML_Char*, const XML_Char* encoding, int)
{
    Parser& parser = of(data);
    XmlDocument& doc = parser.m_document;
    // A protocol encoding overrides the declaration; so does a two-byte
    // encoding already seen in the first bytes for the name "UTF-16".
    if (parser.m_protocolEncoding || !encoding)
        return;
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
        doc.m_sourceEncoding = sourceEncodingOf(declared);
        parser.m_ascii = declared == BuiltInEncoding::Ascii;
        break;
    }
}

int XMLCALL XmlDocument::Parser::unknownEncoding(void* data, const XML_Char* name, XML_Encoding* info)
{
    XmlDocument& doc = of(data).m_document;
    const CodePageTable& table = codePageTable();
    std::int32_t index = name ? table.indexOfName(name) : -1;
    // Every single-byte code page of the table, not only those the parser
    // knows, reads as its own characters.
    char16_t map[256];
    if (index < 0 || !table.byteMap(index, map))
        return XML_STATUS_ERROR;
    for (int i = 0; i < 256; ++i)
        info->map[i] = map[i];
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    std::copy(map, map + 256, doc.m_byteMap);
    doc.m_sourceEncoding = SourceEncoding::ByteMap;
    doc.setEncoding(index);
    return XML_STATUS_OK;
}

// The parser looks at the first bytes for a byte order mark or the zero bytes
// of UTF-16 before anything else, whatever it was told.
void XmlDocument::Parser::sniff(const unsigned char* bytes, int count)
{
    if (count < 2)
        return;
    SourceEncoding& encoding = m_document.m_sourceEncoding;
    SourceEncoding before = encoding;
    unsigned pair = (unsigned { bytes[0] } << 8) | bytes[1];
    if (pair == 0xFEFF)
        encoding = SourceEncoding::Utf16BE;
    else if (pair == 0xFFFE || pair == 0x3C00)
        encoding = SourceEncoding::Utf16LE;
    else if (pair == 0xEFBB && count >= 3 && bytes[2] == 0xBF)
        encoding = SourceEncoding::Utf8;
    else if (bytes[0] == 0)
        encoding = SourceEncoding::Utf16BE;
    else if (bytes[1] == 0)
        encoding = SourceEncoding::Utf16LE;
    if (encoding != before)
        m_ascii = false;
}

// A declared name the parser does not know for an encoding it reads itself
// ("utf8", "UTF16", "latin1", "ascii"): the parser is told that encoding by
// its own name, as if the load had been told it, when the first bytes agree
// on its width. Single-byte code pages are resolved by unknownEncoding.
void XmlDocument::Parser::resolveDeclaredEncoding(const unsigned char* bytes, int count)
{
    XmlDocument& doc = m_document;
    const std::string declared = declaredEncoding(bytes, static_cast<std::size_t>(std::max(count, 0)), doc.m_sourceEncoding);
    if (declared.empty() || builtInEncoding(declared) != BuiltInEncoding::None)
        return;
    const BuiltInEncoding resolved = builtInEncoding(platformEncodingName(declared));
    const bool twoBytes = doc.m_sourceEncoding == SourceEncoding::Utf16LE || doc.m_sourceEncoding == SourceEncoding::Utf16BE;
    const bool resolvedTwoBytes
        = resolved == BuiltInEncoding::Utf16 || resolved == BuiltInEncoding::Utf16LE || resolved == BuiltInEncoding::Utf16BE;
    if (resolved == BuiltInEncoding::None || twoBytes != resolvedTwoBytes)
        return;
    // UTF-16 without a byte order in its name reads in the order the first
    // bytes showed.
    const char* name = nullptr;
    switch (resolved) {
    case BuiltInEncoding::Utf8:
        name = "UTF-8";
        break;
    case BuiltInEncoding::Latin1:
        name = "ISO-8859-1";
        break;
    case BuiltInEncoding::Ascii:
        name = "US-ASCII";
        break;
    default:
        name = doc.m_sourceEncoding == SourceEncoding::Utf16LE ? "UTF-16LE" : "UTF-16BE";
        break;
    }
    if (XML_SetEncoding(doc.m_parser, name) != XML_STATUS_OK)
        return;
    m_protocolEncoding = true;
    m_ascii = resolved == BuiltInEncoding::Ascii;
    if (!resolvedTwoBytes)
        doc.m_sourceEncoding = sourceEncodingOf(resolved);
}

void XmlDocument::Parser::settleEncodingRow()
{
    if (m_document.encoding() >= 0)
        return;
    std::uint32_t codePage = 0;
    switch (m_document.m_sourceEncoding) {
    case SourceEncoding::Utf8:
        codePage = 65001;
        break;
    case SourceEncoding::Latin1:
        codePage = m_ascii ? 20127 : 28591;
        break;
    default:
        break;
    }
    if (codePage)
        m_document.setEncoding(codePageTable().indexOfCodePage(codePage));
}

bool XmlDocument::Parser::parse(std::int32_t encoding, XmlParseBreak* broke)
{
    XmlDocument& doc = m_document;
    std::string protocol;
    if (encoding >= 0) {
        if (const CodePageTable::Row* row = codePageTable().row(encoding))
            protocol = row->alias1 ? *row->alias1 : row->name;
    }

    ParserHeapScope scope(doc.heap());
    // Names are resolved by XmlNamespaces rather than by the parser, which
    // would give up on a book at the first undeclared prefix.
    doc.m_parser = createBookParser(protocol.empty() ? nullptr : protocol.c_str());
    XML_Parser parser = doc.m_parser;
    if (!parser)
        return false;
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, characterData);
    XML_SetCdataSectionHandler(parser, startCdata, endCdata);
    XML_SetUnknownEncodingHandler(parser, unknownEncoding, this);
    XML_SetXmlDeclHandler(parser, xmlDeclaration);
    XML_SetUserData(parser, this);
    doc.setEncoding(-1);

    m_protocolEncoding = !protocol.empty();
    BuiltInEncoding told = protocol.empty() ? BuiltInEncoding::Utf8 : builtInEncoding(protocol);
    bool sniffs = told != BuiltInEncoding::None;
    doc.m_sourceEncoding = sourceEncodingOf(told);
    m_ascii = told == BuiltInEncoding::Ascii;

    doc.stream().seek(0);
    const int size = static_cast<int>(m_document.stream().blockSize());
    bool first = true;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, size);
        if (!buffer && doc.heap().limitReached())
            throw HeapLimitExceeded();
        if (!buffer) {
            reportError(m_document.m_context.reporter, "XML parser: Out of memory");
            return false;
        }
        int read = std::max(doc.stream().read(buffer, size), 0);
        if (first && sniffs)
            sniff(static_cast<const unsigned char*>(buffer), read);
        if (first && !m_protocolEncoding)
            resolveDeclaredEncoding(static_cast<const unsigned char*>(buffer), read);
        first = false;
        bool final = read < size;
        XML_Status status = XML_ParseBuffer(parser, read, final);
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (status != XML_STATUS_OK) {
            XML_Error code = XML_GetErrorCode(parser);
            // The parser's memory comes from the document's heap: memory it
            // was refused is the index budget's, not a parse error.
            if (code == XML_ERROR_NO_MEMORY && doc.heap().limitReached())
                throw HeapLimitExceeded();
            const int line = static_cast<int>(XML_GetCurrentLineNumber(parser));
            const int column = static_cast<int>(XML_GetCurrentColumnNumber(parser)) + 1;
            // A book cut off or broken after its text began (a download that
            // stopped, one bad tag in a long book) is worth reading up to
            // the break; one that breaks before any text is not a book, and
            // one the parser stopped as an attack is shown no part of.
            const bool attack = code == XML_ERROR_NO_MEMORY || code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH;
            if (!attack && broke) {
                const char* error = XML_ErrorString(code);
                *broke = XmlParseBreak { error ? error : "unknown error", line, column };
                return false;
            }
            if (!attack && m_builder.hasBodyText()) {
                reportError(m_document.m_context.reporter,
                    "XML parse error: %s at line %d, column %d; the book is shown up to that point", XML_ErrorString(code),
                    line, column);
                m_builder.closeOpenElements();
                break;
            }
            reportError(m_document.m_context.reporter, "XML parse error: %s at line %d, column %d", XML_ErrorString(code),
                line, column);
            return false;
        }
        if (final)
            break;
    }

    m_builder.finish();
    settleEncodingRow();
    // Source runs are read back with the document's own decoders, so the
    // parser's tables are not needed after the load.
    XML_ParserFree(parser);
    doc.m_parser = nullptr;
    return true;
}

}
