/*
 * Serves a string's bytes as a data source that is read in blocks, and wraps one in a ByteStream
 * for code under test. The source reads from the position the last seekBlock set and describes
 * itself as "None".
 */
#pragma once

#include "sources/ByteStream.h"
#include "sources/DataSource.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace zelbo::test {

// The block size of sources and streams made in tests: the reader's default.
inline constexpr std::uint32_t TestBlockSize = 16384;

// A data source over bytes held in memory, for loaders under test.
class MemorySource final : public DataSource {
public:
    explicit MemorySource(std::string bytes, std::uint32_t blockSize = TestBlockSize)
        : m_bytes(std::move(bytes))
        , m_blockSize(blockSize)
    {
    }

    std::uint32_t blockSize() const override { return m_blockSize; }
    std::uint32_t size() override { return static_cast<std::uint32_t>(m_bytes.size()); }
    int readBlock(unsigned char* buffer) override
    {
        // At or past the end of the bytes, nothing is copied and 0 is returned.
        if (m_position >= m_bytes.size())
            return 0;
        // The last block may be short: 20000 bytes with 16384-byte blocks give 16384 at position 0
        // and 3616 at 16384.
        std::size_t count = std::min<std::size_t>(m_blockSize, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        return static_cast<int>(count);
    }
    void seekBlock(std::uint32_t position) override { m_position = position; }
    void describe(Message& text) override { text = { "None" }; }

private:
    std::string m_bytes;
    std::uint32_t m_blockSize;
    std::size_t m_position { 0 };
};

inline std::unique_ptr<ByteStream> memoryStream(std::string_view bytes, std::uint32_t blockSize = TestBlockSize)
{
    return std::make_unique<ByteStream>(std::make_unique<MemorySource>(std::string(bytes), blockSize));
}

}
