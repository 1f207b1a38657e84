#pragma once

#include "layout/FontBackend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zelbo {

// A backend with metrics that follow simple rules, and a device that records
// what is drawn: for tests of layout and painting, where the real fonts of a
// machine would make every expected value a guess.
//
// By default a font of size s has ascent s - s / 4, descent s / 4, no leading
// (so its line height is s) and every character advances s / 2 pixels, one
// more when bold. `advance` replaces that rule.
class FixedMetricsBackend final : public FontBackend {
public:
    std::unique_ptr<PlatformFont> createFont(const FontRequest& request) override;

    std::function<std::int32_t(char16_t, const FontRequest&)> advance;
    std::int32_t externalLeading { 0 };

    // Every request seen, in order, and the number of fonts alive now.
    std::vector<FontRequest> created;
    std::int32_t alive { 0 };

    std::int32_t advanceOf(char16_t c, const FontRequest& request) const;
};

class FixedMetricsFont final : public PlatformFont {
public:
    FixedMetricsFont(FixedMetricsBackend& backend, FontRequest request);
    ~FixedMetricsFont() override;

    FontMetrics metrics() override;
    TextExtent measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
        std::int32_t* partialExtents) override;

    const FontRequest& request() const { return m_request; }

private:
    FixedMetricsBackend& m_backend;
    FontRequest m_request;
};

// One drawing call as the device received it.
struct RecordedDraw {
    enum class Kind { Text, Polyline, Picture };
    Kind kind { Kind::Text };
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    Rect rect;
    std::u16string text;
    std::vector<std::int32_t> advances;
    bool opaque { false };
    Color textColor { 0 };
    Color backColor { 0 };
    Color penColor { 0 };
    const PlatformFont* font { nullptr };
    std::vector<Point> points;
    std::int32_t sourceX { 0 };
    std::int32_t sourceY { 0 };
};

class RecordingDevice final : public DrawDevice {
public:
    // The pen the device starts with; black.
    static constexpr PenHandle StockPen = 1;

    RecordingDevice();

    PlatformFont* selectFont(PlatformFont* font) override;
    std::int32_t pixelsPerInch() override { return dpi; }
    void setTransparentBackground() override { transparent = true; }
    void setTextColor(Color color) override
    {
        textColor = color;
        ++colorChanges;
    }
    void setBackColor(Color color) override
    {
        backColor = color;
        ++colorChanges;
    }
    PenHandle createPen(Color color) override;
    PenHandle selectPen(PenHandle pen) override;
    void deletePen(PenHandle pen) override;
    void textOut(std::int32_t x, std::int32_t y, const Rect& rect, const char16_t* text, std::int32_t count,
        const std::int32_t* advances, bool opaque) override;
    void polyline(std::span<const Point> points) override;
    void drawPicture(const Picture& picture, const Rect& destination, std::int32_t sourceX,
        std::int32_t sourceY) override;

    std::int32_t dpi { 100 };
    bool transparent { false };
    PlatformFont* font { nullptr };
    Color textColor { 0x000000 };
    Color backColor { 0xFFFFFF };
    std::int32_t colorChanges { 0 };
    PenHandle pen { StockPen };
    std::map<PenHandle, Color> pens; // pens alive, the stock pen included
    std::int32_t pensCreated { 0 };
    std::vector<RecordedDraw> draws;

private:
    PenHandle m_nextPen { StockPen + 1 };
};

}
