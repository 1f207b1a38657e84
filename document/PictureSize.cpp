/*
 * Reads picture sizes straight from header bytes: fixed offsets for PNG and GIF, and a walk over
 * the segments for JPEG until a start-of-frame marker.
 */
#include "document/PictureSize.h"

#include <cstring>

namespace zelbo {

namespace {

std::uint32_t big16(const unsigned char* p)
{
    return (std::uint32_t { p[0] } << 8) | p[1];
}

std::uint32_t big32(const unsigned char* p)
{
    return (big16(p) << 16) | big16(p + 2);
}

std::optional<std::pair<std::int32_t, std::int32_t>> sizeOf(std::uint32_t width, std::uint32_t height)
{
    // Zero and sizes above 2^30 are refused, so each side fits an int32.
    constexpr std::uint32_t Largest = 1u << 30;
    if (width == 0 || height == 0 || width > Largest || height > Largest)
        return std::nullopt;
    return std::pair { static_cast<std::int32_t>(width), static_cast<std::int32_t>(height) };
}

}

std::optional<std::pair<std::int32_t, std::int32_t>> pictureSize(const unsigned char* bytes, std::size_t count)
{
    // PNG: the signature, then the IHDR chunk.
    if (count >= 24 && std::memcmp(bytes, "\x89PNG\r\n\x1A\n", 8) == 0 && std::memcmp(bytes + 12, "IHDR", 4) == 0)
        return sizeOf(big32(bytes + 16), big32(bytes + 20));
    // GIF: the logical screen's size, little-endian.
    if (count >= 10 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0))
        return sizeOf(bytes[6] | (std::uint32_t { bytes[7] } << 8), bytes[8] | (std::uint32_t { bytes[9] } << 8));
    // JPEG: the segments up to the first start of frame.
    if (count < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= count) {
        if (bytes[at] != 0xFF)
            return std::nullopt;
        const unsigned marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at; // fill bytes
            continue;
        }
        // The start marker, TEM and the restart markers carry no length field.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        const std::uint32_t length = big16(bytes + at + 2);
        if (length < 2)
            return std::nullopt;
        // C4, C8 and CC fall in the frame range but are not frames.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > count)
                return std::nullopt;
            // After the length comes the precision byte, then the height at +5 and the width at
            // +7, both big-endian.
            return sizeOf(big16(bytes + at + 7), big16(bytes + at + 5));
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

}
