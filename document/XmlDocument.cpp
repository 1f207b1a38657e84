// XmlDocument: its tables, the load that fills them (whose halves are
// XmlDocumentParser and XmlDocumentBuilder), and reading paragraphs and
// pictures back from them.

#include "document/XmlDocument.h"

#include "document/BinaryStream.h"
#include "document/ContentsSink.h"
#include "document/XmlDocumentBuilder.h"
#include "document/XmlDocumentParser.h"
#include "encodings/CodePageTable.h"
#include "encodings/Utf.h"
#include "sources/ByteStream.h"

#include <expat.h>

#include <algorithm>
#include <new>

namespace zelbo {

namespace {

// A span word packs a first index into its low 22 bits and a count into its high 10 bits; a count
// field of 1023 means the low bits index m_wideSpans instead.
constexpr std::uint32_t SpanIndexBits = 22;
constexpr std::uint32_t SpanIndexMask = (1u << SpanIndexBits) - 1;
// For example, first 5 and count 3 pack to 5 | 3 << 22 = 0x00C00005.
constexpr std::uint32_t SpanWide = 1023; // the count field of a span kept in the wide table
constexpr char16_t SoftHyphen = 0x00AD;
// A picture file larger than this is no book's illustration.
constexpr std::size_t MaxPictureFileBytes = 64u << 20;

// The characters XML 1.0 allows; a character reference to any other value, such as &#0; or
// &#xD800;, makes resolveContent fail.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Turns decoded characters into XML character content: line breaks become
// one line feed, the predefined entities and character references their
// characters, other entity references nothing. Markup or a broken reference
// is an error.
bool resolveContent(std::u16string_view raw, std::u16string& out)
{
    // The output is never longer than the input, because every reference and every CR LF pair
    // shrinks.
    out.clear();
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char16_t c = raw[i];
        // Both CR LF and a lone CR become a single LF.
        if (c == u'\r') {
            out.push_back(u'\n');
            if (i + 1 < raw.size() && raw[i + 1] == u'\n')
                ++i;
        } else if (c == u'<') {
            return false;
        } else if (c == u'&') {
            // A reference runs to the next ';'. With "&amp;x", name is "amp" and i moves onto the
            // ';', so the loop resumes at 'x'.
            std::size_t end = raw.find(u';', i + 1);
            if (end == std::u16string_view::npos)
                return false;
            std::u16string_view name = raw.substr(i + 1, end - i - 1);
            i = end;
            if (!name.empty() && name[0] == u'#') {
                // Only a lowercase x marks hex. "&#X41;" is parsed as decimal "X41" and fails.
                bool hex = name.size() > 1 && name[1] == u'x';
                std::u16string_view digits = name.substr(hex ? 2 : 1);
                if (digits.empty())
                    return false;
                char32_t value = 0;
                for (char16_t d : digits) {
                    int digit;
                    if (d >= u'0' && d <= u'9')
                        digit = d - u'0';
                    else if (hex && d >= u'a' && d <= u'f')
                        digit = d - u'a' + 10;
                    else if (hex && d >= u'A' && d <= u'F')
                        digit = d - u'A' + 10;
                    else
                        return false;
                    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
                    // The check runs after each digit, so value stays within char32_t: 0x10FFFF *
                    // 16 + 15 fits easily. For example "&#x41;" gives 0x41, which is 'A'.
                    if (value > 0x10FFFF)
                        return false;
                }
                if (!isXmlChar(value))
                    return false;
                appendUtf16(out, value);
            } else if (name == u"amp") {
                out.push_back(u'&');
            } else if (name == u"lt") {
                out.push_back(u'<');
            } else if (name == u"gt") {
                out.push_back(u'>');
            } else if (name == u"quot") {
                out.push_back(u'"');
            } else if (name == u"apos") {
                out.push_back(u'\'');
            } else if (name.empty()) {
                return false;
            }
            // Any other entity's text is not in these bytes: it yields nothing.
        } else {
            out.push_back(c);
        }
    }
    return true;
}

// Builds the characters of one paragraph, stopping at its length.
class ParagraphWriter {
public:
    // The writer never writes past capacity. m_hyphen carries a pending hyphen point from one put
    // call to the next, across runs too.
    ParagraphWriter(char16_t* text, std::uint16_t* attributes, std::int32_t capacity)
        : m_text(text)
        , m_attributes(attributes)
        , m_capacity(capacity)
    {
    }

    // False once the paragraph is full. A soft hyphen is never written: it
    // marks the next character of its word as a place to hyphenate, and
    // only inside a word (after a character that is not a space).
    bool put(char16_t c, std::uint16_t attribute)
    {
        if (c == SoftHyphen) {
            // A soft hyphen at the paragraph start or after a space marks nothing. It returns
            // !full() so the caller's loop still stops once the paragraph is full.
            m_hyphen = m_hyphen || (m_written > 0 && !isSpace(m_text[m_written - 1]));
            return !full();
        }
        if (m_written >= m_capacity)
            return false;
        if (isSpace(c)) {
            m_hyphen = false;
        } else if (m_hyphen) {
            attribute |= CharAttribute::HyphenPoint;
            m_hyphen = false;
        }
        m_text[m_written] = c;
        m_attributes[m_written] = attribute;
        ++m_written;
        return true;
    }

    // Copies decoded source text normalised as the loader counted it, which
    // is as if it held no soft hyphens: no leading or trailing whitespace,
    // one space between words. A soft hyphen inside a word marks the
    // character after it as a place to hyphenate; one next to whitespace
    // marks nothing.
    bool putNormalised(std::u16string_view text, std::uint16_t attribute)
    {
        // started drops leading whitespace, and gap turns a run of whitespace after a word into
        // one space written only before the next word, so trailing whitespace is dropped. Both
        // flags are local, so every call trims its own text; the SpaceBefore and SpaceAfter run
        // flags supply the spaces between runs. Every unit below 33 counts as whitespace. For
        // example "  a \t b  " writes "a b".
        bool started = false;
        bool gap = false;
        for (char16_t c : text) {
            if (c < 33) {
                gap = started;
                // put never sees this whitespace, so the pending hyphen is cleared here.
                m_hyphen = false;
                continue;
            }
            if (c == SoftHyphen) {
                // A soft hyphen right after whitespace is dropped without marking anything; any
                // other goes to put, which marks only after a non-space character.
                if (!gap)
                    put(c, attribute);
                continue;
            }
            if (gap && !put(u' ', attribute))
                return false;
            gap = false;
            if (!put(c, attribute))
                return false;
            started = true;
        }
        return true;
    }

    bool full() const { return m_written >= m_capacity; }
    std::int32_t written() const { return m_written; }

private:
    // A line broken at a soft hyphen next to a no-break space would end in
    // a hyphen after the space, as next to a plain one.
    static bool isSpace(char16_t c) { return c == u' ' || c == 0x00A0; }

    char16_t* m_text;
    std::uint16_t* m_attributes;
    std::int32_t m_capacity;
    std::int32_t m_written { 0 };
    // Set by a soft hyphen inside a word; the next non-space character gets HyphenPoint.
    bool m_hyphen { false };
};

}

// Passes format 4 and encoding -1 to the base; every table allocates from the document's private
// heap.
XmlDocument::XmlDocument(const DocumentContext& context, ProgressSink* progress, ByteStream& stream,
    ContentsSink* contentsTarget, std::unique_ptr<PrivateHeap> heap)
    : LoadedDocument(progress, stream, std::move(heap), 4, -1, contentsTarget)
    , m_context(context)
    , m_runs(this->heap(), false)
    , m_paragraphs(this->heap(), false)
    , m_links(this->heap(), false)
    , m_binaries(this->heap(), false)
    , m_pool(this->heap(), 4096, false)
    , m_texts(this->heap(), false)
    , m_wideSpans(this->heap(), false)
    , m_bodies(this->heap(), false)
    , m_ids(this->heap(), false)
    , m_binaryIds(this->heap(), false)
    , m_targets(this->heap(), false)
{
}

bool XmlDocument::load(std::int32_t encoding)
{
    // Refuses while a parser is still held or after a successful load; Builder and Parser live
    // only for this call.
    if (m_parser || m_loaded)
        return false;
    Builder builder(*this);
    Parser parser(*this, builder);
    if (!parser.parse(encoding))
        return false;
    m_loaded = true;
    return true;
}

// Contents entries made during the load go to a recording sink, and the real target gets them only
// when the load succeeds, so a failed or throwing load leaves the target untouched. The target is
// restored on both paths, and without a target nothing is recorded.
bool XmlDocument::holdingContents(const std::function<bool()>& load)
{
    ContentsSink* target = contentsTarget();
    RecordingContentsSink held(nullptr);
    setContentsTarget(target ? &held : nullptr);
    bool loaded = false;
    try {
        loaded = load();
    } catch (...) {
        setContentsTarget(target);
        throw;
    }
    setContentsTarget(target);
    if (loaded)
        giveContents(held.entries(), target);
    return loaded;
}

// The same as load(encoding), but it also passes broke to the parse and holds back contents
// entries.
bool XmlDocument::load(std::int32_t encoding, XmlParseBreak& broke)
{
    if (m_parser || m_loaded)
        return false;
    if (!holdingContents([&] {
            Builder builder(*this);
            Parser parser(*this, builder);
            return parser.parse(encoding, &broke);
        }))
        return false;
    m_loaded = true;
    return true;
}

// The quick path is allowed when the encoding is not given (negative) or its code page row is
// 65001, the UTF-8 code page.
bool XmlDocument::readsQuickly(std::int32_t encoding)
{
    if (encoding < 0)
        return true;
    const CodePageTable::Row* row = codePageTable().row(encoding);
    return row && row->codePage == 65001;
}

bool XmlDocument::loadQuickly(std::int32_t encoding)
{
    if (m_parser || m_loaded || !readsQuickly(encoding))
        return false;
    if (!holdingContents([&] {
            Builder builder(*this);
            Parser parser(*this, builder);
            // parseQuickly is told whether an encoding was given.
            return parser.parseQuickly(encoding >= 0);
        }))
        return false;
    m_loaded = true;
    return true;
}

XmlDocument::~XmlDocument()
{
    m_pictures.clear();
    // Left over from a load that failed or threw; its blocks are in the heap,
    // which the base releases after this destructor.
    if (m_parser)
        XML_ParserFree(m_parser);
}

// Copies text into the pool and gives its index in m_texts. Indices run up from 0; the same text
// stored twice gets two entries.
std::uint32_t XmlDocument::storeString(std::u16string_view text)
{
    const char16_t* copy = m_pool.copy(text);
    m_texts.append(copy);
    return m_texts.count() - 1;
}

// Worked example for the wide case: count 5000 (or any first above 4194303) is appended to
// m_wideSpans, and the word is that index | 1023 << 22. A count of exactly 1023 also goes wide,
// because that value is the marker.
std::uint32_t XmlDocument::packSpan(std::uint32_t first, std::uint32_t count)
{
    if (count < SpanWide && first <= SpanIndexMask)
        return first | (count << SpanIndexBits);
    m_wideSpans.append(WideSpan { first, count });
    std::uint32_t index = m_wideSpans.count() - 1;
    // A wide index above 22 bits cannot be packed, so it throws as running out of memory does.
    if (index > SpanIndexMask)
        throw std::bad_alloc(); // more wide spans than any book can hold
    return index | (SpanWide << SpanIndexBits);
}

// The inverse of packSpan: a count field of 1023 fetches the real first and count from
// m_wideSpans.
void XmlDocument::unpackSpan(std::uint32_t word, std::uint32_t& first, std::uint32_t& count) const
{
    first = word & SpanIndexMask;
    count = word >> SpanIndexBits;
    if (count == SpanWide) {
        const WideSpan& wide = m_wideSpans[first];
        first = wide.first;
        count = wide.count;
    }
}

// --- Decoding the source -------------------------------------------------------

bool XmlDocument::decodeSource(const unsigned char* bytes, std::size_t count, bool inCdata, std::u16string& out)
{
    // CDATA text is taken as decoded, without resolving references or line ends, so it goes
    // straight into out; other text goes through m_raw and then resolveContent.
    std::u16string& raw = inCdata ? out : m_raw;
    raw.clear();
    raw.reserve(count);
    switch (m_sourceEncoding) {
    case SourceEncoding::Utf8:
        for (std::size_t i = 0; i < count;) {
            // An ASCII byte is its own unit; only longer sequences are parsed.
            if (bytes[i] < 0x80) {
                raw.push_back(bytes[i++]);
                continue;
            }
            const Utf8Sequence sequence = readUtf8Sequence(bytes + i, count - i);
            // A sequence that is not well formed fails the whole run.
            if (sequence.kind != Utf8Sequence::Kind::WellFormed)
                return false;
            appendUtf16(raw, sequence.codePoint);
            i += sequence.length;
        }
        break;
    case SourceEncoding::Utf16LE:
    case SourceEncoding::Utf16BE: {
        // An odd number of bytes cannot be UTF-16.
        if (count % 2)
            return false;
        bool little = m_sourceEncoding == SourceEncoding::Utf16LE;
        for (std::size_t i = 0; i < count; i += 2) {
            auto unit = static_cast<char16_t>(little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]);
            raw.push_back(unit);
        }
        // Surrogates come in pairs.
        for (std::size_t i = 0; i < raw.size(); ++i) {
            char16_t unit = raw[i];
            if (isHighSurrogate(unit)) {
                if (i + 1 >= raw.size() || !isLowSurrogate(raw[i + 1]))
                    return false;
                ++i;
            } else if (isLowSurrogate(unit)) {
                return false;
            }
        }
        break;
    }
    case SourceEncoding::Latin1:
        // In Latin-1 each byte value is its code point.
        for (std::size_t i = 0; i < count; ++i)
            raw.push_back(bytes[i]);
        break;
    case SourceEncoding::ByteMap:
        // m_byteMap gives one unit for each byte value.
        for (std::size_t i = 0; i < count; ++i)
            raw.push_back(m_byteMap[bytes[i]]);
        break;
    }
    if (inCdata)
        return true;
    return resolveContent(raw, out);
}

// Seeks to offset and reads exactly length bytes; a short read or a negative length gives false.
bool XmlDocument::readSource(std::uint32_t offset, std::int32_t length, std::vector<unsigned char>& bytes)
{
    if (length < 0)
        return false;
    bytes.resize(static_cast<std::size_t>(length));
    stream().seek(offset);
    return stream().read(bytes.data(), length) == length;
}

// A run keeps its text in one of three places. InlineText packs up to two units in run.text, low
// half first (for example "ab" is 'a' | 'b' << 16). PooledText indexes m_texts, with length in
// units. Otherwise run.text is a source byte offset and length is a byte count.
bool XmlDocument::runText(const TextRun& run, std::u16string& out)
{
    out.clear();
    if (run.attributes & RunFlag::InlineText) {
        for (std::int32_t i = 0; i < std::min(run.length, 2); ++i)
            out.push_back(static_cast<char16_t>(run.text >> (16 * i)));
        return true;
    }
    if (run.attributes & RunFlag::PooledText) {
        out.assign(m_texts[run.text], static_cast<std::size_t>(std::max(run.length, 0)));
        return true;
    }
    std::vector<unsigned char> bytes;
    if (!readSource(run.text, run.length, bytes))
        return false;
    return decodeSource(bytes.data(), bytes.size(), run.attributes & RunFlag::InCdata, out);
}

// --- Paragraphs ------------------------------------------------------------------

void XmlDocument::getParagraph(Paragraph& out, std::int32_t body, std::int32_t index)
{
    // Resetting out first means an invalid body or index returns an empty paragraph.
    out = Paragraph {};
    if (!validBody(body) || index < 0 || index >= m_bodies[static_cast<std::uint32_t>(body)].count)
        return;
    auto r = static_cast<std::uint32_t>(m_bodies[static_cast<std::uint32_t>(body)].firstParagraph + index);
    const XmlParagraphRecord& record = m_paragraphs[r];
    // The next record's start ends this paragraph, so a record must exist after every body's last
    // paragraph.
    const XmlParagraphRecord& next = m_paragraphs[r + 1];

    // indents holds three 10-bit fields: first line at bits 20 to 29, left at 10 to 19, right at 0
    // to 9. For example 0x200C04 gives first 2, left 3 and right 4.
    out.leftIndent = static_cast<std::int32_t>((record.indents >> 10) & 0x3FF);
    out.rightIndent = static_cast<std::int32_t>(record.indents & 0x3FF);
    out.firstLineIndent = static_cast<std::int32_t>((record.indents >> 20) & 0x3FF);
    // The low 8 bits of align are paragraph flags; PictureFlag marks a picture paragraph.
    out.flags = static_cast<std::uint8_t>(record.align & 0xFF);

    // A picture paragraph is PictureParagraphLength spaces covered by one link. Here record.runs
    // is an m_texts index whose string is the link target, not a span.
    if (record.align & PictureFlag) {
        out.text = SharedArray<char16_t>(PictureParagraphLength);
        std::fill(out.text.begin(), out.text.end(), u' ');
        out.attributes = SharedArray<std::uint16_t>(PictureParagraphLength);
        out.length = PictureParagraphLength;
        out.flags |= ParagraphFlag::Picture;
        out.links = SharedArray<LinkTriple>(1);
        out.links[0] = LinkTriple { 0, PictureParagraphLength, m_texts[record.runs] };
        return;
    }

    // The length comes from the character numbering the load counted, and the writer stops there;
    // a negative difference becomes 0. If the runs yield fewer characters, out.length ends up
    // below the array size.
    std::int32_t length = std::max(next.start - record.start, 0);
    out.text = SharedArray<char16_t>(static_cast<std::size_t>(length));
    out.attributes = SharedArray<std::uint16_t>(static_cast<std::size_t>(length));
    ParagraphWriter writer(out.text.data(), out.attributes.data(), length);

    std::uint32_t firstRun = 0;
    std::uint32_t runCount = 0;
    unpackSpan(record.runs, firstRun, runCount);
    for (std::uint32_t i = 0; i < runCount && !writer.full(); ++i) {
        const TextRun& run = m_runs[firstRun + i];
        // The low run flags are the character attributes of every character in the run.
        auto attribute = static_cast<std::uint16_t>(run.attributes & RunFlag::CharAttributes);
        // These flags restore the spaces between runs that putNormalised trims from each run.
        if (run.attributes & RunFlag::SpaceBefore)
            writer.put(u' ', attribute);
        if (run.attributes & (RunFlag::InlineText | RunFlag::PooledText)) {
            // Inline and pooled text is copied as it stands, without normalising.
            runText(run, m_decoded);
            for (char16_t c : m_decoded) {
                if (!writer.put(c, attribute))
                    break;
            }
        } else {
            // Source text is read again and normalised as the load counted it; a read or decode
            // failure ends the paragraph with what has been written so far.
            if (!readSource(run.text, run.length, m_bytes)
                || !decodeSource(m_bytes.data(), m_bytes.size(), run.attributes & RunFlag::InCdata, m_content))
                break;
            writer.putNormalised(m_content, attribute);
        }
        if (run.attributes & RunFlag::SpaceAfter)
            writer.put(u' ', attribute);
    }
    out.length = writer.written();
    // A paragraph of megabytes leaves these as large as its runs; the
    // paragraph itself is what the reader keeps.
    constexpr std::size_t KeptScratch = 1u << 20;
    // Scratch buffers that grew past 1 MiB are released after the paragraph.
    if (m_bytes.capacity() > KeptScratch)
        std::vector<unsigned char>().swap(m_bytes);
    for (std::u16string* scratch : { &m_content, &m_raw }) {
        if (scratch->capacity() > KeptScratch)
            std::u16string().swap(*scratch);
    }

    std::uint32_t firstLink = 0;
    std::uint32_t linkCount = 0;
    unpackSpan(record.links, firstLink, linkCount);
    // With no links, out.links stays empty.
    if (linkCount > 0) {
        out.links = SharedArray<LinkTriple>(linkCount);
        for (std::uint32_t i = 0; i < linkCount; ++i) {
            const LinkRecord& link = m_links[firstLink + i];
            out.links[i] = LinkTriple { link.start, link.length, link.target };
        }
    }
}

std::int32_t XmlDocument::paragraphCount(std::int32_t body) const
{
    return validBody(body) ? m_bodies[static_cast<std::uint32_t>(body)].count : 0;
}

std::int32_t XmlDocument::paragraphLength(std::int32_t body, std::int32_t index) const
{
    if (!validBody(body))
        return 0;
    const BodyEntry& entry = m_bodies[static_cast<std::uint32_t>(body)];
    if (index < 0 || index >= entry.count)
        return 0;
    auto r = static_cast<std::uint32_t>(entry.firstParagraph + index);
    // The paragraph length is the next record's start minus this one's.
    return m_paragraphs[r + 1].start - m_paragraphs[r].start;
}

std::int32_t XmlDocument::paragraphStart(std::int32_t body, std::int32_t index) const
{
    if (!validBody(body) || index < 0)
        return 0;
    const BodyEntry& entry = m_bodies[static_cast<std::uint32_t>(body)];
    // An index past the count is clamped to the count, which gives the body's end: with count 3,
    // index 7 reads record firstParagraph + 3.
    return m_paragraphs[static_cast<std::uint32_t>(entry.firstParagraph + std::min(index, entry.count))].start;
}

std::int32_t XmlDocument::bodyLength(std::int32_t body) const
{
    if (!validBody(body))
        return 0;
    const BodyEntry& entry = m_bodies[static_cast<std::uint32_t>(body)];
    // The start of the record after the last paragraph is taken as the body's length, so starts
    // count from the body's beginning.
    return m_paragraphs[static_cast<std::uint32_t>(entry.firstParagraph + entry.count)].start;
}

// A binary search for the paragraph whose start is at or below charOffset and whose successor's
// start is above it. An offset equal to the end gives count; a negative offset or one past the end
// gives 0. Worked example with starts 0, 10, 25 and end 40, offset 12: middle 1 has start 10 ≤ 12,
// then low 2 has start 25 > 12, so the result is 1.
std::int32_t XmlDocument::paragraphAt(std::int32_t body, std::int32_t charOffset) const
{
    if (!validBody(body) || charOffset < 0)
        return 0;
    const BodyEntry& entry = m_bodies[static_cast<std::uint32_t>(body)];
    std::int32_t end = bodyLength(body);
    if (charOffset > end)
        return 0;
    if (charOffset == end)
        return entry.count;
    auto start = [&](std::int32_t r) { return m_paragraphs[static_cast<std::uint32_t>(r)].start; };
    std::int32_t low = entry.firstParagraph;
    std::int32_t high = entry.firstParagraph + entry.count - 1;
    while (low <= high) {
        std::int32_t middle = low + (high - low) / 2;
        if (charOffset < start(middle)) {
            high = middle - 1;
        } else {
            low = middle + 1;
            // low is at most firstParagraph + count here, so this reads at most the record after
            // the last paragraph. Empty paragraphs share a start with their successor and are
            // skipped.
            if (charOffset < start(low))
                return middle - entry.firstParagraph;
        }
    }
    // Reached only when no paragraph matches.
    return 0;
}

std::int32_t XmlDocument::bodyCount() const
{
    return static_cast<std::int32_t>(m_bodies.count());
}

// Body 0 without a name is called "Main"; other unnamed bodies give an empty string.
std::u16string XmlDocument::bodyName(std::int32_t body) const
{
    if (!validBody(body))
        return {};
    const char16_t* name = m_bodies[static_cast<std::uint32_t>(body)].name;
    if (body == 0 && (!name || !*name))
        return u"Main";
    return name ? std::u16string(name) : std::u16string();
}

bool XmlDocument::bodyNamedByBook(std::int32_t body) const
{
    if (!validBody(body))
        return false;
    const char16_t* name = m_bodies[static_cast<std::uint32_t>(body)].name;
    return name && *name;
}

// The id maps to a record number across all bodies. A linear scan finds the body that holds it and
// gives a position at the start of that paragraph; a record in no body gives false.
bool XmlDocument::lookupWord(std::u16string_view id, Position& out)
{
    std::uint32_t record = 0;
    if (!m_ids.find(id, record))
        return false;
    auto target = static_cast<std::int32_t>(record);
    for (std::uint32_t b = 0; b < m_bodies.count(); ++b) {
        const BodyEntry& entry = m_bodies[b];
        if (entry.firstParagraph <= target && target < entry.firstParagraph + entry.count) {
            out = Position { target - entry.firstParagraph, 0, static_cast<std::int32_t>(b) };
            return true;
        }
    }
    return false;
}

// A lower-bound search for the paragraph's record number, which requires m_targets to be in
// ascending order.
bool XmlDocument::isLinkTarget(std::int32_t body, std::int32_t index) const
{
    if (!validBody(body) || index < 0 || index >= m_bodies[static_cast<std::uint32_t>(body)].count)
        return false;
    const auto record = static_cast<std::uint32_t>(m_bodies[static_cast<std::uint32_t>(body)].firstParagraph + index);
    std::uint32_t low = 0;
    std::uint32_t high = m_targets.count();
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (m_targets[middle] < record)
            low = middle + 1;
        else
            high = middle;
    }
    return low < m_targets.count() && m_targets[low] == record;
}

// --- Pictures ----------------------------------------------------------------------

std::unique_ptr<BinaryStream> XmlDocument::openBinary(std::u16string_view id, std::u16string* contentType)
{
    // The id maps to a binary record whose runs the returned BinaryStream reads; the content type
    // is filled only when asked for.
    std::uint32_t index = 0;
    if (!m_binaryIds.find(id, index) || index >= m_binaries.count())
        return nullptr;
    const BinaryRecord& binary = m_binaries[index];
    if (contentType)
        *contentType = binary.contentType;
    return std::make_unique<BinaryStream>(*this, static_cast<std::uint32_t>(binary.firstRun),
        static_cast<std::uint32_t>(std::max(binary.runCount, 0)));
}

// Erasing shifts later entries down, so indices taken before this call are no longer valid.
void XmlDocument::removePicture(std::size_t index)
{
    m_pictures.erase(m_pictures.begin() + static_cast<std::ptrdiff_t>(index));
}

// A cache of decoded pictures keyed by id. A hit is reused when the orientation matches and each
// side fits: either its limit is the same, or the picture was below both the old and the new
// limit. For example width 300 under an old limit of 800 fits a new limit of 600; width 800 under
// a limit of 800 is decoded again.
bool XmlDocument::getPicture(const char16_t* id, std::int32_t, std::int32_t maxWidth, std::int32_t maxHeight,
    std::int32_t orientation, PictureRef& out)
{
    if (!id)
        return false;
    std::u16string_view key(id);
    auto found = std::find_if(m_pictures.begin(), m_pictures.end(), [&](const PictureEntry& e) { return e.id == key; });
    std::size_t index;
    if (found != m_pictures.end()) {
        index = static_cast<std::size_t>(found - m_pictures.begin());
        const PictureEntry& entry = *found;
        bool widthFits = maxWidth == entry.maxWidth || (entry.width < entry.maxWidth && entry.width < maxWidth);
        bool heightFits = maxHeight == entry.maxHeight || (entry.height < entry.maxHeight && entry.height < maxHeight);
        if (entry.bitmap && widthFits && heightFits && orientation == entry.orientation) {
            out = PictureRef { entry.bitmap, entry.width, entry.height };
            return true;
        }
    } else {
        // A new entry at the tail; a full cache first gives up its oldest.
        if (m_pictures.size() >= m_pictureCapacity && !m_pictures.empty())
            removePicture(0);
        m_pictures.emplace_back().id = key;
        index = m_pictures.size() - 1;
    }

    PictureEntry& entry = m_pictures[index];
    // Any stale bitmap is dropped first; on failure the whole entry is removed below.
    entry.bitmap.reset();
    std::u16string contentType;
    // Bytes come first from a binary held in the document; otherwise from a member of the stream's
    // source named by the id, read only up to 64 MiB.
    std::unique_ptr<BinaryStream> data = openBinary(key, &contentType);
    PictureDecoder* decoder = m_context.pictures;
    std::vector<unsigned char> bytes;
    if (data) {
        bytes = data->readAll();
        data.reset();
    } else {
        // A picture of an EPUB is a file of the book, named by its path.
        std::string file;
        // The decoder tells its kind by its bytes.
        if (stream().source().readMember(utf16ToUtf8(key), MaxPictureFileBytes, file))
            bytes.assign(file.begin(), file.end());
    }
    if (!bytes.empty() && decoder) {
        std::shared_ptr<const Picture> bitmap
            = bytes.empty() ? nullptr : decoder->decode(bytes, utf16ToUtf8(contentType), maxWidth, maxHeight, orientation);
        if (bitmap) {
            entry.bitmap = std::move(bitmap);
            // The bitmap comes turned for the orientation; its size on the
            // page is the one layout works with.
            const bool turned = orientation == 900 || orientation == 2700;
            // For example, a 400 by 300 bitmap at orientation 900 is recorded as width 300 and
            // height 400.
            entry.width = turned ? entry.bitmap->height : entry.bitmap->width;
            entry.height = turned ? entry.bitmap->width : entry.bitmap->height;
            entry.maxWidth = maxWidth;
            entry.maxHeight = maxHeight;
            entry.orientation = orientation;
            out = PictureRef { entry.bitmap, entry.width, entry.height };
            return true;
        }
    }
    // The failed entry is removed so that a later call tries again.
    removePicture(index);
    return false;
}

void XmlDocument::flushPictures()
{
    // Drops every cached bitmap; the next getPicture decodes again.
    m_pictures.clear();
}

}
