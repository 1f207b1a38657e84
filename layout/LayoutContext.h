#pragma once

#include "document/DocumentContext.h"

namespace zelbo {

class ColorTable;
class FontCache;

// What laying out and painting pages needs besides the documents: the font
// cache every measuring and drawing step selects its fonts through, and the
// display colours.
struct LayoutContext : DocumentContext {
    FontCache& fonts;
    ColorTable& colors;
};

}
