#pragma once

#include "document/XmlDocument.h"
#include "document/XmlNamespaces.h"

#include <expat.h>

#include <cstdint>
#include <exception>
#include <string_view>

namespace zelbo {

class PrivateHeap;

// Encoding names compare without regard to ASCII case.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// While one lives, the expat parsers of this thread take their memory from
// `heap` (a document's private heap, whose limit is the book's budget).
class ParserHeapScope {
public:
    explicit ParserHeapScope(PrivateHeap& heap);
    ~ParserHeapScope();
    ParserHeapScope(const ParserHeapScope&) = delete;
    ParserHeapScope& operator=(const ParserHeapScope&) = delete;

private:
    PrivateHeap* m_previous;
};

// An expat parser of a book's markup: its memory from the heap of the
// ParserHeapScope in force, no external or parameter entities, and a bound
// on what entities may add. Null when it cannot be made.
XML_Parser createBookParser(const char* encoding);

// Runs expat over the document's stream for one load and hands its events to
// the Builder. The parser's memory comes from the document's private heap.
// The parser settles the encoding itself, from what it is told, a byte order
// mark or the zero bytes of UTF-16, and the XML declaration; this class
// follows each choice so that source runs are read back the way the parser
// read them, and teaches the parser the single-byte code pages of the code
// page table that it does not know.
class XmlDocument::Parser {
public:
    Parser(XmlDocument& document, Builder& builder);

    // Parses the whole stream; `encoding` is a code page table row, or -1 for
    // what the file declares. A parse error is reported and gives false, as
    // does a parser that cannot be created (without a message); an exception
    // a handler raised is rethrown once the parser has returned. With
    // `broke`, an error a recovering read may mend goes there instead of
    // being reported, and gives false.
    bool parse(std::int32_t encoding, XmlParseBreak* broke = nullptr);
    // The same parse without expat, for UTF-8 books in the subset the quick
    // reader knows (see XmlDocument::loadQuickly); false when it meets
    // anything else, and expat has to read the book from the start.
    // `told`: the load was told UTF-8, whatever the file declares.
    bool parseQuickly(bool told);

private:
    class Quick;

    static Parser& of(void* data) { return *static_cast<Parser*>(data); }
    template<typename Body>
    static void guarded(void* data, Body body);

    static void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL endElement(void* data, const XML_Char* name);
    static void XMLCALL characterData(void* data, const XML_Char* text, int length);
    static void XMLCALL startCdata(void* data);
    static void XMLCALL endCdata(void* data);
    static void XMLCALL xmlDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone);
    static int XMLCALL unknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);

    void sniff(const unsigned char* bytes, int count);
    void resolveDeclaredEncoding(const unsigned char* bytes, int count);
    // The code page table row of the encoding the parser used, when the load
    // did not set one and the table has it.
    void settleEncodingRow();

    XmlDocument& m_document;
    Builder& m_builder;
    // The parser reports qualified names; the loader wants them resolved.
    XmlNamespaces m_namespaces;
    // What the parser was told about the encoding, to follow the choice it
    // makes from the byte order mark and the declaration.
    bool m_protocolEncoding { false };
    bool m_ascii { false }; // the parser reads US-ASCII (decoded like ISO-8859-1)
    // An exception a handler caught; rethrown once the parser has returned.
    std::exception_ptr m_failure;
};

}
