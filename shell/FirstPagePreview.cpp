/*
 * Paints the first page of a book from a read of its first bytes. A ReadingView measures on a
 * one-pixel image that carries the primary screen's resolution, and then takes the preview's book.
 * The page is painted into a fresh image at `pixelRatio` only when the formatted page range passes
 * BookPreview::showsAsWhole. Colours are reloaded from the settings before any painting.
 */
#include "shell/FirstPagePreview.h"

#include "layout/DisplaySettings.h"
#include "layout/PageScene.h"
#include "layout/ReadingView.h"
#include "qt/QtDrawDevice.h"
#include "reading/Book.h"
#include "reading/BookPreview.h"
#include "view/ReaderContext.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace zelbo {

QImage firstPagePreview(ReaderContext& context, const std::string& path, QSize size, qreal pixelRatio)
{
    if (size.isEmpty())
        return {};
    std::unique_ptr<BookPreview> preview = BookPreview::open(context, path, context.indexCache, PreviewLimits {});
    if (!preview)
        return {};

    // Measured as the reader view measures: on an image of the screen's
    // resolution.
    QImage measureImage(1, 1, QImage::Format_RGB32);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Dots per inch become dots per metre: 96 / 0.0254 is 3779.5, which rounds to 3780.
        int dotsPerMeter = static_cast<int>(std::lround(screen->logicalDotsPerInchX() / 0.0254));
        measureImage.setDotsPerMeterX(dotsPerMeter);
        measureImage.setDotsPerMeterY(dotsPerMeter);
    }
    QPainter measurePainter(&measureImage);
    QtDrawDevice measureDevice(measurePainter);
    context.colors.load(context.settings);

    QImage page;
    {
        // Goes before the preview, whose context its book reads with.
        ReadingView model(context.fonts, measureDevice, DisplaySettings::read(context.settings));
        model.resize(size.width(), size.height());
        model.attachBook(preview->takeBook());
        const PageFormatter* formatter = model.formatter();
        // No formatter, or a first page the preview cannot vouch for, gives a null image.
        if (!formatter || !BookPreview::showsAsWhole(*model.book(), formatter->start(), formatter->end()))
            return {};

        page = QImage(size * pixelRatio, QImage::Format_RGB32);
        page.setDevicePixelRatio(pixelRatio);
        QPainter painter(&page);
        QtDrawDevice device(painter);
        DrawContext drawContext(context.fonts, device);
        PageScene scene = sceneOf(model);
        // The preview holds only the book's first bytes, so its progress would not match the whole
        // book's.
        scene.progressKnown = false;
        paintPage(drawContext, model.geometry(), context.colors, scene, Rect { 0, 0, size.width(), size.height() });
    }
    // The painter is ended only after the block, since the model that measured through it lives
    // until then.
    measurePainter.end();
    return page;
}

}
