/*
 * Bounds an inner source to a prefix rounded up to whole blocks, passing reads and seeks through
 * and stopping at the bound.
 */
#include "sources/PrefixSource.h"

#include <algorithm>

namespace zelbo {

PrefixSource::PrefixSource(std::unique_ptr<DataSource> source, std::uint32_t limit)
    : m_source(std::move(source))
{
    const std::uint64_t block = m_source->blockSize();
    // Done in 64 bits so a limit near 4 GiB cannot wrap: 10000 with 8192-byte blocks gives 16384.
    const std::uint64_t rounded = (std::uint64_t { limit } + block - 1) / block * block;
    m_limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(rounded, UINT32_MAX));
}

std::uint32_t PrefixSource::size()
{
    return std::min(m_limit, m_source->size());
}

int PrefixSource::readBlock(unsigned char* buffer)
{
    const std::uint32_t end = size();
    if (m_position >= end)
        return 0;
    const int count = m_source->readBlock(buffer);
    if (count <= 0)
        return count;
    const std::uint32_t left = end - m_position;
    const int delivered = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(count), left));
    m_position += static_cast<std::uint32_t>(delivered);
    return delivered;
}

void PrefixSource::seekBlock(std::uint32_t position)
{
    m_position = position;
    // Past the bound only the position is kept, so the next readBlock returns 0.
    if (position < size())
        m_source->seekBlock(position);
}

}
