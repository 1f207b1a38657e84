#include "sources/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace zelbo {

ByteStream::ByteStream(std::unique_ptr<DataSource> source)
    : m_source(std::move(source))
    , m_blockSize(m_source->blockSize())
    , m_blockMask(~(m_blockSize - 1))
{
    for (auto& buffer : m_buffers)
        buffer.data = std::make_unique<unsigned char[]>(m_blockSize);
}

ByteStream::~ByteStream() = default;

void ByteStream::seek(std::uint32_t position)
{
    auto holds = [position](const Buffer& buffer) {
        return position >= buffer.base && position - buffer.base < buffer.length;
    };

    if (holds(m_buffers[m_current])) {
        m_cursor = position - m_buffers[m_current].base;
        return;
    }
    // The other buffer is looked at even when the current one is empty (as it
    // is after reaching the end), so a block still held is never read again.
    if (holds(m_buffers[m_current ^ 1])) {
        m_current ^= 1;
        m_cursor = position - m_buffers[m_current].base;
        return;
    }
    // Refill the buffer used less recently; an empty current buffer holds
    // nothing worth keeping, so it is refilled in place.
    if (m_buffers[m_current].length != 0)
        m_current ^= 1;
    Buffer& buffer = m_buffers[m_current];
    if (position >= m_source->size()) {
        buffer.base = position;
        buffer.length = 0;
        m_cursor = 0;
        return;
    }
    // Clear the buffer first, so that a source that throws leaves it empty
    // rather than describing bytes it no longer holds.
    buffer.length = 0;
    buffer.base = position & m_blockMask;
    m_source->seekBlock(buffer.base);
    ++m_blockReads;
    int delivered = m_source->readBlock(buffer.data.get());
    buffer.length = static_cast<std::uint32_t>(std::clamp(delivered, 0, static_cast<int>(m_blockSize)));
    m_cursor = position - buffer.base;
}

int ByteStream::read(void* destination, int count)
{
    auto* out = static_cast<unsigned char*>(destination);
    int copied = 0;
    while (count > 0) {
        if (m_cursor >= m_buffers[m_current].length) {
            seek(position());
            if (m_cursor >= m_buffers[m_current].length)
                break;
        }
        Buffer& buffer = m_buffers[m_current];
        auto chunk = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(count), buffer.length - m_cursor));
        std::memcpy(out, buffer.data.get() + m_cursor, static_cast<std::size_t>(chunk));
        m_cursor += static_cast<std::uint32_t>(chunk);
        out += chunk;
        copied += chunk;
        count -= chunk;
    }
    return copied;
}

int ByteStream::getByteSlow()
{
    seek(position());
    Buffer& buffer = m_buffers[m_current];
    if (m_cursor < buffer.length)
        return buffer.data[m_cursor++];
    return -1;
}

}
