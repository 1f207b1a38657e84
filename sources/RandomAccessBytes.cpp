/*
 * Reads bytes at any offset, either straight from a File or from a DataSource through one cached,
 * aligned block that is refilled when an offset falls outside it. Taking the storage out zeroes
 * the length, and takeSource wraps a file in a PlainFileSource.
 */
#include "sources/RandomAccessBytes.h"

#include "sources/PlainFileSource.h"

#include <algorithm>
#include <cstring>

namespace zelbo {

RandomAccessBytes RandomAccessBytes::ofFile(std::unique_ptr<File> file, std::uint32_t blockSize)
{
    RandomAccessBytes bytes;
    bytes.m_length = file ? file->length() : 0;
    bytes.m_blockSize = blockSize;
    bytes.m_file = std::move(file);
    return bytes;
}

RandomAccessBytes RandomAccessBytes::ofSource(std::unique_ptr<DataSource> source)
{
    RandomAccessBytes bytes;
    bytes.m_length = source ? source->size() : 0;
    bytes.m_blockSize = source ? source->blockSize() : MinimumBlockSize;
    bytes.m_source = std::move(source);
    return bytes;
}

std::size_t RandomAccessBytes::readAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    if (m_file)
        return m_file->readAt(offset, buffer, count);
    if (!m_source || offset >= m_length)
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count && offset < m_length) {
        // Sources deliver aligned blocks only: read the block that holds the
        // offset unless it is the one kept.
        const std::uint32_t blockSize = m_blockSize;
        // Masking finds the block start only for a power-of-two block size: offset 10000 with
        // 8192-byte blocks gives 8192.
        const auto start = static_cast<std::uint32_t>(offset) & ~(blockSize - 1);
        if (!m_haveBlock || m_blockStart != start) {
            if (m_block.size() < blockSize)
                m_block.resize(blockSize);
            m_source->seekBlock(start);
            // A failed or empty read leaves an empty block, so the check below ends the loop.
            m_blockLength = static_cast<std::size_t>(std::max(m_source->readBlock(m_block.data()), 0));
            m_blockStart = start;
            m_haveBlock = true;
        }
        const std::size_t within = static_cast<std::size_t>(offset - start);
        // An offset past what the block delivered ends the read short, returning the bytes copied
        // so far.
        if (within >= m_blockLength)
            break;
        const std::size_t piece = std::min(count - done, m_blockLength - within);
        std::memcpy(out + done, m_block.data() + within, piece);
        done += piece;
        offset += piece;
    }
    return done;
}

std::unique_ptr<File> RandomAccessBytes::takeFile()
{
    m_length = 0;
    return std::move(m_file);
}

std::unique_ptr<DataSource> RandomAccessBytes::takeSource()
{
    m_length = 0;
    // The cached block is dropped because the source is about to be repositioned.
    m_haveBlock = false;
    if (m_file)
        return std::make_unique<PlainFileSource>(std::move(m_file), m_blockSize);
    if (m_source)
        m_source->seekBlock(0);
    return std::move(m_source);
}

}
