#pragma once

#include "sources/DataSource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zelbo {

// The forward-and-backward byte reader every loader reads a book through. It
// keeps the two most recently used blocks of its source, so a paragraph that
// straddles a block boundary costs at most two block reads, and a block still
// held is never read again.
class ByteStream {
public:
    // Takes ownership of the source. The buffers are sized by the source's
    // block size, which is fixed for the life of both.
    explicit ByteStream(std::unique_ptr<DataSource> source);
    ~ByteStream();

    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    void seek(std::uint32_t position);

    // Copies up to `count` bytes from the position on and advances past them.
    // Fewer only at the end of the source; nothing for a count of 0 or less.
    int read(void* destination, int count);

    // The byte at the position (0..255), advancing by one; -1 at the end.
    int getByte()
    {
        Buffer& buffer = m_buffers[m_current];
        if (m_cursor < buffer.length)
            return buffer.data[m_cursor++];
        return getByteSlow();
    }

    std::uint32_t position() const { return m_buffers[m_current].base + m_cursor; }
    std::uint32_t sourceSize() const { return m_source->size(); }
    std::uint32_t blockSize() const { return m_blockSize; }
    void describeSource(Message& text) const { m_source->describe(text); }
    void describeSource(std::string& text) const { m_source->describe(text); }
    DataSource& source() { return *m_source; }

    // Block reads this stream has asked of its source (for tests and benchmarks).
    std::uint64_t blockReads() const { return m_blockReads; }

private:
    struct Buffer {
        std::unique_ptr<unsigned char[]> data;
        std::uint32_t base { 0 };
        std::uint32_t length { 0 };
    };

    int getByteSlow();

    std::unique_ptr<DataSource> m_source;
    std::uint32_t m_cursor { 0 };
    Buffer m_buffers[2];
    int m_current { 0 };
    std::uint32_t m_blockSize;
    std::uint32_t m_blockMask;
    std::uint64_t m_blockReads { 0 };
};

}
