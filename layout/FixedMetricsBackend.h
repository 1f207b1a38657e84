#pragma once

#include "layout/FontBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zelbo {

// A backend with metrics that follow simple rules, for tests of layout and
// painting, where the real fonts of a machine would make every expected value
// a guess. Its fonts are FixedMetricsFonts; RecordingDevice draws with them.
//
// By default a font of size s has ascent s - s / 4, descent s / 4, no leading
// (so its line height is s) and every character advances s / 2 pixels, one
// more when bold. `advance` replaces that rule.
class FixedMetricsBackend final : public FontBackend {
public:
    std::unique_ptr<PlatformFont> createFont(const FontRequest& request) override;

    std::function<std::int32_t(char16_t, const FontRequest&)> advance;
    std::int32_t externalLeading { 0 };

    // Every request seen, in order, and the number of fonts alive now.
    std::vector<FontRequest> created;
    std::int32_t alive { 0 };

    std::int32_t advanceOf(char16_t c, const FontRequest& request) const;
};

}
