#pragma once

#include "platform/SharedArray.h"

#include <cstdint>

namespace zelbo {

// Bits of Paragraph::flags.
namespace ParagraphFlag {
inline constexpr std::uint8_t RightAligned = 0x01;
inline constexpr std::uint8_t Centered = 0x02;
inline constexpr std::uint8_t Justified = 0x04;
inline constexpr std::uint8_t Picture = 0x40;
// Hyphenation points have been computed already (by line breaking).
inline constexpr std::uint8_t HyphenationDone = 0x80;
inline constexpr std::uint8_t AlignmentMask = 0x07;
}

// The character attribute word, one per character of a Paragraph.
namespace CharAttribute {
inline constexpr std::uint16_t SizeDeltaMask = 0x003F; // signed 6-bit font size delta
inline constexpr std::uint16_t Bold = 0x0040;
inline constexpr std::uint16_t Italic = 0x0080;
inline constexpr std::uint16_t Underline = 0x0100;
inline constexpr int ColorShift = 9;
inline constexpr std::uint16_t ColorMask = 0x0E00; // colour index 0..7
inline constexpr std::uint16_t Selection = 0x1000; // set by layout only
inline constexpr std::uint16_t HyphenPoint = 0x2000; // a hyphenated break may come before this character

// The signed size delta of an attribute word (-32..31).
inline int sizeDelta(std::uint16_t attribute)
{
    int delta = attribute & SizeDeltaMask;
    return delta >= 32 ? delta - 64 : delta;
}

inline int colorIndex(std::uint16_t attribute)
{
    return (attribute & ColorMask) >> ColorShift;
}
}

// A link inside a paragraph: `length` characters from `start` lead to
// `target`, a NUL-terminated string that lives as long as the document (a
// "#id" for internal targets). For a picture paragraph the first link's
// target names the picture.
struct LinkTriple {
    std::int32_t start { 0 };
    std::int32_t length { 0 };
    const char16_t* target { nullptr };
};

// One paragraph as layout receives it. Copies share their arrays.
struct Paragraph {
    SharedArray<char16_t> text; // may hold more elements than `length`
    SharedArray<std::uint16_t> attributes; // one word per character of `text`
    std::int32_t length { 0 };
    std::uint8_t flags { 0 };
    // In 1/25 inch. The first-line indent applies to the first line only, and
    // only when the paragraph is neither right-aligned nor centred.
    std::int32_t leftIndent { 0 };
    std::int32_t rightIndent { 0 };
    std::int32_t firstLineIndent { 0 };
    SharedArray<LinkTriple> links;
};

}
