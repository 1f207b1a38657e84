#pragma once

#include "layout/FontBackend.h"
#include "layout/FontCache.h"

#include <cstdint>

namespace zelbo {

// A short-lived wrapper around one device for one operation (formatting a
// page, painting, hit-testing). It remembers the font, pen and colours it has
// selected so that each reaches the device only when it changes, and at the
// end puts back the font and pen it found. Construction is `beginDraw`;
// `endDraw` runs at the latest when the context goes.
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
    std::int32_t pixelsPerInch();

    // Each touches the device only when the colour differs from the last one set.
    void setTextColor(Color color);
    void setBackColor(Color color);
    void setPenColor(Color color);

    DrawDevice& device() { return m_device; }
    FontCache& cache() { return m_cache; }
    const FontEntry* font() const { return m_font; }

private:
    FontCache& m_cache;
    DrawDevice& m_device;
    FontEntry* m_font { nullptr };
    PlatformFont* m_savedFont { nullptr };
    bool m_haveSavedFont { false };
    PenHandle m_savedPen { 0 };
    bool m_haveSavedPen { false };
    Color m_textColor { 0x000000 };
    Color m_backColor { 0xFFFFFF };
    Color m_penColor { 0x000000 };
    std::int32_t m_pixelsPerInch { 0 };
    bool m_ended { false };
};

}
