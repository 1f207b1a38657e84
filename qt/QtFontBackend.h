#pragma once

#include "layout/FontBackend.h"

#include <memory>
#include <string_view>

class QString;

namespace zelbo {

// Fonts from Qt's font database, as QtFonts. A face that is not installed
// (the default "Tahoma" on Linux) is matched to "DejaVu Sans", which has
// Cyrillic.
class QtFontBackend final : public FontBackend {
public:
    static constexpr const char* FallbackFace = "DejaVu Sans";

    std::unique_ptr<PlatformFont> createFont(const FontRequest& request) override;

    // The family the fonts of a configured face are made of: the face when it
    // is installed, the fallback otherwise (or the family the font
    // configuration puts in the fallback's place).
    static QString familyFor(std::string_view face);
};

}
