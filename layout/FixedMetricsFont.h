#pragma once

#include "layout/FontBackend.h"
#include "layout/PlatformFont.h"

#include <cstdint>

namespace zelbo {

class FixedMetricsBackend;

// A font of the fixed-metrics backend: it measures by its backend's rules and
// counts itself in the backend's `alive` while it exists.
class FixedMetricsFont final : public PlatformFont {
public:
    FixedMetricsFont(FixedMetricsBackend& backend, FontRequest request);
    ~FixedMetricsFont() override;
    FixedMetricsFont(const FixedMetricsFont&) = delete;
    FixedMetricsFont& operator=(const FixedMetricsFont&) = delete;

    FontMetrics metrics() override;
    TextExtent measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
        std::int32_t* partialExtents) override;

    const FontRequest& request() const { return m_request; }

private:
    FixedMetricsBackend& m_backend;
    FontRequest m_request;
};

}
