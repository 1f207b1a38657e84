/*
 * Checks each conversion between the program's rectangles, points, colours, text and pictures and
 * Qt's, mostly there and back. The cases cover the edges: negative and empty rectangles, a lone
 * surrogate, an embedded zero and a picture with too few pixels.
 */
#include "qt/QtConversions.h"

#include <gtest/gtest.h>

#include <string>

namespace zelbo {
namespace {

TEST(QtConversionsTest, RectanglesKeepTheirPixels)
{
    struct Case {
        Rect rect;
        QRect expected;
    };
    // Width is right minus left: {-3, -4, 2, 1} gives 5 by 5, and {4, 4, 4, 9} has width 0, so it
    // must be empty on both sides.
    const Case cases[] = {
        { { 0, 0, 10, 20 }, QRect(0, 0, 10, 20) },
        { { 5, 7, 6, 8 }, QRect(5, 7, 1, 1) },
        { { -3, -4, 2, 1 }, QRect(-3, -4, 5, 5) },
        { { 4, 4, 4, 9 }, QRect(4, 4, 0, 5) },
    };
    for (const auto& c : cases) {
        const QRect converted = toQRect(c.rect);
        EXPECT_EQ(converted, c.expected) << c.rect.left << "," << c.rect.top;
        EXPECT_EQ(converted.isEmpty(), c.rect.isEmpty());
        EXPECT_EQ(toRect(converted), c.rect);
    }
    // QRect's right() is the last column inside it; Rect's right is the first outside.
    EXPECT_EQ(toRect(QRect(QPoint(1, 2), QPoint(3, 4))), (Rect { 1, 2, 4, 5 }));
    EXPECT_EQ(toQPoint({ -1, 9 }), QPoint(-1, 9));
    EXPECT_EQ(toPoint(QPoint(7, -2)), (Point { 7, -2 }));
}

TEST(QtConversionsTest, ColoursKeepRedInTheLowByte)
{
    struct Case {
        Color color;
        QColor expected;
    };
    // 0x123456 holds red 0x56, green 0x34 and blue 0x12.
    const Case cases[] = {
        { 0x0000FF, QColor(255, 0, 0) },
        { 0x00FF00, QColor(0, 255, 0) },
        { 0xFF0000, QColor(0, 0, 255) },
        { 0x123456, QColor(0x56, 0x34, 0x12) },
        { 0xFFFFFF, QColor(Qt::white) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toQColor(c.color), c.expected) << std::hex << c.color;
        EXPECT_EQ(toQRgb(c.color), c.expected.rgb()) << std::hex << c.color;
        EXPECT_EQ(toColor(c.expected), c.color) << std::hex << c.color;
        EXPECT_EQ(colorOfQRgb(c.expected.rgb()), c.color) << std::hex << c.color;
    }
    EXPECT_EQ(colorOfQRgb(qRgba(1, 2, 3, 0)), 0x030201u) << "alpha is dropped";
}

TEST(QtConversionsTest, TextKeepsEveryUnit)
{
    const std::u16string texts[] = { u"", u"plain", u"Съешь ещё", u"a\U0001D11Eb", std::u16string(1, u'\xD800') };
    for (const auto& text : texts) {
        const QString converted = toQString(text);
        // Equal sizes show that each UTF-16 unit maps to one QChar, with the surrogate pair
        // staying two units.
        EXPECT_EQ(converted.size(), static_cast<qsizetype>(text.size()));
        EXPECT_EQ(toU16String(converted), text);
    }
    EXPECT_EQ(toQString(std::string_view("\xD0\xB6 ok")), QString::fromUtf16(u"ж ok"));
    EXPECT_EQ(toQString(std::string("x\0y", 3)).size(), 3) << "an embedded zero is text too";
}

TEST(QtConversionsTest, PicturesAndImagesShareTheirPixels)
{
    Picture picture;
    picture.width = 2;
    picture.height = 2;
    picture.pixels = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456 };
    const QImage image = toQImage(picture);
    ASSERT_FALSE(image.isNull());
    // Equal bit pointers show the image wraps the picture's buffer, so the picture must outlive
    // it.
    EXPECT_EQ(image.constBits(), reinterpret_cast<const uchar*>(picture.pixels.data())) << "no copy";
    EXPECT_EQ(image.pixel(1, 1), 0xFF123456u);

    const Picture back = toPicture(image);
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, picture.pixels);

    QImage translucent(1, 1, QImage::Format_ARGB32);
    translucent.setPixel(0, 0, qRgba(10, 20, 30, 255));
    // 10, 20 and 30 come back as 0x0A, 0x14 and 0x1E in a 0xAARRGGBB word, with alpha kept.
    EXPECT_EQ(toPicture(translucent).pixels, (std::vector<std::uint32_t> { 0xFF0A141Eu }));

    Picture shortOfPixels;
    shortOfPixels.width = 3;
    shortOfPixels.height = 3;
    shortOfPixels.pixels.assign(4, 0);
    // Three by three needs nine pixels but only four are given, so no image is made.
    EXPECT_TRUE(toQImage(shortOfPixels).isNull());
    EXPECT_TRUE(toQImage(Picture {}).isNull());
}

}
}
