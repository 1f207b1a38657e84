#pragma once

#include "document/ChunkedArray.h"
#include "document/LoadedDocument.h"
#include "document/TextFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zelbo {

// One paragraph of a plain-text book: where its bytes are and where its
// normalised text starts in the body's character numbering. A paragraph costs
// these 12 bytes however long it is.
struct ParagraphRecord {
    std::uint32_t fileOffset; // stream position of the first byte
    std::uint32_t charStart; // normalised characters of all earlier paragraphs
    std::uint32_t byteLength; // source bytes, at most MaxParagraphBytes
};
static_assert(sizeof(ParagraphRecord) == 12);

// One record per paragraph, then a sentinel whose charStart is the body's
// total character count. charStart never decreases; an empty paragraph shares
// its start with its successor.
using ParagraphStore = ChunkedArray<ParagraphRecord>;

// The normalised form of decoded text, which is what a paragraph shows:
// leading white space and soft hyphens go, soft hyphens inside words are
// dropped, every run of white space (and soft hyphens) between words becomes
// one space, trailing white space goes. Writes at most `limit` characters to
// `out` (nothing when it is null) and gives how many it produced, stopping at
// `limit`.
std::size_t normalizeText(const char16_t* text, std::size_t count, char16_t* out, std::size_t limit);

// A plain-text book (formats 0..3). It keeps only the paragraph index;
// getParagraph decodes a paragraph from the stream again each time.
class TextDocument final : public LoadedDocument {
public:
    // A paragraph never spans more source bytes than this, so a file without
    // any break still yields paragraphs and decoding one needs a bounded buffer.
    static constexpr std::uint32_t MaxParagraphBytes = 4096;

    // Loads the whole index from the stream's current position: detects the
    // code page when `encoding` is -1, skips a byte order mark of that code
    // page, splits the bytes into paragraphs (a paragraph cut at the cap ends
    // at a character boundary of the code page) and,
    // with a contents target, adds a contents entry for every short line
    // that stands alone between blank lines. Out of memory and read errors
    // throw.
    TextDocument(ProgressSink* progress, ByteStream& stream, std::unique_ptr<PrivateHeap> heap, std::int32_t format,
        std::int32_t encoding, ContentsSink* contentsTarget);

    void getParagraph(Paragraph& out, std::int32_t body, std::int32_t index) override;
    std::int32_t paragraphCount(std::int32_t body) const override;
    std::int32_t paragraphLength(std::int32_t body, std::int32_t index) const override;
    std::int32_t paragraphStart(std::int32_t body, std::int32_t index) const override;
    std::int32_t bodyLength(std::int32_t body) const override;
    std::int32_t paragraphAt(std::int32_t body, std::int32_t charOffset) const override;

    const TextFormat& textFormat() const { return *m_textFormat; }
    // Record i, for 0 <= i <= paragraphCount (the last is the sentinel).
    const ParagraphRecord& record(std::int32_t i) const { return m_store[static_cast<std::uint32_t>(i)]; }

private:
    // The index is read back by TextDocumentIndex instead of the stream.
    friend class TextDocumentIndex;
    TextDocument(ByteStream& stream, std::unique_ptr<PrivateHeap> heap, std::int32_t format, std::int32_t encoding);

    void split();
    // split() for UTF-16 text, in either byte order.
    void splitUtf16(bool bigEndian);
    void generateContents(ContentsSink& target);
    // Decodes `count` bytes with the document's code page into m_scratch,
    // growing it when needed; gives the units written.
    std::size_t decode(const unsigned char* bytes, std::size_t count);

    ParagraphStore m_store;
    const TextFormat* m_textFormat;
    // Decoded text of the paragraph at hand, reused from one paragraph to the next.
    std::unique_ptr<char16_t[]> m_scratch;
    std::size_t m_scratchCapacity;
};

}
