// zelbo render: the reader's painting offscreen, in every orientation.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTransform>

#include <set>

namespace zelbo {
namespace {

class RenderCommandTest : public ::testing::Test {
protected:
    test::CommandResult render(const std::filesystem::path& book, const std::string& arguments)
    {
        return test::runCommand("QT_QPA_PLATFORM=offscreen '" + test::builtProgram("zelbo").string() + "' render '"
            + book.string() + "' " + arguments + " 2>&1");
    }

    test::TemporaryFolder folder;
};

// The share of pixels two images of one size have in common.
double sameShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 0;
    std::int64_t same = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            same += a.pixel(x, y) == b.pixel(x, y) ? 1 : 0;
    }
    return static_cast<double>(same) / (static_cast<double>(a.width()) * a.height());
}

// The share of pixels darker than mid grey.
double darkShare(const QImage& image)
{
    std::int64_t dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return static_cast<double>(dark) / (static_cast<double>(image.width()) * image.height());
}

// Whether two images of one size differ anywhere above their bottom `skip`
// rows (where the clock may have moved on between two renders).
bool sameAbove(const QImage& a, const QImage& b, int skip)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height() - skip; ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
        }
    }
    return true;
}

TEST_F(RenderCommandTest, TheFourOrientationsAreTurnsOfOnePage)
{
    ZELBO_CORPUS_FILE(book, "fb2/bulgakov_zapiski_yunogo_vracha.fb2");
    // At 2 device pixels per page pixel too, as on a screen scaled by 2.
    for (int scale : { 1, 2 }) {
        std::map<int, QImage> images;
        for (int rotation : { 0, 900, 1800, 2700 }) {
            const char* size = rotation == 0 || rotation == 1800 ? "320x240" : "240x320";
            auto out = folder / ("page" + std::to_string(rotation) + "x" + std::to_string(scale) + ".png");
            auto result = render(book, "-o '" + out.string() + "' --size " + size + " --rotate "
                    + std::to_string(rotation) + " --from 10:0 --scale " + std::to_string(scale));
            ASSERT_EQ(result.status, 0) << result.output;
            EXPECT_NE(result.output.find(out.string()), std::string::npos);
            images[rotation] = QImage(QString::fromStdString(out.string())).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(images[rotation].isNull());
        }
        const QImage& upright = images[0];
        ASSERT_EQ(upright.size(), QSize(320 * scale, 240 * scale));
        // A page with text on it, not a blank one.
        EXPECT_GT(darkShare(upright), 0.02) << scale;
        QImage blank(upright.size(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        ASSERT_LT(sameShare(upright, blank), 0.95);

        for (int rotation : { 900, 1800, 2700 }) {
            // The page turns counter-clockwise; Qt's angles turn clockwise.
            QImage back = images[rotation].transformed(QTransform().rotate(rotation / 10.0));
            EXPECT_TRUE(sameAbove(upright, back, 10 * scale)) << rotation << " at " << scale;
            EXPECT_GE(sameShare(upright, back), 0.99) << rotation << " at " << scale;
        }
    }
}

// On a screen scaled by 2 the glyphs are drawn at twice the size, not drawn
// at 1 and blown up into blocks of 2 x 2 pixels; lines stay a page pixel wide.
TEST_F(RenderCommandTest, TextIsDrawnWithTheDevicesPixels)
{
    ZELBO_CORPUS_FILE(book, "fb2/bulgakov_zapiski_yunogo_vracha.fb2");
    std::map<int, QImage> images;
    for (int scale : { 1, 2 }) {
        auto out = folder / ("scaled" + std::to_string(scale) + ".png");
        auto result = render(book, "-o '" + out.string() + "' --from 10:0 --scale " + std::to_string(scale));
        ASSERT_EQ(result.status, 0) << result.output;
        images[scale] = QImage(QString::fromStdString(out.string())).convertToFormat(QImage::Format_RGB32);
    }
    const QImage& page = images[2];
    ASSERT_EQ(page.size(), QSize(480, 640));

    // Of the 2 x 2 blocks with ink above the status line, most are not one
    // colour, and the edges of the glyphs have many shades of grey.
    int inked = 0, mixed = 0;
    std::set<int> greys;
    for (int y = 0; y + 1 < page.height() - 20; y += 2) {
        for (int x = 0; x + 1 < page.width(); x += 2) {
            const QRgb block[4] = { page.pixel(x, y), page.pixel(x + 1, y), page.pixel(x, y + 1),
                page.pixel(x + 1, y + 1) };
            bool ink = false;
            for (QRgb pixel : block) {
                ink = ink || pixel != qRgb(255, 255, 255);
                if (qGray(pixel) > 0 && qGray(pixel) < 255)
                    greys.insert(qGray(pixel));
            }
            if (!ink)
                continue;
            ++inked;
            mixed += (block[0] != block[1] || block[0] != block[2] || block[0] != block[3]) ? 1 : 0;
        }
    }
    ASSERT_GT(inked, 1000);
    EXPECT_GT(static_cast<double>(mixed) / inked, 0.3) << mixed << " of " << inked;
    EXPECT_GT(greys.size(), 2u);

    // The page is laid out as at 1: the status line's gauge is the one of the
    // page at 1, each of its pixels a block of 2 x 2.
    const QImage& small = images[1];
    for (int y = small.height() - 6; y < small.height(); ++y) {
        for (int x = 0; x < 150; ++x) {
            for (int d = 0; d < 4; ++d)
                ASSERT_EQ(page.pixel(2 * x + d % 2, 2 * y + d / 2), small.pixel(x, y)) << x << "," << y;
        }
    }
}

// Pages of War and Peace around its page 126 whose lines fill the text area
// to its last pixel: in every orientation the last line ends above the
// status strip and the page number that rises 4 pixels above it, so the 4
// rows above the strip, left of the page number, hold no ink.
TEST_F(RenderCommandTest, TheLastLineEndsAboveTheStatusStripInEveryOrientation)
{
    ZELBO_CORPUS_FILE(book, "fb2/tolstoy_voina_i_mir_kniga1.fb2");
    constexpr int Pages = 4;
    for (int rotation : { 900, 2700, 0, 1800 }) {
        // 706 pixels of page height: the 700 that the strip's 6 once left are
        // 50 lines of the 14-pixel default font.
        const bool landscape = rotation == 900 || rotation == 2700;
        auto out = folder / ("full" + std::to_string(rotation) + ".png");
        auto result = render(book, "-o '" + out.string() + "' --size " + (landscape ? "706x600" : "600x706")
                + " --rotate " + std::to_string(rotation) + " --from 1280:0 --pages " + std::to_string(Pages));
        ASSERT_EQ(result.status, 0) << result.output;
        int nearTheBand = 0;
        for (int page = 1; page <= Pages; ++page) {
            const auto path = page == 1 ? out : folder / ("full" + std::to_string(rotation) + "-" + std::to_string(page) + ".png");
            QImage image = QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(image.isNull()) << path;
            // Turned back upright: 600 wide, 706 high.
            image = image.transformed(QTransform().rotate(rotation / 10.0));
            ASSERT_EQ(image.size(), QSize(600, 706));
            const int strip = image.height() - 6;
            auto inked = [&](int y) {
                int count = 0;
                for (int x = 0; x < image.width() - 100; ++x)
                    count += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
                return count;
            };
            for (int y = strip - 4; y < strip; ++y)
                EXPECT_EQ(inked(y), 0) << "row " << y << " of page " << page << " turned " << rotation;
            // The text comes down to the band: the test would see a line there.
            for (int y = strip - 10; y < strip - 4; ++y)
                nearTheBand += inked(y) > 0 ? 1 : 0;
        }
        EXPECT_GT(nearTheBand, 0) << rotation;
    }
}

TEST_F(RenderCommandTest, PicturesTurnWithThePage)
{
    // A picture twice as wide as high, red on the left and blue on the right.
    QImage picture(100, 50, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, x < 50 ? 0xFFFF0000 : 0xFF0000FF);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    auto book = folder / "picture.fb2";
    test::writeFileBytes(book,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
        "<body><section><p>Before the picture.</p><image l:href=\"#p.png\"/><p>After it.</p></section></body>"
        "<binary id=\"p.png\" content-type=\"image/png\">"
            + png.toBase64().toStdString() + "</binary></FictionBook>");

    std::map<int, QImage> images;
    for (int rotation : { 0, 900, 1800, 2700 }) {
        const char* size = rotation == 0 || rotation == 1800 ? "320x240" : "240x320";
        auto out = folder / ("picture" + std::to_string(rotation) + ".png");
        auto result = render(book, "-o '" + out.string() + "' --size " + size + " --rotate " + std::to_string(rotation));
        ASSERT_EQ(result.status, 0) << result.output;
        images[rotation] = QImage(QString::fromStdString(out.string())).convertToFormat(QImage::Format_RGB32);
    }
    // The whole picture is on the upright page: both halves, in their places.
    const QImage& upright = images[0];
    int red = 0, blue = 0;
    for (int y = 0; y < upright.height(); ++y) {
        for (int x = 0; x < upright.width(); ++x) {
            red += upright.pixel(x, y) == 0xFFFF0000 ? 1 : 0;
            blue += upright.pixel(x, y) == 0xFF0000FF ? 1 : 0;
        }
    }
    EXPECT_EQ(red, 2500);
    EXPECT_EQ(blue, 2500);
    for (int rotation : { 900, 1800, 2700 }) {
        QImage back = images[rotation].transformed(QTransform().rotate(rotation / 10.0));
        EXPECT_GE(sameShare(upright, back), 0.98) << rotation;
    }
}

TEST_F(RenderCommandTest, OnePngPerPageAfterTheFirst)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Paragraph " + std::to_string(i) + " of a book long enough for three pages at least.\n";
    auto book = folder / "pages.txt";
    test::writeFileBytes(book, text);
    auto result = render(book, "-o '" + (folder / "out.png").string() + "' --size 200x150 --pages 3");
    ASSERT_EQ(result.status, 0) << result.output;
    for (const char* name : { "out.png", "out-2.png", "out-3.png" }) {
        QImage page(QString::fromStdString((folder / name).string()));
        EXPECT_EQ(page.size(), QSize(200, 150)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "out-4.png"));
    EXPECT_NE(QImage(QString::fromStdString((folder / "out.png").string())),
        QImage(QString::fromStdString((folder / "out-2.png").string())));
}

TEST_F(RenderCommandTest, BadArgumentsAndBooksFailClearly)
{
    auto book = folder / "small.txt";
    test::writeFileBytes(book, "text\n");
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        { "", 2 }, // no -o
        { "-o x.png --rotate 450", 2 },
        { "-o x.png --size 0x10", 2 },
        { "-o x.png --from 1", 2 },
        { "-o x.png --pages 0", 2 },
        { "-o x.png --colour red", 2 },
        { "-o x.png --scale 0.5", 2 },
        { "-o x.png --scale 2x", 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(book, c.arguments).status, c.status) << c.arguments;
    auto missing = render(folder / "missing.fb2", "-o '" + (folder / "m.png").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("Can't open file"), std::string::npos);
}

}
}
