#pragma once

#include "sources/DataSource.h"
#include "sources/RandomAccessBytes.h"
#include "sources/SourceContext.h"
#include "platform/File.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelbo {

// The quick check the document opener runs on an opened file: a Palm database
// of type "TEXt" and creator "REAd" whose record 0 declares compression 1 or 2
// (or no text records at all). Reads at absolute offsets only, so the file is
// left as it was.
bool isPalmDoc(File& file);
bool isPalmDoc(RandomAccessBytes& bytes);

// Whether the bytes are shaped like a Palm database of any kind: a 78-byte
// header whose name ends within its 32 bytes, and a record list whose
// offsets lie, in order, within the bytes. Gives its type and creator as the
// user is told them ("type BOOK, creator MOBI"; a code that is not
// printable as hexadecimal, "0x00000000"), or nothing.
std::optional<std::string> palmDatabaseKind(RandomAccessBytes& bytes);

// A Palm DOC database (".pdb", ".prc") delivered as the plain bytes of its text,
// decompressed record by record, so the plain-text loader reads it like any
// text file.
//
// Usage: open the File (or take the bytes of another source, such as a member
// of an archive), check it with isPalmDoc, then hand it over:
//     auto source = std::make_unique<PalmDocSource>(std::move(file), context);
// The constructor parses the record table. A damaged database is reported once
// with "Invalid or unsupported PDB file" to the context's reporter and the source
// then delivers nothing (size() 0), so the book opens empty.
class PalmDocSource final : public DataSource {
public:
    // Takes ownership of the file, which stays open for the source's life.
    PalmDocSource(std::unique_ptr<File> file, const SourceContext& context);
    // Reads the database from these bytes, which it keeps for its life, in
    // blocks of their block size.
    PalmDocSource(RandomAccessBytes bytes, ErrorReporter& reporter);

    std::uint32_t blockSize() const override { return m_blockSize; }

    std::uint32_t size() override { return m_totalSize; }
    // Delivers the text of the records the block touches; a record that cannot
    // be read back to its recorded size makes the whole block empty.
    int readBlock(unsigned char* buffer) override;
    void seekBlock(std::uint32_t position) override;
    // "PDB, packed (%s)" with the file's length over the text's, or
    // "PDB, not packed".
    void describe(Message& text) override;

private:
    struct Row {
        std::uint32_t size; // text bytes
        std::uint32_t start; // text offset of its first byte
        std::uint32_t fileOffset;
        std::uint32_t storedSize; // bytes in the file
    };

    bool parse();
    // The row's text in m_record; false when it cannot be read back exactly.
    bool loadRecord(const Row& row);

    RandomAccessBytes m_bytes;
    std::uint32_t m_blockSize;
    std::uint32_t m_totalSize { 0 };
    std::uint32_t m_position { 0 };
    std::uint32_t m_recordSize { 0 };
    bool m_compressed { false };
    std::vector<Row> m_rows;
    // Scratch space of recordSize bytes each, reused by every block read.
    std::vector<unsigned char> m_stored;
    std::vector<unsigned char> m_record;
};

// PalmDoc decompression of one record into `out`: stops when the input is used
// up, the output is full, or the data is damaged (a back reference reaching
// outside what was written). Returns the bytes written.
std::size_t palmDocDecompress(std::span<const unsigned char> in, std::span<unsigned char> out);

// The number of bytes decompressing `in` produces, found by scanning the codes
// without writing anything.
std::uint32_t palmDocDecompressedSize(std::span<const unsigned char> in);

}
