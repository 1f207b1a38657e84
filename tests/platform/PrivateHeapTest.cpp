/*
 * Tests a private heap through its public calls alone. Resizes between small and large blocks must
 * keep contents and `std::max_align_t` alignment. Block and byte counts must follow each allocate,
 * free and resize. Only large blocks may shrink in place. Impossible sizes throw `std::bad_alloc`
 * from the throwing calls and give null from the `try` calls. A byte limit refuses any request
 * that would pass it, with `HeapLimitExceeded`, which handlers for `std::bad_alloc` also catch.
 * Each test makes its own heap and leaves what it still holds to the heap's destruction.
 */
#include "platform/PrivateHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace zelbo {
namespace {

TEST(PrivateHeapTest, KeepsContentsAcrossResizesBetweenSmallAndLargeBlocks)
{
    PrivateHeap heap;
    // Small -> small, small -> large, large -> larger, large -> small.
    const std::size_t sizes[] = { 100, 3000, PrivateHeap::LargeBlockSize + 10, 3 * PrivateHeap::LargeBlockSize, 50 };
    auto* block = static_cast<unsigned char*>(heap.allocate(10));
    for (int i = 0; i < 10; ++i)
        block[i] = static_cast<unsigned char>(i + 1);
    std::size_t filled = 10;
    for (std::size_t size : sizes) {
        block = static_cast<unsigned char*>(heap.reallocate(block, size));
        ASSERT_EQ(heap.blockSize(block), size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        // Only bytes written earlier are compared, so after the last step to 50 only the first 50
        // of the `3 * LargeBlockSize` bytes are checked.
        for (std::size_t i = 0; i < std::min(filled, size); ++i)
            ASSERT_EQ(block[i], static_cast<unsigned char>(i < 10 ? i + 1 : i * 7)) << "size " << size << " byte " << i;
        for (std::size_t i = filled; i < size; ++i)
            block[i] = static_cast<unsigned char>(i < 10 ? i + 1 : i * 7);
        filled = size;
        // Each resize replaces the one block instead of adding another, and `bytesInUse` reports
        // the exact size asked for rather than a rounded size.
        EXPECT_EQ(heap.blockCount(), 1u);
        EXPECT_EQ(heap.bytesInUse(), size);
    }
}

TEST(PrivateHeapTest, FreesSingleBlocksAndEverythingAtTheEnd)
{
    PrivateHeap heap;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 20; ++i)
        blocks.push_back(heap.allocate(i % 2 ? 100 : PrivateHeap::LargeBlockSize));
    // Zero-byte requests still give distinct blocks, and each one is counted: 20 + 2 = 22.
    EXPECT_NE(heap.allocate(0), heap.allocate(0));
    EXPECT_EQ(heap.blockCount(), 22u);
    heap.free(blocks[0]);
    heap.free(blocks[19]);
    heap.free(blocks[7]);
    heap.free(nullptr);
    // Three real frees take the count from 22 to 19; freeing null changes nothing.
    EXPECT_EQ(heap.blockCount(), 19u);
    // The rest go with the heap; the sanitizer build checks nothing leaks.
}

TEST(PrivateHeapTest, ShrinksOnlyLargeBlocksInPlace)
{
    PrivateHeap heap;
    auto* large = static_cast<unsigned char*>(heap.allocate(4 * PrivateHeap::LargeBlockSize));
    std::memset(large, 0x5A, 4 * PrivateHeap::LargeBlockSize);
    // The pointer stays the same, and the bytes in use drop from `4 * LargeBlockSize` to 1000.
    ASSERT_TRUE(heap.shrinkInPlace(large, 1000));
    EXPECT_EQ(heap.blockSize(large), 1000u);
    EXPECT_EQ(heap.bytesInUse(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(large[i], 0x5A);
    EXPECT_FALSE(heap.shrinkInPlace(large, 1000)) << "not smaller";
    EXPECT_FALSE(heap.shrinkInPlace(large, 2000)) << "larger";

    void* small = heap.allocate(1000);
    // A small block refuses to shrink in place and keeps its size.
    EXPECT_FALSE(heap.shrinkInPlace(small, 10));
    EXPECT_EQ(heap.blockSize(small), 1000u);
}

TEST(PrivateHeapTest, ImpossibleRequestsThrowOrGiveNull)
{
    PrivateHeap heap;
    constexpr std::size_t huge = std::numeric_limits<std::size_t>::max() - 8;
    EXPECT_THROW(heap.allocate(huge), std::bad_alloc);
    EXPECT_EQ(heap.tryAllocate(huge), nullptr);
    void* block = heap.allocate(16);
    std::memset(block, 1, 16);
    EXPECT_THROW(heap.reallocate(block, huge), std::bad_alloc);
    EXPECT_EQ(heap.tryReallocate(block, huge), nullptr);
    // The block survives a failed resize.
    EXPECT_EQ(heap.blockSize(block), 16u);
    EXPECT_EQ(static_cast<unsigned char*>(block)[15], 1);
    EXPECT_EQ(heap.blockCount(), 1u);
}

TEST(PrivateHeapTest, ALimitRefusesWhatWouldPassItAndSaysSo)
{
    PrivateHeap heap;
    // The limit is 1 MiB = 1024 KiB. 512 KiB fits. Shrinking to 256 KiB and adding 700 KiB gives
    // 956 KiB. Another 100 KiB would make 1056 KiB, so it is refused. Growing `more` to 900 KiB
    // would make 1156 KiB, and growing `half` to 400 KiB would make 1100 KiB; both are refused.
    heap.setLimit(1 << 20);
    void* half = heap.allocate(512 * 1024);
    EXPECT_FALSE(heap.limitReached());
    // Shrinking and staying within the limit always work.
    half = heap.reallocate(half, 256 * 1024);
    void* more = heap.allocate(700 * 1024);
    EXPECT_THROW(heap.allocate(100 * 1024), HeapLimitExceeded);
    EXPECT_TRUE(heap.limitReached());
    EXPECT_EQ(heap.tryAllocate(100 * 1024), nullptr);
    EXPECT_EQ(heap.tryReallocate(more, 900 * 1024), nullptr);
    EXPECT_THROW(heap.reallocate(half, 400 * 1024), HeapLimitExceeded);
    EXPECT_EQ(heap.blockSize(half), 256u * 1024) << "a refused resize leaves the block as it was";
    // Freed room can be used again.
    heap.free(more);
    // After `more` is freed, 256 + 600 = 856 KiB fits.
    EXPECT_NE(heap.tryAllocate(600 * 1024), nullptr);
    // A refusal of the limit is no shortage of memory, but callers that only
    // know std::bad_alloc still catch it.
    try {
        // 856 KiB plus 1024 KiB passes the limit, so this throws.
        heap.allocate(1 << 20);
        FAIL();
    } catch (const std::bad_alloc&) {
    }
}

}
}
