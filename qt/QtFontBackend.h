#pragma once

#include "layout/FontBackend.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

class QPainter;

namespace zelbo {

// Fonts from Qt's font database. A face that is not installed (the default
// "Tahoma" on Linux) is matched to "DejaVu Sans", which has Cyrillic.
class QtFontBackend final : public FontBackend {
public:
    static constexpr const char* FallbackFace = "DejaVu Sans";

    std::unique_ptr<PlatformFont> createFont(const FontRequest& request) override;
};

// One font of a pixel height. Advances are whole pixels as the font gives them
// at that size, looked up in a table per font that fills one page of 256
// characters on first use, so measuring costs a table look-up per character.
class QtFont final : public PlatformFont {
public:
    QtFont(const QFont& font, std::int32_t orientation);

    FontMetrics metrics() override;
    TextExtent measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
        std::int32_t* partialExtents) override;

    // The advance of one UTF-16 unit; a surrogate pair's advance goes to its
    // first unit and the second gets 0.
    std::int32_t advance(const char16_t* text, std::int32_t index, std::int32_t count);

    const QFont& font() const { return m_font; }
    const QRawFont& rawFont();
    std::int32_t orientation() const { return m_orientation; }

private:
    using Page = std::array<std::int16_t, 256>;

    QFont m_font;
    QFontMetrics m_metrics;
    std::int32_t m_orientation;
    std::array<std::unique_ptr<Page>, 256> m_pages;
    QRawFont m_raw;
    bool m_haveRaw { false };
};

// A device context over a QPainter (a window's paint event or an image).
// Colours arrive as 0x00BBGGRR. Text is drawn as glyph runs at the given
// advances, turned counter-clockwise by the selected font's orientation around
// the top left of its first character cell.
class QtDrawDevice final : public DrawDevice {
public:
    explicit QtDrawDevice(QPainter& painter);

    PlatformFont* selectFont(PlatformFont* font) override;
    std::int32_t pixelsPerInch() override;
    void setTransparentBackground() override { }
    void setTextColor(Color color) override { m_textColor = color; }
    void setBackColor(Color color) override { m_backColor = color; }
    PenHandle createPen(Color color) override;
    PenHandle selectPen(PenHandle pen) override;
    void deletePen(PenHandle pen) override;
    void textOut(std::int32_t x, std::int32_t y, const Rect& rect, const char16_t* text, std::int32_t count,
        const std::int32_t* advances, bool opaque) override;
    void polyline(std::span<const Point> points) override;
    void drawPicture(const Picture& picture, const Rect& destination, std::int32_t sourceX,
        std::int32_t sourceY) override;

    static QColor toQColor(Color color);

private:
    static constexpr PenHandle StockPen = 1;

    QPainter& m_painter;
    PlatformFont* m_font { nullptr };
    Color m_textColor { 0x000000 };
    Color m_backColor { 0xFFFFFF };
    PenHandle m_pen { StockPen };
    PenHandle m_nextPen { StockPen + 1 };
    std::map<PenHandle, Color> m_pens { { StockPen, 0x000000 } };
};

}
