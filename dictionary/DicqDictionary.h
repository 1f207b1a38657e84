#pragma once

#include "dictionary/Dictionary.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class File;
class HunspellStems;

// A dictionary file of the DICq format (dictionary/DicqFormat.h). Only the
// block keys, the block descriptors and one unpacked block are held in
// memory; every other block stays compressed in the file, which stays open
// for reading while the dictionary lives.
//
// Lookups make the word's sort key with the collator of the header's locale
// (the user's default locale when ICU does not know it), so a file made with
// other sort keys still opens but finds wrong neighbours.
class DicqDictionary final : public Dictionary {
public:
    // Reads the header and block table of `file`, whose first four bytes were
    // the magic. The result is not valid() when any check fails; the file is
    // then closed. Lookups of words of an inflected language try the stems
    // of the first Hunspell dictionary for the language in `hunspellFolders`.
    static std::unique_ptr<DicqDictionary> read(std::unique_ptr<File> file, std::vector<std::filesystem::path> hunspellFolders);
    ~DicqDictionary() override;

    DicqDictionary(const DicqDictionary&) = delete;
    DicqDictionary& operator=(const DicqDictionary&) = delete;

    std::int32_t entryCount() const override { return m_totalEntries; }
    std::u16string articleText(std::int32_t entry) override;
    bool lookup(std::u16string_view word, std::int32_t& entry, int& kind) override;
    bool valid() const override { return m_valid; }
    std::int32_t lineOfEntry(std::int32_t entry) override;
    std::int32_t entryAtLine(std::int32_t line) override;
    std::int32_t lineCount() const override { return m_totalLines; }
    DictionaryFacts facts() const override;

    // The search under every lookup: the entry whose key equals the word's
    // (kind Exact); with `nearest`, otherwise the better of the two entries
    // around the word (kind Nearest) or entry 0 for a word before the first
    // (kind BeforeFirst). False when nothing is found or a block cannot be read.
    bool findKey(std::u16string_view word, bool nearest, std::int32_t& entry, int& kind);

    // The stored sort key of an entry; empty when it cannot be read.
    std::string entryKey(std::int32_t entry);
    // The article's bytes in the file's code page; empty when unreadable.
    std::string articleBytes(std::int32_t entry);
    // Blocks whose key in the table differs from their first entry's key
    // (or that cannot be read).
    std::int32_t blockKeysDiffering();
    // The locale keys are made with.
    std::uint32_t locale() const { return m_locale; }
    // Bytes the open dictionary keeps in memory (keys, descriptors, the block
    // buffer and its entry tables).
    std::size_t residentBytes() const;

private:
    struct BlockDescriptor {
        std::uint32_t keyOffset; // into m_keys
        std::uint32_t keySize;
        std::int32_t firstEntry;
        std::int32_t entryCount;
        std::uint32_t unpackedSize;
        std::uint32_t storedSize;
        std::uint64_t fileOffset;
        std::int32_t lineCount; // entries + article lines
        std::int32_t firstLine;
    };

    DicqDictionary(std::unique_ptr<File> file, std::vector<std::filesystem::path> hunspellFolders);

    bool readTable();
    std::string_view blockKey(std::int32_t block) const;
    bool loadBlock(std::int32_t block);
    // Loads the block holding the entry; its index within the block, or -1.
    std::int32_t loadEntry(std::int32_t entry);
    // Of the loaded block.
    std::string_view keyAt(std::int32_t index) const;
    std::string_view articleAt(std::int32_t index) const;
    bool findExact(std::u16string_view word, std::int32_t& entry);
    HunspellStems* stems();

    std::unique_ptr<File> m_file;
    bool m_valid { false };
    std::uint32_t m_headerLocale { 0 };
    std::uint32_t m_locale { 0 };
    std::uint32_t m_codePage { 0 };
    std::int32_t m_codePageRow { -1 };
    std::int32_t m_totalEntries { 0 };
    std::int32_t m_totalLines { 0 };
    std::vector<BlockDescriptor> m_blocks;
    std::string m_keys; // every block's key, one after another

    // The one unpacked block, and where its entries are: key and article
    // positions in the buffer and first display lines relative to the block,
    // with one more line value (the block's lineCount) at the end.
    std::unique_ptr<unsigned char[]> m_buffer;
    std::uint32_t m_bufferSize { 0 };
    std::int32_t m_loadedBlock { -1 };
    std::vector<std::uint32_t> m_keyPositions;
    std::vector<std::uint32_t> m_articlePositions;
    std::vector<std::int32_t> m_relativeLines;

    std::vector<std::filesystem::path> m_hunspellFolders;
    bool m_stemsSearched { false };
    std::unique_ptr<HunspellStems> m_stems;
};

}
