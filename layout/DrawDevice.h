#pragma once

#include "document/Picture.h"
#include "layout/Color.h"
#include "layout/PlatformFont.h"
#include "layout/Rect.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zelbo {

// Where pages are drawn, in window coordinates. Each call says everything it
// draws with: the device keeps no font, colour or pen between calls. The
// application draws through a Qt implementation (qt/QtDrawDevice.h), unit
// tests through one that records the calls (layout/RecordingDevice.h).
class DrawDevice {
public:
    virtual ~DrawDevice() = default;

    // The horizontal resolution text is measured for.
    virtual std::int32_t pixelsPerInch() = 0;

    // Fills the rectangle; an empty one draws nothing.
    virtual void fillRect(const Rect& rect, Color color) = 0;
    // Draws the characters of `text` with `font` in `color`, on no
    // background. The reference point (x, y) is the top left of the first
    // character cell; character k starts the sum of the advances before it
    // further on (the font's own advances when `advances` is empty, else it
    // holds one per character), and the whole run is turned by the font's
    // orientation around the reference point. The font stays its creator's.
    virtual void drawText(PlatformFont& font, std::int32_t x, std::int32_t y, std::u16string_view text,
        std::span<const std::int32_t> advances, Color color)
        = 0;
    // Lines one pixel wide through the points; the last point itself is not
    // drawn.
    virtual void drawPolyline(std::span<const Point> points, Color color) = 0;
    // Copies the part of `picture` whose top left is `source` into
    // `destination`, pixel for pixel.
    virtual void drawPicture(const Picture& picture, const Rect& destination, Point source) = 0;
};

}
