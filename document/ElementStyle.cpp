/*
 * Overlays one element style row onto the formatting in force. The state is saved first, so the
 * caller can restore it with FormatStack::pop when the element ends.
 */
#include "document/ElementStyle.h"

#include "document/Paragraph.h"

namespace zelbo {

namespace {

void overlayIndent(std::int32_t& indent, std::int32_t value)
{
    if (value == StyleInherit)
        return;
    // A negative value grows the indent by its magnitude: an indent of 10 with value -3 becomes
    // 13.
    if (value < 0)
        indent -= value;
    else
        indent = value;
}

void overlayBit(std::uint32_t& attributes, std::uint8_t value, std::uint32_t bit)
{
    if (value == StyleInherit)
        return;
    // Only the low bit of the value counts: an odd value sets the bit and an even one clears it.
    attributes = (value & 1) ? attributes | bit : attributes & ~bit;
}

}

void applyStyle(FormatState& state, FormatStack& stack, const ElementStyle& style)
{
    stack.push(state);

    std::uint32_t attributes = state.attributes;
    if (style.size != StyleInherit)
        attributes = (attributes & ~std::uint32_t { CharAttribute::SizeDeltaMask })
            | (static_cast<std::uint32_t>(style.size) & CharAttribute::SizeDeltaMask);
    overlayBit(attributes, style.bold, CharAttribute::Bold);
    overlayBit(attributes, style.italic, CharAttribute::Italic);
    overlayBit(attributes, style.underline, CharAttribute::Underline);
    if (style.color != StyleInherit)
        attributes = (attributes & ~std::uint32_t { CharAttribute::ColorMask })
            | ((std::uint32_t { style.color } & 7u) << CharAttribute::ColorShift);
    state.attributes = attributes;

    if (style.align != StyleInherit)
        state.align = style.align;
    overlayIndent(state.left, style.left);
    overlayIndent(state.right, style.right);
    overlayIndent(state.first, style.first);
}

}
