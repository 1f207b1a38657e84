#include "qt/QtDrawDevice.h"

#include "qt/QtConversions.h"
#include "qt/QtFont.h"

#include <QChar>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QTransform>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace zelbo {

QtDrawDevice::QtDrawDevice(QPainter& painter)
    : m_painter(painter)
{
}

std::int32_t QtDrawDevice::pixelsPerInch()
{
    QPaintDevice* device = m_painter.device();
    return device ? device->logicalDpiX() : 96;
}

qreal QtDrawDevice::devicePixelRatio() const
{
    QPaintDevice* device = m_painter.device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

void QtDrawDevice::fillRect(const Rect& rect, Color color)
{
    if (!rect.isEmpty())
        m_painter.fillRect(toQRect(rect), toQColor(color));
}

void QtDrawDevice::drawText(PlatformFont& platformFont, std::int32_t x, std::int32_t y, std::u16string_view text,
    std::span<const std::int32_t> advances, Color color)
{
    auto* font = dynamic_cast<QtFont*>(&platformFont);
    if (text.empty() || !font)
        return;
    const char16_t* units = text.data();
    const auto count = static_cast<std::int32_t>(text.size());
    const bool given = advances.size() >= text.size();

    const QRawFont& raw = font->rawFont();
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    const qreal baseline = font->metrics().ascent;
    std::int32_t pen = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::int32_t advance = given ? advances[at] : font->advance(units, i, count);
        const bool pair = QChar::isHighSurrogate(units[i]) && i + 1 < count && QChar::isLowSurrogate(units[i + 1]);
        const int length = pair ? 2 : 1;
        quint32 glyph[2] = { 0, 0 };
        int glyphCount = 2;
        const QChar chars[2] = { QChar(units[i]), QChar(pair ? units[i + 1] : u'\0') };
        if (units[i] != u' ' && raw.glyphIndexesForChars(chars, length, glyph, &glyphCount) && glyphCount > 0) {
            glyphs.push_back(glyph[0]);
            positions.emplace_back(pen, baseline);
        }
        pen += advance;
        if (pair) {
            ++i;
            pen += given ? advances[at + 1] : 0;
        }
    }
    if (glyphs.empty())
        return;

    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(QList<quint32>(glyphs.begin(), glyphs.end()));
    run.setPositions(QList<QPointF>(positions.begin(), positions.end()));
    run.setUnderline(font->font().underline());

    // The run is drawn upright into an image of its own, which is then turned
    // by whole quarter turns: that moves pixels without resampling them, so a
    // page shows the very same glyph pixels in all four orientations. The
    // image has the pixels of the device (two per page pixel each way on a
    // screen scaled by 2), so glyphs are drawn at the size they are shown at,
    // never drawn small and scaled up.
    const QRect box = run.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 2);
    if (box.isEmpty())
        return;
    const qreal ratio = devicePixelRatio();
    QImage picture(QSize(static_cast<int>(std::ceil(box.width() * ratio)), static_cast<int>(std::ceil(box.height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter upright(&picture);
        upright.setPen(toQColor(color));
        upright.setRenderHint(QPainter::TextAntialiasing, font->font().styleStrategy() != QFont::NoAntialias);
        upright.drawGlyphRun(QPointF(-box.left(), -box.top()), run);
    }
    // Orientation is counter-clockwise as the reader sees it; Qt turns
    // clockwise. The corner of the turned box that lands top left, relative
    // to the reference point, which stays where it is.
    const int l = box.left();
    const int t = box.top();
    const int r = box.left() + box.width();
    const int b = box.top() + box.height();
    QPoint corner(l, t);
    switch (font->orientation()) {
    case 900:
        corner = QPoint(t, -r);
        break;
    case 1800:
        corner = QPoint(-r, -b);
        break;
    case 2700:
        corner = QPoint(-b, l);
        break;
    default:
        break;
    }
    if (font->orientation() == 900 || font->orientation() == 1800 || font->orientation() == 2700) {
        picture = picture.transformed(QTransform().rotate(-font->orientation() / 10.0));
        picture.setDevicePixelRatio(ratio);
    }
    m_painter.drawImage(QPointF(x + corner.x(), y + corner.y()), picture);
}

void QtDrawDevice::drawPolyline(std::span<const Point> points, Color color)
{
    if (points.size() < 2)
        return;
    // Each segment covers whole page pixels from its first point up to its
    // last, which is left out. Level and upright segments are filled as
    // rectangles: they stay one page pixel wide on a scaled screen, where a
    // thin line would be one device pixel, and cover the same pixels
    // whichever way they run, so a turned page turns them exactly.
    const QColor ink = toQColor(color);
    const qreal ratio = devicePixelRatio();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Point a = points[i];
        const Point b = points[i + 1];
        if (a.y == b.y && a.x != b.x) {
            m_painter.fillRect(QRect(a.x < b.x ? a.x : b.x + 1, a.y, std::abs(b.x - a.x), 1), ink);
        } else if (a.x == b.x && a.y != b.y) {
            m_painter.fillRect(QRect(a.x, a.y < b.y ? a.y : b.y + 1, 1, std::abs(b.y - a.y)), ink);
        } else if (a.x != b.x || a.y != b.y) {
            m_painter.save();
            m_painter.setRenderHint(QPainter::Antialiasing, false);
            QPen pen(ink);
            pen.setCapStyle(Qt::FlatCap);
            if (ratio == 1.0) {
                pen.setWidth(0);
                m_painter.setPen(pen);
                m_painter.drawLine(toQPoint(a), toQPoint(b));
            } else {
                pen.setWidthF(1.0);
                m_painter.setPen(pen);
                m_painter.drawLine(QPointF(a.x + 0.5, a.y + 0.5), QPointF(b.x + 0.5, b.y + 0.5));
            }
            m_painter.restore();
        }
    }
}

void QtDrawDevice::drawPicture(const Picture& picture, const Rect& destination, Point source)
{
    const QImage image = toQImage(picture);
    if (image.isNull())
        return;
    m_painter.drawImage(toQPoint({ destination.left, destination.top }), image,
        QRect(source.x, source.y, destination.right - destination.left, destination.bottom - destination.top));
}

}
