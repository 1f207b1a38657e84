#pragma once

#include "layout/FontBackend.h"

#include <memory>

namespace zelbo {

// Fonts from Qt's font database, as QtFonts. A face that is not installed
// (the default "Tahoma" on Linux) is matched to "DejaVu Sans", which has
// Cyrillic.
class QtFontBackend final : public FontBackend {
public:
    static constexpr const char* FallbackFace = "DejaVu Sans";

    std::unique_ptr<PlatformFont> createFont(const FontRequest& request) override;
};

}
