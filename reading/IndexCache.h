#pragma once

#include "document/ContentsSink.h"
#include "document/Document.h"
#include "document/DocumentContext.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelbo {

class ByteStream;
class DataSource;
class StyleTable;

// A hash of every field of every row of the element styles: a change of any
// style changes what a load records.
std::uint64_t stylesFingerprint(const StyleTable& styles);

// The indexes of books that took long to load, kept in files of a folder, so
// that opening such a book again reads its index instead of parsing it.
//
// An index is only ever used for the very book and load it was made from: its
// file is named by the book's path and holds what the index was made under
// (the path, the book file's size and modification time, a hash of its first
// and last 64 KiB, the format and code page choices, the element styles, the
// running program and the format version of the file); anything different is
// a miss. Files are input like any other: every count, index and span is
// checked, and a checksum covers the whole file, so a damaged or foreign file
// is ignored (and replaced after the load that follows). The folder is kept
// under a size limit by dropping the least recently used files.
class IndexCache {
public:
    struct Limits {
        // The folder's size limit in bytes.
        std::uint64_t maximumBytes { 256ull << 20 };
        // Loads quicker than this are not worth a file.
        std::chrono::milliseconds minimumLoad { 150 };
    };

    static constexpr std::uint32_t FormatVersion = 2;
    static constexpr std::size_t HashedBytes = 64 * 1024;

    // What an index is valid for.
    struct Key {
        std::string path;
        std::uint64_t size { 0 };
        std::int64_t modified { 0 }; // nanoseconds since the epoch
        std::uint32_t headHash { 0 };
        std::uint32_t tailHash { 0 };
        std::int32_t format { -1 };
        std::int32_t encoding { -1 };
        std::uint64_t styles { 0 };
        std::uint64_t program { 0 };

        friend bool operator==(const Key&, const Key&) = default;
    };

    // An empty folder means no cache: nothing is found or kept.
    IndexCache(std::filesystem::path folder, Limits limits);

    // "cache" in the folder named by ZELBO_CONFIG_DIR when it is set, else
    // "zelbo" in $XDG_CACHE_HOME or ~/.cache; empty without any of them.
    static std::filesystem::path defaultFolder();

    // The key of a load of the book at `path` (an absolute book path, perhaps
    // into an archive) with these choices; nothing for a book without a file.
    std::optional<Key> keyFor(const std::string& path, const DocumentContext& context, std::int32_t format,
        std::int32_t encoding) const;

    // The document saved for the key, over `stream`, with its contents
    // entries given to `contents` and its resume points to the stream's
    // source; null on a miss or a file that does not check out, after which
    // nothing has been given to either.
    std::unique_ptr<Document> load(
        const Key& key, const DocumentContext& context, ByteStream& stream, ContentsSink* contents);

    // Whether a file saved for exactly this key is there (its key is read,
    // the rest is left to load): a book about to open from its index.
    bool holds(const Key& key) const;

    // Saves the index of a document just loaded for the key, with the
    // contents entries its load gave and the places its source can resume
    // reading from, when the load took at least the minimum; then drops the
    // least recently used files beyond the limit. Failures to write leave no
    // file behind and are not reported.
    void store(const Key& key, const Document& document, const DataSource& source,
        std::span<const ContentsRecord> contents, std::chrono::nanoseconds loadTime);

    // The file an index for the book at `path` goes to.
    std::filesystem::path fileFor(const std::string& path) const;
    const std::filesystem::path& folder() const { return m_folder; }
    // Loads served from a file so far.
    std::uint32_t hitCount() const { return m_hits; }
    const Limits& limits() const { return m_limits; }

private:
    void evict(const std::filesystem::path& kept);

    std::filesystem::path m_folder;
    Limits m_limits;
    std::uint32_t m_hits { 0 };
};

}
