#include "shell/BarIcons.h"

#include <QImageReader>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

namespace zelbo {

namespace {

constexpr int BarSizes[] = { 16, 24, 32, 48 };
constexpr int WindowSizes[] = { 16, 32, 64, 128 };

QPixmap readPng(const QString& path)
{
    QImageReader reader(path, "png");
    // Told the format, the reader uses its own PNG decoder; guessing would
    // load every image format plugin to ask each first.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// Whether `logical` pixels at the ratio come to a whole size among `rendered`.
bool rendered(std::initializer_list<int> logical, qreal devicePixelRatio, std::span<const int> sizes)
{
    return std::all_of(logical.begin(), logical.end(), [&](int size) {
        const qreal pixels = size * devicePixelRatio;
        return pixels == std::floor(pixels) && std::find(sizes.begin(), sizes.end(), static_cast<int>(pixels)) != sizes.end();
    });
}

QIcon renderedIcon(const QString& name, std::span<const int> sizes)
{
    QIcon icon;
    for (int size : sizes)
        icon.addPixmap(readPng(QStringLiteral(":/icons/png/%1-%2.png").arg(name).arg(size)));
    return icon;
}

QIcon svgIcon(const QString& name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

}

QIcon barIcon(const QString& name, int logicalSize, qreal devicePixelRatio)
{
    if (!rendered({ logicalSize }, devicePixelRatio, BarSizes))
        return svgIcon(name);
    return renderedIcon(name, BarSizes);
}

QIcon readerWindowIcon(qreal devicePixelRatio)
{
    const QString name = QStringLiteral("zelbo-reader");
    // The window system is given the icon at the four sizes of WindowSizes,
    // each asked for at the screen's ratio.
    if (!rendered({ 16, 32, 64, 128 }, devicePixelRatio, WindowSizes))
        return svgIcon(name);
    return renderedIcon(name, WindowSizes);
}

}
