#include "shell/BarIcons.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace zelbo {
namespace {

QImage image(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon svg(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

const char* const BarIconNames[] = { "tools", "options", "back", "forward", "contents", "bookmark", "find",
    "findnext", "copy" };

// The PNG files are the SVG icons as the SVG engine draws them, pixel for
// pixel, at every size rendered: an SVG changed without running
// tools/scripts/render-bar-icons.sh fails here.
TEST(BarIconsTest, RenderedIconsAreTheirSvgsPixelForPixel)
{
    for (const char* name : BarIconNames) {
        for (int size : { 16, 24, 32, 48 }) {
            const QIcon icon = barIcon(QLatin1String(name), size, 1.0);
            for (auto mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active }) {
                const QImage rendered = image(icon, size, mode);
                ASSERT_EQ(rendered.size(), QSize(size, size)) << name << " " << size;
                EXPECT_EQ(rendered, image(svg(name), size, mode)) << name << " " << size << " " << mode;
            }
        }
    }
    const QIcon window = readerWindowIcon(1.0);
    for (int size : { 16, 32, 64, 128 })
        EXPECT_EQ(image(window, size), image(svg("zelbo-reader"), size)) << size;
}

// Sizes that were not rendered come from the SVG, drawn at that size.
TEST(BarIconsTest, SizesNotRenderedAreDrawnFromTheSvg)
{
    struct Case {
        int logicalSize;
        qreal ratio;
    };
    const Case cases[] = { { 20, 1.0 }, { 16, 1.25 }, { 24, 1.5 }, { 24, 3.0 } };
    for (const auto& c : cases) {
        const QIcon icon = barIcon(QStringLiteral("back"), c.logicalSize, c.ratio);
        const int pixels = qRound(c.logicalSize * c.ratio);
        EXPECT_EQ(image(icon, pixels), image(svg("back"), pixels)) << c.logicalSize << " " << c.ratio;
    }
    for (qreal ratio : { 1.5, 2.0 }) {
        const QIcon icon = readerWindowIcon(ratio);
        EXPECT_EQ(image(icon, 256), image(svg("zelbo-reader"), 256)) << ratio;
    }
}

}
}
