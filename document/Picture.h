#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zelbo {

// A decoded picture, ready to draw: 32-bit pixels 0xAARRGGBB, row by row.
struct Picture {
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    std::vector<std::uint32_t> pixels;
};

// A document's answer to a picture request: the bitmap (owned by the
// document's picture cache, shared with the caller) and its size.
struct PictureRef {
    std::shared_ptr<const Picture> bitmap;
    std::int32_t width { 0 };
    std::int32_t height { 0 };
};

// Turns the bytes of an embedded image into a bitmap no larger than the
// request, turned for the orientation (tenths of a degree), or nothing.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    virtual std::shared_ptr<const Picture> decode(const std::vector<unsigned char>& bytes, std::string_view contentType,
        std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t orientation)
        = 0;
};

}
