#pragma once

#include "layout/DrawDevice.h"
#include "layout/FontCache.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zelbo {

// A short-lived wrapper around one device for one operation (formatting a
// page, painting, hit-testing). It holds the current font, taken from the
// cache and kept until another is made current or the operation ends, so
// that measuring a run of characters and drawing it cost no look-up. `endDraw`
// runs at the latest when the context goes.
class DrawContext {
public:
    struct LineMetrics {
        std::int32_t lineHeight { 0 };
        std::int32_t ascent { 0 };
    };

    DrawContext(FontCache& cache, DrawDevice& device);
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    // Gives the current font back to the cache.
    void endDraw();

    // Makes the font of that size and style current: upright ones for
    // measuring, ones turned by the cache's orientation for drawing. The global
    // bold setting applies unless the style has KeepWeight.
    void selectFont(std::int32_t size, std::uint32_t style, bool upright);
    // selectFont with size = the cache's base size + delta.
    void selectRelativeFont(std::int32_t delta, std::uint32_t style, bool upright);

    // Of the current font; measured once per font entry.
    LineMetrics lineMetrics();
    std::int32_t hyphenWidth();
    // With the current font; see PlatformFont::measureText.
    TextExtent measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
        std::int32_t* partialExtents);
    // Asked of the device once per context.
    std::int32_t pixelsPerInch();

    // DrawDevice::drawText with the current font; nothing without one.
    void drawText(std::int32_t x, std::int32_t y, std::u16string_view text, std::span<const std::int32_t> advances,
        Color color);

    DrawDevice& device() { return m_device; }
    FontCache& cache() { return m_cache; }
    const FontEntry* font() const { return m_font; }

private:
    FontCache& m_cache;
    DrawDevice& m_device;
    FontEntry* m_font { nullptr };
    std::int32_t m_pixelsPerInch { 0 };
    bool m_ended { false };
};

}
