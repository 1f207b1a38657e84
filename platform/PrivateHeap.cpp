/*
 * Keeps every block of the heap in a doubly linked list, each block led by a Header with its
 * requested size and, for a large block, the length of its own mapping. newBlock is the one place
 * a block is made: it checks the limit, picks malloc or mmap by LargeBlockSize, links the header
 * at the front and raises the counters. free, tryReallocate and shrinkInPlace adjust the counters
 * in step. The throwing forms clear m_refusedByLimit before calling the try forms, so they can
 * tell a limit refusal from a failure of the system.
 */
#include "platform/PrivateHeap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace zelbo {

// Every block starts with this header; the caller's bytes follow it, so they
// are aligned as the header is.
struct alignas(std::max_align_t) PrivateHeap::Header {
    Header* previous;
    Header* next;
    std::size_t size; // bytes the caller asked for
    std::size_t mapped; // bytes of pages mapped for this block alone; 0 for a small block
};

namespace {

std::size_t pageSize()
{
    // Computed once; if sysconf fails, 4096 bytes are assumed.
    static const std::size_t size = [] {
        long value = ::sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<std::size_t>(value) : std::size_t { 4096 };
    }();
    return size;
}

std::size_t roundToPages(std::size_t bytes)
{
    std::size_t page = pageSize();
    // Rounds up to whole pages: 5000 bytes with 4096-byte pages gives 8192.
    return (bytes + page - 1) / page * page;
}

// Requests above half the address range are refused before sizeof(Header) is added, so neither the
// total nor the page rounding can wrap.
constexpr std::size_t MaxRequest = std::numeric_limits<std::size_t>::max() / 2;

}

PrivateHeap::PrivateHeap() = default;

// Releases every block still linked. The counters are left as they are, since the heap goes with
// them.
PrivateHeap::~PrivateHeap()
{
    Header* header = m_first;
    while (header) {
        Header* next = header->next;
        release(header);
        header = next;
    }
}

bool PrivateHeap::withinLimit(std::size_t oldBytes, std::size_t newBytes) noexcept
{
    // Only growth is checked, against what the limit leaves. The min keeps the subtraction from
    // wrapping when use already exceeds a lowered limit. With limit 100 and 90 in use, growing 10
    // to 25 asks 15 more while 10 remain, so it is refused.
    if (newBytes <= oldBytes || newBytes - oldBytes <= m_limit - std::min(m_limit, m_bytesInUse))
        return true;
    // m_limitReached stays set for good, while m_refusedByLimit is cleared by each throwing call.
    m_limitReached = true;
    m_refusedByLimit = true;
    return false;
}

PrivateHeap::Header* PrivateHeap::newBlock(std::size_t bytes) noexcept
{
    // The limit is checked first, so an oversized request under a finite limit is reported as the
    // limit's refusal.
    if (!withinLimit(0, bytes))
        return nullptr;
    if (bytes > MaxRequest)
        return nullptr;
    std::size_t total = sizeof(Header) + bytes;
    Header* header;
    std::size_t mapped = 0;
    // A 0-byte request still gets a header-sized block of its own, so its pointer is distinct.
    if (bytes >= LargeBlockSize) {
        mapped = roundToPages(total);
        void* pages = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return nullptr;
        header = static_cast<Header*>(pages);
    } else {
        header = static_cast<Header*>(std::malloc(total));
        if (!header)
            return nullptr;
    }
    header->size = bytes;
    header->mapped = mapped;
    link(header);
    m_bytesInUse += bytes;
    ++m_blockCount;
    return header;
}

void PrivateHeap::link(Header* header) noexcept
{
    header->previous = nullptr;
    header->next = m_first;
    if (m_first)
        m_first->previous = header;
    m_first = header;
}

void PrivateHeap::unlink(Header* header) noexcept
{
    if (header->previous)
        header->previous->next = header->next;
    else
        m_first = header->next;
    if (header->next)
        header->next->previous = header->previous;
}

void PrivateHeap::release(Header* header) noexcept
{
    if (header->mapped)
        ::munmap(header, header->mapped);
    else
        std::free(header);
}

void* PrivateHeap::tryAllocate(std::size_t bytes) noexcept
{
    Header* header = newBlock(bytes);
    return header ? header + 1 : nullptr;
}

void* PrivateHeap::allocate(std::size_t bytes)
{
    m_refusedByLimit = false;
    void* block = tryAllocate(bytes);
    if (!block) {
        if (m_refusedByLimit)
            throw HeapLimitExceeded();
        throw std::bad_alloc();
    }
    return block;
}

void* PrivateHeap::tryReallocate(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return tryAllocate(bytes);
    if (bytes > MaxRequest)
        return nullptr;
    // The header sits just before the caller's bytes.
    Header* header = static_cast<Header*>(block) - 1;
    std::size_t oldSize = header->size;
    if (!withinLimit(oldSize, bytes))
        return nullptr;
    bool large = bytes >= LargeBlockSize;

    // When old and new sizes fall on the same side of LargeBlockSize, the block is resized by the
    // system. The header may move, so it is unlinked first, and the old one is relinked if the
    // resize fails.
    if (header->mapped && large) {
        std::size_t mapped = roundToPages(sizeof(Header) + bytes);
        unlink(header);
        void* moved = ::mremap(header, header->mapped, mapped, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) {
            link(header);
            return nullptr;
        }
        header = static_cast<Header*>(moved);
        header->mapped = mapped;
    } else if (!header->mapped && !large) {
        unlink(header);
        void* moved = std::realloc(header, sizeof(Header) + bytes);
        if (!moved) {
            link(header);
            return nullptr;
        }
        header = static_cast<Header*>(moved);
    } else {
        // Between a small block and a mapped one: copy into a fresh block,
        // which the limit sees besides the old one for a moment.
        const std::size_t limit = std::exchange(m_limit, std::numeric_limits<std::size_t>::max());
        Header* fresh = newBlock(bytes);
        m_limit = limit;
        if (!fresh)
            return nullptr;
        std::memcpy(fresh + 1, block, std::min(oldSize, bytes));
        // This is the heap's own free, which unlinks the old block and lowers the counters.
        free(block);
        return fresh + 1;
    }
    header->size = bytes;
    link(header);
    m_bytesInUse = m_bytesInUse - oldSize + bytes;
    return header + 1;
}

void* PrivateHeap::reallocate(void* block, std::size_t bytes)
{
    m_refusedByLimit = false;
    void* moved = tryReallocate(block, bytes);
    if (!moved) {
        if (m_refusedByLimit)
            throw HeapLimitExceeded();
        throw std::bad_alloc();
    }
    return moved;
}

const char* HeapLimitExceeded::what() const noexcept
{
    return "private heap limit exceeded";
}

void PrivateHeap::free(void* block) noexcept
{
    if (!block)
        return;
    Header* header = static_cast<Header*>(block) - 1;
    unlink(header);
    // Lowers the counter by the requested size, the amount newBlock added.
    m_bytesInUse -= header->size;
    --m_blockCount;
    release(header);
}

bool PrivateHeap::shrinkInPlace(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return false;
    Header* header = static_cast<Header*>(block) - 1;
    // The system allocator may move a block it shrinks, so only mapped blocks
    // can promise to stay where they are.
    if (bytes >= header->size || !header->mapped)
        return false;
    // Only whole pages past the new end are unmapped. The size drops even when no page is freed,
    // so blockSize reports the new size.
    std::size_t mapped = roundToPages(sizeof(Header) + bytes);
    if (mapped < header->mapped) {
        ::munmap(reinterpret_cast<unsigned char*>(header) + mapped, header->mapped - mapped);
        header->mapped = mapped;
    }
    m_bytesInUse -= header->size - bytes;
    header->size = bytes;
    return true;
}

std::size_t PrivateHeap::blockSize(const void* block) const noexcept
{
    // A null block gives 0.
    return block ? (static_cast<const Header*>(block) - 1)->size : 0;
}

}
