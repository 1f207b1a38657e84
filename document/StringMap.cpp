/*
 * Maps UTF-16 keys to values through a power-of-two bucket table indexed by the low bits of the
 * hash. findOrAdd hashes the key and walks the chain. On a miss it appends the entry to the
 * chunked array, pushes it at the head of its chain and may then grow the table. growBuckets
 * splits each chain by the one new hash bit instead of rehashing.
 */
#include "document/StringMap.h"

#include <cstring>
#include <new>

namespace zelbo {

StringMap::StringMap(PrivateHeap& heap, bool ownsMemory)
    : m_heap(&heap)
    , m_buckets(static_cast<Entry**>(heap.allocate(InitialBuckets * sizeof(Entry*))))
    , m_mask(InitialBuckets - 1)
    , m_entries(heap, ownsMemory)
    , m_keys(heap, KeyPoolBlock, ownsMemory)
    , m_ownsMemory(ownsMemory)
{
    std::memset(m_buckets, 0, InitialBuckets * sizeof(Entry*));
}

StringMap::~StringMap()
{
    if (m_ownsMemory)
        m_heap->free(m_buckets);
}

// The multiplications are shift-adds: times 1025 adds h shifted left 10, times 9 adds h shifted
// left 3, and times 32769 adds h shifted left 15.
std::uint32_t StringMap::hash(std::u16string_view key)
{
    std::uint32_t h = 0;
    for (char16_t unit : key) {
        h = (h + unit) * 1025u;
        h ^= h >> 6;
    }
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    return h;
}

StringMap::Entry* StringMap::lookup(std::u16string_view key, std::uint32_t keyHash) const
{
    // The stored hash and length are compared first, so the full key comparison runs only on
    // likely matches.
    for (Entry* entry = m_buckets[keyHash & m_mask]; entry; entry = entry->next) {
        if (entry->hash == keyHash && entry->keyLength == key.size()
            && std::u16string_view(entry->key, entry->keyLength) == key)
            return entry;
    }
    return nullptr;
}

StringMap::Entry* StringMap::findOrAdd(std::u16string_view key, bool add, bool copyKey)
{
    std::uint32_t keyHash = hash(key);
    if (Entry* entry = lookup(key, keyHash))
        return entry;
    if (!add)
        return nullptr;
    // keyLength is 32 bits wide, so a longer key is refused as out of memory.
    if (key.size() >= UINT32_MAX)
        throw std::bad_alloc();

    const char16_t* stored = copyKey ? m_keys.copy(key) : key.data();
    std::uint32_t bucket = keyHash & m_mask;
    Entry& entry = m_entries.append(Entry { m_buckets[bucket], stored, static_cast<std::uint32_t>(key.size()), keyHash, 0 });
    m_buckets[bucket] = &entry;

    std::uint32_t before = m_count++;
    // Grows when the buckets fall below three per entry: with 128 buckets the 43rd entry (before =
    // 42, 129 > 128) doubles them to 256.
    if (std::uint64_t { m_mask } + 1 < 3ull * before + 3)
        growBuckets();
    return &entry;
}

bool StringMap::find(std::u16string_view key, std::uint32_t& value) const
{
    Entry* entry = lookup(key, hash(key));
    if (!entry)
        return false;
    value = entry->value;
    return true;
}

void StringMap::growBuckets()
{
    std::uint32_t oldCount = m_mask + 1;
    // A failed doubling leaves the map valid, only more crowded than planned;
    // the caller still learns of the shortage.
    auto* buckets = static_cast<Entry**>(m_heap->reallocate(m_buckets, std::size_t { oldCount } * 2 * sizeof(Entry*)));
    std::memset(buckets + oldCount, 0, oldCount * sizeof(Entry*));
    m_buckets = buckets;
    m_mask = oldCount * 2 - 1;

    // Split every chain by the new hash bit: entries that have it move to the
    // matching bucket of the new half, pushed at the head of its chain.
    for (std::uint32_t i = 0; i < oldCount; ++i) {
        Entry** link = &m_buckets[i];
        while (Entry* entry = *link) {
            // With 128 old buckets, hash 0x1C5 sits in bucket 69 and, because it has bit 128,
            // moves to bucket 197.
            if (entry->hash & oldCount) {
                *link = entry->next;
                entry->next = m_buckets[i + oldCount];
                m_buckets[i + oldCount] = entry;
            } else {
                link = &entry->next;
            }
        }
    }
}

}
