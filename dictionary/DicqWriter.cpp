/*
 * Builds a DICq file in memory. add() appends each key and article to the current block and packs
 * that block when the next entry would pass the block target. packBlock compresses the block, or
 * keeps it raw when compression does not shrink it, and records its descriptor and first key.
 * finish() packs the last block and writes the header, the stored blocks and the table in that
 * order, so the offsets it computes match what the reader expects. Entries go into the file in the
 * order add() receives them.
 */
#include "dictionary/DicqWriter.h"

#include "dictionary/DicqFormat.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace zelbo {

namespace {

// File offsets and sizes are 32-bit, so neither the stored blocks nor the whole file may exceed
// this.
constexpr std::uint64_t LargestFile = std::numeric_limits<std::uint32_t>::max();

void appendLittleEndian32(std::string& out, std::uint32_t value)
{
    unsigned char bytes[4];
    dicq::writeLittleEndian32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}

DicqWriter::DicqWriter(std::uint32_t locale, std::uint32_t codePage, std::size_t blockTarget)
    : m_locale(locale)
    , m_codePage(codePage)
    , m_blockTarget(std::max<std::size_t>(blockTarget, 1))
{
}

void DicqWriter::add(std::string_view key, std::string_view article)
{
    const std::size_t size = key.size() + 1 + article.size() + 1;
    // Example: with a target of 100, a block of 80 and a 30-byte entry, the block is packed first.
    // An entry larger than the target still goes alone into an empty block.
    if (!m_block.empty() && m_block.size() + size > m_blockTarget)
        packBlock();
    if (m_block.empty())
        m_blockKey.assign(key);
    m_block.append(key);
    m_block += '\0';
    m_block.append(article);
    m_block += '\0';
    ++m_blockEntries;
    // The newline count plus one; the reader adds one more line per entry, matching lineCount.
    m_blockLines += static_cast<std::uint32_t>(std::count(article.begin(), article.end(), '\n')) + 1;
    ++m_entries;
}

void DicqWriter::packBlock()
{
    if (m_block.empty())
        return;
    // An oversized block is dropped and flagged, which makes finish() fail.
    if (m_block.size() > LargestFile || m_stored.size() + m_block.size() > LargestFile) {
        m_tooLarge = true;
    } else {
        const uLong unpacked = static_cast<uLong>(m_block.size());
        // compressBound gives the worst-case size, so compress2 cannot run out of room.
        uLongf packedSize = compressBound(unpacked);
        m_packBuffer.resize(packedSize);
        const int status = compress2(m_packBuffer.data(), &packedSize, reinterpret_cast<const Bytef*>(m_block.data()),
            unpacked, Z_BEST_COMPRESSION);
        Block block {};
        block.unpackedSize = static_cast<std::uint32_t>(m_block.size());
        // Equal sizes mean "stored", so a packed block must be smaller.
        if (status == Z_OK && packedSize < unpacked) {
            block.storedSize = static_cast<std::uint32_t>(packedSize);
            m_stored.append(reinterpret_cast<const char*>(m_packBuffer.data()), packedSize);
        } else {
            block.storedSize = block.unpackedSize;
            m_stored += m_block;
        }
        block.keyOffset = static_cast<std::uint32_t>(m_keys.size());
        block.keySize = static_cast<std::uint32_t>(m_blockKey.size());
        block.entries = m_blockEntries;
        block.articleLines = m_blockLines;
        m_keys += m_blockKey;
        m_blocks.push_back(block);
    }
    // The block state is reset even when the block was dropped, and progress is reported with the
    // running entry count.
    m_block.clear();
    m_blockEntries = 0;
    m_blockLines = 0;
    if (m_progress)
        m_progress(m_entries);
}

bool DicqWriter::finish(std::ostream& out, Result& result)
{
    packBlock();
    result = {};
    // Returns false with a zeroed result when nothing was added or a block did not fit.
    if (m_entries == 0 || m_tooLarge)
        return false;
    // The table follows the 20-byte header and all the stored blocks.
    const std::uint64_t tableOffset = dicq::HeaderSize + m_stored.size();
    const std::uint64_t tableSize = 4 + m_blocks.size() * dicq::BlockFieldCount * 4 + m_keys.size();
    if (tableOffset + tableSize > LargestFile)
        return false;

    std::string header(dicq::Magic);
    appendLittleEndian32(header, m_locale);
    appendLittleEndian32(header, m_entries);
    appendLittleEndian32(header, m_codePage);
    appendLittleEndian32(header, static_cast<std::uint32_t>(tableOffset));
    std::string table;
    table.reserve(static_cast<std::size_t>(tableSize));
    appendLittleEndian32(table, static_cast<std::uint32_t>(m_blocks.size()));
    for (const Block& block : m_blocks) {
        appendLittleEndian32(table, block.unpackedSize);
        appendLittleEndian32(table, block.storedSize);
        appendLittleEndian32(table, block.keySize);
        appendLittleEndian32(table, block.entries);
        appendLittleEndian32(table, block.articleLines);
    }
    table += m_keys;

    // The order header, blocks, table matches tableOffset and the reader's layout.
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(m_stored.data(), static_cast<std::streamsize>(m_stored.size()));
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
    // The stream state is checked once, after all three writes.
    if (!out)
        return false;
    result.blocks = static_cast<std::uint32_t>(m_blocks.size());
    // Counts the blocks kept raw, which equal stored and unpacked sizes mark.
    result.storedBlocks = static_cast<std::uint32_t>(
        std::count_if(m_blocks.begin(), m_blocks.end(), [](const Block& block) { return block.storedSize == block.unpackedSize; }));
    result.fileSize = tableOffset + tableSize;
    return true;
}

}
