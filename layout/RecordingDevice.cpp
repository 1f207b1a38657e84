/*
 * Implements each drawing call by building one RecordedDraw of the matching kind, copying the
 * call's arguments into it and appending it to draws. A test reads the calls back in the order
 * they were made.
 */
#include "layout/RecordingDevice.h"

namespace zelbo {

void RecordingDevice::fillRect(const Rect& rect, Color color)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Fill;
    draw.rect = rect;
    draw.color = color;
    draws.push_back(std::move(draw));
}

void RecordingDevice::drawText(PlatformFont& font, std::int32_t x, std::int32_t y, std::u16string_view text,
    std::span<const std::int32_t> advances, Color color)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Text;
    draw.x = x;
    draw.y = y;
    draw.text.assign(text);
    draw.advances.assign(advances.begin(), advances.end());
    draw.color = color;
    // Only the font's address is kept, so the font must outlive any reading of this record.
    draw.font = &font;
    draws.push_back(std::move(draw));
}

void RecordingDevice::drawPolyline(std::span<const Point> points, Color color)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Polyline;
    draw.points.assign(points.begin(), points.end());
    draw.color = color;
    draws.push_back(std::move(draw));
}

void RecordingDevice::drawPicture(const Picture&, const Rect& destination, Point source)
{
    RecordedDraw draw;
    draw.kind = RecordedDraw::Kind::Picture;
    draw.rect = destination;
    draw.source = source;
    draws.push_back(std::move(draw));
}

}
