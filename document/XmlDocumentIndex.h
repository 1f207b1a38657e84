#pragma once

#include "document/XmlDocument.h"

#include <memory>

namespace zelbo {

class ByteStream;
class IndexReader;
class IndexWriter;

// The tables of a FictionBook book (runs, paragraph records, links, pooled
// strings, binaries, bodies, ids), saved and read back, so that a book read
// before opens without parsing it again.
class XmlDocumentIndex {
public:
    static void write(const XmlDocument& document, IndexWriter& out);
    // The document over `stream` with the saved tables; null when they are
    // damaged or inconsistent (every index and span is checked against the
    // tables and the stream's size, never trusted).
    static std::unique_ptr<XmlDocument> read(IndexReader& in, const DocumentContext& context, ByteStream& stream);
};

}
