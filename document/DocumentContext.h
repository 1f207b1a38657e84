#pragma once

#include "sources/SourceContext.h"

namespace zelbo {

class PictureDecoder;
class StyleTable;

// What loading and reading documents needs besides the sources: the element
// style table FictionBook elements are styled from, and the decoder of
// embedded pictures (none in a program without an image library: pictures
// then show as empty space of their place).
struct DocumentContext : SourceContext {
    StyleTable& styles;
    PictureDecoder* pictures { nullptr };
};

}
