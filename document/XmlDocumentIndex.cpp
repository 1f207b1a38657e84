/*
 * Saves a parsed XmlDocument's tables to an index and rebuilds a document from one. write emits
 * the format, encodings, byte map and pooled texts, then runs, paragraphs and wide spans as
 * fixed-size little-endian records in batches, then links, binaries, bodies, both id maps and the
 * targets; read takes them back in exactly that order. read builds a fresh document on a private
 * heap whose limit comes from the source size, and checks each value against the tables already
 * read. Any short read or failed check returns null, so a caller never gets a partly filled
 * document.
 */
#include "document/XmlDocumentIndex.h"

#include "document/DocumentFormat.h"
#include "document/IndexFile.h"
#include "encodings/CodePageTable.h"
#include "platform/PrivateHeap.h"
#include "sources/ByteStream.h"

#include <limits>
#include <string>

namespace zelbo {

namespace {

// Records per chunk: the scratch buffer is Batch times the record size, e.g. 1024 * 20 = 20480
// bytes for paragraphs, so memory stays bounded however long the table is.
constexpr std::uint32_t Batch = 1024;
// A run is three 32-bit fields (text, length, attributes) and a paragraph record five (runs,
// start, links, indents, align).
constexpr std::size_t RunBytes = 12;
constexpr std::size_t RecordBytes = 20;

// Least significant byte first, so the index reads the same on any host; 0x01020304 is written as
// 04 03 02 01.
void putLittle(unsigned char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t getLittle(const unsigned char* in)
{
    // Each byte is widened to 32 bits before shifting, so in[3] << 24 cannot overflow a signed
    // int.
    return std::uint32_t { in[0] } | std::uint32_t { in[1] } << 8 | std::uint32_t { in[2] } << 16
        | std::uint32_t { in[3] } << 24;
}

// Writes a table of fixed-size records a batch at a time.
template<typename Table, typename Fields>
void writeRecords(IndexWriter& out, const Table& table, std::size_t recordBytes, Fields fields)
{
    const std::uint32_t count = table.count();
    // The count comes first so readRecords knows how many bytes follow; 2500 records go out as
    // batches of 1024, 1024 and 452.
    out.u32(count);
    std::vector<unsigned char> bytes(Batch * recordBytes);
    for (std::uint32_t first = 0; first < count; first += Batch) {
        const std::uint32_t n = std::min(Batch, count - first);
        for (std::uint32_t i = 0; i < n; ++i)
            fields(table[first + i], bytes.data() + i * recordBytes);
        out.bytes(bytes.data(), n * recordBytes);
    }
}

// Reads what writeRecords wrote, handing each record's bytes to `add`, which
// answers false for a record that cannot be.
template<typename Add>
bool readRecords(IndexReader& in, std::size_t recordBytes, Add add)
{
    std::uint32_t count = 0;
    if (!in.count(count, recordBytes))
        return false;
    std::vector<unsigned char> bytes(Batch * recordBytes);
    for (std::uint32_t first = 0; first < count; first += Batch) {
        const std::uint32_t n = std::min(Batch, count - first);
        if (!in.bytes(bytes.data(), n * recordBytes))
            return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            // One rejected record ends the whole read with false; records already handed over stay
            // in their table.
            if (!add(bytes.data() + i * recordBytes))
                return false;
        }
    }
    return true;
}

}

void XmlDocumentIndex::write(const XmlDocument& document, IndexWriter& out)
{
    // Any change to this order has to be made in read as well, which expects each field at the
    // same place.
    out.i32(document.format());
    out.i32(document.encoding());
    out.u8(static_cast<std::uint8_t>(document.m_sourceEncoding));
    // Each byte-map unit takes 32 bits; read rejects any value above 0xFFFF.
    for (char16_t unit : document.m_byteMap)
        out.u32(unit);

    out.u32(document.m_texts.count());
    for (std::uint32_t i = 0; i < document.m_texts.count(); ++i)
        out.string(std::u16string_view(document.m_texts[i]));

    writeRecords(out, document.m_runs, RunBytes, [](const TextRun& run, unsigned char* bytes) {
        putLittle(bytes, run.text);
        // The signed length is written as its bit pattern; read casts it back and rejects negative
        // lengths for checked runs.
        putLittle(bytes + 4, static_cast<std::uint32_t>(run.length));
        putLittle(bytes + 8, run.attributes);
    });
    writeRecords(out, document.m_paragraphs, RecordBytes, [](const XmlParagraphRecord& record, unsigned char* bytes) {
        putLittle(bytes, record.runs);
        putLittle(bytes + 4, static_cast<std::uint32_t>(record.start));
        putLittle(bytes + 8, record.links);
        putLittle(bytes + 12, record.indents);
        putLittle(bytes + 16, record.align);
    });
    writeRecords(out, document.m_wideSpans, 8, [](const XmlDocument::WideSpan& span, unsigned char* bytes) {
        putLittle(bytes, span.first);
        putLittle(bytes + 4, span.count);
    });

    out.u32(document.m_links.count());
    for (std::uint32_t i = 0; i < document.m_links.count(); ++i) {
        const LinkRecord& link = document.m_links[i];
        out.i32(link.start);
        out.i32(link.length);
        out.string(link.target);
    }
    out.u32(document.m_binaries.count());
    for (std::uint32_t i = 0; i < document.m_binaries.count(); ++i) {
        const BinaryRecord& binary = document.m_binaries[i];
        out.string(binary.id);
        out.string(binary.contentType);
        out.i32(binary.runCount);
        out.i32(binary.firstRun);
    }
    out.u32(document.m_bodies.count());
    for (std::uint32_t i = 0; i < document.m_bodies.count(); ++i) {
        const BodyEntry& body = document.m_bodies[i];
        out.i32(body.firstParagraph);
        out.i32(body.count);
        out.string(body.name);
    }
    // Both id maps share one layout and are read back in the same order, m_ids first.
    for (const StringMap* map : { &document.m_ids, &document.m_binaryIds }) {
        out.u32(map->count());
        for (std::uint32_t i = 0; i < map->count(); ++i) {
            const StringMap::Entry& entry = map->entry(i);
            out.string(std::u16string_view(entry.key, entry.keyLength));
            out.u32(entry.value);
        }
    }
    writeRecords(out, document.m_targets, 4, [](std::uint32_t record, unsigned char* bytes) {
        putLittle(bytes, record);
    });
}

std::unique_ptr<XmlDocument> XmlDocumentIndex::read(IndexReader& in, const DocumentContext& context, ByteStream& stream)
{
    auto heap = std::make_unique<PrivateHeap>();
    // The heap limit scales with the source size, bounding what a corrupt index can make the load
    // allocate.
    heap->setLimit(indexBudget(stream.sourceSize()));
    auto document = std::make_unique<XmlDocument>(context, nullptr, stream, nullptr, std::move(heap));
    XmlDocument& d = *document;
    // FictionBook, EPUB and HTML books keep the same tables.
    std::int32_t format = XmlFormat;
    // Only the three formats that share these tables are accepted; anything else, or a short read,
    // gives null.
    if (!in.i32(format) || (format != XmlFormat && format != EpubFormat && format != HtmlFormat))
        return nullptr;
    d.setFormat(format);

    std::int32_t encoding = -1;
    std::uint8_t sourceEncoding = 0;
    // The source encoding may not exceed ByteMap, and an encoding other than -1 must have a row in
    // the code page table.
    if (!in.i32(encoding) || !in.u8(sourceEncoding)
        || sourceEncoding > static_cast<std::uint8_t>(XmlDocument::SourceEncoding::ByteMap)
        || (encoding != -1 && !codePageTable().row(encoding)))
        return nullptr;
    d.setEncoding(encoding);
    d.m_sourceEncoding = static_cast<XmlDocument::SourceEncoding>(sourceEncoding);
    for (char16_t& unit : d.m_byteMap) {
        std::uint32_t value = 0;
        if (!in.u32(value) || value > 0xFFFF)
            return nullptr;
        unit = static_cast<char16_t>(value);
    }

    std::u16string text;
    bool isNull = false;
    // A pooled copy of a string read, or null.
    auto pooled = [&](const char16_t*& out) {
        if (!in.string(text, isNull))
            return false;
        out = isNull ? nullptr : d.m_pool.copy(text);
        return true;
    };

    std::uint32_t textCount = 0;
    if (!in.count(textCount, 4))
        return nullptr;
    // The length of every pooled string, which runs may not read past.
    std::vector<std::uint32_t> textLengths(textCount);
    for (std::uint32_t i = 0; i < textCount; ++i) {
        const char16_t* copy = nullptr;
        // A null text is refused because runs index m_texts and read from the string.
        if (!pooled(copy) || !copy)
            return nullptr;
        textLengths[i] = static_cast<std::uint32_t>(text.size());
        d.m_texts.append(copy);
    }

    const std::uint64_t sourceSize = stream.sourceSize();
    bool ok = readRecords(in, RunBytes, [&](const unsigned char* bytes) {
        TextRun run { getLittle(bytes), static_cast<std::int32_t>(getLittle(bytes + 4)), getLittle(bytes + 8) };
        // Pooled runs index m_texts and may not read past that string; inline runs are not checked
        // here; any other run addresses the source, its end summed in 64 bits so text 0xFFFFFFF0
        // with length 0x20 cannot wrap past the check.
        if (run.attributes & RunFlag::PooledText) {
            if (run.text >= textCount || run.length < 0 || static_cast<std::uint32_t>(run.length) > textLengths[run.text])
                return false;
        } else if (!(run.attributes & RunFlag::InlineText)) {
            if (run.length < 0 || std::uint64_t { run.text } + static_cast<std::uint32_t>(run.length) > sourceSize)
                return false;
        }
        d.m_runs.append(run);
        return true;
    });
    ok = ok && readRecords(in, RecordBytes, [&](const unsigned char* bytes) {
        // Paragraph fields are not checked here: their spans refer to tables read later and are
        // checked once everything is in.
        d.m_paragraphs.append(XmlParagraphRecord { getLittle(bytes), static_cast<std::int32_t>(getLittle(bytes + 4)),
            getLittle(bytes + 8), getLittle(bytes + 12), getLittle(bytes + 16) });
        return true;
    });
    ok = ok && readRecords(in, 8, [&](const unsigned char* bytes) {
        d.m_wideSpans.append(XmlDocument::WideSpan { getLittle(bytes), getLittle(bytes + 4) });
        return true;
    });
    if (!ok)
        return nullptr;

    std::uint32_t count = 0;
    if (!in.count(count, 12))
        return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        LinkRecord link {};
        if (!in.i32(link.start) || !in.i32(link.length) || !pooled(link.target) || link.start < 0 || link.length < 0)
            return nullptr;
        d.m_links.append(link);
    }
    if (!in.count(count, 16))
        return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        BinaryRecord binary {};
        if (!pooled(binary.id) || !pooled(binary.contentType) || !in.i32(binary.runCount) || !in.i32(binary.firstRun)
            || binary.runCount < 0 || binary.firstRun < 0
            || std::uint64_t { static_cast<std::uint32_t>(binary.firstRun) } + static_cast<std::uint32_t>(binary.runCount)
                > d.m_runs.count())
            return nullptr;
        // A missing content type becomes an empty pooled string, so every loaded binary has a
        // non-null one.
        if (!binary.contentType)
            binary.contentType = d.m_pool.copy(u"");
        d.m_binaries.append(binary);
    }
    if (!in.count(count, 12))
        return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        BodyEntry body {};
        // The >= leaves room for the body's sentinel paragraph after its count paragraphs:
        // firstParagraph 10 with count 5 uses paragraphs 10 to 15, so the table must hold at least
        // 16.
        if (!in.i32(body.firstParagraph) || !in.i32(body.count) || !pooled(body.name) || body.firstParagraph < 0
            || body.count < 0
            || std::int64_t { body.firstParagraph } + body.count >= std::int64_t { d.m_paragraphs.count() })
            return nullptr;
        d.m_bodies.append(body);
    }
    for (StringMap* map : { &d.m_ids, &d.m_binaryIds }) {
        if (!in.count(count, 8))
            return nullptr;
        for (std::uint32_t i = 0; i < count; ++i) {
            const char16_t* key = nullptr;
            std::uint32_t value = 0;
            if (!pooled(key) || !key || !in.u32(value))
                return nullptr;
            map->findOrAdd(std::u16string_view(key), true, false)->value = value;
        }
    }

    // Where ids lead: ascending records of the table, as a load leaves them.
    std::uint32_t previousTarget = 0;
    ok = readRecords(in, 4, [&](const unsigned char* bytes) {
        const std::uint32_t record = getLittle(bytes);
        // Targets must be strictly ascending and within the paragraph table; 3, 7, 7 fails at the
        // second 7.
        if (record >= d.m_paragraphs.count() || (!d.m_targets.empty() && record <= previousTarget))
            return false;
        previousTarget = record;
        d.m_targets.append(record);
        return true;
    });
    if (!ok)
        return nullptr;

    // Every body's paragraphs start at 0 and never go back, sentinel included,
    // so that no length comes out negative.
    for (std::uint32_t b = 0; b < d.m_bodies.count(); ++b) {
        const BodyEntry& body = d.m_bodies[b];
        std::int32_t previous = 0;
        // The loop runs to i == count to include the sentinel; the body check above keeps every
        // index in range.
        for (std::int32_t i = 0; i <= body.count; ++i) {
            const std::int32_t start = d.m_paragraphs[static_cast<std::uint32_t>(body.firstParagraph + i)].start;
            if (start < previous)
                return nullptr;
            previous = start;
        }
    }

    // Every span of every paragraph within its table.
    const std::uint32_t wideCount = d.m_wideSpans.count();
    auto spanFits = [&](std::uint32_t word, std::uint32_t tableSize) {
        // A word whose top 10 bits are all set points into m_wideSpans through its low 22 bits;
        // that index is checked before unpackSpan runs so it stays inside the wide table.
        if ((word >> 22) == 1023 && (word & ((1u << 22) - 1)) >= wideCount)
            return false;
        std::uint32_t first = 0;
        std::uint32_t spanCount = 0;
        d.unpackSpan(word, first, spanCount);
        // Summed in 64 bits so a huge first plus count cannot wrap below the table size.
        return std::uint64_t { first } + spanCount <= tableSize;
    };
    for (std::uint32_t i = 0; i < d.m_paragraphs.count(); ++i) {
        const XmlParagraphRecord& record = d.m_paragraphs[i];
        // A picture paragraph's runs field holds a pooled text index instead of a span, so it is
        // checked against the text count.
        if (record.align & PictureFlag) {
            if (record.runs >= textCount)
                return nullptr;
        } else if (!spanFits(record.runs, d.m_runs.count())) {
            return nullptr;
        }
        if (!spanFits(record.links, d.m_links.count()))
            return nullptr;
    }
    // Marked loaded only after every check has passed.
    d.m_loaded = true;
    return document;
}

}
