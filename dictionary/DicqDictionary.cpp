/*
 * Reads a DICq dictionary lazily: read() validates the header and block table and keeps only the
 * block descriptors and block keys. Every later access goes through loadEntry and loadBlock, which
 * unpack one block at a time into a single shared buffer and index the positions of its entries'
 * keys and articles and their relative line numbers. Lookups binary-search the block keys, then
 * the loaded block's keys. Line mapping uses each block's firstLine plus those relative lines.
 * keyAt and articleAt return views into the shared buffer, so any view must be used or copied
 * before another block is loaded.
 */
#include "dictionary/DicqDictionary.h"

#include "dictionary/DicqFormat.h"
#include "dictionary/HunspellStems.h"
#include "dictionary/WordStemming.h"
#include "encodings/CodePageTable.h"
#include "platform/File.h"
#include "platform/Locale.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace zelbo {

namespace {

// Deflate cannot pack more tightly than about 1032 to 1, so a block that
// claims to unpack to more is damage; checking it keeps a bad table from
// asking for a huge buffer.
constexpr std::uint64_t MostUnpackedPerStoredByte = 1032;
// The least an entry takes unpacked: an empty key and an empty article, each
// with its 0 byte.
constexpr std::uint32_t SmallestEntry = 2;

// Leading bytes the keys share, plus one when they then differ (a key that is
// a prefix of the other scores just its length).
std::size_t nearnessScore(std::string_view key, std::string_view searched)
{
    // Example: key "cart" against "cat" shares "ca" and then differs, scoring 3; key "ca" is a
    // prefix and scores 2.
    const std::size_t shorter = std::min(key.size(), searched.size());
    std::size_t shared = 0;
    while (shared < shorter && key[shared] == searched[shared])
        ++shared;
    return shared < shorter ? shared + 1 : shared;
}

}

std::unique_ptr<DicqDictionary> DicqDictionary::read(std::unique_ptr<File> file, std::vector<std::filesystem::path> hunspellFolders)
{
    // Exceptions from reading the table are turned into an invalid result, so read returns an
    // object in every case rather than throwing.
    std::unique_ptr<DicqDictionary> dictionary(new DicqDictionary(std::move(file), std::move(hunspellFolders)));
    bool valid = false;
    try {
        valid = dictionary->readTable();
    } catch (const std::system_error&) {
        valid = false;
    } catch (const std::bad_alloc&) {
        // Tables too large to hold are damage here: real ones are small.
        valid = false;
    }
    if (valid) {
        // m_valid is set only after readTable succeeds, and loadBlock refuses to work until then.
        dictionary->m_valid = true;
    } else {
        // An invalid dictionary gives up the file and all table memory; facts() then reports a
        // file size of 0 because m_file is null.
        dictionary->m_file.reset();
        dictionary->m_blocks = {};
        dictionary->m_keys = {};
        dictionary->m_buffer.reset();
        dictionary->m_bufferSize = 0;
    }
    return dictionary;
}

DicqDictionary::DicqDictionary(std::unique_ptr<File> file, std::vector<std::filesystem::path> hunspellFolders)
    : m_file(std::move(file))
    , m_hunspellFolders(std::move(hunspellFolders))
{
}

DicqDictionary::~DicqDictionary() = default;

bool DicqDictionary::readTable()
{
    // The magic was checked by the caller, so reading starts after it: 20 - 4 = 16 bytes, holding
    // four integers.
    unsigned char header[dicq::HeaderSize - dicq::Magic.size()];
    if (m_file->readAt(dicq::Magic.size(), header, sizeof header) != sizeof header)
        return false;
    m_headerLocale = dicq::readLittleEndian32(header);
    const std::uint32_t totalEntries = dicq::readLittleEndian32(header + 4);
    m_codePage = dicq::readLittleEndian32(header + 8);
    const std::uint32_t tableOffset = dicq::readLittleEndian32(header + 12);
    // The format forbids 0 in any of these four fields.
    if (m_headerLocale == 0 || totalEntries == 0 || m_codePage == 0 || tableOffset == 0)
        return false;
    // Entries are indexed with int32, so the count must fit in one.
    if (totalEntries > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    m_locale = localeIdKnown(m_headerLocale) ? m_headerLocale : defaultLocaleId();
    const CodePageTable& table = codePageTable();
    m_codePageRow = table.indexOfCodePage(m_codePage);
    // An unknown code page falls back to the table's fallback row instead of failing.
    if (m_codePageRow < 0)
        m_codePageRow = table.cyrillicFallbackRow();

    const std::uint64_t fileLength = m_file->length();
    unsigned char countBytes[4];
    if (m_file->readAt(tableOffset, countBytes, sizeof countBytes) != sizeof countBytes)
        return false;
    const std::uint32_t blockCount = dicq::readLittleEndian32(countBytes);
    // Every block holds at least one entry (a 0 count is rejected below), so more blocks than
    // entries is damage.
    if (blockCount == 0 || blockCount > totalEntries)
        return false;
    // The descriptors must be in the file before room is made for them.
    const std::uint64_t fieldsStart = std::uint64_t { tableOffset } + 4;
    // Computed in 64 bits so that a huge block count cannot wrap; 1000 blocks take 4 + 20000 bytes
    // in total.
    const std::uint64_t fieldsSize = std::uint64_t { blockCount } * dicq::BlockFieldCount * 4;
    if (fieldsStart + fieldsSize > fileLength)
        return false;
    std::vector<unsigned char> fields(static_cast<std::size_t>(fieldsSize));
    if (m_file->readAt(fieldsStart, fields.data(), fields.size()) != fields.size())
        return false;

    m_blocks.resize(blockCount);
    std::uint64_t entries = 0;
    std::uint64_t lines = 0;
    // Blocks lie back to back right after the header, so each block's offset is the sum of the
    // stored sizes before it.
    std::uint64_t offset = dicq::HeaderSize;
    std::uint64_t keyBytes = 0;
    std::uint32_t largest = 0;
    for (std::uint32_t b = 0; b < blockCount; ++b) {
        const unsigned char* at = fields.data() + std::size_t { b } * dicq::BlockFieldCount * 4;
        std::uint32_t values[dicq::BlockFieldCount];
        for (std::uint32_t f = 0; f < dicq::BlockFieldCount; ++f) {
            values[f] = dicq::readLittleEndian32(at + 4 * f);
            if (values[f] == 0)
                return false;
        }
        const auto [unpackedSize, storedSize, keySize, entryCount, articleLines] = values;
        // Example: a stored size of 10 allows up to 10320 unpacked bytes, which in turn allows up
        // to 5160 entries of 2 bytes each.
        if (unpackedSize > std::uint64_t { storedSize } * MostUnpackedPerStoredByte
            || entryCount > unpackedSize / SmallestEntry)
            return false;
        BlockDescriptor& block = m_blocks[b];
        block.keyOffset = static_cast<std::uint32_t>(keyBytes);
        block.keySize = keySize;
        block.firstEntry = static_cast<std::int32_t>(std::min<std::uint64_t>(entries, totalEntries));
        block.entryCount = static_cast<std::int32_t>(entryCount);
        block.unpackedSize = unpackedSize;
        block.storedSize = storedSize;
        block.fileOffset = offset;
        block.firstLine = static_cast<std::int32_t>(lines);
        // One line per entry plus the block's article lines; this must equal the count loadBlock
        // later derives from the unpacked text.
        const std::uint64_t blockLines = std::uint64_t { entryCount } + articleLines;
        entries += entryCount;
        lines += blockLines;
        offset += storedSize;
        keyBytes += keySize;
        // Checked on every pass so the int32 casts of entries and lines stay in range.
        if (entries > totalEntries || lines > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        block.lineCount = static_cast<std::int32_t>(blockLines);
        // The largest unpacked size fixes the size of the one shared buffer that all blocks are
        // unpacked into.
        largest = std::max(largest, unpackedSize);
    }
    // The blocks' entry counts must add up exactly to the header's total.
    if (entries != totalEntries)
        return false;
    // Blocks lie between the header and the table; the keys follow the table.
    if (offset > tableOffset || fieldsStart + fieldsSize + keyBytes > fileLength)
        return false;
    m_keys.resize(static_cast<std::size_t>(keyBytes));
    // The keys are held as one string; blockKey slices it by the offsets accumulated above.
    if (m_file->readAt(fieldsStart + fieldsSize, m_keys.data(), m_keys.size()) != m_keys.size())
        return false;

    m_totalEntries = static_cast<std::int32_t>(totalEntries);
    m_totalLines = static_cast<std::int32_t>(lines);
    // Left uninitialised: a block fills what it uses, and a damaged table
    // that claims a huge block costs no memory until a block is read.
    m_buffer.reset(new unsigned char[largest]);
    m_bufferSize = largest;
    return true;
}

std::string_view DicqDictionary::blockKey(std::int32_t block) const
{
    const BlockDescriptor& descriptor = m_blocks[static_cast<std::size_t>(block)];
    // Offsets and sizes were summed in readTable, and the whole sum was read, so each slice lies
    // within m_keys.
    return std::string_view(m_keys).substr(descriptor.keyOffset, descriptor.keySize);
}

bool DicqDictionary::loadBlock(std::int32_t block)
{
    // The block already unpacked needs no new read.
    if (block == m_loadedBlock)
        return true;
    if (!m_valid || block < 0 || block >= static_cast<std::int32_t>(m_blocks.size()))
        return false;
    // State is cleared first, so a failure part-way leaves no block marked as loaded and the next
    // call tries again.
    m_loadedBlock = -1;
    m_keyPositions.clear();
    m_articlePositions.clear();
    m_relativeLines.clear();
    const BlockDescriptor& descriptor = m_blocks[static_cast<std::size_t>(block)];
    try {
        // The format marks a raw block by equal sizes; such a block is read straight into the
        // buffer, which holds the largest block.
        if (descriptor.storedSize == descriptor.unpackedSize) {
            if (m_file->readAt(descriptor.fileOffset, m_buffer.get(), descriptor.unpackedSize) != descriptor.unpackedSize)
                return false;
        } else {
            std::vector<unsigned char> packed(descriptor.storedSize);
            if (m_file->readAt(descriptor.fileOffset, packed.data(), packed.size()) != packed.size())
                return false;
            uLongf unpacked = descriptor.unpackedSize;
            // The buffer capacity passed is the unpacked size, so output that is either too long
            // or too short fails.
            if (uncompress(m_buffer.get(), &unpacked, packed.data(), static_cast<uLong>(packed.size())) != Z_OK
                || unpacked != descriptor.unpackedSize)
                return false;
        }
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }

    const unsigned char* const start = m_buffer.get();
    const unsigned char* const end = start + descriptor.unpackedSize;
    const unsigned char* at = start;
    std::int64_t line = 0;
    for (std::int32_t e = 0; e < descriptor.entryCount; ++e) {
        // The search is bounded by the block's end, so a missing terminator fails instead of
        // reading past the buffer.
        const auto* keyEnd = static_cast<const unsigned char*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (!keyEnd)
            return false;
        m_keyPositions.push_back(static_cast<std::uint32_t>(at - start));
        m_relativeLines.push_back(static_cast<std::int32_t>(line));
        at = keyEnd + 1;
        const auto* articleEnd = static_cast<const unsigned char*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (!articleEnd)
            return false;
        m_articlePositions.push_back(static_cast<std::uint32_t>(at - start));
        // Each entry adds one line plus its newline count plus one; an article "a\nb" adds 3. This
        // matches the writer's article-line count plus the per-entry line in lineCount.
        line += std::count(at, articleEnd, '\n') + 2;
        if (line > descriptor.lineCount)
            return false;
        at = articleEnd + 1;
    }
    // The sum must match the table exactly, or line mapping across blocks would drift.
    if (line != descriptor.lineCount)
        return false;
    // This sentinel lets entryAtLine's upper_bound stop inside the block.
    m_relativeLines.push_back(descriptor.lineCount);
    m_loadedBlock = block;
    return true;
}

std::int32_t DicqDictionary::loadEntry(std::int32_t entry)
{
    // Example: with blocks starting at entries 0, 50 and 120, entry 60 finds upper_bound at block
    // 2 and so lands in block 1 at index 10.
    if (!m_valid || entry < 0 || entry >= m_totalEntries)
        return -1;
    if (m_loadedBlock >= 0) {
        const BlockDescriptor& loaded = m_blocks[static_cast<std::size_t>(m_loadedBlock)];
        if (entry >= loaded.firstEntry && entry < loaded.firstEntry + loaded.entryCount)
            return entry - loaded.firstEntry;
    }
    auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), entry,
        [](std::int32_t wanted, const BlockDescriptor& block) { return wanted < block.firstEntry; });
    const auto block = static_cast<std::int32_t>(after - m_blocks.begin()) - 1;
    if (block < 0 || !loadBlock(block))
        return -1;
    return entry - m_blocks[static_cast<std::size_t>(block)].firstEntry;
}

std::string_view DicqDictionary::keyAt(std::int32_t index) const
{
    const auto i = static_cast<std::size_t>(index);
    const std::uint32_t from = m_keyPositions[i];
    // A key ends one byte before its article starts, at its 0 terminator. index must lie within
    // the loaded block.
    return std::string_view(reinterpret_cast<const char*>(m_buffer.get()) + from, m_articlePositions[i] - 1 - from);
}

std::string_view DicqDictionary::articleAt(std::int32_t index) const
{
    const char* from = reinterpret_cast<const char*>(m_buffer.get()) + m_articlePositions[static_cast<std::size_t>(index)];
    // The length comes from the 0 byte that loadBlock verified ends each article.
    return std::string_view(from);
}

std::u16string DicqDictionary::articleText(std::int32_t entry)
{
    const std::int32_t index = loadEntry(entry);
    if (index < 0)
        return {};
    const std::string_view bytes = articleAt(index);
    const CodePageTable& table = codePageTable();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // Two passes: the first counts the UTF-16 units the bytes need, the second converts them; the
    // final resize keeps only what was written.
    std::u16string text(table.countUnits(m_codePageRow, data, bytes.size()), u'\0');
    text.resize(table.convert(m_codePageRow, data, bytes.size(), text.data(), text.size()));
    return text;
}

std::string DicqDictionary::articleBytes(std::int32_t entry)
{
    const std::int32_t index = loadEntry(entry);
    return index < 0 ? std::string() : std::string(articleAt(index));
}

std::string DicqDictionary::entryKey(std::int32_t entry)
{
    const std::int32_t index = loadEntry(entry);
    return index < 0 ? std::string() : std::string(keyAt(index));
}

bool DicqDictionary::findKey(std::u16string_view word, bool nearest, std::int32_t& entry, int& kind)
{
    if (!m_valid)
        return false;
    // The word is searched by its collation sort key, in the same byte order the file's keys use.
    const std::string searched = sortKey(m_locale, word);

    // The last block whose key is not greater than the searched one.
    std::int32_t low = 0;
    std::int32_t high = static_cast<std::int32_t>(m_blocks.size());
    // Upper-bound search: low ends at the first block whose key is greater. With block keys "b",
    // "f", "m" and a search for "g", low is 2 and the block is 1.
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (dicq::compareKeys(searched, blockKey(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    const std::int32_t block = low - 1;
    // A word below every block key can only be before the first entry.
    if (block < 0) {
        if (!nearest)
            return false;
        entry = 0;
        kind = LookupKind::BeforeFirst;
        return true;
    }
    if (!loadBlock(block))
        return false;

    // The first entry of the block whose key is not smaller.
    const BlockDescriptor& descriptor = m_blocks[static_cast<std::size_t>(block)];
    low = 0;
    high = descriptor.entryCount;
    // Lower-bound search within the block: low ends at the first key not smaller than the searched
    // key, or at entryCount.
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (dicq::compareKeys(keyAt(middle), searched) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < descriptor.entryCount && dicq::compareKeys(keyAt(low), searched) == 0) {
        entry = descriptor.firstEntry + low;
        kind = LookupKind::Exact;
        return true;
    }
    if (!nearest)
        return false;

    // The last entry smaller than the word, against the one after it.
    const std::int32_t before = std::max(0, descriptor.firstEntry + low - 1);
    const std::int32_t beforeIndex = loadEntry(before);
    if (beforeIndex < 0)
        return false;
    entry = before;
    kind = LookupKind::Nearest;
    if (before + 1 < m_totalEntries) {
        // The score is taken before the next entry is loaded, because loading another block
        // overwrites the buffer that keyAt views.
        const std::size_t beforeScore = nearnessScore(keyAt(beforeIndex), searched);
        const std::int32_t afterIndex = loadEntry(before + 1);
        // On a tie the earlier entry is kept.
        if (afterIndex >= 0 && nearnessScore(keyAt(afterIndex), searched) > beforeScore)
            entry = before + 1;
    }
    return true;
}

bool DicqDictionary::findExact(std::u16string_view word, std::int32_t& entry)
{
    int kind = 0;
    // The kind is not needed here, so it is dropped; a false result leaves entry unspecified.
    return findKey(word, false, entry, kind);
}

HunspellStems* DicqDictionary::stems()
{
    // The search runs once only; a null result is cached too, so a missing Hunspell dictionary is
    // not searched for again.
    if (!m_stemsSearched) {
        m_stemsSearched = true;
        m_stems = HunspellStems::find(m_locale, m_hunspellFolders);
    }
    return m_stems.get();
}

bool DicqDictionary::lookup(std::u16string_view given, std::int32_t& entry, int& kind)
{
    // Headwords carry no stress marks; a word from a textbook may.
    const std::u16string unmarked = withoutCombiningMarks(given);
    const std::u16string_view word = unmarked;
    // Both kinds of stemming are for words; a longer run of letters is not one.
    if (stemmingApplies(m_locale, word) || (word.size() < 64 && !m_hunspellFolders.empty())) {
        const bool english = stemmingApplies(m_locale, word);
        if (findExact(word, entry)) {
            kind = LookupKind::Exact;
            return true;
        }
        if (english) {
            for (const std::u16string& candidate : englishStemCandidates(word)) {
                if (findExact(candidate, entry)) {
                    kind = LookupKind::Exact;
                    return true;
                }
            }
        }
        // Inflected languages: what Hunspell knows the word to come from.
        if (HunspellStems* hunspell = stems()) {
            // The first stem found in the dictionary wins, in the order Hunspell gives the stems.
            for (const std::u16string& stem : hunspell->stems(word)) {
                if (findExact(stem, entry)) {
                    kind = LookupKind::Exact;
                    return true;
                }
            }
        }
    }
    // This is reached when no stem matched or stemming did not apply; it can still return an exact
    // match, or otherwise the nearest entry.
    return findKey(word, true, entry, kind);
}

std::int32_t DicqDictionary::lineOfEntry(std::int32_t entry)
{
    const std::int32_t index = loadEntry(entry);
    if (index < 0)
        return 0;
    // A successful loadEntry leaves the entry's block loaded, so m_loadedBlock indexes the right
    // descriptor.
    return m_blocks[static_cast<std::size_t>(m_loadedBlock)].firstLine + m_relativeLines[static_cast<std::size_t>(index)];
}

std::int32_t DicqDictionary::entryAtLine(std::int32_t line)
{
    // Out-of-range lines and an invalid dictionary both map to entry 0.
    if (!m_valid || line < 0 || line >= m_totalLines)
        return 0;
    std::int32_t block = m_loadedBlock;
    // The loaded block is reused when the line falls inside it; otherwise the block is found by
    // upper_bound on firstLine.
    if (block < 0 || line < m_blocks[static_cast<std::size_t>(block)].firstLine
        || line >= m_blocks[static_cast<std::size_t>(block)].firstLine + m_blocks[static_cast<std::size_t>(block)].lineCount) {
        auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), line,
            [](std::int32_t wanted, const BlockDescriptor& candidate) { return wanted < candidate.firstLine; });
        block = static_cast<std::int32_t>(after - m_blocks.begin()) - 1;
        if (block < 0 || !loadBlock(block))
            return 0;
    }
    const BlockDescriptor& descriptor = m_blocks[static_cast<std::size_t>(block)];
    const std::int32_t relative = line - descriptor.firstLine;
    // m_relativeLines ends with the block's line count, so the search stays
    // within the block's entries.
    auto after = std::upper_bound(m_relativeLines.begin(), m_relativeLines.end() - 1, relative);
    return descriptor.firstEntry + static_cast<std::int32_t>(after - m_relativeLines.begin()) - 1;
}

std::int32_t DicqDictionary::blockKeysDiffering()
{
    std::int32_t differing = 0;
    for (std::int32_t block = 0; block < static_cast<std::int32_t>(m_blocks.size()); ++block) {
        // Short-circuit order matters: keyAt is only valid after the load succeeds. Every block is
        // loaded in turn, so this reads the whole file.
        if (!loadBlock(block) || keyAt(0) != blockKey(block))
            ++differing;
    }
    return differing;
}

DictionaryFacts DicqDictionary::facts() const
{
    DictionaryFacts facts;
    facts.headerLocale = m_headerLocale;
    facts.locale = m_locale;
    facts.codePage = m_codePage;
    facts.codePageRow = m_codePageRow;
    facts.entries = m_totalEntries;
    facts.blocks = static_cast<std::int32_t>(m_blocks.size());
    facts.lines = m_totalLines;
    facts.fileSize = m_file ? m_file->length() : 0;
    // The buffer's allocated size, which is the largest unpacked block.
    facts.largestBlock = m_bufferSize;
    return facts;
}

std::size_t DicqDictionary::residentBytes() const
{
    // Capacities are counted rather than sizes, and the block buffer counts in full even before
    // any block is loaded.
    return sizeof *this + m_keys.capacity() + m_blocks.capacity() * sizeof(BlockDescriptor) + m_bufferSize
        + m_keyPositions.capacity() * sizeof(std::uint32_t) + m_articlePositions.capacity() * sizeof(std::uint32_t)
        + m_relativeLines.capacity() * sizeof(std::int32_t);
}

}
