#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// Writes a DICq file from entries given in ascending key order. Entries are
// packed into blocks of about `blockTarget` unpacked bytes, each packed with
// zlib at level 9 and stored as is when packing does not make it smaller.
// The same entries always give the same bytes.
class DicqWriter {
public:
    static constexpr std::size_t DefaultBlockTarget = 32 * 1024;

    DicqWriter(std::uint32_t locale, std::uint32_t codePage, std::size_t blockTarget = DefaultBlockTarget);

    // `key` must not be empty, must be greater than the previous entry's
    // and, like `article`, hold no 0 byte; the article is in the file's code page, its lines
    // separated by '\n'.
    void add(std::string_view key, std::string_view article);
    std::uint32_t entryCount() const { return m_entries; }

    struct Result {
        std::uint32_t blocks { 0 };
        std::uint32_t storedBlocks { 0 }; // kept unpacked
        std::uint64_t fileSize { 0 };
    };
    // Packs what is left and writes the file. False, with nothing written,
    // when there is no entry or the file would pass the format's 4 GiB.
    bool finish(std::ostream& out, Result& result);

    // Called after each packed block with the entries packed so far.
    void setProgress(std::function<void(std::uint32_t entriesPacked)> progress) { m_progress = std::move(progress); }

private:
    struct Block {
        std::uint32_t unpackedSize;
        std::uint32_t storedSize;
        std::uint32_t keyOffset; // into m_keys
        std::uint32_t keySize;
        std::uint32_t entries;
        std::uint32_t articleLines;
    };

    void packBlock();

    std::uint32_t m_locale;
    std::uint32_t m_codePage;
    std::size_t m_blockTarget;
    std::uint32_t m_entries { 0 };
    bool m_tooLarge { false };

    std::string m_block; // the block being filled, unpacked
    std::uint32_t m_blockEntries { 0 };
    std::uint32_t m_blockLines { 0 };
    std::string m_blockKey;

    std::vector<Block> m_blocks;
    std::string m_keys;
    std::string m_stored; // the packed blocks one after another
    std::vector<unsigned char> m_packBuffer;
    std::function<void(std::uint32_t)> m_progress;
};

}
