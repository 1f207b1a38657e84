/*
 * Binds a FontCache and a DrawDevice for one operation and tracks a single current font entry
 * acquired from the cache. selectFont swaps that entry only when size, style or orientation
 * differ. The metric getters fill the entry's unset (negative) fields on first use, so later
 * contexts reuse them. endDraw, or failing that the destructor, returns the entry to the cache.
 */
#include "layout/DrawContext.h"

namespace zelbo {

DrawContext::DrawContext(FontCache& cache, DrawDevice& device)
    : m_cache(cache)
    , m_device(device)
{
}

DrawContext::~DrawContext()
{
    endDraw();
}

void DrawContext::endDraw()
{
    // The flag makes a second call, such as the destructor's after an explicit endDraw, do
    // nothing.
    if (m_ended)
        return;
    m_ended = true;
    if (m_font) {
        m_cache.release(m_font);
        m_font = nullptr;
    }
}

void DrawContext::selectFont(std::int32_t size, std::uint32_t style, bool upright)
{
    // Bold is folded into the style before the comparison, so the key matches the one stored in
    // the cache entry.
    if (m_cache.bold() && !(style & FontStyle::KeepWeight))
        style |= FontStyle::Bold;
    std::int32_t orientation = upright ? 0 : m_cache.orientation();
    // An entry the cache has flushed is no longer valid and is reacquired even when its key
    // matches.
    if (m_font && m_font->valid && m_font->size == size && m_font->style == style
        && m_font->orientation == orientation)
        return;
    if (m_font) {
        m_cache.release(m_font);
        m_font = nullptr;
    }
    m_font = m_cache.acquire(size, style, orientation);
}

void DrawContext::selectRelativeFont(std::int32_t delta, std::uint32_t style, bool upright)
{
    selectFont(m_cache.baseSize() + delta, style, upright);
}

DrawContext::LineMetrics DrawContext::lineMetrics()
{
    if (!m_font)
        return {};
    if (m_font->lineHeight < 0 || m_font->ascent < 0) {
        FontMetrics metrics = m_font->handle ? m_font->handle->metrics() : FontMetrics {};
        // With the fixed-metrics backend a size-12 font gives 9 + 3 + 0 = 12.
        m_font->lineHeight = metrics.ascent + metrics.descent + metrics.externalLeading;
        m_font->ascent = metrics.ascent;
    }
    return { m_font->lineHeight, m_font->ascent };
}

std::int32_t DrawContext::hyphenWidth()
{
    if (!m_font)
        return 0;
    if (m_font->hyphenWidth < 0) {
        static constexpr char16_t Hyphen[] = u"-";
        m_font->hyphenWidth = m_font->handle ? m_font->handle->measureText(Hyphen, 1, 0, nullptr).total : 0;
    }
    return m_font->hyphenWidth;
}

TextExtent DrawContext::measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
    std::int32_t* partialExtents)
{
    if (!m_font || !m_font->handle || count <= 0)
        return {};
    return m_font->handle->measureText(text, count, maxExtent, partialExtents);
}

std::int32_t DrawContext::pixelsPerInch()
{
    if (m_pixelsPerInch == 0)
        m_pixelsPerInch = m_device.pixelsPerInch();
    return m_pixelsPerInch;
}

void DrawContext::drawText(std::int32_t x, std::int32_t y, std::u16string_view text,
    std::span<const std::int32_t> advances, Color color)
{
    if (m_font && m_font->handle)
        m_device.drawText(*m_font->handle, x, y, text, advances, color);
}

}
