#pragma once

#include "platform/PrivateHeap.h"

#include <cstdint>
#include <string_view>

namespace zelbo {

// An arena of UTF-16 strings in a document's private heap. Strings are carved
// out of large blocks one after another and are never freed singly; the whole
// pool goes with the heap (or with the pool, when it owns its memory).
class StringPool {
public:
    struct Block {
        char16_t* start;
        std::uint32_t used; // characters handed out
        std::uint32_t capacity; // characters
    };

    static constexpr std::uint32_t TableGrowth = 64;
    // A block about to be left with more than this many characters to spare is
    // shrunk to its used size first, when the heap can do that in place.
    static constexpr std::uint32_t ShrinkSlack = 256;

    // Allocates nothing until the first request.
    StringPool(PrivateHeap& heap, std::uint32_t minimumBlockSize, bool ownsMemory);
    ~StringPool();

    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    // Room for `count` characters, valid as long as the pool. A request that
    // does not fit the current block starts a new block of at least the
    // minimum size (exactly `count` when that is larger). Out of memory throws
    // std::bad_alloc.
    char16_t* allocate(std::uint32_t count);

    // A NUL-terminated copy of `text` in the pool.
    const char16_t* copy(std::u16string_view text);

    std::uint32_t blockCount() const { return m_blockCount; }
    const Block& block(std::uint32_t i) const { return m_blocks[i]; }
    std::uint32_t blockTableCapacity() const { return m_tableCapacity; }

private:
    PrivateHeap* m_heap;
    Block* m_blocks { nullptr };
    std::uint32_t m_blockCount { 0 };
    std::uint32_t m_tableCapacity { 0 };
    std::uint32_t m_minimumBlockSize;
    bool m_ownsMemory;
};

}
