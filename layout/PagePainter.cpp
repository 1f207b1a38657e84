#include "layout/PagePainter.h"

#include "reading/Book.h"
#include "document/Paragraph.h"
#include "layout/PageFormatter.h"
#include "layout/ReadingView.h"
#include "layout/StatusLine.h"
#include "reading/FileState.h"

#include <algorithm>
#include <numeric>

namespace zelbo {

namespace {

// The bottom pixels of the page that belong to the status line.
constexpr std::int32_t StatusHeight = 6;

// A page corner (not a pixel) to the window corner it turns into. Text is
// placed by the corner of its character cell, so it must turn as a corner to
// land on exactly the pixels the turned page shows.
Point cornerToScreen(const PageGeometry& geometry, Point page)
{
    const std::int32_t w = geometry.clientRect.right;
    const std::int32_t h = geometry.clientRect.bottom;
    switch (geometry.orientation) {
    case 900:
        return { page.y, h - page.x };
    case 1800:
        return { w - page.x, h - page.y };
    case 2700:
        return { w - page.y, page.x };
    default:
        return page;
    }
}

std::int32_t sumOf(const SharedArray<std::int32_t>& advances, std::int32_t from, std::int32_t count)
{
    from = std::clamp<std::int32_t>(from, 0, static_cast<std::int32_t>(advances.size()));
    std::int32_t to = std::clamp<std::int32_t>(from + count, from, static_cast<std::int32_t>(advances.size()));
    return std::accumulate(advances.begin() + from, advances.begin() + to, 0);
}

}

PagePainter::PagePainter(DrawContext& context, const PageGeometry& geometry, const ColorTable& colors)
    : m_context(context)
    , m_geometry(geometry)
    , m_colors(colors)
{
}

void PagePainter::drawTextAt(std::int32_t x, std::int32_t y, const Rect& pageRect, const char16_t* text,
    std::int32_t count, const std::int32_t* advances, bool opaque)
{
    Rect screen = m_geometry.rectToScreen(pageRect);
    Point at = cornerToScreen(m_geometry, { x, y });
    if (!text)
        count = 0;
    if (!text && (!opaque || pageRect.isEmpty()))
        return;
    m_context.device().textOut(at.x, at.y, screen, text, count, advances, opaque);
}

void PagePainter::drawSegment(Point a, Point b)
{
    const Point points[2] = { m_geometry.pageToScreen(a), m_geometry.pageToScreen(b) };
    m_context.device().polyline(points);
}

void PagePainter::drawPolyline(std::span<const Point> points)
{
    std::vector<Point> screen;
    screen.reserve(points.size());
    for (Point point : points)
        screen.push_back(m_geometry.pageToScreen(point));
    m_context.device().polyline(screen);
}

void PagePainter::drawPictureStrip(const Picture& bitmap, std::int32_t x, std::int32_t y, std::int32_t stripHeight,
    std::int32_t pictureWidth, std::int32_t pictureHeight, std::int32_t sourceY)
{
    if (stripHeight <= 0 || pictureWidth <= 0)
        return;
    Rect destination = m_geometry.rectToScreen({ x, y, x + pictureWidth, y + stripHeight });
    std::int32_t sourceX = 0;
    std::int32_t sourceRow = sourceY;
    switch (m_geometry.orientation) {
    case 900:
        sourceX = sourceY;
        sourceRow = 0;
        break;
    case 1800:
        sourceRow = pictureHeight - sourceY - stripHeight;
        break;
    case 2700:
        sourceX = pictureHeight - sourceY - stripHeight;
        sourceRow = 0;
        break;
    default:
        break;
    }
    m_context.device().drawPicture(bitmap, destination, sourceX, sourceRow);
}

void PagePainter::paintColumn(const Rect& update, const Rect& column, const ColumnLines& lines, std::int32_t margin,
    Book* book, const FileState* marks)
{
    m_context.setTextColor(m_colors.color(ColorTable::Text));
    m_context.setBackColor(m_colors.color(ColorTable::Background));

    std::int32_t y = column.top;
    for (const LayoutLine& line : lines.lines) {
        Rect lineRect { column.left, y, column.right, y + line.height };
        if (lineRect.intersects(update)) {
            const std::int32_t x = margin + line.x;
            if (line.flags & LineFlag::PictureStrip) {
                PictureRef picture;
                bool shown = book && line.pictureId
                    && book->document().getPicture(line.pictureId, 0, line.ascent, line.pictureMaxHeight,
                        m_geometry.orientation, picture)
                    && picture.bitmap;
                if (shown) {
                    if (x != 0)
                        fillRect({ lineRect.left, lineRect.top, lineRect.left + x, lineRect.bottom });
                    fillRect({ lineRect.left + x + picture.width, lineRect.top, lineRect.right, lineRect.bottom });
                    drawPictureStrip(*picture.bitmap, lineRect.left + x, y, line.height, picture.width,
                        picture.height, line.sourceY);
                } else {
                    fillRect(lineRect);
                }
            } else if (line.flags & LineFlag::PlainLine) {
                m_context.selectRelativeFont(0, 0, false);
                std::int32_t fontAscent = m_context.lineMetrics().ascent;
                drawTextAt(lineRect.left + x, y + line.ascent - fontAscent, lineRect, line.text.data(), line.length(),
                    line.advances.data(), true);
            } else {
                paintLine(lineRect, x, line);
            }
        }
        y += line.height;
    }
    fillRect({ column.left, y, column.right, column.bottom });

    if (!marks || lines.lines.empty())
        return;
    m_context.setPenColor(m_colors.color(ColorTable::BookmarkTick));
    y = column.top;
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        const LayoutLine& line = lines.lines[i];
        Position from = line.position;
        Position to = i + 1 < lines.lines.size() ? lines.lines[i + 1].position
            : lines.next                          ? lines.next->position
                                                  : from;
        for (const ContentsEntry& entry : marks->entries()) {
            if (!entry.isBookmark() || entry.position < from || !(entry.position < to))
                continue;
            std::int32_t characters = entry.position.paragraph == from.paragraph
                ? entry.position.offset - from.offset
                : line.count;
            std::int32_t mx = column.left + margin + line.x + sumOf(line.advances, 0, characters);
            drawSegment({ mx, y }, { mx, y + line.height });
            drawSegment({ mx, y }, { mx + 3, y });
        }
        y += line.height;
    }
}

void PagePainter::paintLine(const Rect& lineRect, std::int32_t xOffset, const LayoutLine& line)
{
    const std::int32_t length = line.length();
    const std::uint16_t* attributes = line.attributes.data();
    const bool opaque = std::any_of(line.attributes.begin(), line.attributes.end(),
        [](std::uint16_t attribute) { return (attribute & CharAttribute::Selection) != 0; });
    const Color background = m_colors.color(ColorTable::Background);
    if (!opaque) {
        m_context.setBackColor(background);
        fillRect(lineRect);
    } else if (xOffset > 0) {
        // The indent before the first run is not part of any run; it keeps
        // the page background whether or not the first word is selected.
        m_context.setBackColor(background);
        fillRect({ lineRect.left, lineRect.top, lineRect.left + xOffset, lineRect.bottom });
    }

    std::int32_t a = xOffset;
    std::int32_t start = 0;
    while (start < length) {
        std::uint16_t attribute = attributes[start];
        std::int32_t end = start + 1;
        while (end < length && attributes[end] == attribute)
            ++end;
        const bool selected = (attribute & CharAttribute::Selection) != 0;
        const bool last = end == length;
        std::int32_t width = sumOf(line.advances, start, end - start);
        Rect runRect { lineRect.left + a, lineRect.top, lineRect.left + a + width, lineRect.bottom };
        if (last && !selected)
            runRect.right = std::max(runRect.right, lineRect.right);

        m_context.selectRelativeFont(CharAttribute::sizeDelta(attribute), FontStyle::fromAttribute(attribute), false);
        m_context.setTextColor(m_colors.textColor(CharAttribute::colorIndex(attribute)));
        m_context.setBackColor(m_colors.color(selected ? ColorTable::HighlightedBackground : ColorTable::Background));
        std::int32_t fontAscent = m_context.lineMetrics().ascent;
        drawTextAt(lineRect.left + a, lineRect.top + line.ascent - fontAscent, runRect, line.text.data() + start,
            end - start, line.advances.data() + start, opaque);
        a = runRect.right - lineRect.left;
        start = end;
    }
    if (opaque && lineRect.left + a < lineRect.right) {
        m_context.setBackColor(background);
        fillRect({ lineRect.left + a, lineRect.top, lineRect.right, lineRect.bottom });
    }
    m_context.setTextColor(m_colors.color(ColorTable::Text));
    m_context.setBackColor(background);
}

void PagePainter::paintEntryBox(const Rect& box, std::u16string_view text)
{
    m_context.selectRelativeFont(4, FontStyle::Bold, false);
    m_context.setBackColor(m_colors.color(ColorTable::UserInputBackground));
    m_context.setTextColor(m_colors.color(ColorTable::UserInputColor));
    drawTextAt(box.left + 2, box.top + 2, box, text.data(), static_cast<std::int32_t>(text.size()), nullptr, true);
    m_context.setTextColor(m_colors.color(ColorTable::Text));
    m_context.setBackColor(m_colors.color(ColorTable::Background));
}

void PagePainter::paintPopup(const Rect& box, std::span<const LayoutLine> lines, Book* book)
{
    m_context.setPenColor(0x000000);
    const Point frame[] = {
        { box.left, box.top },
        { box.right - 1, box.top },
        { box.right - 1, box.bottom - 1 },
        { box.left, box.bottom - 1 },
        { box.left, box.top },
    };
    drawPolyline(frame);
    Rect inside { box.left + 1, box.top + 1, box.right - 1, box.bottom - 1 };
    paintColumn(inside, inside, { lines, nullptr }, 2, book, nullptr);
}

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
    context.device().setTransparentBackground();

    const PageFormatter* formatter = scene.formatter;
    const bool marks = scene.showProgress && scene.fileState && formatter
        && scene.fileState->bookmarkBetween(formatter->start(), formatter->end());
    const std::int32_t columnBottom = scene.showProgress ? geometry.pageHeight - StatusHeight : geometry.pageHeight;
    const std::int32_t columns = std::max(geometry.columns, 1);
    for (std::int32_t k = 0; k < columns; ++k) {
        Rect column { k * geometry.columnWidth, 0, (k + 1) * geometry.columnWidth, columnBottom };
        if (!column.intersects(pageUpdate))
            continue;
        ColumnLines lines;
        if (formatter) {
            lines.lines = formatter->columnLines(k);
            const auto& all = formatter->lines();
            auto after = static_cast<std::size_t>(formatter->columnStart(k) + formatter->linesPerColumn(k));
            lines.next = after < all.size() ? &all[after] : nullptr;
        }
        painter.paintColumn(pageUpdate, column, lines, scene.margin, scene.book, marks ? scene.fileState : nullptr);
    }
    // The pixels a page width not divisible by the columns leaves over.
    Rect rest { columns * geometry.columnWidth, 0, geometry.pageWidth, columnBottom };
    if (!rest.isEmpty() && rest.intersects(pageUpdate)) {
        context.setBackColor(colors.color(ColorTable::Background));
        painter.fillRect(rest);
    }

    Rect strip { 0, geometry.pageHeight - StatusHeight, geometry.pageWidth, geometry.pageHeight };
    if (scene.showProgress && strip.intersects(pageUpdate)) {
        StatusLine status;
        status.clockEnable = scene.clockEnable;
        status.clockAreaWidth = scene.clockAreaWidth;
        status.source = scene.status;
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
