/*
 * sceneOf copies from a reading view what one paint needs. paintPage works in page coordinates: it
 * turns the window's update rectangle into a page rectangle and paints through a PagePainter in a
 * fixed order. First come the columns that meet the update, then the leftover width, then the
 * status strip, then the entry box, and last the popup, so the popup covers whatever lies under
 * it. Bookmark marks reach the columns only when progress is shown and the file state reports a
 * bookmark between the page's start and end.
 */
#include "layout/PageScene.h"

#include "layout/PageFormatter.h"
#include "layout/PagePainter.h"
#include "layout/ReadingView.h"
#include "layout/StatusLine.h"
#include "reading/FileState.h"

#include <algorithm>

namespace zelbo {

PageScene sceneOf(const ReadingView& view)
{
    PageScene scene;
    scene.formatter = view.formatter();
    scene.book = view.book();
    scene.fileState = view.fileState();
    scene.margin = view.settings().margins;
    scene.showProgress = view.settings().showProgress;
    scene.entryBox = view.entryBoxRect();
    return scene;
}

void paintPage(DrawContext& context, const PageGeometry& geometry, const ColorTable& colors, const PageScene& scene,
    const Rect& update)
{
    if (update.isEmpty())
        return;
    const Rect pageUpdate = geometry.screenRectToPage(update);
    PagePainter painter(context, geometry, colors);

    const PageFormatter* formatter = scene.formatter;
    // When this is false, paintColumn gets a null file state, so it has no source for marks on
    // this page.
    const bool marks = scene.showProgress && scene.fileState && formatter
        && scene.fileState->bookmarkBetween(formatter->start(), formatter->end());
    // With progress shown, the columns stop StatusStripHeight above the page bottom, leaving the
    // strip painted below them.
    const std::int32_t columnBottom = scene.showProgress ? geometry.pageHeight - StatusStripHeight : geometry.pageHeight;
    // At least one column, so a geometry with zero columns still paints column 0. The leftover
    // rectangle then starts at one columnWidth.
    const std::int32_t columns = std::max(geometry.columns, 1);
    for (std::int32_t k = 0; k < columns; ++k) {
        Rect column { k * geometry.columnWidth, 0, (k + 1) * geometry.columnWidth, columnBottom };
        if (!column.intersects(pageUpdate))
            continue;
        ColumnLines lines;
        if (formatter) {
            lines.lines = formatter->columnLines(k);
            const auto& all = formatter->lines();
            // The index in the formatter's flat line list just past column k's lines. This is the
            // next column's first line or the sentinel, and it is null when that index is past the
            // list.
            auto after = static_cast<std::size_t>(formatter->columnStart(k) + formatter->linesPerColumn(k));
            lines.next = after < all.size() ? &all[after] : nullptr;
        }
        painter.paintColumn(pageUpdate, column, lines, scene.margin, scene.book, marks ? scene.fileState : nullptr);
    }
    // The pixels a page width not divisible by the columns leaves over.
    Rect rest { columns * geometry.columnWidth, 0, geometry.pageWidth, columnBottom };
    if (!rest.isEmpty() && rest.intersects(pageUpdate))
        painter.fillRect(rest, colors.color(ColorTable::Background));

    Rect strip { 0, geometry.pageHeight - StatusStripHeight, geometry.pageWidth, geometry.pageHeight };
    // A preview with unknown progress gets a blank strip in the background colour instead of the
    // status line.
    if (scene.showProgress && !scene.progressKnown && strip.intersects(pageUpdate)) {
        painter.fillRect(strip, colors.color(ColorTable::Background));
    } else if (scene.showProgress && strip.intersects(pageUpdate)) {
        StatusLine status;
        status.clockEnable = scene.clockEnable;
        status.clockAreaWidth = scene.clockAreaWidth;
        status.source = scene.status;
        // Without a formatter or book the status line is painted unmeasured, from its defaults.
        if (formatter && scene.book)
            status.measure(*scene.book, formatter->start(), formatter->end(), scene.fileState);
        paintStatusLine(painter, strip, status);
    }
    if (scene.entryBoxVisible && scene.entryBox.intersects(pageUpdate))
        painter.paintEntryBox(scene.entryBox, scene.entryText);
    if (scene.popupVisible && scene.popup.intersects(pageUpdate))
        painter.paintPopup(scene.popup, scene.popupLines, scene.book);
}

}
