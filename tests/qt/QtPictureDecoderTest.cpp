/*
 * Feeds encoded pictures to QtPictureDecoder and checks the Picture it returns. A picture is
 * scaled down to fit a box but never enlarged, turned with the page and flattened onto white where
 * transparent. Damaged, refused or oversized input gives null. Most cases start from halves,
 * written by Qt through encode or by hand through gifOf.
 */
#include "qt/QtPictureDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QImage>

#include <gtest/gtest.h>

#include <zlib.h>

namespace zelbo {
namespace {

constexpr std::uint32_t Red = 0xFFFF0000;
constexpr std::uint32_t Blue = 0xFF0000FF;
constexpr std::uint32_t White = 0xFFFFFFFF;

// A picture 40 by 20 whose left half is red and right half blue.
QImage halves()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 20 ? Red : Blue);
    }
    return image;
}

std::vector<unsigned char> encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    // A failed save fails the test but still returns whatever bytes were written.
    return { bytes.begin(), bytes.end() };
}

// Qt writes no GIF, so the test writes one: two palette colours and LZW codes
// of 3 bits, kept at 3 bits by a clear code before every pair of pixels.
std::vector<unsigned char> gifOf(const QImage& image)
{
    std::vector<unsigned char> out { 'G', 'I', 'F', '8', '9', 'a' };
    auto word = [&out](int value) {
        out.push_back(static_cast<unsigned char>(value & 0xFF));
        out.push_back(static_cast<unsigned char>(value >> 8));
    };
    word(image.width());
    word(image.height());
    out.insert(out.end(), { 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF }); // palette: red, blue
    out.push_back(',');
    word(0);
    word(0);
    word(image.width());
    word(image.height());
    out.insert(out.end(), { 0, 2 }); // no local palette; LZW minimum code size 2

    std::vector<int> codes;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // After a clear the next free code is 6. The second pixel takes it, and a third would
            // push the next code to 8, which needs 4 bits.
            if (count++ % 2 == 0)
                codes.push_back(4); // clear
            codes.push_back(image.pixel(x, y) == Red ? 0 : 1);
        }
    }
    codes.push_back(5); // end
    std::vector<unsigned char> data;
    unsigned bits = 0;
    int held = 0;
    for (int code : codes) {
        // Codes are packed from the low bit up, and each full byte leaves bits as soon as 8 are
        // held.
        bits |= static_cast<unsigned>(code) << held;
        for (held += 3; held >= 8; held -= 8, bits >>= 8)
            data.push_back(static_cast<unsigned char>(bits & 0xFF));
    }
    if (held > 0)
        data.push_back(static_cast<unsigned char>(bits & 0xFF));
    // Data goes out in sub-blocks of at most 255 bytes, each led by its size; a zero-size block
    // and ';' then close the image and the file.
    for (std::size_t i = 0; i < data.size(); i += 255) {
        std::size_t size = std::min<std::size_t>(255, data.size() - i);
        out.push_back(static_cast<unsigned char>(size));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + size));
    }
    out.insert(out.end(), { 0, ';' });
    return out;
}

std::uint32_t pixel(const Picture& picture, int x, int y)
{
    // Rows are stored one after another with no padding.
    return picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
}

// Colour channels within a tolerance, for lossy formats.
bool near(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int da = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        // Only the three low bytes are compared, each within 40; alpha is ignored.
        if (da < -40 || da > 40)
            return false;
    }
    return true;
}

TEST(QtPictureDecoderTest, DecodesEachFormatScaledToFitWithoutEnlarging)
{
    QtPictureDecoder decoder;
    for (const char* format : { "PNG", "JPG", "GIF" }) {
        auto bytes = std::string_view(format) == "GIF" ? gifOf(halves()) : encode(halves(), format, 95);
        // The PNG and GIF bytes are labelled JPEG here, so decoding can't depend on that type. The
        // 20 by 100 box halves 40 by 20 to 20 by 10, keeping the shape.
        auto fitted = decoder.decode(bytes, "image/jpeg", 20, 100, 0);
        ASSERT_TRUE(fitted) << format;
        EXPECT_EQ(fitted->width, 20) << format;
        EXPECT_EQ(fitted->height, 10) << format;
        EXPECT_TRUE(near(pixel(*fitted, 2, 5), Red)) << format;
        EXPECT_TRUE(near(pixel(*fitted, 17, 5), Blue)) << format;

        // A 400 by 400 box would enlarge it, so it stays 40 by 20, which is 800 pixels.
        auto whole = decoder.decode(bytes, "image/png", 400, 400, 0);
        ASSERT_TRUE(whole) << format;
        EXPECT_EQ(whole->width, 40) << format;
        EXPECT_EQ(whole->height, 20) << format;
        EXPECT_EQ(whole->pixels.size(), 800u);
    }
}

TEST(QtPictureDecoderTest, TurnsThePictureWithThePage)
{
    // Where the red (left) half of the picture lands in the bitmap.
    struct Case {
        int orientation;
        int width;
        int height;
        std::pair<int, int> redAt;
        std::pair<int, int> blueAt;
    };
    // Width and height swap at 900 and 2700. 1800 puts red on the right, and 2700 turns the left
    // column to the top.
    const Case cases[] = {
        { 0, 40, 20, { 0, 0 }, { 39, 19 } },
        { 900, 20, 40, { 0, 39 }, { 19, 0 } }, // left column at the bottom
        { 1800, 40, 20, { 39, 0 }, { 0, 19 } },
        { 2700, 20, 40, { 19, 0 }, { 0, 39 } },
    };
    QtPictureDecoder decoder;
    auto bytes = encode(halves(), "PNG");
    for (const auto& c : cases) {
        auto picture = decoder.decode(bytes, "image/png", 100, 100, c.orientation);
        ASSERT_TRUE(picture) << c.orientation;
        EXPECT_EQ(picture->width, c.width) << c.orientation;
        EXPECT_EQ(picture->height, c.height) << c.orientation;
        EXPECT_EQ(pixel(*picture, c.redAt.first, c.redAt.second), Red) << c.orientation;
        EXPECT_EQ(pixel(*picture, c.blueAt.first, c.blueAt.second), Blue) << c.orientation;
    }
}

TEST(QtPictureDecoderTest, FlattensTransparencyOntoWhite)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(1, 1, Red);
    // A 10 by 10 box leaves the 4 by 4 picture at its own size, so pixels are read in place.
    auto picture = QtPictureDecoder().decode(encode(image, "PNG"), "image/png", 10, 10, 0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixel(*picture, 0, 0), White);
    EXPECT_EQ(pixel(*picture, 1, 1), Red);
}

TEST(QtPictureDecoderTest, DamagedOrForeignDataGivesNothing)
{
    QtPictureDecoder decoder;
    auto png = encode(halves(), "PNG");
    std::vector<unsigned char> truncated(png.begin(), png.begin() + 30);
    // BMP is a picture Qt can read, yet the decoder must still give nothing for it.
    const std::vector<unsigned char> inputs[] = {
        {},
        { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' },
        truncated,
        encode(halves(), "BMP"),
    };
    for (const auto& bytes : inputs)
        EXPECT_EQ(decoder.decode(bytes, "image/png", 100, 100, 0), nullptr) << bytes.size();
    // A zero maximum width gives nothing rather than an empty picture.
    EXPECT_EQ(decoder.decode(png, "image/png", 0, 100, 0), nullptr);
}

TEST(QtPictureDecoderTest, PicturesClaimingHugeSizesGiveNothingWithoutBeingDecoded)
{
    // Small files whose headers claim 30000 by 30000 pixels: 3.6 GB decoded.
    auto bigEndian = [](std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
    };
    auto png = encode(halves(), "PNG");
    // In a PNG the first chunk's width and height sit big-endian at 16 and 20. Its checksum at 29
    // covers the type and the 13 data bytes from 12.
    bigEndian(png, 16, 30000);
    bigEndian(png, 20, 30000);
    // The header's checksum covers its type and fields.
    bigEndian(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    auto gif = gifOf(halves());
    // Following gifOf's layout, the screen width and height are at 6 and 8. The image's width and
    // height are at 24 and 26, after the 7-byte screen block, the 6-byte palette, ',' and two
    // position words.
    for (std::size_t at : { std::size_t { 6 }, std::size_t { 8 }, std::size_t { 6 + 7 + 6 + 5 }, std::size_t { 6 + 7 + 6 + 7 } }) {
        gif[at] = 30000 & 0xFF;
        gif[at + 1] = 30000 >> 8;
    }
    QtPictureDecoder decoder;
    for (const auto* bytes : { &png, &gif }) {
        QImageReader reader;
        QByteArray data(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
        QBuffer buffer(&data);
        reader.setDevice(&buffer);
        // The reader takes the size from the header alone, so this checks the patches before the
        // decoder is tried.
        EXPECT_EQ(reader.size(), QSize(30000, 30000)) << "the header was not patched right";
        EXPECT_EQ(decoder.decode(*bytes, "image/png", 600, 800, 0), nullptr) << bytes->size();
    }
}

}
}
