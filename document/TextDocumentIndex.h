#pragma once

#include "document/TextDocument.h"

#include <memory>

namespace zelbo {

class ByteStream;
class IndexReader;
class IndexWriter;

// The paragraph index of a plain-text book, saved and read back, so that a
// book read before opens without splitting its bytes again.
class TextDocumentIndex {
public:
    static void write(const TextDocument& document, IndexWriter& out);
    // The document over `stream` with the saved index; null when the index is
    // damaged, inconsistent or does not fit the stream's size (every record
    // is checked, never trusted).
    static std::unique_ptr<TextDocument> read(IndexReader& in, ByteStream& stream);
};

}
