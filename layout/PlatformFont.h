#pragma once

#include <cstdint>

namespace zelbo {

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

// One font created by a FontBackend, of one size, style and orientation.
// Advances are whole pixels; the extent of a string is the sum of its
// characters' advances, so measuring in pieces and measuring at once agree.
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

}
