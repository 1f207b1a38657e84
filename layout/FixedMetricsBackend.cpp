#include "layout/FixedMetricsBackend.h"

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

RecordingDevice::RecordingDevice()
{
    pens[StockPen] = 0x000000;
}

PlatformFont* RecordingDevice::selectFont(PlatformFont* newFont)
{
    PlatformFont* previous = font;
    font = newFont;
    return previous;
}

PenHandle RecordingDevice::createPen(Color color)
{
    PenHandle handle = m_nextPen++;
    pens[handle] = color;
    ++pensCreated;
    return handle;
}

PenHandle RecordingDevice::selectPen(PenHandle newPen)
{
    PenHandle previous = pen;
    pen = newPen;
    return previous;
}

void RecordingDevice::deletePen(PenHandle handle)
{
    pens.erase(handle);
}

void RecordingDevice::textOut(std::int32_t x, std::int32_t y, const Rect& rect, const char16_t* text,
    std::int32_t count, const std::int32_t* advances, bool opaque)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Text;
    draw.x = x;
    draw.y = y;
    draw.rect = rect;
    if (text && count > 0) {
        draw.text.assign(text, static_cast<std::size_t>(count));
        if (advances)
            draw.advances.assign(advances, advances + count);
    }
    draw.opaque = opaque;
    draw.textColor = textColor;
    draw.backColor = backColor;
    draw.font = font;
    draws.push_back(std::move(draw));
}

void RecordingDevice::polyline(std::span<const Point> points)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Polyline;
    draw.points.assign(points.begin(), points.end());
    auto it = pens.find(pen);
    draw.penColor = it != pens.end() ? it->second : 0;
    draws.push_back(std::move(draw));
}

void RecordingDevice::drawPicture(const Picture&, const Rect& destination, std::int32_t sourceX,
    std::int32_t sourceY)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Picture;
    draw.rect = destination;
    draw.sourceX = sourceX;
    draw.sourceY = sourceY;
    draws.push_back(std::move(draw));
}

}
