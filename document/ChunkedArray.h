#pragma once

#include "platform/PrivateHeap.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace zelbo {

// A growable array of fixed-size records in a document's private heap, kept in
// chunks of 1024 records so that a record never moves once written: pointers
// to records stay valid for the array's life, and growing never copies
// records. Record i lives in chunk i / 1024 at slot i mod 1024, so an index
// lookup is a shift and a mask. The chunk table starts with room for 16 chunks
// and grows by 16.
//
// The untyped core; ChunkedArray<T> below is the typed view documents use.
class ChunkedRecords {
public:
    static constexpr std::uint32_t ChunkShift = 10;
    static constexpr std::uint32_t ChunkRecords = 1u << ChunkShift;
    static constexpr std::uint32_t TableGrowth = 16;

    // Allocates the first chunk and the table. With `ownsMemory` false the
    // destructor leaves the chunks to the heap, which releases everything at
    // once. Out of memory throws std::bad_alloc.
    ChunkedRecords(PrivateHeap& heap, std::uint32_t recordSize, bool ownsMemory);
    ~ChunkedRecords();

    ChunkedRecords(const ChunkedRecords&) = delete;
    ChunkedRecords& operator=(const ChunkedRecords&) = delete;
    ChunkedRecords(ChunkedRecords&& other) noexcept;
    ChunkedRecords& operator=(ChunkedRecords&&) = delete;

    // Copies one record to the end and gives its address. Out of memory
    // throws std::bad_alloc and leaves the array as it was.
    void* append(const void* record);
    // Drops the records from `count` on (nothing when there are no more);
    // their chunks stay for the records appended next.
    void truncate(std::uint32_t count);

    // The address of record i, for 0 <= i < count().
    void* record(std::uint32_t i) const
    {
        return m_chunks[i >> ChunkShift] + (i & (ChunkRecords - 1)) * m_recordSize;
    }

    std::uint32_t count() const { return m_lastChunk * ChunkRecords + m_countInLastChunk; }
    std::uint32_t recordSize() const { return m_recordSize; }
    // Room in the chunk table, in chunks.
    std::uint32_t chunkTableCapacity() const { return m_tableCapacity; }

private:
    PrivateHeap* m_heap;
    std::uint32_t m_recordSize;
    unsigned char** m_chunks { nullptr };
    std::uint32_t m_tableCapacity { 0 };
    std::uint32_t m_lastChunk { 0 };
    std::uint32_t m_countInLastChunk { 0 };
    bool m_ownsMemory;
};

// A ChunkedArray of plain records of type T (copied bytewise).
template<typename T>
class ChunkedArray {
    static_assert(std::is_trivially_copyable_v<T>, "ChunkedArray holds plain records only");
    static_assert(alignof(T) <= alignof(std::max_align_t));

public:
    ChunkedArray(PrivateHeap& heap, bool ownsMemory)
        : m_records(heap, sizeof(T), ownsMemory)
    {
    }

    T& append(const T& record) { return *static_cast<T*>(m_records.append(&record)); }
    void truncate(std::uint32_t count) { m_records.truncate(count); }

    T& operator[](std::uint32_t i) { return *static_cast<T*>(m_records.record(i)); }
    const T& operator[](std::uint32_t i) const { return *static_cast<const T*>(m_records.record(i)); }

    std::uint32_t count() const { return m_records.count(); }
    bool empty() const { return count() == 0; }
    std::uint32_t chunkTableCapacity() const { return m_records.chunkTableCapacity(); }

private:
    ChunkedRecords m_records;
};

}
