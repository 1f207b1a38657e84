#pragma once

#include "document/Picture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The font-and-drawing services the layout core needs from a platform. The
// core never sees the platform's types: it creates fonts through a
// FontBackend, measures with PlatformFont, and draws through a DrawDevice.
// The application supplies a Qt implementation; unit tests use the
// fixed-metrics one (layout/FixedMetricsBackend.h).
namespace zelbo {

// A colour in the form 0x00BBGGRR (red in the low byte).
using Color = std::uint32_t;

struct Point {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle that includes left and top and excludes right and bottom.
struct Rect {
    std::int32_t left { 0 };
    std::int32_t top { 0 };
    std::int32_t right { 0 };
    std::int32_t bottom { 0 };

    bool isEmpty() const { return right <= left || bottom <= top; }
    // Strict on all four sides: rectangles that only touch do not intersect.
    bool intersects(const Rect& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The style flags of a font request. The low three are the attribute word's
// bits 6..8 shifted down by 6.
namespace FontStyle {
inline constexpr std::uint32_t Bold = 0x1;
inline constexpr std::uint32_t Italic = 0x2;
inline constexpr std::uint32_t Underline = 0x4;
// The global bold setting is not applied to this request.
inline constexpr std::uint32_t KeepWeight = 0x00010000;
// The font uses the face "Tahoma" whatever face is configured.
inline constexpr std::uint32_t FixedFace = 0x00020000;

// The style of a character with this attribute word.
inline std::uint32_t fromAttribute(std::uint16_t attribute)
{
    return (attribute >> 6) & 0x7;
}
}

// Everything a font is created from. `size` is the character height in
// pixels; `orientation` is the escapement in tenths of a degree, counter-
// clockwise as the reader sees it.
struct FontRequest {
    std::u16string face;
    std::int32_t size { 12 };
    bool bold { false };
    bool italic { false };
    bool underline { false };
    std::int32_t orientation { 0 };
    bool clearType { false };
};

struct FontMetrics {
    std::int32_t ascent { 0 };
    std::int32_t descent { 0 };
    std::int32_t externalLeading { 0 };
};

// The answer of PlatformFont::measureText.
struct TextExtent {
    std::int32_t fit { 0 }; // leading characters whose cumulative advance is <= the maximum extent
    std::int32_t total { 0 }; // advance of all the characters, whether they fit or not
};

// One created font. Advances are whole pixels; the extent of a string is the
// sum of its characters' advances, so measuring in pieces and measuring at once
// agree.
class PlatformFont {
public:
    virtual ~PlatformFont() = default;

    virtual FontMetrics metrics() = 0;
    // fit = the number of leading characters whose cumulative advance does not
    // exceed maxExtent; partialExtents[j] (when given, room for `count`) = the
    // advance of the first j + 1 characters, filled at least for j < fit.
    virtual TextExtent measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
        std::int32_t* partialExtents)
        = 0;
};

class FontBackend {
public:
    virtual ~FontBackend() = default;
    // Never fails: a face that does not exist is matched to one that does.
    virtual std::unique_ptr<PlatformFont> createFont(const FontRequest& request) = 0;
};

// A platform pen; 0 is no pen.
using PenHandle = std::uintptr_t;

// One device context: where text is measured and drawn, in screen
// coordinates. Text is drawn with the selected font, turned by that font's
// orientation around the reference point, which is the top left of the
// character cell (before turning). The device keeps what is selected; the
// DrawContext saves and restores it.
class DrawDevice {
public:
    virtual ~DrawDevice() = default;

    // Selects a font and gives the one selected before (nullptr for the
    // device's own default font). The font stays owned by its creator.
    virtual PlatformFont* selectFont(PlatformFont* font) = 0;
    virtual std::int32_t pixelsPerInch() = 0;

    virtual void setTransparentBackground() = 0;
    virtual void setTextColor(Color color) = 0;
    virtual void setBackColor(Color color) = 0;

    // A solid pen one pixel wide.
    virtual PenHandle createPen(Color color) = 0;
    // Selects a pen and gives the one selected before.
    virtual PenHandle selectPen(PenHandle pen) = 0;
    virtual void deletePen(PenHandle pen) = 0;

    // Draws `count` characters from (x, y), character k at x plus the sum of
    // the advances before it (the font's own advances when `advances` is
    // null). With `opaque`, `rect` is first filled with the background
    // colour; with no text only that fill happens.
    virtual void textOut(std::int32_t x, std::int32_t y, const Rect& rect, const char16_t* text, std::int32_t count,
        const std::int32_t* advances, bool opaque)
        = 0;
    // Lines through the points with the selected pen (the last point itself is
    // not drawn).
    virtual void polyline(std::span<const Point> points) = 0;
    // Copies the part of `picture` that starts at (sourceX, sourceY) into
    // `destination`, pixel for pixel.
    virtual void drawPicture(const Picture& picture, const Rect& destination, std::int32_t sourceX,
        std::int32_t sourceY)
        = 0;
};

}
