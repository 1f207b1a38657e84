#include "document/TextDocument.h"

#include "encodings/CodePageTable.h"
#include "encodings/EncodingDetection.h"
#include "encodings/Utf16Decoder.h"
#include "document/ContentsSink.h"
#include "document/DocumentFormat.h"
#include "sources/ByteStream.h"
#include "sources/LoadStopped.h"
#include "sources/ProgressSink.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace zelbo {

namespace {

constexpr char16_t SoftHyphen = 0x00AD;
constexpr std::size_t ChunkBytes = 16384;
// Contents entries are proposed for lines no longer than this.
constexpr std::int32_t MaxTitleLength = 89;
// Every converter gives at most one unit per byte, plus a little at the end of
// a cut-off sequence; decode() still checks and grows.
constexpr std::size_t ScratchUnits = 2 * TextDocument::MaxParagraphBytes + 16;

// One pass for both uses, so that the count taken while loading and the text
// produced later can never disagree. A gap between words is remembered and
// becomes a space only when another word follows.
template<bool Write>
std::size_t normalize(const char16_t* text, std::size_t count, char16_t* out, std::size_t limit)
{
    std::size_t produced = 0;
    bool started = false;
    bool gap = false;
    for (std::size_t i = 0; i < count; ++i) {
        char16_t c = text[i];
        if (c <= 0x20) {
            gap = started;
            continue;
        }
        if (c == SoftHyphen)
            continue;
        if (gap) {
            if constexpr (Write) {
                if (produced == limit)
                    break;
                out[produced] = u' ';
            }
            ++produced;
            gap = false;
        }
        if constexpr (Write) {
            if (produced == limit)
                break;
            out[produced] = c;
        }
        ++produced;
        started = true;
    }
    return produced;
}

// The count alone, as normalize<false> gives it, in a form the compiler can
// vectorise: after the leading blanks, every character above U+0020 is
// produced, and so is one space wherever such a character follows a blank.
// Soft hyphens neither count nor separate, which this shortcut cannot
// express, so text holding one takes the exact loop.
std::size_t countNormalized(const char16_t* text, std::size_t count)
{
    std::size_t first = 0;
    while (first < count && text[first] <= 0x20)
        ++first;
    if (first == count)
        return 0;
    std::size_t produced = 1;
    std::size_t softHyphens = text[first] == SoftHyphen;
    for (std::size_t i = first + 1; i < count; ++i) {
        std::size_t visible = text[i] > 0x20;
        produced += visible + (visible & (text[i - 1] <= 0x20));
        softHyphens += text[i] == SoftHyphen;
    }
    if (softHyphens != 0)
        return normalize<false>(text + first, count - first, nullptr, 0);
    return produced;
}

// Positions count the body's characters in 32 bits: a text that would pass
// that stops the load before any count can wrap.
std::uint32_t addCharacters(std::uint32_t characters, std::uint32_t count)
{
    constexpr std::uint32_t MaxBodyCharacters = std::numeric_limits<std::int32_t>::max() - 1;
    if (count > MaxBodyCharacters - characters)
        throw LoadStopped::tooLarge({ "Book too large to open: the text holds more than 2147483647 characters", {} });
    return characters + count;
}

}

std::size_t normalizeText(const char16_t* text, std::size_t count, char16_t* out, std::size_t limit)
{
    if (out)
        return normalize<true>(text, count, out, limit);
    return std::min(countNormalized(text, count), limit);
}

TextDocument::TextDocument(ProgressSink* progress, ByteStream& stream, std::unique_ptr<PrivateHeap> heap,
    std::int32_t format, std::int32_t encoding, ContentsSink* contentsTarget)
    : LoadedDocument(progress, stream, std::move(heap), format, encoding, contentsTarget)
    // Releasing the heap frees the store, so it need not free its chunks.
    , m_store(this->heap(), false)
    , m_scratch(std::make_unique<char16_t[]>(ScratchUnits))
    , m_scratchCapacity(ScratchUnits)
{
    if (format < 0 || format >= TextFormatCount)
        throw std::invalid_argument("not a plain-text format");
    m_textFormat = &zelbo::textFormat(format);

    const CodePageTable& table = codePageTable();
    const std::uint32_t start = stream.position();
    if (encoding == -1) {
        std::vector<unsigned char> bytes(EncodingDetectionBytes);
        int count = stream.read(bytes.data(), static_cast<int>(bytes.size()));
        setEncoding(detectEncoding(table, bytes.data(), static_cast<std::size_t>(std::max(count, 0))));
        stream.seek(start);
    }
    // A byte order mark of the document's encoding tells the encoding and is
    // no text: the first paragraph starts after it.
    unsigned char head[3];
    int headCount = stream.read(head, 3);
    stream.seek(start + static_cast<std::uint32_t>(
                    table.byteOrderMark(this->encoding(), head, static_cast<std::size_t>(std::max(headCount, 0)))));

    const CodePageTable::Row* row = table.row(this->encoding());
    if (row && row->decoder == CodePageTable::DecoderKind::Utf16Le)
        splitUtf16(false);
    else if (row && row->decoder == CodePageTable::DecoderKind::Utf16Be)
        splitUtf16(true);
    else
        split();
    if (contentsTarget)
        generateContents(*contentsTarget);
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

    auto record = [&](std::uint32_t length) {
        std::size_t units = decode(buffer, length);
        auto count = static_cast<std::uint32_t>(countNormalized(m_scratch.get(), units));
        m_store.append(ParagraphRecord { start, characters, length });
        characters = addCharacters(characters, count);
    };
    const CodePageTable& table = codePageTable();

    // The bytes come through the stream a block at a time and are scanned
    // locally, each exactly once.
    unsigned char chunk[ChunkBytes];
    std::uint32_t position = start; // of the next byte
    for (;;) {
        int got = in.read(chunk, static_cast<int>(ChunkBytes));
        if (got <= 0)
            break;
        for (int i = 0; i < got; ++i) {
            std::uint32_t byte = chunk[i];
            ++position;
            last = (last << 8) | byte;
            bool full = used == MaxParagraphBytes;
            // Breaks are rare: the rules are combined without branching, and
            // only a break leaves the straight path.
            bool ends = ((last & 0xFFFF) == 0x0A0A) | (last == 0x0D0A0D0A) | ((last & 0xFFFF) == 0x0D0D)
                | ((last & mask) == value) | full;
            if (!ends) [[likely]] {
                buffer[used++] = static_cast<unsigned char>(byte);
                continue;
            }
            if (sink)
                sink->report(position);
            if (full) {
                // The byte that did not fit opens the next paragraph, and so
                // do the bytes of a character it would have completed: the
                // cut falls between characters.
                auto tail = static_cast<std::uint32_t>(table.incompleteTail(encoding(), buffer, used));
                if (tail >= used)
                    tail = 0;
                record(used - tail);
                std::memmove(buffer, buffer + used - tail, tail);
                buffer[tail] = static_cast<unsigned char>(byte);
                used = tail + 1;
                start = position - used;
            } else {
                record(used);
                // The last byte of a break belongs to no paragraph.
                used = 0;
                start = position;
            }
        }
    }
    record(used);
    m_store.append(ParagraphRecord { 0, characters, 0 });
}

void TextDocument::splitUtf16(bool bigEndian)
{
    // The rules of split(), applied to units: a unit that is a line feed,
    // carriage return or space plays the part of that byte, any other unit
    // the part of a byte that is none of them. Paragraphs start and end
    // between units, and the cap never parts a surrogate pair.
    ByteStream& in = stream();
    ProgressSink* sink = progress();
    const std::uint32_t mask = m_textFormat->breakMask;
    const std::uint32_t value = m_textFormat->breakValue;

    unsigned char buffer[MaxParagraphBytes];
    std::uint32_t used = 0;
    std::uint32_t last = 0;
    std::uint32_t characters = 0;
    std::uint32_t start = in.position();
    std::uint32_t position = start; // of the next byte

    auto record = [&](std::uint32_t length) {
        std::size_t units = decode(buffer, length);
        auto count = static_cast<std::uint32_t>(countNormalized(m_scratch.get(), units));
        m_store.append(ParagraphRecord { start, characters, length });
        characters = addCharacters(characters, count);
    };
    auto take = [&](unsigned char first, unsigned char second) {
        position += 2;
        const unsigned unit = bigEndian ? first << 8 | second : second << 8 | first;
        last = (last << 8) | (unit <= 0x20 ? unit : 0xFF);
        const bool full = used + 2 > MaxParagraphBytes;
        const bool ends = ((last & 0xFFFF) == 0x0A0A) | (last == 0x0D0A0D0A) | ((last & 0xFFFF) == 0x0D0D)
            | ((last & mask) == value) | full;
        if (!ends) {
            buffer[used++] = first;
            buffer[used++] = second;
            return;
        }
        if (sink)
            sink->report(position);
        if (full) {
            auto tail = static_cast<std::uint32_t>(incompleteUtf16Tail(buffer, used, bigEndian));
            record(used - tail);
            std::memmove(buffer, buffer + used - tail, tail);
            used = tail;
            buffer[used++] = first;
            buffer[used++] = second;
            start = position - used;
        } else {
            record(used);
            used = 0;
            start = position;
        }
    };

    unsigned char chunk[ChunkBytes];
    int carried = -1; // the first byte of a unit the previous chunk cut in two
    for (;;) {
        int got = in.read(chunk, static_cast<int>(ChunkBytes));
        if (got <= 0)
            break;
        int i = 0;
        if (carried >= 0) {
            take(static_cast<unsigned char>(carried), chunk[0]);
            carried = -1;
            i = 1;
        }
        for (; i + 1 < got; i += 2)
            take(chunk[i], chunk[i + 1]);
        if (i < got)
            carried = chunk[i];
    }
    if (carried >= 0) {
        // Half a unit at the end of the file: it decodes to nothing, but its
        // byte still belongs to the last paragraph.
        if (used == MaxParagraphBytes) {
            record(used);
            used = 0;
            start = position;
        }
        buffer[used++] = static_cast<unsigned char>(carried);
        ++position;
    }
    record(used);
    m_store.append(ParagraphRecord { 0, characters, 0 });
}

void TextDocument::generateContents(ContentsSink& target)
{
    // A short line standing alone between blank lines (or first, before a
    // blank line) is taken for a heading. The last paragraph never is.
    std::int32_t count = paragraphCount(0);
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        if (i > 0 && paragraphLength(0, i - 1) != 0)
            continue;
        if (paragraphLength(0, i + 1) != 0)
            continue;
        std::int32_t length = paragraphLength(0, i);
        if (length < 1 || length > MaxTitleLength)
            continue;
        target.addEntry(i, 1, 0, u"", Position { i, 0, 0 }, 0, 0);
    }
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
