#pragma once

#include "layout/FontBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

// One created font, shared by reference count between the cache (one
// reference while it is listed) and every DrawContext that has it selected.
// The three metrics are measured on first use and kept, because the layout
// asks for them on every line.
struct FontEntry {
    std::unique_ptr<PlatformFont> handle;
    std::int32_t size { 0 };
    std::int32_t refCount { 1 };
    std::int32_t lineHeight { -1 };
    std::int32_t ascent { -1 };
    std::int32_t orientation { 0 };
    std::int32_t hyphenWidth { -1 };
    std::uint32_t style { 0 };
    // The handle belongs to the current key; cleared when the entry is flushed
    // or recycled.
    bool valid { false };
    // Whether the entry is in the cache's list (flushed entries still selected
    // somewhere live outside it until released).
    bool listed { false };
};

// The process-wide cache of fonts: a least-recently-used list of entries keyed
// by (size, style, orientation). The face and ClearType flag are not part of
// the key; changing either empties the cache. The list keeps about `limit`
// entries, more while contexts hold fonts.
class FontCache {
public:
    static constexpr std::string_view DefaultFace = "Tahoma";

    explicit FontCache(FontBackend* backend = nullptr);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The backend new fonts are created with (not owned).
    void setBackend(FontBackend* backend) { m_backend = backend; }
    FontBackend* backend() const { return m_backend; }

    // Flushes first when the face (case-sensitive) or the ClearType flag change.
    void configureFonts(std::string_view face, std::int32_t baseSize, bool bold, bool clearType,
        std::int32_t orientation);
    // Accepts 0 < n < 100; anything else is ignored.
    void setFontCacheLimit(std::int32_t n);
    // Drops the cache's reference on every entry; entries selected in live
    // contexts survive until those contexts release them.
    void flushFonts();

    // Finds or creates the entry of the key, makes it the most recently used,
    // and adds a reference for the caller. `style` is used as given (the bold
    // rule is the DrawContext's business).
    FontEntry* acquire(std::int32_t size, std::uint32_t style, std::int32_t orientation);
    // Gives back a reference taken by acquire, then trims the list.
    void release(FontEntry* entry);

    const std::string& face() const { return m_face; }
    std::int32_t baseSize() const { return m_baseSize; }
    bool bold() const { return m_bold; }
    bool clearType() const { return m_clearType; }
    std::int32_t orientation() const { return m_orientation; }
    std::int32_t limit() const { return m_limit; }

    // The listed entries, least recently used first.
    std::vector<const FontEntry*> entries() const;
    // Lookups answered from the list and lookups that had to create a font.
    std::uint64_t hits() const { return m_hits; }
    std::uint64_t misses() const { return m_misses; }
    void resetCounters() { m_hits = m_misses = 0; }

private:
    void createHandle(FontEntry& entry, std::int32_t size, std::uint32_t style, std::int32_t orientation);
    void dropReference(FontEntry* entry);
    void trim();

    FontBackend* m_backend { nullptr };
    std::vector<std::unique_ptr<FontEntry>> m_entries; // least recently used first
    std::vector<std::unique_ptr<FontEntry>> m_detached; // flushed but still selected
    std::int32_t m_limit { 6 };
    std::string m_face { DefaultFace };
    std::int32_t m_baseSize { 12 };
    bool m_bold { false };
    bool m_clearType { false };
    std::int32_t m_orientation { 0 };
    std::uint64_t m_hits { 0 };
    std::uint64_t m_misses { 0 };
};

}
