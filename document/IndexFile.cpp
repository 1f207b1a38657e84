/*
 * Writes and reads the index byte format through a 1 MiB buffer, keeping a running zlib CRC-32 of
 * every byte before the trailing checksum. IndexWriter adds each full buffer to the checksum
 * before writing it out, and records a short write instead of stopping; finish() flushes and
 * appends the checksum. IndexReader adds each used-up buffer to the checksum at its next refill
 * and rejects any read past the file length. Its finish() adds the bytes taken from the current
 * buffer before comparing.
 */
#include "document/IndexFile.h"

#include "platform/File.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zelbo {

namespace {

constexpr std::size_t BufferSize = 1 << 20;
constexpr std::uint32_t NullString = 0xFFFFFFFF;

void toLittle(std::uint64_t value, unsigned char* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Rebuilds a little-endian value from the highest byte down: {0x34, 0x12} with count 2 gives
// 0x1234.
std::uint64_t fromLittle(const unsigned char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// zlib's crc32 takes a uInt length, so a larger count is fed in pieces no longer than that type
// allows.
std::uint32_t crcOf(std::uint32_t crc, const unsigned char* data, std::size_t count)
{
    while (count > 0) {
        auto piece = static_cast<uInt>(std::min<std::size_t>(count, std::numeric_limits<uInt>::max()));
        crc = static_cast<std::uint32_t>(crc32(crc, data, piece));
        data += piece;
        count -= piece;
    }
    return crc;
}

}

// crc32(0, nullptr, 0) gives zlib's starting checksum. The buffer is reserved once, and put()
// never lets it pass BufferSize, so appends do not reallocate.
IndexWriter::IndexWriter(std::FILE* file)
    : m_file(file)
    , m_crc(static_cast<std::uint32_t>(crc32(0, nullptr, 0)))
{
    m_buffer.reserve(BufferSize);
}

IndexWriter::~IndexWriter() = default;

void IndexWriter::put(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        // Takes only what fits, and a full buffer is written out before the next piece is copied.
        std::size_t piece = std::min(count, BufferSize - m_buffer.size());
        m_buffer.insert(m_buffer.end(), bytes, bytes + piece);
        bytes += piece;
        count -= piece;
        if (m_buffer.size() == BufferSize)
            flush();
    }
}

void IndexWriter::flush()
{
    // Bytes join the checksum even when the write fails; the failure stays in m_failed for
    // finish() to report.
    m_crc = crcOf(m_crc, m_buffer.data(), m_buffer.size());
    if (!m_buffer.empty() && std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

void IndexWriter::u32(std::uint32_t value)
{
    unsigned char bytes[4];
    toLittle(value, bytes, 4);
    put(bytes, 4);
}

void IndexWriter::u64(std::uint64_t value)
{
    unsigned char bytes[8];
    toLittle(value, bytes, 8);
    put(bytes, 8);
}

void IndexWriter::string(const char16_t* text)
{
    if (!text) {
        u32(NullString);
        return;
    }
    string(std::u16string_view(text));
}

void IndexWriter::string(std::u16string_view text)
{
    u32(static_cast<std::uint32_t>(text.size()));
    for (char16_t unit : text) {
        unsigned char bytes[2] = { static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8) };
        put(bytes, 2);
    }
}

void IndexWriter::string8(std::string_view text)
{
    u32(static_cast<std::uint32_t>(text.size()));
    put(text.data(), text.size());
}

bool IndexWriter::finish()
{
    flush();
    unsigned char bytes[4];
    // The checksum is written straight to the file after the last flush, so it does not cover
    // itself.
    toLittle(m_crc, bytes, 4);
    if (std::fwrite(bytes, 1, 4, m_file) != 4)
        m_failed = true;
    if (std::fflush(m_file) != 0)
        m_failed = true;
    return !m_failed;
}

IndexReader::IndexReader(File& file)
    : m_file(file)
    , m_length(file.length())
    , m_crc(static_cast<std::uint32_t>(crc32(0, nullptr, 0)))
{
}

bool IndexReader::fill()
{
    // Called with the buffer used up: its bytes join the checksum first.
    m_crc = crcOf(m_crc, m_buffer.data(), m_end);
    // The buffer is sized on the first fill only, to the whole file when that is under BufferSize.
    if (m_buffer.empty())
        m_buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(BufferSize, m_length)));
    // fill() runs only when the buffer is used up, so m_offset is the file position of the next
    // unread byte; a short read or nothing left returns false.
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(m_buffer.size(), m_length - m_offset));
    std::size_t got = wanted == 0 ? 0 : m_file.readAt(m_offset, m_buffer.data(), wanted);
    m_at = 0;
    m_end = got;
    return got == wanted && got > 0;
}

bool IndexReader::take(void* data, std::size_t count)
{
    // Checking the whole count first means a read never hands out part of a value, and failure is
    // sticky.
    if (m_failed || count > m_length - m_offset) {
        m_failed = true;
        return false;
    }
    auto* out = static_cast<unsigned char*>(data);
    while (count > 0) {
        if (m_at == m_end && !fill()) {
            m_failed = true;
            return false;
        }
        std::size_t piece = std::min(count, m_end - m_at);
        std::memcpy(out, m_buffer.data() + m_at, piece);
        m_at += piece;
        m_offset += piece;
        out += piece;
        count -= piece;
    }
    return true;
}

bool IndexReader::u32(std::uint32_t& value)
{
    unsigned char bytes[4];
    if (!take(bytes, 4))
        return false;
    value = static_cast<std::uint32_t>(fromLittle(bytes, 4));
    return true;
}

bool IndexReader::i32(std::int32_t& value)
{
    std::uint32_t raw = 0;
    if (!u32(raw))
        return false;
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool IndexReader::u64(std::uint64_t& value)
{
    unsigned char bytes[8];
    if (!take(bytes, 8))
        return false;
    value = fromLittle(bytes, 8);
    return true;
}

bool IndexReader::count(std::uint32_t& value, std::size_t recordSize)
{
    if (!u32(value))
        return false;
    // Multiplied in 64 bits so a large count cannot wrap: 1000 records of 16 bytes need 16000
    // bytes left.
    if (std::uint64_t { value } * recordSize > remaining()) {
        m_failed = true;
        return false;
    }
    return true;
}

bool IndexReader::string(std::u16string& text, bool& isNull)
{
    std::uint32_t length = 0;
    if (!u32(length))
        return false;
    isNull = length == NullString;
    text.clear();
    if (isNull)
        return true;
    // The length is checked against the bytes left before the resize, so a bad length cannot ask
    // for a huge string.
    if (std::uint64_t { length } * 2 > remaining()) {
        m_failed = true;
        return false;
    }
    text.resize(length);
    for (char16_t& unit : text) {
        unsigned char bytes[2];
        if (!take(bytes, 2))
            return false;
        unit = static_cast<char16_t>(bytes[0] | bytes[1] << 8);
        if (unit == 0) {
            m_failed = true;
            return false;
        }
    }
    return true;
}

bool IndexReader::string8(std::string& text)
{
    std::uint32_t length = 0;
    if (!u32(length))
        return false;
    if (length > remaining()) {
        m_failed = true;
        return false;
    }
    text.resize(length);
    return take(text.data(), length);
}

bool IndexReader::finish()
{
    // The checksum covers every byte before it, and nothing follows it.
    if (m_failed || remaining() != 4)
        return false;
    // fill() adds a buffer to the checksum only when the next one is read, so the bytes taken from
    // the current buffer are added here.
    const std::uint32_t expected = crcOf(m_crc, m_buffer.data(), m_at);
    unsigned char bytes[4];
    // The checksum is read outside take(), so it stays out of the running CRC.
    if (m_file.readAt(m_offset, bytes, 4) != 4)
        return false;
    return static_cast<std::uint32_t>(fromLittle(bytes, 4)) == expected;
}

}
