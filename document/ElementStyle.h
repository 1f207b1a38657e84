#pragma once

#include <cstdint>
#include <string>

namespace zelbo {

// 127 in a formatting field of an ElementStyle means "inherit": the field
// leaves the enclosing formatting as it is.
inline constexpr int StyleInherit = 127;

// What an element is for the FictionBook loader: bit n is the n-th letter of
// "apofestcdlqxrivbg" in the style table text.
namespace StyleFlag {
inline constexpr std::uint32_t SectionLevel = 0x1; // a: raises the section depth
inline constexpr std::uint32_t Paragraph = 0x2; // p: one paragraph, inside content
inline constexpr std::uint32_t TextBody = 0x4; // o: starts a new body
inline constexpr std::uint32_t Formatted = 0x8; // f: the row's formatting applies
inline constexpr std::uint32_t EmptyLineBefore = 0x10; // e
inline constexpr std::uint32_t SpaceAfter = 0x20; // s: a space before the next text
inline constexpr std::uint32_t Title = 0x40; // t: contents entry inside a section
inline constexpr std::uint32_t Content = 0x80; // c: paragraphs are made inside it
inline constexpr std::uint32_t Id = 0x100; // d: its id is a link target
inline constexpr std::uint32_t Link = 0x200; // l
inline constexpr std::uint32_t EmptyLineAfter = 0x400; // q
inline constexpr std::uint32_t NamedStyle = 0x800; // x: formatting from the embedded stylesheet
inline constexpr std::uint32_t DescriptionHeading = 0x1000; // r
inline constexpr std::uint32_t DescriptionItem = 0x2000; // i
inline constexpr std::uint32_t Stylesheet = 0x4000; // v
inline constexpr std::uint32_t Binary = 0x8000; // b: base64 picture data
inline constexpr std::uint32_t Picture = 0x10000; // g: a picture paragraph

inline constexpr char16_t Letters[] = u"apofestcdlqxrivbg";
}

// One row of the element style table: how an element's text is formatted and
// what the element is. Every formatting field may be StyleInherit.
struct ElementStyle {
    std::int8_t size { StyleInherit }; // font size delta added to the view's base size
    std::uint8_t bold { StyleInherit }; // 0 off, 1 on
    std::uint8_t italic { StyleInherit };
    std::uint8_t color { StyleInherit }; // 0 the text colour, 1..7 the highlight colours
    std::uint8_t align { StyleInherit }; // 0 the view's own, 1 right, 2 centred, 4 justified
    std::uint8_t underline { StyleInherit };
    std::uint32_t flags { 0 };
    // Indents in 1/25 inch: a value of 0 or more replaces the inherited indent,
    // a negative one grows it by its magnitude.
    std::int32_t left { StyleInherit };
    std::int32_t right { StyleInherit };
    std::int32_t first { StyleInherit };
    std::u16string name; // display name; also the value name of its "Styles" override

    friend bool operator==(const ElementStyle&, const ElementStyle&) = default;
};

// The formatting in force at a point of a FictionBook parse.
struct FormatState {
    std::uint32_t attributes { 0 }; // the character attribute word (bits 0-15)
    std::int32_t left { 0 };
    std::int32_t right { 0 };
    std::int32_t first { 0 };
    std::int32_t align { 0 };

    friend bool operator==(const FormatState&, const FormatState&) = default;
};

// Saved formatting of the open elements. Deeper nesting than the stack holds
// saves nothing, so the matching ends restore earlier states sooner.
struct FormatStack {
    static constexpr int Capacity = 64;

    void push(const FormatState& state)
    {
        if (count < Capacity)
            saved[count++] = state;
    }
    // Restores the most recently saved state, when there is one.
    void pop(FormatState& state)
    {
        if (count > 0)
            state = saved[--count];
    }

    FormatState saved[Capacity];
    int count { 0 };
};

// Saves `state` on `stack`, then overlays every field of `style` that is not
// StyleInherit: the size delta wraps into the 6-bit field, bold, italic,
// underline and the colour take their attribute bits, alignment replaces, and
// the indents replace or grow as the sign of the field says.
void applyStyle(FormatState& state, FormatStack& stack, const ElementStyle& style);

}
