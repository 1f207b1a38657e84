#pragma once

#include "layout/PlatformFont.h"

#include <cstdint>
#include <memory>
#include <string>

// The font services the layout core needs from a platform. The core never
// sees the platform's types: it creates fonts through a FontBackend, measures
// with PlatformFont and draws through a DrawDevice (layout/DrawDevice.h). The
// application supplies a Qt implementation; unit tests use the fixed-metrics
// one (layout/FixedMetricsBackend.h).
namespace zelbo {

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

class FontBackend {
public:
    virtual ~FontBackend() = default;
    // Never fails: a face that does not exist is matched to one that does.
    virtual std::unique_ptr<PlatformFont> createFont(const FontRequest& request) = 0;
};

}
