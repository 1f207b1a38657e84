#include "layout/PageGeometry.h"

#include <algorithm>

namespace zelbo {

void PageGeometry::compute(const Rect& client, std::int32_t newOrientation, std::int32_t newColumns,
    std::int32_t newBottomMargin, bool newShowProgress)
{
    clientRect = client;
    orientation = newOrientation;
    columns = newColumns > 0 ? newColumns : 1;
    bottomMargin = newBottomMargin;
    showProgress = newShowProgress;
    const std::int32_t width = client.right - client.left;
    const std::int32_t height = client.bottom - client.top;
    if (orientation == 900 || orientation == 2700) {
        pageWidth = height;
        pageHeight = width;
    } else {
        pageWidth = width;
        pageHeight = height;
    }
    // A smaller margin would let the last line run into the strip's page
    // number and its descenders onto the gauge.
    textHeight = showProgress ? pageHeight - std::max(bottomMargin, StatusStripHeight + StatusTextRise) : pageHeight;
    if (textHeight <= 0)
        textHeight = 1;
    columnWidth = pageWidth / columns;
    if (columnWidth <= 0)
        columnWidth = 1;
}

Point PageGeometry::pageToScreen(Point p) const
{
    const std::int32_t w = clientRect.right;
    const std::int32_t h = clientRect.bottom;
    switch (orientation) {
    case 900:
        return { p.y, h - 1 - p.x };
    case 1800:
        return { w - 1 - p.x, h - 1 - p.y };
    case 2700:
        return { w - 1 - p.y, p.x };
    default:
        return p;
    }
}

Point PageGeometry::screenToPage(Point s) const
{
    const std::int32_t w = clientRect.right;
    const std::int32_t h = clientRect.bottom;
    switch (orientation) {
    case 900:
        return { h - 1 - s.y, s.x };
    case 1800:
        return { w - 1 - s.x, h - 1 - s.y };
    case 2700:
        return { s.y, w - 1 - s.x };
    default:
        return s;
    }
}

namespace {

// The rectangle whose first and last pixels are a and b, in any order.
Rect spanning(Point a, Point b)
{
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1 };
}

}

Rect PageGeometry::rectToScreen(const Rect& page) const
{
    if (orientation != 900 && orientation != 1800 && orientation != 2700)
        return page;
    // Right and bottom are exclusive, so the corners that turn are the first
    // and the last pixel inside: the window rectangle covers exactly the pixels
    // that pageToScreen gives for the page rectangle's pixels.
    return spanning(pageToScreen({ page.left, page.top }), pageToScreen({ page.right - 1, page.bottom - 1 }));
}

Rect PageGeometry::screenRectToPage(const Rect& screen) const
{
    return spanning(screenToPage({ screen.left, screen.top }), screenToPage({ screen.right - 1, screen.bottom - 1 }));
}

}
