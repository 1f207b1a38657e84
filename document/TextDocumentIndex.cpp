/*
 * Saves and restores a TextDocument's paragraph index, so a book can reopen without splitting its
 * bytes again. write emits the format, the encoding and the record count, then every
 * ParagraphRecord as three little-endian 32-bit words, in batches of 1024 records. read checks the
 * header, then checks each record against the one before it and against the stream's size before
 * appending it. It builds the document through a private constructor that takes no progress sink
 * or contents target and never splits the stream.
 */
#include "document/TextDocumentIndex.h"

#include "document/DocumentFormat.h"
#include "document/IndexFile.h"
#include "encodings/CodePageTable.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"

#include <limits>

namespace zelbo {

namespace {

// One saved record is fileOffset, charStart and byteLength as 4 bytes each, in that order,
// matching sizeof(ParagraphRecord).
constexpr std::size_t RecordBytes = 12;
// Records are read and written this many at a time.
constexpr std::uint32_t Batch = 1024;

// Low byte first, so the saved index reads back the same on hosts of either byte order; for
// example 0x00001000 is written as 00 10 00 00.
void putLittle(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

std::uint32_t getLittle(const unsigned char* in)
{
    return std::uint32_t { in[0] } | std::uint32_t { in[1] } << 8 | std::uint32_t { in[2] } << 16
        | std::uint32_t { in[3] } << 24;
}

}

// Used only by read: the store starts empty, and the scratch buffer starts at 2 * 4096 + 16 = 8208
// units; decode grows it when a paragraph needs more.
TextDocument::TextDocument(ByteStream& stream, std::unique_ptr<PrivateHeap> heap, std::int32_t format, std::int32_t encoding)
    : LoadedDocument(nullptr, stream, std::move(heap), format, encoding, nullptr)
    , m_store(this->heap(), false)
    , m_textFormat(&zelbo::textFormat(format))
    , m_scratch(std::make_unique<char16_t[]>(2 * MaxParagraphBytes + 16))
    , m_scratchCapacity(2 * MaxParagraphBytes + 16)
{
}

void TextDocumentIndex::write(const TextDocument& document, IndexWriter& out)
{
    out.i32(document.format());
    out.i32(document.encoding());
    // The count includes the trailing sentinel record, so read gets it back along with the
    // paragraphs.
    const std::uint32_t count = document.m_store.count();
    out.u32(count);
    unsigned char bytes[Batch * RecordBytes];
    for (std::uint32_t first = 0; first < count; first += Batch) {
        const std::uint32_t n = std::min(Batch, count - first);
        for (std::uint32_t i = 0; i < n; ++i) {
            const ParagraphRecord& record = document.m_store[first + i];
            putLittle(bytes + i * RecordBytes, record.fileOffset);
            putLittle(bytes + i * RecordBytes + 4, record.charStart);
            putLittle(bytes + i * RecordBytes + 8, record.byteLength);
        }
        out.bytes(bytes, n * RecordBytes);
    }
}

std::unique_ptr<TextDocument> TextDocumentIndex::read(IndexReader& in, ByteStream& stream)
{
    std::int32_t format = -1;
    std::int32_t encoding = -1;
    std::uint32_t count = 0;
    // A zero count is refused because a loaded store holds at least the sentinel; an encoding
    // without a code page row is refused before any record is read.
    if (!in.i32(format) || !in.i32(encoding) || format < 0 || format >= TextFormatCount
        || !codePageTable().row(encoding) || !in.count(count, RecordBytes) || count == 0)
        return nullptr;

    auto heap = std::make_unique<PrivateHeap>();
    // The heap limit is taken from the source size, so appending the records of an oversized index
    // fails on memory.
    heap->setLimit(indexBudget(stream.sourceSize()));
    std::unique_ptr<TextDocument> document(new TextDocument(stream, std::move(heap), format, encoding));
    const std::uint64_t sourceSize = stream.sourceSize();
    std::uint32_t previousStart = 0;
    unsigned char bytes[Batch * RecordBytes];
    for (std::uint32_t first = 0; first < count; first += Batch) {
        const std::uint32_t n = std::min(Batch, count - first);
        if (!in.bytes(bytes, n * RecordBytes))
            return nullptr;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Fields come back in the order write put them. Worked example for the bound check:
            // fileOffset 4000 and byteLength 200 against a 4100-byte source sum to 4200 and are
            // refused; the sum is taken in 64 bits so it cannot wrap.
            ParagraphRecord record { getLittle(bytes + i * RecordBytes), getLittle(bytes + i * RecordBytes + 4),
                getLittle(bytes + i * RecordBytes + 8) };
            // What a load gives: starts that never decrease and stay within
            // an int, paragraphs of bounded length inside the source.
            if (record.charStart < previousStart
                || record.charStart > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
                || record.byteLength > TextDocument::MaxParagraphBytes
                || std::uint64_t { record.fileOffset } + record.byteLength > sourceSize)
                return nullptr;
            previousStart = record.charStart;
            document->m_store.append(record);
        }
    }
    return document;
}

}
