/*
 * Delivers an ordinary file in fixed-size blocks: seekBlock sets a block-aligned position, and
 * readBlock reads up to one block from there, clipped to the reported size.
 */
#include "sources/PlainFileSource.h"

#include <algorithm>

namespace zelbo {

PlainFileSource::PlainFileSource(std::unique_ptr<File> file, std::uint32_t blockSize)
    : m_file(std::move(file))
    , m_blockSize(blockSize)
{
}

std::uint32_t PlainFileSource::size()
{
    // Positions are 32-bit throughout; a larger file shows its first 4 GiB.
    auto length = m_file->length();
    return length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(length);
}

int PlainFileSource::readBlock(unsigned char* buffer)
{
    std::uint32_t total = size();
    if (m_position >= total)
        return 0;
    // Only the rest is read near the end: with 8192-byte blocks, a 10000-byte file at position
    // 8192 asks for 1808 bytes.
    std::size_t wanted = std::min<std::uint64_t>(m_blockSize, total - m_position);
    return static_cast<int>(m_file->readAt(m_position, buffer, wanted));
}

void PlainFileSource::seekBlock(std::uint32_t position)
{
    m_position = position & ~(m_blockSize - 1);
}

}
