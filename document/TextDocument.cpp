#include "document/TextDocument.h"

#include "encodings/CodePageTable.h"
#include "encodings/EncodingDetection.h"
#include "sources/ByteStream.h"
#include "sources/ProgressSink.h"

#include <algorithm>
#include <stdexcept>

namespace zelbo {

namespace {

constexpr char16_t SoftHyphen = 0x00AD;
constexpr std::size_t DetectionBytes = 1024;
// Contents entries are proposed for lines no longer than this.
constexpr std::int32_t MaxTitleLength = 89;
// Every converter gives at most one unit per byte, plus a little at the end of
// a cut-off sequence; decode() still checks and grows.
constexpr std::size_t ScratchUnits = 2 * TextDocument::MaxParagraphBytes + 16;

bool isBlank(char16_t c)
{
    return c <= 0x20 || c == SoftHyphen;
}

}

std::size_t normalizeText(const char16_t* text, std::size_t count, char16_t* out, std::size_t limit)
{
    std::size_t produced = 0;
    std::size_t i = 0;
    while (i < count && isBlank(text[i]))
        ++i;
    while (i < count && produced < limit) {
        // A word: characters above U+0020, soft hyphens dropped.
        for (; i < count && text[i] > 0x20 && produced < limit; ++i) {
            if (text[i] != SoftHyphen) {
                if (out)
                    out[produced] = text[i];
                ++produced;
            }
        }
        std::size_t gap = i;
        while (i < count && isBlank(text[i]))
            ++i;
        if (i > gap && i < count && produced < limit) {
            if (out)
                out[produced] = u' ';
            ++produced;
        }
    }
    return produced;
}

TextDocument::TextDocument(ProgressSink* progress, ByteStream& stream, std::unique_ptr<PrivateHeap> heap,
    std::int32_t format, std::int32_t encoding, FileState* contentsTarget)
    : LoadedDocument(progress, stream, std::move(heap), format, encoding, contentsTarget)
    // Releasing the heap frees the store, so it need not free its chunks.
    , m_store(this->heap(), false)
    , m_scratch(std::make_unique<char16_t[]>(ScratchUnits))
    , m_scratchCapacity(ScratchUnits)
{
    if (format < 0 || format >= TextFormatCount)
        throw std::invalid_argument("not a plain-text format");
    m_textFormat = &zelbo::textFormat(format);

    if (encoding == -1) {
        unsigned char bytes[DetectionBytes];
        std::uint32_t start = stream.position();
        int count = stream.read(bytes, static_cast<int>(DetectionBytes));
        setEncoding(detectEncoding(codePageTable(), bytes, static_cast<std::size_t>(std::max(count, 0))));
        stream.seek(start);
    }

    split();
}

std::size_t TextDocument::decode(const unsigned char* bytes, std::size_t count)
{
    const CodePageTable& table = codePageTable();
    std::size_t written = table.convert(encoding(), bytes, count, m_scratch.get(), m_scratchCapacity);
    if (written < m_scratchCapacity)
        return written;
    // Possibly cut short: size the buffer exactly and convert again.
    std::size_t needed = table.countUnits(encoding(), bytes, count);
    if (needed > m_scratchCapacity) {
        m_scratch = std::make_unique<char16_t[]>(needed);
        m_scratchCapacity = needed;
    }
    return table.convert(encoding(), bytes, count, m_scratch.get(), m_scratchCapacity);
}

void TextDocument::split()
{
    ByteStream& in = stream();
    ProgressSink* sink = progress();
    const std::uint32_t mask = m_textFormat->breakMask;
    const std::uint32_t value = m_textFormat->breakValue;

    unsigned char buffer[MaxParagraphBytes];
    std::uint32_t used = 0;
    // Never reset between paragraphs, so a break sequence may reuse the bytes
    // that ended the previous paragraph.
    std::uint32_t last = 0;
    std::uint32_t characters = 0;
    std::uint32_t start = in.position();

    auto record = [&] {
        std::size_t units = decode(buffer, used);
        auto count = static_cast<std::uint32_t>(normalizeText(m_scratch.get(), units, nullptr, units));
        m_store.append(ParagraphRecord { start, characters, used });
        characters += count;
    };

    for (;;) {
        int byte = in.getByte();
        if (byte < 0)
            break;
        last = (last << 8) | static_cast<std::uint32_t>(byte);
        bool full = used == MaxParagraphBytes;
        if (!full && (last & 0xFFFF) != 0x0A0A && last != 0x0D0A0D0A && (last & 0xFFFF) != 0x0D0D
            && (last & mask) != value) {
            buffer[used++] = static_cast<unsigned char>(byte);
            continue;
        }
        if (sink)
            sink->report(in.position());
        record();
        if (full) {
            // The byte that did not fit opens the next paragraph.
            buffer[0] = static_cast<unsigned char>(byte);
            used = 1;
            start = in.position() - 1;
        } else {
            // The last byte of a break belongs to no paragraph.
            used = 0;
            start = in.position();
        }
    }
    record();
    m_store.append(ParagraphRecord { 0, characters, 0 });
}

std::int32_t TextDocument::paragraphCount(std::int32_t) const
{
    return static_cast<std::int32_t>(m_store.count()) - 1;
}

std::int32_t TextDocument::paragraphLength(std::int32_t body, std::int32_t index) const
{
    if (index < 0 || index >= paragraphCount(body))
        return 0;
    return static_cast<std::int32_t>(record(index + 1).charStart - record(index).charStart);
}

std::int32_t TextDocument::paragraphStart(std::int32_t body, std::int32_t index) const
{
    if (index < 0)
        return 0;
    return static_cast<std::int32_t>(record(std::min(index, paragraphCount(body))).charStart);
}

std::int32_t TextDocument::bodyLength(std::int32_t body) const
{
    return static_cast<std::int32_t>(record(paragraphCount(body)).charStart);
}

std::int32_t TextDocument::paragraphAt(std::int32_t body, std::int32_t charOffset) const
{
    std::int32_t n = paragraphCount(body);
    std::int32_t total = bodyLength(body);
    if (charOffset < 0 || charOffset > total)
        return 0;
    if (charOffset == total)
        return n;
    auto offset = static_cast<std::uint32_t>(charOffset);
    std::int32_t lo = 0;
    std::int32_t hi = n;
    while (hi >= lo) {
        std::int32_t mid = (lo + hi) / 2;
        if (offset < record(mid).charStart) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
            if (offset < record(lo).charStart)
                return mid;
        }
    }
    return 0;
}

void TextDocument::getParagraph(Paragraph& out, std::int32_t body, std::int32_t index)
{
    out = Paragraph {};
    std::int32_t length = paragraphLength(body, index);
    if (length == 0)
        return;
    const ParagraphRecord& r = record(index);
    unsigned char bytes[MaxParagraphBytes];
    ByteStream& in = stream();
    in.seek(r.fileOffset);
    int read = in.read(bytes, static_cast<int>(std::min(r.byteLength, MaxParagraphBytes)));
    std::size_t units = decode(bytes, static_cast<std::size_t>(std::max(read, 0)));

    auto count = static_cast<std::size_t>(length);
    out.text = SharedArray<char16_t>(count);
    out.attributes = SharedArray<std::uint16_t>(count);
    std::size_t produced = normalizeText(m_scratch.get(), units, out.text.data(), count);
    // Only a file changed since loading gives fewer characters; blanks keep the
    // paragraph the length the index promised.
    std::fill(out.text.data() + produced, out.text.data() + count, u' ');
    out.length = length;
    out.firstLineIndent = 3;
}

}
