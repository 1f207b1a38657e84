#pragma once

#include "document/Picture.h"
#include "layout/Color.h"
#include "layout/Rect.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

// The one place where the core's values become Qt's and back.
namespace zelbo {

// Rect excludes its right and bottom edges; QRect's right() and bottom() are
// inside it, so the sides go through width and height.
inline QRect toQRect(const Rect& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

inline Rect toRect(const QRect& rect)
{
    return { rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height() };
}

inline QPoint toQPoint(Point point)
{
    return QPoint(point.x, point.y);
}

inline Point toPoint(const QPoint& point)
{
    return { point.x(), point.y() };
}

// Color is 0x00BBGGRR; QRgb is 0xAARRGGBB. Colours are opaque both ways.
inline QColor toQColor(Color color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
        static_cast<int>((color >> 16) & 0xFF));
}

inline QRgb toQRgb(Color color)
{
    return qRgb(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
        static_cast<int>((color >> 16) & 0xFF));
}

inline Color toColor(const QColor& color)
{
    return static_cast<Color>(color.red()) | static_cast<Color>(color.green()) << 8
        | static_cast<Color>(color.blue()) << 16;
}

// Named apart from toColor(QColor): QRgb is a plain integer, and Qt's colour
// names would silently pick an integer overload.
inline Color colorOfQRgb(QRgb rgb)
{
    return static_cast<Color>(qRed(rgb)) | static_cast<Color>(qGreen(rgb)) << 8 | static_cast<Color>(qBlue(rgb)) << 16;
}

inline QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The core's narrow strings are UTF-8.
inline QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::u16string toU16String(const QString& text)
{
    return text.toStdU16String();
}

// An image over the picture's own pixels, without copying them: it must not
// outlive the picture, and nothing may draw into it. An empty or short
// picture gives a null image.
inline QImage toQImage(const Picture& picture)
{
    if (picture.width <= 0 || picture.height <= 0
        || picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return QImage();
    return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
        picture.width * 4, QImage::Format_ARGB32);
}

// The pixels of an image as a picture, every pixel opaque (pictures are
// copied to the page, never blended).
inline Picture toPicture(const QImage& image)
{
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    Picture picture;
    picture.width = rgb.width();
    picture.height = rgb.height();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)]
                = 0xFF000000u | (row[x] & 0x00FFFFFFu);
    }
    return picture;
}

}
