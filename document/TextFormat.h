#pragma once

#include <cstdint>
#include <string_view>

namespace zelbo {

class ByteStream;

// A plain-text layout: a paragraph also ends wherever the last bytes read,
// ANDed with `breakMask`, equal `breakValue`. Only the space counts as
// indentation; a tab does not.
struct TextFormat {
    std::string_view name;
    std::uint32_t breakMask;
    std::uint32_t breakValue;
};

inline constexpr std::int32_t TextFormatCount = 4;

// The row of a plain-text format id 0..3.
const TextFormat& textFormat(std::int32_t format);

// Guesses the format of a book from its first 2048 bytes: 4 for an XML
// declaration (optionally after a UTF-8 byte order mark), else a plain-text
// layout from the line ends and indentation of the first 50 lines. Reads from
// position 0 and leaves the stream wherever the read ended. Never fails: no
// bytes at all give 2.
std::int32_t detectFormat(ByteStream& stream);
// The same over bytes already read.
std::int32_t detectFormat(const unsigned char* bytes, std::size_t count);

}
