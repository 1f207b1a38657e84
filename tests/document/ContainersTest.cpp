/*
 * Tests three containers that take their memory from a PrivateHeap. ChunkedArray appends records
 * into chunks of 1024, and records never move; its chunk table grows by 16 entries. StringPool
 * carves char16_t strings from blocks of at least a minimum size, and it shrinks a block it leaves
 * behind only when the heap can do so in place. StringMap hashes UTF-16 keys with the
 * one-at-a-time hash and doubles its buckets as it fills. The boolean passed to each constructor
 * decides whether the container frees its own blocks or leaves them to the heap.
 */
#include "document/ChunkedArray.h"
#include "document/StringMap.h"
#include "document/StringPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelbo {
namespace {

struct Record {
    std::uint32_t a, b, c;
};

TEST(ChunkedArrayTest, RecordsStayPutAcrossChunksAndTheTableGrowsBySixteen)
{
    PrivateHeap heap;
    // false means the array does not own its chunks; the table starts with room for 16 chunks.
    ChunkedArray<Record> array(heap, false);
    EXPECT_EQ(array.count(), 0u);
    EXPECT_EQ(array.chunkTableCapacity(), 16u);

    // Keeps the first record's address to show later that growth never relocates records.
    Record* first = &array.append(Record { 0, 1, 2 });
    for (std::uint32_t i = 1; i < 1024; ++i)
        array.append(Record { i, i + 1, i + 2 });
    // The 1025th record (a store's sentinel after 1024 paragraphs) opens chunk 1.
    Record* opening = &array.append(Record { 1024, 1025, 1026 });
    // Record 1024 is the first of chunk 1, so it does not sit right after record 1023 in memory.
    EXPECT_NE(opening, &array[1023] + 1) << "slot 0 of a new chunk";
    EXPECT_EQ(&array[1024], opening);

    for (std::uint32_t i = 1025; i < 16 * 1024; ++i)
        array.append(Record { i, i + 1, i + 2 });
    EXPECT_EQ(array.chunkTableCapacity(), 16u) << "16 full chunks fit the first table";
    // Record 16 × 1024 needs a 17th chunk, which grows the table from 16 to 32 entries.
    array.append(Record { 16 * 1024, 0, 0 });
    EXPECT_EQ(array.chunkTableCapacity(), 32u);
    EXPECT_EQ(array.count(), 16u * 1024 + 1);

    EXPECT_EQ(&array[0], first) << "records never move";
    EXPECT_EQ(&array[1024], opening);
    for (std::uint32_t i = 0; i < 16 * 1024; ++i)
        ASSERT_EQ(array[i].b, i + 1) << i;
}

TEST(ChunkedArrayTest, OwnershipDecidesWhoFreesTheChunks)
{
    PrivateHeap heap;
    {
        ChunkedArray<Record> owning(heap, true);
        for (std::uint32_t i = 0; i < 3000; ++i)
            owning.append(Record { i, 0, 0 });
        // 3000 records fill chunks of 1024, 1024 and 952, plus one block for the table, giving
        // four heap blocks.
        EXPECT_EQ(heap.blockCount(), 4u) << "the table and three chunks";
    }
    EXPECT_EQ(heap.blockCount(), 0u);
    {
        ChunkedArray<Record> borrowing(heap, false);
        borrowing.append(Record {});
    }
    // The non-owning array leaves its table and its single chunk on the heap.
    EXPECT_EQ(heap.blockCount(), 2u) << "left for the heap to release";
}

TEST(StringPoolTest, CarvesStringsFromBlocksAndSizesNewBlocks)
{
    PrivateHeap heap;
    // 100 is the minimum block size in char16_t units, and true makes the pool own its blocks.
    StringPool pool(heap, 100, true);
    EXPECT_EQ(pool.blockCount(), 0u);
    char16_t* a = pool.allocate(30);
    char16_t* b = pool.allocate(70);
    // 30 plus 70 fill the first 100-unit block exactly.
    EXPECT_EQ(b, a + 30) << "consecutive requests share a block";
    EXPECT_EQ(pool.blockCount(), 1u);

    // One more unit no longer fits, so a new block of the minimum size is opened; the full block
    // keeps its capacity.
    pool.allocate(1);
    ASSERT_EQ(pool.blockCount(), 2u);
    EXPECT_EQ(pool.block(1).capacity, 100u) << "the minimum block size";
    EXPECT_EQ(pool.block(0).capacity, 100u) << "a full block is not shrunk";

    // A request larger than the minimum gets a block of exactly the requested size, fully used.
    pool.allocate(250);
    ASSERT_EQ(pool.blockCount(), 3u);
    EXPECT_EQ(pool.block(2).capacity, 250u) << "a larger request gets exactly its size";
    EXPECT_EQ(pool.block(2).used, 250u);

    const char16_t* copy = pool.copy(u"Глава");
    EXPECT_EQ(std::u16string(copy), u"Глава");

    // These requests push the number of blocks well past 64, so the block table doubles from 64 to
    // 128 entries.
    for (int i = 0; i < 70; ++i)
        pool.allocate(100);
    EXPECT_EQ(pool.blockTableCapacity(), 128u) << "the table grows by 64";
}

TEST(StringPoolTest, ShrinksALeftBlockWithMoreThan256SpareWhenTheHeapCan)
{
    // Blocks this large have their own pages, which the heap can shrink in place.
    constexpr std::uint32_t large = PrivateHeap::LargeBlockSize;
    struct Case {
        std::uint32_t used;
        std::uint32_t expectedCapacity;
    };
    // Spare is the block size minus the used size: a block left with 256 spare is kept, and one
    // with 257 is cut to its used size.
    const Case cases[] = {
        { 100, 100 }, // plenty to spare: shrunk to its used size
        { large - 256, large }, // exactly 256 to spare: kept
        { large - 257, large - 257 },
    };
    for (const Case& c : cases) {
        PrivateHeap heap;
        StringPool pool(heap, large, false);
        char16_t* start = pool.allocate(c.used);
        start[0] = u'x';
        // A full-size request cannot fit in what is left, so block 0 is left behind, which is when
        // its shrinking is decided.
        pool.allocate(large);
        ASSERT_EQ(pool.blockCount(), 2u);
        EXPECT_EQ(pool.block(0).start, start);
        EXPECT_EQ(pool.block(0).capacity, c.expectedCapacity) << "used " << c.used;
        // Shrinking in place keeps both the start address and the contents.
        EXPECT_EQ(start[0], u'x');
    }

    // Small blocks come from the system allocator, which may move what it
    // shrinks, so they keep their size.
    PrivateHeap heap;
    StringPool pool(heap, 4096, false);
    pool.allocate(10);
    // Block 0 is left with 4086 spare units but keeps its 4096 capacity, because a block this
    // small is not shrunk.
    pool.allocate(5000);
    EXPECT_EQ(pool.block(0).capacity, 4096u);
}

TEST(StringMapTest, HashIsTheOneAtATimeHashOverCodeUnits)
{
    // The expected numbers are the hash results for these code units, and the empty key hashes to
    // 0.
    EXPECT_EQ(StringMap::hash(u""), 0u);
    EXPECT_EQ(StringMap::hash(u"a"), 0xca2e9442u);
    EXPECT_EQ(StringMap::hash(u"section"), 0xb576dea5u);
    EXPECT_EQ(StringMap::hash(u"Жизнь"), 0x5680fc79u);
}

TEST(StringMapTest, FindsAddsOnceAndDoublesAtTheFortyThirdEntry)
{
    PrivateHeap heap;
    StringMap map(heap, false);
    std::vector<std::u16string> keys;
    // Builds 43 distinct keys: "idA", "idB", and so on.
    for (int i = 0; i < 43; ++i)
        keys.push_back(u"id" + std::u16string(1, static_cast<char16_t>(u'A' + i)));

    for (int i = 0; i < 42; ++i)
        map.findOrAdd(keys[i], true, true)->value = static_cast<std::uint32_t>(i);
    // 42 entries fit in 128 buckets, but the 43rd doubles the table to 256, since 43 × 3 = 129 is
    // more than 128.
    EXPECT_EQ(map.bucketCount(), 128u);
    map.findOrAdd(keys[42], true, true)->value = 42;
    EXPECT_EQ(map.bucketCount(), 256u);
    EXPECT_EQ(map.count(), 43u);

    StringMap::Entry* existing = map.findOrAdd(keys[5], true, true);
    EXPECT_EQ(existing->value, 5u);
    // An existing key returns the same entry whatever the flags are, and the count does not
    // change.
    EXPECT_EQ(map.findOrAdd(keys[5], false, false), existing);
    EXPECT_EQ(map.count(), 43u) << "a key already present adds nothing";

    // With adding off, a missing key returns null; find also reports false and leaves the output
    // value untouched.
    EXPECT_EQ(map.findOrAdd(u"missing", false, false), nullptr);
    EXPECT_EQ(map.count(), 43u);
    std::uint32_t value = 99;
    EXPECT_FALSE(map.find(u"missing", value));
    EXPECT_EQ(value, 99u);
    for (int i = 0; i < 43; ++i) {
        ASSERT_TRUE(map.find(keys[i], value));
        EXPECT_EQ(value, static_cast<std::uint32_t>(i));
    }
}

TEST(StringMapTest, KeepsEveryEntryReachableThroughManyDoublings)
{
    PrivateHeap heap;
    StringMap map(heap, true);
    // Keys the caller keeps alive; the map stores their pointers.
    std::vector<std::u16string> kept;
    for (int i = 0; i < 20000; ++i) {
        std::string digits = std::to_string(i);
        kept.push_back(u"note" + std::u16string(digits.begin(), digits.end()));
    }
    for (int i = 0; i < 20000; ++i) {
        // The third argument chooses whether the map copies the key; uncopied entries point
        // straight at the caller's string, which must stay alive. A new entry starts with value 0.
        StringMap::Entry* entry = map.findOrAdd(kept[i], true, i % 2 == 0);
        ASSERT_EQ(entry->value, 0u);
        entry->value = static_cast<std::uint32_t>(i);
        EXPECT_EQ(entry->key == kept[i].c_str(), i % 2 == 1);
    }
    // After many doublings the bucket count still stays at or above three per entry.
    EXPECT_GE(map.bucketCount(), 3u * 20000 - 3 * 2);
    for (int i = 0; i < 20000; ++i) {
        std::uint32_t value = 0;
        ASSERT_TRUE(map.find(kept[i], value)) << i;
        ASSERT_EQ(value, static_cast<std::uint32_t>(i));
    }
}

}
}
