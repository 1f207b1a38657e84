#pragma once

#include "document/Picture.h"

namespace zelbo {

// Decodes the JPEG, PNG and GIF pictures of books with QImage. The result is
// scaled down (never up) to fit the request, keeping its proportions, then
// turned for the orientation the way the page is turned, so it can be copied
// to the screen row for row: at 900 the picture's left column becomes the
// bitmap's bottom row. Width and height of the Picture are those of the
// turned bitmap. Transparent parts are flattened onto white, since pictures
// are copied, not blended. Anything else, or damaged data, gives nothing.
//
// Decoding takes at most PictureBudgetMb of memory for the image: a picture
// whose claimed size would need more (a 30000x30000 PNG) gives nothing
// without being decoded.
class QtPictureDecoder final : public PictureDecoder {
public:
    static constexpr int PictureBudgetMb = 128;

    std::shared_ptr<const Picture> decode(const std::vector<unsigned char>& bytes, std::string_view contentType,
        std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t orientation) override;
};

}
