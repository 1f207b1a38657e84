#pragma once

#include <cstddef>
#include <cstdint>

namespace zelbo {

// A plain-text layout: a paragraph also ends wherever the last bytes read,
// ANDed with `breakMask`, equal `breakValue`. Only the space counts as
// indentation; a tab does not.
struct TextFormat {
    std::uint32_t breakMask;
    std::uint32_t breakValue;
};

// The layouts are the format ids 0..3.
inline constexpr std::int32_t TextFormatCount = 4;

// The row of a plain-text format id 0..3.
const TextFormat& textFormat(std::int32_t format);

// The plain-text layout of a book's first bytes, from the line ends and
// indentation of the first 50 lines. No bytes at all give 2.
std::int32_t detectTextLayout(const unsigned char* bytes, std::size_t count);

}
