#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace zelbo {

// The per-document arena: every table a document builds while loading comes
// from its heap, and destroying the heap releases all of it in one step, so a
// document never frees its records one by one.
//
// The heap tracks each block it hands out. Blocks may also be freed or resized
// singly (expat's memory functions need that). Large blocks are whole pages
// mapped for them alone, which lets shrinkInPlace give their tail back to the
// system without moving them; small blocks come from the system allocator.
//
// Not thread-safe: a document is built and read on one thread.
class PrivateHeap {
public:
    PrivateHeap();
    ~PrivateHeap();

    PrivateHeap(const PrivateHeap&) = delete;
    PrivateHeap& operator=(const PrivateHeap&) = delete;

    // Every block is aligned for any type. A request of 0 bytes still gives a
    // distinct block. Out of memory throws std::bad_alloc.
    void* allocate(std::size_t bytes);
    // Resizes a block, moving it when needed; the contents up to the smaller
    // size are kept. A null block is allocated. Out of memory throws
    // std::bad_alloc and leaves the block as it was.
    void* reallocate(void* block, std::size_t bytes);
    // The non-throwing forms, for callers (such as a C parser's memory hooks)
    // that expect a null result on failure.
    void* tryAllocate(std::size_t bytes) noexcept;
    void* tryReallocate(void* block, std::size_t bytes) noexcept;
    // Releases one block early; null is ignored.
    void free(void* block) noexcept;

    // Makes a block smaller without moving it, when the heap can; false (and
    // the block unchanged) when it cannot or `bytes` is not smaller.
    bool shrinkInPlace(void* block, std::size_t bytes) noexcept;

    // The usable size of a block as last requested.
    std::size_t blockSize(const void* block) const noexcept;

    // A bound on the bytes of live blocks: a request that would pass it fails
    // (allocate and reallocate throw HeapLimitExceeded, the try forms give
    // null) and limitReached() tells so from then on. No limit by default.
    void setLimit(std::size_t bytes) { m_limit = bytes; }
    std::size_t limit() const { return m_limit; }
    bool limitReached() const { return m_limitReached; }

    // Bytes currently requested by live blocks, and how many blocks are live.
    std::size_t bytesInUse() const { return m_bytesInUse; }
    std::size_t blockCount() const { return m_blockCount; }

    // Blocks at least this large get pages of their own.
    static constexpr std::size_t LargeBlockSize = 64 * 1024;

private:
    struct Header;

    Header* newBlock(std::size_t bytes) noexcept;
    bool withinLimit(std::size_t oldBytes, std::size_t newBytes) noexcept;
    void link(Header* header) noexcept;
    void unlink(Header* header) noexcept;
    void release(Header* header) noexcept;

    Header* m_first { nullptr };
    std::size_t m_bytesInUse { 0 };
    std::size_t m_blockCount { 0 };
    std::size_t m_limit { std::numeric_limits<std::size_t>::max() };
    bool m_limitReached { false };
    bool m_refusedByLimit { false }; // the last failed request was the limit's
};

// A heap's limit refused a request: the caller asked for more than it allowed
// itself, which is no shortage of memory.
class HeapLimitExceeded : public std::bad_alloc {
public:
    const char* what() const noexcept override;
};

}
