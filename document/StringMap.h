#pragma once

#include "document/ChunkedArray.h"
#include "document/StringPool.h"
#include "platform/PrivateHeap.h"

#include <cstdint>
#include <string_view>

namespace zelbo {

// A hash map from a UTF-16 key to a 32-bit value, with chained buckets, in a
// document's private heap. Entries never move (they live in a ChunkedArray),
// so a returned entry stays valid for the map's life. The bucket table starts
// at 128 heads and doubles whenever it would hold fewer than three heads per
// entry.
class StringMap {
public:
    struct Entry {
        Entry* next; // in the bucket's chain
        const char16_t* key; // NUL-terminated
        std::uint32_t keyLength; // characters before the NUL
        std::uint32_t hash;
        std::uint32_t value;
    };

    static constexpr std::uint32_t InitialBuckets = 128;
    // Copied keys are carved out of blocks of this many characters.
    static constexpr std::uint32_t KeyPoolBlock = 4096;

    StringMap(PrivateHeap& heap, bool ownsMemory);
    ~StringMap();

    StringMap(const StringMap&) = delete;
    StringMap& operator=(const StringMap&) = delete;

    // The entry whose key equals `key` exactly. When there is none: nothing if
    // `add` is false, else a new entry (value 0) that the caller fills in.
    // With `copyKey` the key is copied into the map; without it the map keeps
    // `key.data()`, which must then be NUL-terminated and outlive the map.
    // Out of memory throws std::bad_alloc.
    Entry* findOrAdd(std::u16string_view key, bool add, bool copyKey);
    bool find(std::u16string_view key, std::uint32_t& value) const;

    std::uint32_t count() const { return m_count; }
    // Entry i in the order they were added, for 0 <= i < count().
    const Entry& entry(std::uint32_t i) const { return m_entries[i]; }
    std::uint32_t bucketCount() const { return m_mask + 1; }

    // The one-at-a-time hash over UTF-16 code units, on 32 bits.
    static std::uint32_t hash(std::u16string_view key);

private:
    Entry* lookup(std::u16string_view key, std::uint32_t hash) const;
    void growBuckets();

    PrivateHeap* m_heap;
    Entry** m_buckets;
    std::uint32_t m_mask;
    std::uint32_t m_count { 0 };
    ChunkedArray<Entry> m_entries;
    StringPool m_keys;
    bool m_ownsMemory;
};

}
