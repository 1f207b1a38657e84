/*
 * A fixed-rule test font whose lifetime is counted in its backend's `alive`, so it must not
 * outlive that backend.
 */
#include "layout/FixedMetricsFont.h"

#include "layout/FixedMetricsBackend.h"

#include <utility>

namespace zelbo {

FixedMetricsFont::FixedMetricsFont(FixedMetricsBackend& backend, FontRequest request)
    : m_backend(backend)
    , m_request(std::move(request))
{
    ++m_backend.alive;
}

FixedMetricsFont::~FixedMetricsFont()
{
    --m_backend.alive;
}

FontMetrics FixedMetricsFont::metrics()
{
    std::int32_t size = m_request.size;
    return { size - size / 4, size / 4, m_backend.externalLeading };
}

TextExtent FixedMetricsFont::measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
    std::int32_t* partialExtents)
{
    TextExtent extent;
    bool fitting = true;
    for (std::int32_t i = 0; i < count; ++i) {
        extent.total += m_backend.advanceOf(text[i], m_request);
        // Once one prefix overflows, fit and partialExtents stop, but total keeps summing every
        // character: four advances of 6 with maxExtent 15 give fit 2 and total 24.
        if (fitting && extent.total <= maxExtent) {
            extent.fit = i + 1;
            if (partialExtents)
                partialExtents[i] = extent.total;
        } else {
            fitting = false;
        }
    }
    return extent;
}

}
