/*
 * Paints through QtDrawDevice into white QImages and checks which pixels change. The tests measure
 * the ink box for text laid at given advances and orientations, and check filled rectangles,
 * polylines and pictures pixel by pixel. They also check the effect of drawing at 2 device pixels
 * per page pixel.
 */
#include "qt/QtDrawDevice.h"

#include "qt/QtFontBackend.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <string>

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
            // A null box united with a pixel becomes that pixel, so the first inked pixel starts
            // the box.
            if (image.pixelColor(x, y) != Qt::white)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(QtDrawDeviceTest, DrawsTextAtItsAdvancesAndTurnsItWithTheFont)
{
    QtFontBackend backend;
    struct Case {
        std::int32_t orientation;
        bool wide; // the ink runs along x rather than y
        bool upward;
    };
    // Orientation 0 writes along x from the origin; 900 runs up from it and 2700 down, both
    // leaving the ink taller than wide.
    for (auto [orientation, wide, upward] : { Case { 0, true, false }, Case { 900, false, true },
             Case { 2700, false, false } }) {
        auto font = backend.createFont(request(u"Tahoma", 20, false, orientation));
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QtDrawDevice device(painter);
            const std::int32_t advances[] = { 25, 25, 25, 25 };
            // Four characters 25 pixels apart, starting at 100, 100, span about 100 pixels in the
            // writing direction.
            device.drawText(*font, 100, 100, u"ЖЖЖЖ", advances, 0x000000);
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
            // Upward, the fourth character starts 75 pixels above y = 100, so the ink must reach
            // above 30.
            EXPECT_LT(box.top(), 30);
            EXPECT_GE(box.left(), 100);
        } else {
            EXPECT_GE(box.top(), 100);
            EXPECT_GT(box.bottom(), 170);
            EXPECT_LE(box.right(), 100);
        }
    }
}

TEST(QtDrawDeviceTest, FillsLinesAndPictures)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QtDrawDevice device(painter);
        device.fillRect(Rect { 2, 2, 6, 6 }, 0x0000FF); // red as 0x00BBGGRR
        // Zero wide, as right equals left, so pixel 8, 8 stays white.
        device.fillRect(Rect { 8, 8, 8, 12 }, 0x0000FF); // empty
        const Point line[] = { { 10, 20 }, { 30, 20 } };
        device.drawPolyline(line, 0xFF0000); // blue
        Picture picture;
        picture.width = 4;
        picture.height = 4;
        picture.pixels.assign(16, 0xFF00FF00);
        picture.pixels[5] = 0xFF000000;
        // Offset (1, 1) puts source pixel 5, row 1 column 1 at width 4, at 30, 30. The target ends
        // before 33, so only 3 by 3 is drawn.
        device.drawPicture(picture, Rect { 30, 30, 33, 33 }, { 1, 1 });
    }
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
    // fillRect stops before right and bottom: 2 up to 6 fills 2 to 5.
    EXPECT_EQ(image.pixelColor(6, 6), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(15, 20), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(30, 20), QColor(Qt::white)) << "the last point is not drawn";
    EXPECT_EQ(image.pixelColor(30, 30), QColor(0, 0, 0)) << "source pixel (1, 1)";
    EXPECT_EQ(image.pixelColor(32, 32), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(33, 33), QColor(Qt::white));
}

// A segment covers the page pixels from its first point to its last, which it
// leaves out, whichever way it runs; on an image of 2 device pixels per page
// pixel each of them is a block of 2 x 2.
TEST(QtDrawDeviceTest, LinesCoverWholePagePixelsUpToTheirLastPoint)
{
    struct Case {
        Point from, to;
        QRect covered; // page pixels
    };
    // Run backwards, 30 to 10 leaves 10 out but covers 30, so x spans 11 to 30.
    const Case cases[] = {
        { { 10, 20 }, { 30, 20 }, QRect(10, 20, 20, 1) },
        { { 30, 20 }, { 10, 20 }, QRect(11, 20, 20, 1) },
        { { 5, 10 }, { 5, 30 }, QRect(5, 10, 1, 20) },
        { { 5, 30 }, { 5, 10 }, QRect(5, 11, 1, 20) },
    };
    for (int ratio : { 1, 2 }) {
        for (const auto& c : cases) {
            // Each image keeps 40 by 40 page pixels. The ratio goes back to 1 after painting so
            // ink measures device pixels, which must match the covered box scaled by ratio.
            QImage image(40 * ratio, 40 * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                QtDrawDevice device(painter);
                const Point line[] = { c.from, c.to };
                device.drawPolyline(line, 0x000000);
            }
            image.setDevicePixelRatio(1);
            EXPECT_EQ(ink(image), QRect(c.covered.topLeft() * ratio, c.covered.size() * ratio))
                << ratio << ": " << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
        }
    }
}

// Glyphs are drawn with the device's pixels: on an image of 2 device pixels
// per page pixel the text takes the same page place but is no picture of
// the text at 1 blown up.
TEST(QtDrawDeviceTest, TextIsDrawnAtTheDevicePixelRatio)
{
    QtFontBackend backend;
    auto font = backend.createFont(request(u"Tahoma", 20));
    std::map<int, QImage> images;
    for (int ratio : { 1, 2 }) {
        QImage image(120 * ratio, 60 * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QtDrawDevice device(painter);
            const std::int32_t advances[] = { 25, 25, 25, 25 };
            device.drawText(*font, 10, 10, u"ЖаЖа", advances, 0x000000);
        }
        image.setDevicePixelRatio(1);
        images[ratio] = image;
    }
    const QRect small = ink(images[1]);
    const QRect large = ink(images[2]);
    ASSERT_FALSE(small.isEmpty());
    // Each edge at ratio 2 lies near twice its place at ratio 1. The right edge gains 1 because
    // QRect's right is the last pixel inside, and that page pixel spans two device pixels.
    EXPECT_NEAR(large.left(), 2 * small.left(), 2);
    EXPECT_NEAR(large.right(), 2 * small.right() + 1, 2);
    EXPECT_NEAR(large.top(), 2 * small.top(), 2);
    int mixed = 0;
    // Counts 2 by 2 blocks whose top-left pixel differs from its right or lower neighbour; a 1x
    // drawing scaled up would have none.
    for (int y = 0; y + 1 < images[2].height(); y += 2) {
        for (int x = 0; x + 1 < images[2].width(); x += 2) {
            const QImage& i = images[2];
            mixed += (i.pixel(x, y) != i.pixel(x + 1, y) || i.pixel(x, y) != i.pixel(x, y + 1)) ? 1 : 0;
        }
    }
    EXPECT_GT(mixed, 20) << "blocks of 2 x 2 that are not one colour";
}

}
}
