#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class File;

// The byte format of a saved document index: little-endian integers, strings
// as a 32-bit length and their UTF-16 units, and a CRC-32 of everything at the
// end. The writer buffers and writes to a file it owns; a failed write shows
// in finish().
class IndexWriter {
public:
    explicit IndexWriter(std::FILE* file);
    ~IndexWriter();

    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;

    void u8(std::uint8_t value) { put(&value, 1); }
    void u32(std::uint32_t value);
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    void u64(std::uint64_t value);
    void bytes(const void* data, std::size_t count) { put(data, count); }
    // A string of UTF-16 units, or null.
    void string(const char16_t* text);
    void string(std::u16string_view text);
    void string8(std::string_view text);
    // Writes the checksum and flushes; false when any write failed.
    bool finish();

private:
    void put(const void* data, std::size_t count);
    void flush();

    std::FILE* m_file;
    std::vector<unsigned char> m_buffer;
    std::uint32_t m_crc;
    bool m_failed { false };
};

// Reads what IndexWriter wrote, from a file, checking every bound: a read past
// the end or a count larger than the bytes left fails, and once a read fails
// every later one does too. The checksum is kept over the bytes read and
// checked by finish(), so a reader builds first and trusts only at the end.
class IndexReader {
public:
    explicit IndexReader(File& file);

    bool u8(std::uint8_t& value) { return take(&value, 1); }
    bool u32(std::uint32_t& value);
    bool i32(std::int32_t& value);
    bool u64(std::uint64_t& value);
    bool bytes(void* data, std::size_t count) { return take(data, count); }
    // A count of records of `recordSize` bytes each that could still follow.
    bool count(std::uint32_t& value, std::size_t recordSize);
    // A string; `isNull` tells a null one from an empty one. Strings hold no
    // NUL unit (they are kept NUL-terminated once read).
    bool string(std::u16string& text, bool& isNull);
    bool string8(std::string& text);

    bool failed() const { return m_failed; }
    std::uint64_t remaining() const { return m_length - m_offset; }
    // True when every read succeeded, the checksum that follows matches and
    // nothing is left after it.
    bool finish();

private:
    bool take(void* data, std::size_t count);
    bool fill();

    File& m_file;
    std::uint64_t m_length;
    std::uint64_t m_offset { 0 }; // of the next byte handed out
    std::vector<unsigned char> m_buffer;
    std::size_t m_at { 0 };
    std::size_t m_end { 0 };
    std::uint32_t m_crc;
    bool m_failed { false };
};

}
