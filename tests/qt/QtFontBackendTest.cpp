#include "qt/QtFontBackend.h"

#include "layout/DrawContext.h"
#include "layout/FontCache.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <numeric>

namespace zelbo {
namespace {

FontRequest request(std::u16string face, std::int32_t size, bool bold = false, std::int32_t orientation = 0)
{
    FontRequest r;
    r.face = std::move(face);
    r.size = size;
    r.bold = bold;
    r.orientation = orientation;
    r.clearType = true;
    return r;
}

// The bounding box of the pixels that are not white; empty when there are none.
QRect ink(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != Qt::white)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(QtFontBackendTest, MissingFaceFallsBackToAFaceWithCyrillic)
{
    QtFontBackend backend;
    auto font = backend.createFont(request(u"Tahoma", 12));
    auto* qtFont = dynamic_cast<QtFont*>(font.get());
    ASSERT_TRUE(qtFont);
    EXPECT_EQ(QFontInfo(qtFont->font()).family(), QString::fromLatin1(QtFontBackend::FallbackFace));
    EXPECT_TRUE(qtFont->rawFont().supportsCharacter(QChar(u'ж')));
    EXPECT_EQ(qtFont->font().pixelSize(), 12);

    auto installed = backend.createFont(request(u"DejaVu Serif", 12));
    EXPECT_EQ(QFontInfo(dynamic_cast<QtFont*>(installed.get())->font()).family(), QString::fromLatin1("DejaVu Serif"));
}

TEST(QtFontBackendTest, MeasuresWithWholePixelAdvancesOfEachCharacter)
{
    QtFontBackend backend;
    auto font = backend.createFont(request(u"Tahoma", 14));
    const std::u16string text = u"Съешь же ещё этих булок";
    const auto count = static_cast<std::int32_t>(text.size());
    std::vector<std::int32_t> partial(text.size());
    TextExtent all = font->measureText(text.data(), count, 100000, partial.data());
    EXPECT_EQ(all.fit, count);

    QFontMetrics metrics(dynamic_cast<QtFont*>(font.get())->font());
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        sum += metrics.horizontalAdvance(QChar(text[static_cast<std::size_t>(i)]));
        EXPECT_EQ(partial[static_cast<std::size_t>(i)], sum) << i;
    }
    EXPECT_EQ(all.total, sum);

    // The fit stops at the first character past the maximum; the total still covers all.
    TextExtent cut = font->measureText(text.data(), count, partial[4], partial.data());
    EXPECT_EQ(cut.fit, 5);
    EXPECT_EQ(cut.total, sum);
    TextExtent none = font->measureText(text.data(), count, 0, nullptr);
    EXPECT_EQ(none.fit, 0);
    EXPECT_EQ(none.total, sum);

    FontMetrics m = font->metrics();
    EXPECT_GE(m.ascent + m.descent, 14);
    EXPECT_LE(m.ascent + m.descent, 20);

    auto bold = backend.createFont(request(u"Tahoma", 14, true));
    EXPECT_GT(bold->measureText(text.data(), count, 0, nullptr).total, sum);
}

TEST(QtFontBackendTest, DrawsTextAtItsAdvancesAndTurnsItWithTheFont)
{
    QtFontBackend backend;
    FontCache cache(&backend);
    struct Case {
        std::int32_t orientation;
        bool wide; // the ink runs along x rather than y
        bool upward;
    };
    for (auto [orientation, wide, upward] : { Case { 0, true, false }, Case { 900, false, true },
             Case { 2700, false, false } }) {
        cache.configureFonts("Tahoma", 20, false, true, orientation);
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QtDrawDevice device(painter);
            DrawContext context(cache, device);
            context.selectFont(20, 0, false);
            const std::u16string text = u"ЖЖЖЖ";
            const std::int32_t advances[] = { 25, 25, 25, 25 };
            device.textOut(100, 100, Rect {}, text.data(), 4, advances, false);
        }
        QRect box = ink(image);
        ASSERT_FALSE(box.isEmpty()) << orientation;
        EXPECT_EQ(box.width() > box.height(), wide) << orientation;
        if (wide) {
            EXPECT_GE(box.left(), 100);
            EXPECT_GT(box.right(), 170) << "the fourth character sits 75 pixels on";
            EXPECT_GE(box.top(), 100);
        } else if (upward) {
            EXPECT_LE(box.bottom(), 100);
            EXPECT_LT(box.top(), 30);
            EXPECT_GE(box.left(), 100);
        } else {
            EXPECT_GE(box.top(), 100);
            EXPECT_GT(box.bottom(), 170);
            EXPECT_LE(box.right(), 100);
        }
    }
    cache.flushFonts();
}

TEST(QtFontBackendTest, FillsPensAndPictures)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QtDrawDevice device(painter);
        FontCache cache;
        DrawContext context(cache, device);
        context.setBackColor(0x0000FF); // red as 0x00BBGGRR
        device.textOut(0, 0, Rect { 2, 2, 6, 6 }, nullptr, 0, nullptr, true);
        context.setPenColor(0xFF0000); // blue
        const Point line[] = { { 10, 20 }, { 30, 20 } };
        device.polyline(line);
        Picture picture;
        picture.width = 4;
        picture.height = 4;
        picture.pixels.assign(16, 0xFF00FF00);
        picture.pixels[5] = 0xFF000000;
        device.drawPicture(picture, Rect { 30, 30, 33, 33 }, 1, 1);
    }
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(6, 6), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(15, 20), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(30, 30), QColor(0, 0, 0)) << "source pixel (1, 1)";
    EXPECT_EQ(image.pixelColor(32, 32), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(33, 33), QColor(Qt::white));
}

}
}
