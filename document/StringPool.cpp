/*
 * Hands out UTF-16 runs carved from heap blocks listed in a growable table, and only the last
 * block takes new runs. Runs are never freed one by one; an owning pool frees every block in its
 * destructor.
 */
#include "document/StringPool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zelbo {

StringPool::StringPool(PrivateHeap& heap, std::uint32_t minimumBlockSize, bool ownsMemory)
    : m_heap(&heap)
    , m_minimumBlockSize(minimumBlockSize)
    , m_ownsMemory(ownsMemory)
{
}

StringPool::~StringPool()
{
    if (!m_ownsMemory)
        return;
    for (std::uint32_t i = 0; i < m_blockCount; ++i)
        m_heap->free(m_blocks[i].start);
    m_heap->free(m_blocks);
}

char16_t* StringPool::allocate(std::uint32_t count)
{
    // The current block is always the last one of the table.
    if (m_blockCount > 0) {
        Block& current = m_blocks[m_blockCount - 1];
        // Checked first so the unsigned subtraction cannot wrap.
        if (current.capacity >= current.used && current.capacity - current.used >= count) {
            char16_t* result = current.start + current.used;
            current.used += count;
            return result;
        }
        // Before a block is left for good, its unused tail is handed back when it exceeds
        // ShrinkSlack units and the heap can shrink in place.
        if (std::uint64_t { current.used } + ShrinkSlack < current.capacity
            && m_heap->shrinkInPlace(current.start, std::size_t { current.used } * sizeof(char16_t)))
            current.capacity = current.used;
    }

    if (m_blockCount == m_tableCapacity) {
        std::uint32_t capacity = m_tableCapacity + TableGrowth;
        m_blocks = static_cast<Block*>(m_heap->reallocate(m_blocks, capacity * sizeof(Block)));
        m_tableCapacity = capacity;
    }

    // A request above the minimum gets a block of its own size: with a minimum of 4096, 10 units
    // open a 4096-unit block and 5000 units a full 5000-unit one.
    std::uint32_t capacity = std::max(count, m_minimumBlockSize);
    auto* start = static_cast<char16_t*>(m_heap->allocate(std::size_t { capacity } * sizeof(char16_t)));
    m_blocks[m_blockCount++] = Block { start, count, capacity };
    return start;
}

const char16_t* StringPool::copy(std::u16string_view text)
{
    if (text.size() >= UINT32_MAX)
        throw std::bad_alloc();
    // One extra unit holds the NUL; an empty text still gets that unit and skips the copy.
    char16_t* room = allocate(static_cast<std::uint32_t>(text.size() + 1));
    if (!text.empty())
        std::memcpy(room, text.data(), text.size() * sizeof(char16_t));
    room[text.size()] = u'\0';
    return room;
}

}
