/*
 * Holds a bounded list of font entries ordered from least to most recently used. On a miss it
 * creates platform fonts through the backend, and it hands out raw entry pointers that callers
 * return with release. Entries flushed by a face or ClearType change move to a detached list while
 * callers still hold them, so those pointers stay usable until their last release. DrawContext
 * reads the configured base size, bold flag and orientation when it builds a request key.
 */
#include "layout/FontCache.h"

#include "encodings/Utf.h"

#include <algorithm>

namespace zelbo {

namespace {

// Font face names are kept as UTF-8 settings; the platform gets UTF-16, cut
// to the 31 characters a face name can hold (never between the halves of a
// surrogate pair). Malformed bytes become U+FFFD.
std::u16string faceForPlatform(std::string_view face)
{
    constexpr std::size_t MaxFaceLength = 31;
    std::u16string out;
    std::size_t i = 0;
    while (i < face.size() && out.size() < MaxFaceLength) {
        const char32_t code = decodeUtf8(face, i);
        // A character outside the BMP needs two units, so with 30 units already written the loop
        // stops rather than leave half a pair.
        if (code >= 0x10000 && out.size() + 2 > MaxFaceLength)
            break;
        appendUtf16(out, code);
    }
    return out;
}

}

FontCache::FontCache(FontBackend* backend)
    : m_backend(backend)
{
}

FontCache::~FontCache()
{
    flushFonts();
}

void FontCache::configureFonts(std::string_view face, std::int32_t baseSize, bool bold, bool clearType,
    std::int32_t orientation)
{
    // Face and ClearType go into every created font, so a change makes every existing entry stale;
    // size, bold and orientation are part of each request key instead and need no flush.
    if (face != m_face || clearType != m_clearType)
        flushFonts();
    m_face = face;
    m_baseSize = baseSize;
    m_bold = bold;
    m_clearType = clearType;
    m_orientation = orientation;
}

void FontCache::setFontCacheLimit(std::int32_t n)
{
    // Values outside 1..99 are ignored and the old limit stays.
    if (n > 0 && n < 100)
        m_limit = n;
}

void FontCache::flushFonts()
{
    auto entries = std::move(m_entries);
    m_entries.clear();
    for (auto& entry : entries) {
        entry->valid = false;
        entry->listed = false;
        // An entry whose count drops to zero is destroyed with the local vector at the end of the
        // function.
        if (--entry->refCount > 0)
            m_detached.push_back(std::move(entry));
    }
}

FontEntry* FontCache::acquire(std::int32_t size, std::uint32_t style, std::int32_t orientation)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        FontEntry& entry = *m_entries[i];
        if (entry.size == size && entry.style == style && entry.orientation == orientation && entry.valid) {
            // Rotating the hit to the back keeps the list in recency order: a hit on A in [A, B,
            // C] gives [B, C, A].
            if (i + 1 != m_entries.size())
                std::rotate(m_entries.begin() + static_cast<std::ptrdiff_t>(i),
                    m_entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, m_entries.end());
            ++m_hits;
            ++m_entries.back()->refCount;
            return m_entries.back().get();
        }
    }

    ++m_misses;
    if (static_cast<std::int32_t>(m_entries.size()) >= m_limit && !m_entries.empty()
        && m_entries.front()->refCount < 2) {
        // Reuse the least recently used entry nobody holds: its old font goes,
        // and so do the metrics measured for it.
        std::rotate(m_entries.begin(), m_entries.begin() + 1, m_entries.end());
        FontEntry& recycled = *m_entries.back();
        recycled.handle.reset();
        recycled.valid = false;
        recycled.lineHeight = -1;
        recycled.ascent = -1;
        recycled.hyphenWidth = -1;
    } else {
        auto fresh = std::make_unique<FontEntry>();
        fresh->listed = true;
        m_entries.push_back(std::move(fresh));
    }
    FontEntry& entry = *m_entries.back();
    createHandle(entry, size, style, orientation);
    ++entry.refCount;
    return &entry;
}

void FontCache::createHandle(FontEntry& entry, std::int32_t size, std::uint32_t style, std::int32_t orientation)
{
    FontRequest request;
    request.face = faceForPlatform((style & FontStyle::FixedFace) ? DefaultFace : std::string_view(m_face));
    request.size = size;
    request.bold = (style & FontStyle::Bold) != 0;
    request.italic = (style & FontStyle::Italic) != 0;
    request.underline = (style & FontStyle::Underline) != 0;
    request.orientation = orientation;
    request.clearType = m_clearType;
    // A null backend leaves the handle null; DrawContext then measures zero and draws nothing.
    entry.handle = m_backend ? m_backend->createFont(request) : nullptr;
    entry.size = size;
    entry.style = style;
    entry.orientation = orientation;
    entry.valid = true;
}

void FontCache::dropReference(FontEntry* entry)
{
    if (--entry->refCount > 0)
        return;
    auto owns = [entry](const std::unique_ptr<FontEntry>& held) { return held.get() == entry; };
    if (entry->listed)
        std::erase_if(m_entries, owns);
    else
        std::erase_if(m_detached, owns);
}

void FontCache::release(FontEntry* entry)
{
    if (!entry)
        return;
    if (!entry->listed)
        dropReference(entry);
    else if (entry->refCount >= 2)
        --entry->refCount;
    trim();
}

void FontCache::trim()
{
    // Trimming stops at the first front entry whose count is not 1, even if later entries could
    // go.
    while (static_cast<std::int32_t>(m_entries.size()) > m_limit && m_entries.front()->refCount == 1)
        m_entries.erase(m_entries.begin());
}

std::vector<const FontEntry*> FontCache::entries() const
{
    std::vector<const FontEntry*> list;
    for (const auto& entry : m_entries)
        list.push_back(entry.get());
    return list;
}

}
