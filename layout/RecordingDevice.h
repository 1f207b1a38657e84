#pragma once

#include "layout/DrawDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelbo {

// One drawing call as the device received it.
struct RecordedDraw {
    enum class Kind { Fill, Text, Polyline, Picture };
    Kind kind { Kind::Fill };
    Color color { 0 }; // of a fill, a text or a polyline
    Rect rect; // a fill's rectangle; a picture's destination
    std::int32_t x { 0 }; // a text's reference point
    std::int32_t y { 0 };
    std::u16string text;
    std::vector<std::int32_t> advances; // empty: the font's own
    const PlatformFont* font { nullptr };
    std::vector<Point> points;
    Point source; // of a picture
};

// A device that draws nothing and keeps every call, in order, for tests of
// painting.
class RecordingDevice final : public DrawDevice {
public:
    std::int32_t pixelsPerInch() override { return dpi; }
    void fillRect(const Rect& rect, Color color) override;
    void drawText(PlatformFont& font, std::int32_t x, std::int32_t y, std::u16string_view text,
        std::span<const std::int32_t> advances, Color color) override;
    void drawPolyline(std::span<const Point> points, Color color) override;
    void drawPicture(const Picture& picture, const Rect& destination, Point source) override;

    std::int32_t dpi { 100 };
    std::vector<RecordedDraw> draws;
};

}
