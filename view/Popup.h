#pragma once

#include "document/Paragraph.h"
#include "layout/LayoutLine.h"
#include "layout/LineBreaker.h"
#include "layout/PageGeometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class DrawContext;

// A picture a popup shows between its paragraphs: the picture paragraph of
// the book (its first link names the picture) and the offset in the popup's
// text before which it stands (a paragraph's start, or the text's end).
struct PopupPicture {
    std::size_t offset { 0 };
    Paragraph paragraph;
};

// What a popup shows: text whose line breaks start paragraphs, and pictures
// between them, in text order.
struct PopupContent {
    std::u16string text;
    std::vector<PopupPicture> pictures;
};

// A popup over the page: its rectangle in page coordinates and its lines.
struct PopupLayout {
    Rect rect;
    std::vector<LayoutLine> lines;
    // The content did not fit and was cut.
    bool cut { false };
};

// The size, relative to the text's, of a popup's font: two sizes smaller
// than the text, but never smaller than the interface's normal size
// (`interfaceSize` pixels; 0 when unknown) with the text at `baseSize`.
std::int32_t popupSizeDelta(std::int32_t baseSize, std::int32_t interfaceSize);

// Lays a popup's content out in the font `sizeDelta` sizes from the text's,
// at most 400 pixels and the column less 21 wide and the text height less 21
// high, frame and padding (PopupPadding) included, centred on the page point
// and kept 10 pixels inside the page. Pictures are made no larger than the
// room left for them; one that finds no room ends the popup. With
// `markCut`, text that does not fit ends with "..." after the last word that
// does.
PopupLayout layoutPopup(DrawContext& context, const LineSettings& settings, const PageGeometry& geometry, Point at,
    const PopupContent& content, std::int32_t sizeDelta, bool markCut);

}
