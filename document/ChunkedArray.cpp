/*
 * Implements the storage behind ChunkedRecords: a table of chunk pointers, each chunk holding 1024
 * records, with the table grown 16 entries at a time. append fills the last chunk and then moves
 * to the next one, reusing that chunk's memory if it is already there. truncate only moves the end
 * marker, so chunks stay allocated until destruction. Only an owning array frees them; a
 * non-owning one leaves that to the heap.
 */
#include "document/ChunkedArray.h"

#include <new>

namespace zelbo {

ChunkedRecords::ChunkedRecords(PrivateHeap& heap, std::uint32_t recordSize, bool ownsMemory)
    : m_heap(&heap)
    , m_recordSize(recordSize)
    , m_ownsMemory(ownsMemory)
{
    m_chunks = static_cast<unsigned char**>(heap.allocate(TableGrowth * sizeof(unsigned char*)));
    // Unused table entries must be null: append allocates a chunk only where the entry is null,
    // and the destructor walks the whole table.
    std::memset(m_chunks, 0, TableGrowth * sizeof(unsigned char*));
    m_tableCapacity = TableGrowth;
    try {
        m_chunks[0] = static_cast<unsigned char*>(heap.allocate(std::size_t { ChunkRecords } * recordSize));
    } catch (...) {
        // A non-owning array does not free the table, because the heap releases it with everything
        // else.
        if (ownsMemory)
            heap.free(m_chunks);
        throw;
    }
}

// The moved-from array ends up with a null table, so its destructor returns at once and nothing is
// freed twice.
ChunkedRecords::ChunkedRecords(ChunkedRecords&& other) noexcept
    : m_heap(other.m_heap)
    , m_recordSize(other.m_recordSize)
    , m_chunks(std::exchange(other.m_chunks, nullptr))
    , m_tableCapacity(std::exchange(other.m_tableCapacity, 0))
    , m_lastChunk(std::exchange(other.m_lastChunk, 0))
    , m_countInLastChunk(std::exchange(other.m_countInLastChunk, 0))
    , m_ownsMemory(other.m_ownsMemory)
{
}

ChunkedRecords::~ChunkedRecords()
{
    if (!m_ownsMemory || !m_chunks)
        return;
    for (std::uint32_t i = 0; i < m_tableCapacity; ++i)
        m_heap->free(m_chunks[i]);
    m_heap->free(m_chunks);
}

void ChunkedRecords::truncate(std::uint32_t count)
{
    if (count >= this->count())
        return;
    // Zero needs its own case because count - 1 below would wrap around.
    if (count == 0) {
        m_lastChunk = 0;
        m_countInLastChunk = 0;
        return;
    }
    // For count 1500: lastChunk = 1499 >> 10 = 1 and countInLastChunk = 1500 - 1024 = 476. For
    // count 1024 the result is chunk 0 holding all 1024 records, not chunk 1 holding none; append
    // then moves on by itself.
    m_lastChunk = (count - 1) >> ChunkShift;
    m_countInLastChunk = count - (m_lastChunk << ChunkShift);
}

void* ChunkedRecords::append(const void* record)
{
    // Fast path: the last chunk still has a free slot.
    if (m_countInLastChunk < ChunkRecords) {
        unsigned char* slot = m_chunks[m_lastChunk] + m_countInLastChunk * m_recordSize;
        std::memcpy(slot, record, m_recordSize);
        ++m_countInLastChunk;
        return slot;
    }

    std::uint32_t next = m_lastChunk + 1;
    if (next >= m_tableCapacity) {
        std::uint32_t capacity = m_tableCapacity + TableGrowth;
        auto* table = static_cast<unsigned char**>(m_heap->reallocate(m_chunks, capacity * sizeof(unsigned char*)));
        // New table entries are zeroed so the null check below can tell which chunks have never
        // been allocated.
        std::memset(table + m_tableCapacity, 0, TableGrowth * sizeof(unsigned char*));
        m_chunks = table;
        m_tableCapacity = capacity;
    }
    // After a truncate the next chunk may already exist, and it is reused as is.
    if (!m_chunks[next])
        m_chunks[next] = static_cast<unsigned char*>(m_heap->allocate(std::size_t { ChunkRecords } * m_recordSize));
    // Only now that nothing can fail does the array move on to the new chunk.
    m_lastChunk = next;
    std::memcpy(m_chunks[next], record, m_recordSize);
    m_countInLastChunk = 1;
    return m_chunks[next];
}

}
