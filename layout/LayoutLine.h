#pragma once

#include "platform/SharedArray.h"
#include "document/Position.h"

#include <cstdint>

namespace zelbo {

// Bits of LayoutLine::flags.
namespace LineFlag {
inline constexpr std::int32_t FirstLine = 1; // starts at offset 0 of its paragraph
inline constexpr std::int32_t LastLine = 2; // ends at the end of the paragraph's text
inline constexpr std::int32_t PlainLine = 4; // every attribute word is 0: drawn with one text call
inline constexpr std::int32_t PictureStrip = 8;
inline constexpr std::int32_t Empty = FirstLine | LastLine | PlainLine;
}

// One laid-out line: what painting, hit-testing and selection work from. The
// arrays are the line's own (the selection marks its attribute copy).
struct LayoutLine {
    // The line's characters, plus a trailing '-' when it ends at a hyphenation point.
    SharedArray<char16_t> text;
    // Per character of text, HyphenPoint cleared; the added hyphen repeats the
    // attributes of the character before it.
    SharedArray<std::uint16_t> attributes;
    // Per character of text in pixels, after justification.
    SharedArray<std::int32_t> advances;
    Position position; // of the line's first character
    std::int32_t flags { 0 };
    std::int32_t x { 0 }; // from the left of the column's text area
    std::int32_t height { 0 };
    // From the top to the baseline; for a picture strip, the column width.
    std::int32_t ascent { 0 };
    // Paragraph characters covered (the added hyphen is not one of them).
    std::int32_t count { 0 };
    // Picture strips only: the picture's id (lives as long as the document),
    // the first source row, and the page height the picture was fitted to.
    const char16_t* pictureId { nullptr };
    std::int32_t sourceY { 0 };
    std::int32_t pictureMaxHeight { 0 };

    std::int32_t length() const { return static_cast<std::int32_t>(text.size()); }
};

}
