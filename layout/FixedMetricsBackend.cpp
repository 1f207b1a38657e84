/*
 * Creates test fonts that log each request in `created` and take their advances from advanceOf; by
 * the default rule a size-12 bold font advances 12 / 2 + 1 = 7.
 */
#include "layout/FixedMetricsBackend.h"

#include "layout/FixedMetricsFont.h"

namespace zelbo {

std::unique_ptr<PlatformFont> FixedMetricsBackend::createFont(const FontRequest& request)
{
    created.push_back(request);
    return std::make_unique<FixedMetricsFont>(*this, request);
}

std::int32_t FixedMetricsBackend::advanceOf(char16_t c, const FontRequest& request) const
{
    if (advance)
        return advance(c, request);
    return request.size / 2 + (request.bold ? 1 : 0);
}

}
