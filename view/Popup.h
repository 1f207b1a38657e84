#pragma once

#include "layout/LayoutLine.h"
#include "layout/LineBreaker.h"
#include "layout/PageGeometry.h"

#include <string_view>
#include <vector>

namespace zelbo {

class DrawContext;

// A popup over the page: its rectangle in page coordinates and its lines.
struct PopupLayout {
    Rect rect;
    std::vector<LayoutLine> lines;
    // The text did not fit and was cut.
    bool cut { false };
};

// Lays a popup's text out two sizes smaller than the text, at most 400
// pixels and the column less 21 wide and the text height less 21 high,
// centred on the page point and kept 10 pixels inside the page. With
// `markCut`, text that does not fit ends with "..." after the last word that
// does.
PopupLayout layoutPopup(DrawContext& context, const LineSettings& settings, const PageGeometry& geometry, Point at,
    std::u16string_view text, bool markCut);

}
