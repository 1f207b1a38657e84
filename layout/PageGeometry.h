#pragma once

#include "layout/Rect.h"

#include <cstdint>

namespace zelbo {

// The status strip: the bottom StatusStripHeight pixels of the page, whose
// page number and clock rise StatusTextRise pixels above it. While it shows,
// no line of text comes nearer the page's bottom than both together.
inline constexpr std::int32_t StatusStripHeight = 6;
inline constexpr std::int32_t StatusTextRise = 4;

// The page as the reader sees it, derived from the window's client area, the
// rotation and the display settings, with the transforms between page
// coordinates (origin at the top left of the page as read) and the window's.
struct PageGeometry {
    std::int32_t columnWidth { 1 }; // pageWidth / columns, at least 1
    // pageHeight less the bottom margin, or the status strip and its text if
    // more, when the strip shows; at least 1.
    std::int32_t textHeight { 1 };
    std::int32_t pageWidth { 0 };
    std::int32_t pageHeight { 0 };
    std::int32_t columns { 1 };
    Rect clientRect; // left and top are 0
    std::int32_t bottomMargin { 6 };
    bool showProgress { true };
    std::int32_t orientation { 0 }; // 0, 900, 1800 or 2700

    // Fills the derived sizes from the client area and the settings.
    void compute(const Rect& client, std::int32_t orientation, std::int32_t columns, std::int32_t bottomMargin,
        bool showProgress);

    // A page pixel to the window pixel that shows it, and back.
    Point pageToScreen(Point page) const;
    Point screenToPage(Point screen) const;
    // A page rectangle to the window rectangle covering the same pixels.
    Rect rectToScreen(const Rect& page) const;
    // A window rectangle (an update region) to the page rectangle covering the same pixels.
    Rect screenRectToPage(const Rect& screen) const;
};

}
