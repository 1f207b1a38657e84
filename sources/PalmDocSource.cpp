/*
 * Reads Palm DOC databases as plain text. readRecord0 checks the header's type and creator and
 * reads record 0. parse then turns the record list into rows, each with its place in the file and
 * its text size; for packed books that size is found by scanning the codes once at open. Row
 * starts therefore add up to text offsets. readBlock finds the row holding the position by binary
 * search, reads or decompresses it into scratch buffers sized by record 0's record size, and
 * copies from as many rows as one block needs.
 */
#include "sources/PalmDocSource.h"

#include "platform/ErrorReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zelbo {

namespace {

// The parts of the 78-byte database header and the 16-byte record 0 that are
// read; every integer is big-endian.
constexpr std::size_t HeaderSize = 78;
// Type and creator are four-byte codes. The record count is 16-bit. Each 8-byte list entry begins
// with its record's 32-bit file offset.
constexpr std::size_t TypeOffset = 60;
constexpr std::size_t CreatorOffset = 64;
constexpr std::size_t RecordCountOffset = 76;
constexpr std::size_t RecordListOffset = 78;
constexpr std::size_t RecordEntrySize = 8;
constexpr std::size_t Record0Size = 16;

constexpr std::uint16_t NotCompressed = 1;
constexpr std::uint16_t PalmDocCompressed = 2;

std::uint16_t bigEndian16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint32_t bigEndian32(const unsigned char* bytes)
{
    return std::uint32_t { bytes[0] } << 24 | std::uint32_t { bytes[1] } << 16 | std::uint32_t { bytes[2] } << 8
        | bytes[3];
}

struct Record0 {
    std::uint16_t compression;
    std::uint16_t textRecords;
    std::uint16_t recordSize;
    std::uint16_t databaseRecords;
};

// The checks shared by isPalmDoc and the parse, over a File or any bytes.
template<typename Bytes>
bool readRecord0(Bytes& file, Record0& record0)
{
    // The extra 4 bytes are the first list entry's offset, which is where record 0 lies.
    unsigned char header[HeaderSize + 4];
    if (file.readAt(0, header, sizeof header) != sizeof header)
        return false;
    if (std::memcmp(header + TypeOffset, "TEXt", 4) != 0 || std::memcmp(header + CreatorOffset, "REAd", 4) != 0)
        return false;
    unsigned char record[Record0Size];
    if (file.readAt(bigEndian32(header + RecordListOffset), record, sizeof record) != sizeof record)
        return false;
    record0.compression = bigEndian16(record);
    record0.textRecords = bigEndian16(record + 8);
    record0.recordSize = bigEndian16(record + 10);
    record0.databaseRecords = bigEndian16(header + RecordCountOffset);
    // Any compression value passes when there are no text records, because such a book is never
    // decompressed.
    return record0.compression == NotCompressed || record0.compression == PalmDocCompressed
        || record0.textRecords == 0;
}

}

bool isPalmDoc(File& file)
{
    Record0 record0;
    return readRecord0(file, record0);
}

bool isPalmDoc(RandomAccessBytes& bytes)
{
    Record0 record0;
    return readRecord0(bytes, record0);
}

namespace {

constexpr std::size_t NameSize = 32;
// Read at most this many record list entries to judge the shape; a real
// database's list is checked far enough by them.
constexpr std::size_t CheckedEntries = 64;

// Four printable ASCII bytes are shown as they are; otherwise the big-endian value is shown in
// hex, so bytes 00 00 00 01 give "0x00000001".
std::string codeText(const unsigned char* code)
{
    if (std::all_of(code, code + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7F; }))
        return std::string(reinterpret_cast<const char*>(code), 4);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(bigEndian32(code)));
    return hex;
}

}

std::optional<std::string> palmDatabaseKind(RandomAccessBytes& bytes)
{
    unsigned char header[HeaderSize];
    if (bytes.readAt(0, header, HeaderSize) != HeaderSize)
        return std::nullopt;
    // The name is text ended by a zero within its field.
    const unsigned char* nameEnd = std::find(header, header + NameSize, static_cast<unsigned char>(0));
    const unsigned char* name = header;
    if (nameEnd == header + NameSize || std::any_of(name, nameEnd, [](unsigned char c) { return c < 0x20; }))
        return std::nullopt;
    const std::uint64_t records = bigEndian16(header + RecordCountOffset);
    // Example: 10 records give a list ending at 78 + 80 = 158, and the bytes must be at least that
    // long.
    const std::uint64_t listEnd = RecordListOffset + records * RecordEntrySize;
    if (listEnd > bytes.length())
        return std::nullopt;
    const std::size_t checked = static_cast<std::size_t>(std::min<std::uint64_t>(records, CheckedEntries));
    std::vector<unsigned char> entries(checked * RecordEntrySize);
    if (bytes.readAt(RecordListOffset, entries.data(), entries.size()) != entries.size())
        return std::nullopt;
    // Offsets must not fall before the end of the list and must never decrease. Only the first 64
    // entries are checked.
    std::uint64_t previous = listEnd;
    for (std::size_t i = 0; i < checked; ++i) {
        const std::uint64_t offset = bigEndian32(&entries[i * RecordEntrySize]);
        if (offset < previous || offset > bytes.length())
            return std::nullopt;
        previous = offset;
    }
    return "type " + codeText(header + TypeOffset) + ", creator " + codeText(header + CreatorOffset);
}

// Codes: 0 and 9 to 0x7F are literal bytes, 1 to 8 copy that many following bytes, 0xC0 and above
// give a space plus the byte's low seven bits, and 0x80 to 0xBF start a two-byte back reference.
std::size_t palmDocDecompress(std::span<const unsigned char> in, std::span<unsigned char> out)
{
    std::size_t i = 0;
    std::size_t o = 0;
    const std::size_t inSize = in.size();
    const std::size_t capacity = out.size();
    while (i < inSize && o < capacity) {
        unsigned byte = in[i++];
        if (byte >= 1 && byte <= 8) {
            // The run is clipped to both the input left and the room left, so a truncated run
            // copies what is there.
            std::size_t count = std::min({ std::size_t { byte }, inSize - i, capacity - o });
            std::memcpy(out.data() + o, in.data() + i, count);
            i += count;
            o += count;
        } else if (byte < 0x80) {
            out[o++] = static_cast<unsigned char>(byte);
        } else if (byte >= 0xC0) {
            out[o++] = ' ';
            // With room for one byte only, the space alone is written.
            if (o < capacity)
                out[o++] = static_cast<unsigned char>(byte & 0x7F);
        } else {
            if (i >= inSize)
                break;
            unsigned value = byte << 8 | in[i++];
            // Example: bytes 0x80 0x51 form 0x8051; masking gives 81, so the distance is 10 and
            // the length is 1 + 3 = 4.
            std::size_t distance = (value & 0x3FFF) >> 3;
            std::size_t length = (value & 7) + 3;
            // A distance of 0 would copy bytes not yet written: damaged data,
            // stopped like a reference reaching before the record's start.
            if (distance == 0 || distance > o || length > capacity - o)
                break;
            // Byte by byte: the copy may overlap its own output.
            for (std::size_t k = 0; k < length; ++k, ++o)
                out[o] = out[o - distance];
        }
    }
    return o;
}

// Follows the same codes as palmDocDecompress, without an output bound and without checking
// distances. loadRecord compares the two counts, so a record on which they differ fails.
std::uint32_t palmDocDecompressedSize(std::span<const unsigned char> in)
{
    std::uint32_t size = 0;
    std::size_t i = 0;
    const std::size_t inSize = in.size();
    while (i < inSize) {
        unsigned byte = in[i++];
        if (byte >= 1 && byte <= 8) {
            std::size_t count = std::min(std::size_t { byte }, inSize - i);
            size += static_cast<std::uint32_t>(count);
            i += count;
        } else if (byte < 0x80) {
            size += 1;
        } else if (byte >= 0xC0) {
            size += 2;
        } else {
            if (i >= inSize)
                break;
            size += (in[i++] & 7u) + 3;
        }
    }
    return size;
}

// Wraps the file in bytes read in the context's block size and delegates to the bytes constructor.
PalmDocSource::PalmDocSource(std::unique_ptr<File> file, const SourceContext& context)
    : PalmDocSource(RandomAccessBytes::ofFile(std::move(file), context.blockSize), context.reporter)
{
}

PalmDocSource::PalmDocSource(RandomAccessBytes bytes, ErrorReporter& reporter)
    : m_bytes(std::move(bytes))
    , m_blockSize(m_bytes.blockSize())
{
    // The rows and the total are cleared, so a half-built table is dropped: size() gives 0 and
    // readBlock returns 0.
    if (!parse()) {
        m_rows.clear();
        m_totalSize = 0;
        reportError(reporter, "Invalid or unsupported PDB file");
    }
}

bool PalmDocSource::parse()
{
    Record0 record0;
    if (!readRecord0(m_bytes, record0))
        return false;
    // Only compression 2 is unpacked; every other accepted value is read as stored.
    m_compressed = record0.compression == PalmDocCompressed;
    m_recordSize = record0.recordSize;
    const std::size_t count = record0.textRecords;
    // A database with no text records is simply an empty book.
    if (count == 0)
        return true;

    // Record list entries 1..n give the text records' offsets; each one closes
    // the stored size of the record before it.
    std::vector<unsigned char> entries(count * RecordEntrySize);
    // Entry 0 is record 0 itself, so the text records' entries start one entry further on.
    if (m_bytes.readAt(RecordListOffset + RecordEntrySize, entries.data(), entries.size()) != entries.size())
        return false;
    m_rows.resize(count);
    // Every record must lie within the bytes: a list pointing past the end
    // would describe gigabytes of text that are not there.
    const std::uint64_t length = m_bytes.length();
    // A row's stored size may not exceed the record size, so the two scratch buffers of that size
    // always hold it.
    auto closes = [this, length](Row& row, std::uint64_t nextOffset) {
        // Unsigned: an offset below the row's own fails as well.
        std::uint64_t stored = nextOffset - row.fileOffset;
        if (nextOffset < row.fileOffset || stored > m_recordSize || nextOffset > length)
            return false;
        row.storedSize = static_cast<std::uint32_t>(stored);
        return true;
    };
    for (std::size_t i = 0; i < count; ++i) {
        m_rows[i].fileOffset = bigEndian32(&entries[i * RecordEntrySize]);
        if (i > 0 && !closes(m_rows[i - 1], m_rows[i].fileOffset))
            return false;
    }
    // The last text record runs to the next record (bookmarks and the like
    // may follow the text), or to the end of the file.
    std::uint64_t lastEnd = length;
    // More database records than record 0 plus the text means a record follows the text. Example:
    // count 3 with 5 records reads entry 4 at offset 78 + 32 = 110.
    if (record0.databaseRecords > count + 1) {
        unsigned char entry[4];
        if (m_bytes.readAt(RecordListOffset + (count + 1) * RecordEntrySize, entry, 4) != 4)
            return false;
        lastEnd = bigEndian32(entry);
    }
    if (!closes(m_rows.back(), lastEnd))
        return false;

    m_stored.resize(m_recordSize);
    m_record.resize(m_recordSize);
    std::uint32_t total = 0;
    for (Row& row : m_rows) {
        if (m_compressed) {
            if (m_bytes.readAt(row.fileOffset, m_stored.data(), row.storedSize) != row.storedSize)
                return false;
            row.size = palmDocDecompressedSize({ m_stored.data(), row.storedSize });
            // A text larger than the record size could not be decompressed into m_record.
            if (row.size > m_recordSize)
                return false;
        } else {
            row.size = row.storedSize;
        }
        // Starts are cumulative: rows of 4096, 0 and 3000 text bytes start at 0, 4096 and 4096.
        row.start = total;
        total += row.size;
    }
    m_totalSize = total;
    return true;
}

void PalmDocSource::seekBlock(std::uint32_t position)
{
    // Masking rounds down to a block multiple when the block size is a power of two: with 4096,
    // position 10000 becomes 8192. Positions at or past the end go to the end.
    m_position = position < m_totalSize ? position & ~(m_blockSize - 1) : m_totalSize;
}

bool PalmDocSource::loadRecord(const Row& row)
{
    if (m_compressed) {
        if (m_bytes.readAt(row.fileOffset, m_stored.data(), row.storedSize) != row.storedSize)
            return false;
        // The output holds the record size, and the result must equal the size found at parse.
        return palmDocDecompress({ m_stored.data(), row.storedSize }, m_record) == row.size;
    }
    return m_bytes.readAt(row.fileOffset, m_record.data(), row.storedSize) == row.storedSize;
}

int PalmDocSource::readBlock(unsigned char* buffer)
{
    if (m_position >= m_totalSize)
        return 0;
    // The first row whose text reaches past the position.
    auto row = std::upper_bound(m_rows.begin(), m_rows.end(), m_position,
        [](std::uint32_t position, const Row& r) { return position < r.start + r.size; });
    if (row == m_rows.end())
        return 0;

    const std::uint32_t blockSize = m_blockSize;
    std::uint32_t position = m_position;
    std::uint32_t delivered = 0;
    for (; row != m_rows.end() && delivered < blockSize; ++row) {
        if (row->size == 0)
            continue;
        if (!loadRecord(*row))
            return 0;
        // Only the first row can start before the position. Each later row starts where the one
        // before ended, so `from` is 0 for it.
        std::uint32_t from = position - row->start;
        // A block may span records. Example: with rows of 3000 text bytes and blocks of 4096, the
        // block at 0 takes 3000 bytes from the first row and 1096 from the second, leaving the
        // position at 4096.
        std::uint32_t count = std::min(row->size - from, blockSize - delivered);
        std::memcpy(buffer + delivered, m_record.data() + from, count);
        delivered += count;
        position += count;
    }
    m_position = position;
    return static_cast<int>(delivered);
}

void PalmDocSource::describe(Message& text)
{
    // Example: a 50000-byte file holding 100000 text bytes shows "0.50". An empty text skips the
    // division.
    if (m_compressed && m_totalSize != 0) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f",
            static_cast<double>(m_bytes.length()) / static_cast<double>(m_totalSize));
        text = { "PDB, packed (%s)", { ratio } };
    } else {
        text = { "PDB, not packed" };
    }
}

}
