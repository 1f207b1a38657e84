#include "shell/BarIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <span>
#include <vector>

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

// The rendered PNG files of an icon, each decoded when first asked for: a
// bar shows one size on a screen, and the start-up decodes that one alone.
// Sizes and modes come as Qt's own engine for pixmaps gives them: the best
// rendered size (the smallest that covers the size asked for, else the
// largest) scaled down to fit, and any mode but Normal made by the style.
class RenderedIconEngine final : public QIconEngine {
public:
    RenderedIconEngine(QString name, std::span<const int> sizes)
        : m_name(std::move(name))
        , m_sizes(sizes.begin(), sizes.end())
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize pixels = rect.size() * painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(pixels, mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap pixmap = rendered(bestSize(size));
        const QSize fitted = fittedSize(pixmap.size(), size);
        if (pixmap.size() != fitted)
            pixmap = pixmap.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && !pixmap.isNull()) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            if (!generated.isNull())
                pixmap = generated;
        }
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int best = bestSize(size);
        return fittedSize(QSize(best, best), size);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int size : m_sizes)
            sizes.append(QSize(size, size));
        return sizes;
    }

    QIconEngine* clone() const override { return new RenderedIconEngine(*this); }
    QString key() const override { return QStringLiteral("zelbo-rendered"); }

private:
    int bestSize(const QSize& size) const
    {
        const int wanted = std::max(size.width(), size.height());
        for (int rendered : m_sizes) {
            if (rendered >= wanted)
                return rendered;
        }
        return m_sizes.back();
    }

    static QSize fittedSize(QSize actual, const QSize& size)
    {
        if (!actual.isNull() && (actual.width() > size.width() || actual.height() > size.height()))
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap rendered(int size)
    {
        auto found = m_decoded.find(size);
        if (found == m_decoded.end())
            found = m_decoded.emplace(size, readPng(QStringLiteral(":/icons/png/%1-%2.png").arg(m_name).arg(size))).first;
        return found->second;
    }

    QString m_name;
    std::vector<int> m_sizes; // ascending
    std::map<int, QPixmap> m_decoded;
};

QIcon renderedIcon(const QString& name, std::span<const int> sizes)
{
    return QIcon(new RenderedIconEngine(name, sizes));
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
