#pragma once

#include "layout/DrawDevice.h"

#include <QtGlobal>

class QPainter;

namespace zelbo {

// A draw device over a QPainter (a window's paint event or an image). Text is
// drawn with QtFonts as glyph runs at the given advances, turned
// counter-clockwise by the font's orientation around the top left of its first
// character cell, at the painter's device pixel ratio; text in any other font
// is not drawn.
class QtDrawDevice final : public DrawDevice {
public:
    explicit QtDrawDevice(QPainter& painter);

    std::int32_t pixelsPerInch() override;
    void fillRect(const Rect& rect, Color color) override;
    void drawText(PlatformFont& font, std::int32_t x, std::int32_t y, std::u16string_view text,
        std::span<const std::int32_t> advances, Color color) override;
    void drawPolyline(std::span<const Point> points, Color color) override;
    void drawPicture(const Picture& picture, const Rect& destination, Point source) override;

private:
    // Device pixels per page pixel: above 1 on a scaled screen.
    qreal devicePixelRatio() const;

    QPainter& m_painter;
};

}
