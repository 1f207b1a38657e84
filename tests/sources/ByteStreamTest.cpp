/*
 * Tests ByteStream, which serves bytes from a DataSource that reads only whole blocks at
 * block-aligned positions, and the FileBufSize setting that chooses the block size. CountingSource
 * produces a position-dependent pattern and logs the start of every block read, so each test can
 * check both the bytes returned and how many source reads they cost. The expected logs show that
 * the stream holds two blocks and replaces the less recently used one. They also show that reads
 * at or past the end of the source never reach the source.
 */
#include "sources/ByteStream.h"

#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace zelbo {
namespace {

// A byte that differs between neighbouring positions and between blocks, so a
// byte from the wrong place shows.
unsigned char patternByte(std::uint32_t position)
{
    // Mixing in the higher bytes of the position makes, for example, position 0 give 0x5A and
    // position 256 give 0x5B, so a block fetched from the wrong offset cannot match by chance.
    return static_cast<unsigned char>(position ^ (position >> 8) ^ (position >> 16) ^ 0x5A);
}

// The block size CountingSource reports; the tests choose their sizes and offsets relative to it.
const std::uint32_t Block = 16384;

// A source of `size` pattern bytes that logs the start of every block read.
class CountingSource final : public DataSource {
public:
    CountingSource(std::uint32_t size, std::vector<std::uint32_t>& reads)
        : m_size(size)
        , m_reads(reads)
    {
    }

    std::uint32_t blockSize() const override { return Block; }
    std::uint32_t size() override { return m_size; }
    // The position is logged before the end check, so even a read attempted at the end shows in
    // the log. Each read fills one block, or fewer bytes for the last block (123 for a source of 3
    // * Block + 123 read at 3 * Block), and returns 0 at or past the end.
    int readBlock(unsigned char* buffer) override
    {
        m_reads.push_back(m_position);
        if (m_position >= m_size)
            return 0;
        std::uint32_t count = std::min(Block, m_size - m_position);
        for (std::uint32_t i = 0; i < count; ++i)
            buffer[i] = patternByte(m_position + i);
        return static_cast<int>(count);
    }
    // Fails the test if the stream ever seeks the source to a position that is not a block start.
    void seekBlock(std::uint32_t position) override
    {
        EXPECT_EQ(position % Block, 0u) << "seekBlock is given block starts only";
        m_position = position;
    }
    void describe(Message& text) override { text = { "Counting" }; }

private:
    std::uint32_t m_size;
    std::uint32_t m_position { 0 };
    // This refers to the caller's vector, which must outlive the source.
    std::vector<std::uint32_t>& m_reads;
};

struct StreamFixture : ::testing::Test {
    std::vector<std::uint32_t> reads;
    // Every stream built here logs into the fixture's reads, which lives as long as the test.
    ByteStream streamOf(std::uint32_t size) { return ByteStream(std::make_unique<CountingSource>(size, reads)); }
};

// Seeks, reads up to count bytes, and shrinks the result to what read returned, so a short read
// near the end shows in the comparison.
std::vector<unsigned char> readAt(ByteStream& stream, std::uint32_t position, int count)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
    stream.seek(position);
    bytes.resize(static_cast<std::size_t>(stream.read(bytes.data(), count)));
    return bytes;
}

std::vector<unsigned char> expected(std::uint32_t position, std::uint32_t count)
{
    std::vector<unsigned char> bytes;
    for (std::uint32_t i = 0; i < count; ++i)
        bytes.push_back(patternByte(position + i));
    return bytes;
}

// The expected sizes show the setting clamped to the range 8192..1048576 and then rounded down to
// a power of two. For example, 32767 gives 16384 and 1048575 gives 524288, while negative values
// and zero give the minimum.
TEST(BlockSize, FileBufSizeSettingIsClampedAndRoundedDownToAPowerOfTwo)
{
    struct Case {
        int setting;
        std::uint32_t size;
    };
    const Case cases[] = {
        { INT_MIN, 8192 }, { 0, 8192 }, { 100, 8192 }, { 8192, 8192 }, { 16383, 8192 }, { 16384, 16384 },
        { 32767, 16384 }, { 32768, 32768 }, { 65536, 65536 }, { 1048575, 524288 }, { 1048576, 1048576 },
        { 1048577, 1048576 }, { INT_MAX, 1048576 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(blockSizeForSetting(c.setting), c.size) << "FileBufSize " << c.setting;
}

// With nothing stored the size is 16384; a stored 40000 rounds down to 32768.
TEST(BlockSize, ReadFromParameters)
{
    MemorySettingsStore store;
    EXPECT_EQ(blockSizeSetting(store), 16384u) << "the default";
    store.writeInt(settings::section::Parameters, "FileBufSize", 40000);
    EXPECT_EQ(blockSizeSetting(store), 32768u);

    // A string where a number belongs reads as the default.
    store.writeString(settings::section::Parameters, "FileBufSize", "65536");
    EXPECT_EQ(blockSizeSetting(store), 16384u);
}

// Seeking into the middle of the second block costs exactly one read, at that block's start, with
// no read of block zero first.
TEST(BlockSize, AStreamKeepsItsSourcesBlockSize)
{
    std::vector<std::uint32_t> reads;
    ByteStream stream(std::make_unique<CountingSource>(3 * Block, reads));
    EXPECT_EQ(stream.blockSize(), Block);
    stream.seek(Block + 5);
    EXPECT_EQ(stream.getByte(), patternByte(Block + 5));
    EXPECT_EQ(reads, (std::vector<std::uint32_t> { Block }));
}

// Reading three blocks plus 123 bytes one byte at a time costs four reads, one per block including
// the short last one. The -1 at the end causes no further read.
TEST_F(StreamFixture, SequentialReadingCostsOneBlockReadPerBlock)
{
    const std::uint32_t size = 3 * Block + 123;
    auto stream = streamOf(size);
    EXPECT_EQ(stream.sourceSize(), size);

    std::vector<unsigned char> bytes;
    for (int c; (c = stream.getByte()) >= 0;)
        bytes.push_back(static_cast<unsigned char>(c));
    EXPECT_EQ(bytes, expected(0, size));
    EXPECT_EQ(stream.position(), size);
    EXPECT_EQ(reads, (std::vector<std::uint32_t> { 0, Block, 2 * Block, 3 * Block }));
}

// A 30-byte read starting 10 bytes before a boundary needs blocks 0 and 1, and leaves the position
// 20 bytes into block 1.
TEST_F(StreamFixture, ReadAcrossABoundaryKeepsBothBlocks)
{
    auto stream = streamOf(4 * Block);
    EXPECT_EQ(readAt(stream, Block - 10, 30), expected(Block - 10, 30));
    EXPECT_EQ(stream.position(), Block + 20);
    EXPECT_EQ(reads, (std::vector<std::uint32_t> { 0, Block }));

    // Both blocks are still held: going back and forth reads nothing more.
    EXPECT_EQ(readAt(stream, 5, 3), expected(5, 3));
    EXPECT_EQ(readAt(stream, Block + 100, 4), expected(Block + 100, 4));
    EXPECT_EQ(readAt(stream, Block - 1, 2), expected(Block - 1, 2));
    EXPECT_EQ(reads.size(), 2u);
}

// After blocks 0, 1 and then 0 again have been touched, block 1 is the less recently used, so
// reading block 2 evicts it. Block 0 then costs nothing, while block 1 has to be read again.
TEST_F(StreamFixture, AThirdBlockReplacesTheLessRecentlyUsed)
{
    auto stream = streamOf(4 * Block);
    readAt(stream, 0, 1);
    readAt(stream, Block, 1);
    readAt(stream, 10, 1); // block 0 is now the most recent
    ASSERT_EQ(reads.size(), 2u);

    EXPECT_EQ(readAt(stream, 2 * Block + 7, 2), expected(2 * Block + 7, 2));
    EXPECT_EQ(reads.back(), 2 * Block);
    readAt(stream, 20, 1);
    EXPECT_EQ(reads.size(), 3u) << "block 0 was used last and must have stayed";
    readAt(stream, Block + 1, 1);
    EXPECT_EQ(reads.size(), 4u) << "block 1 was the one replaced";
    EXPECT_EQ(reads.back(), Block);
}

// One size ends exactly on a block boundary and the other one byte short of it, so both a full and
// a partly filled last block are covered.
TEST_F(StreamFixture, EndOfSourceGivesNothing)
{
    for (std::uint32_t size : { Block, 2 * Block - 1 }) {
        reads.clear();
        auto stream = streamOf(size);
        // Seeking to or past the end is allowed and puts the position there; reading there yields
        // -1 or zero bytes without calling the source.
        stream.seek(size);
        EXPECT_EQ(stream.getByte(), -1);
        EXPECT_EQ(stream.position(), size);
        unsigned char byte = 0;
        EXPECT_EQ(stream.read(&byte, 1), 0);
        stream.seek(size + 5000);
        EXPECT_EQ(stream.getByte(), -1);
        EXPECT_TRUE(reads.empty()) << "nothing past the end is asked of the source";

        // The last block stays held across the end: reading it again is free.
        stream.seek(size - 2);
        std::vector<unsigned char> tail(8);
        // Asking for 8 bytes from two before the end returns only the 2 that exist.
        EXPECT_EQ(stream.read(tail.data(), 8), 2);
        EXPECT_EQ(stream.getByte(), -1);
        std::size_t afterEnd = reads.size();
        EXPECT_EQ(readAt(stream, size - 1, 1), expected(size - 1, 1));
        EXPECT_EQ(reads.size(), afterEnd);
    }
}

// Zero or negative counts return 0 without writing to the buffer or moving the position. A read
// crossing the end of this 100-byte source returns only the 10 bytes left.
TEST_F(StreamFixture, ReadOfNothingCopiesNothing)
{
    auto stream = streamOf(100);
    unsigned char byte = 0xEE;
    EXPECT_EQ(stream.read(&byte, 0), 0);
    EXPECT_EQ(stream.read(&byte, -4), 0);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_EQ(readAt(stream, 90, 50), expected(90, 10));
}

// EmptySource acts as a zero-length source and describes itself as None.
TEST(EmptySourceStream, DeliversNothing)
{
    ByteStream stream(std::make_unique<EmptySource>());
    EXPECT_EQ(stream.getByte(), -1);
    unsigned char byte;
    EXPECT_EQ(stream.read(&byte, 1), 0);
    EXPECT_EQ(stream.sourceSize(), 0u);
    std::string text;
    stream.describeSource(text);
    EXPECT_EQ(text, "None");
}

}
}
