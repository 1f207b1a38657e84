#pragma once

#include "layout/LayoutContext.h"

namespace zelbo {

class IndexCache;
class KeyMap;

// Everything a reading program shares between its parts: the settings store,
// the error reporter, the block size of new books, the element style table,
// the picture decoder, the font cache, the colours and the key map. Each
// program's main builds one (the parts below take the narrower contexts this
// one extends) and hands it down by reference; it outlives everything that
// holds it.
struct ReaderContext : LayoutContext {
    KeyMap& keys;
    // Where the indexes of slow books are kept between sessions; none in
    // tests and tools.
    IndexCache* indexCache { nullptr };
};

}
