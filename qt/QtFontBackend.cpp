#include "qt/QtFontBackend.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <vector>

namespace zelbo {

namespace {

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

}

std::unique_ptr<PlatformFont> QtFontBackend::createFont(const FontRequest& request)
{
    QFont font;
    const QString face = QString::fromUtf16(request.face.data(), static_cast<qsizetype>(request.face.size()));
    if (!face.isEmpty() && QFontDatabase::hasFamily(face))
        font.setFamilies({ face, QString::fromLatin1(FallbackFace) });
    else
        font.setFamilies({ QString::fromLatin1(FallbackFace) });
    font.setPixelSize(std::max(request.size, 1));
    font.setWeight(request.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setStyleStrategy(request.clearType ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setKerning(false);
    return std::make_unique<QtFont>(font, request.orientation);
}

QtFont::QtFont(const QFont& font, std::int32_t orientation)
    : m_font(font)
    , m_metrics(font)
    , m_orientation(orientation)
{
}

FontMetrics QtFont::metrics()
{
    return { m_metrics.ascent(), m_metrics.descent(), std::max(m_metrics.leading(), 0) };
}

std::int32_t QtFont::advance(const char16_t* text, std::int32_t index, std::int32_t count)
{
    const char16_t c = text[index];
    if (isHighSurrogate(c) && index + 1 < count && isLowSurrogate(text[index + 1])) {
        const QChar pair[2] = { QChar(c), QChar(text[index + 1]) };
        return m_metrics.horizontalAdvance(QString(pair, 2));
    }
    if (isLowSurrogate(c) && index > 0 && isHighSurrogate(text[index - 1]))
        return 0;
    auto& page = m_pages[c >> 8];
    if (!page) {
        page = std::make_unique<Page>();
        const char16_t first = static_cast<char16_t>(c & 0xFF00);
        for (int i = 0; i < 256; ++i) {
            const char16_t code = static_cast<char16_t>(first + i);
            (*page)[static_cast<std::size_t>(i)] = (isHighSurrogate(code) || isLowSurrogate(code))
                ? 0
                : static_cast<std::int16_t>(m_metrics.horizontalAdvance(QChar(code)));
        }
    }
    return (*page)[c & 0xFF];
}

TextExtent QtFont::measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
    std::int32_t* partialExtents)
{
    TextExtent extent;
    bool fitting = true;
    for (std::int32_t i = 0; i < count; ++i) {
        extent.total += advance(text, i, count);
        if (fitting && extent.total <= maxExtent) {
            if (partialExtents)
                partialExtents[i] = extent.total;
            extent.fit = i + 1;
        } else {
            fitting = false;
        }
    }
    return extent;
}

const QRawFont& QtFont::rawFont()
{
    if (!m_haveRaw) {
        m_raw = QRawFont::fromFont(m_font);
        m_haveRaw = true;
    }
    return m_raw;
}

QtDrawDevice::QtDrawDevice(QPainter& painter)
    : m_painter(painter)
{
}

QColor QtDrawDevice::toQColor(Color color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
        static_cast<int>((color >> 16) & 0xFF));
}

PlatformFont* QtDrawDevice::selectFont(PlatformFont* font)
{
    PlatformFont* previous = m_font;
    m_font = font;
    return previous;
}

std::int32_t QtDrawDevice::pixelsPerInch()
{
    QPaintDevice* device = m_painter.device();
    return device ? device->logicalDpiX() : 96;
}

PenHandle QtDrawDevice::createPen(Color color)
{
    PenHandle handle = m_nextPen++;
    m_pens[handle] = color;
    return handle;
}

PenHandle QtDrawDevice::selectPen(PenHandle pen)
{
    PenHandle previous = m_pen;
    m_pen = pen;
    return previous;
}

void QtDrawDevice::deletePen(PenHandle pen)
{
    if (pen != StockPen)
        m_pens.erase(pen);
}

void QtDrawDevice::textOut(std::int32_t x, std::int32_t y, const Rect& rect, const char16_t* text,
    std::int32_t count, const std::int32_t* advances, bool opaque)
{
    if (opaque && !rect.isEmpty())
        m_painter.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
            toQColor(m_backColor));
    auto* font = dynamic_cast<QtFont*>(m_font);
    if (!text || count <= 0 || !font)
        return;

    const QRawFont& raw = font->rawFont();
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    glyphs.reserve(static_cast<std::size_t>(count));
    positions.reserve(static_cast<std::size_t>(count));
    const qreal baseline = font->metrics().ascent;
    std::int32_t pen = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t advance = advances ? advances[i] : font->advance(text, i, count);
        const bool pair = isHighSurrogate(text[i]) && i + 1 < count && isLowSurrogate(text[i + 1]);
        const int units = pair ? 2 : 1;
        quint32 glyph[2] = { 0, 0 };
        int glyphCount = 2;
        const QChar chars[2] = { QChar(text[i]), QChar(pair ? text[i + 1] : u'\0') };
        if (text[i] != u' ' && raw.glyphIndexesForChars(chars, units, glyph, &glyphCount) && glyphCount > 0) {
            glyphs.push_back(glyph[0]);
            positions.emplace_back(pen, baseline);
        }
        pen += advance;
        if (pair) {
            ++i;
            pen += advances ? advances[i] : 0;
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
    // page shows the very same glyph pixels in all four orientations.
    const QRect box = run.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 2);
    if (box.isEmpty())
        return;
    QImage picture(box.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter upright(&picture);
        upright.setPen(toQColor(m_textColor));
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
    if (font->orientation() == 900 || font->orientation() == 1800 || font->orientation() == 2700)
        picture = picture.transformed(QTransform().rotate(-font->orientation() / 10.0));
    m_painter.drawImage(QPoint(x + corner.x(), y + corner.y()), picture);
}

void QtDrawDevice::polyline(std::span<const Point> points)
{
    if (points.size() < 2)
        return;
    QPolygon polygon;
    for (const Point& point : points)
        polygon << QPoint(point.x, point.y);
    auto it = m_pens.find(m_pen);
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(toQColor(it != m_pens.end() ? it->second : 0));
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    m_painter.drawPolyline(polygon);
    m_painter.restore();
}

void QtDrawDevice::drawPicture(const Picture& picture, const Rect& destination, std::int32_t sourceX,
    std::int32_t sourceY)
{
    if (picture.width <= 0 || picture.height <= 0
        || picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return;
    const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
        picture.width * 4, QImage::Format_ARGB32);
    m_painter.drawImage(QPoint(destination.left, destination.top), image,
        QRect(sourceX, sourceY, destination.right - destination.left, destination.bottom - destination.top));
}

}
