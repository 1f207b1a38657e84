#pragma once

#include <cstdint>

namespace zelbo {

// Points and rectangles in pixels: of the window, or of the page as the
// reader sees it (PageGeometry converts between the two).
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

}
