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
// indentation of the first 50 lines. Line feeds anywhere in the bytes make
// them line-feed text; carriage returns alone make them carriage-return text
// (2, 3); bytes without any line end are line-feed text too, except that no
// bytes at all give 2. Callers pass at least the first 2048 bytes and, when
// those hold no line end, more, up to the first one.
std::int32_t detectTextLayout(const unsigned char* bytes, std::size_t count);

}
