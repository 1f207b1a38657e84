/*
 * Paints a formatted page onto the window through the DrawContext, working in page coordinates and
 * turning every rectangle, point, text origin and picture strip into window coordinates by the
 * PageGeometry's orientation. paintColumn walks a column's lines from top to bottom and sends each
 * line that meets the update rectangle down one of three paths: a picture strip fetched from the
 * book, a plain line drawn in the base font, or paintLine, which splits the line into runs of
 * equal attributes. After the lines it fills the rest of the column and, given marks, draws a tick
 * at each bookmark the lines cover. paintPopup frames a box and paints its lines through the same
 * column path.
 */
#include "layout/PagePainter.h"

#include "reading/Book.h"
#include "document/Paragraph.h"
#include "reading/FileState.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace zelbo {

namespace {

// A page corner (not a pixel) to the window corner it turns into. Text is
// placed by the corner of its character cell, so it must turn as a corner to
// land on exactly the pixels the turned page shows.
Point cornerToScreen(const PageGeometry& geometry, Point page)
{
    const std::int32_t w = geometry.clientRect.right;
    const std::int32_t h = geometry.clientRect.bottom;
    switch (geometry.orientation) {
    // Unlike pageToScreen there is no -1: with h = 100 at 900, corner (0, 0) turns into (0, 100),
    // while pixel (0, 0) turns into (0, 99).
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
    // Both ends are clamped to the array, so a range running past it sums only the part inside:
    // with 5 advances, from 3 and count 4 add advances 3 and 4. A negative count gives 0.
    from = std::clamp<std::int32_t>(from, 0, static_cast<std::int32_t>(advances.size()));
    std::int32_t to = std::clamp<std::int32_t>(from + count, from, static_cast<std::int32_t>(advances.size()));
    return std::accumulate(advances.begin() + from, advances.begin() + to, 0);
}

// The advances of `count` characters of the line from `from`; none (the
// font's own) when the line has no advances for them.
std::span<const std::int32_t> advancesOf(const LayoutLine& line, std::int32_t from, std::int32_t count)
{
    // The sum is taken in size_t, so a large from plus count cannot wrap around and pass the size
    // check.
    if (from < 0 || count < 0 || line.advances.size() < static_cast<std::size_t>(from) + static_cast<std::size_t>(count))
        return {};
    return { line.advances.data() + from, static_cast<std::size_t>(count) };
}

std::u16string_view textOf(const LayoutLine& line, std::int32_t from, std::int32_t count)
{
    return { line.text.data() + from, static_cast<std::size_t>(count) };
}

}

PagePainter::PagePainter(DrawContext& context, const PageGeometry& geometry, const ColorTable& colors)
    : m_context(context)
    , m_geometry(geometry)
    , m_colors(colors)
{
}

void PagePainter::fillRect(const Rect& pageRect, Color color)
{
    if (!pageRect.isEmpty())
        m_context.device().fillRect(m_geometry.rectToScreen(pageRect), color);
}

void PagePainter::drawText(std::int32_t x, std::int32_t y, std::u16string_view text,
    std::span<const std::int32_t> advances, Color color)
{
    if (text.empty())
        return;
    const Point at = cornerToScreen(m_geometry, { x, y });
    m_context.drawText(at.x, at.y, text, advances, color);
}

void PagePainter::drawSegment(Point a, Point b, Color color)
{
    const Point points[2] = { m_geometry.pageToScreen(a), m_geometry.pageToScreen(b) };
    m_context.device().drawPolyline(points, color);
}

void PagePainter::drawPolyline(std::span<const Point> points, Color color)
{
    std::vector<Point> screen;
    screen.reserve(points.size());
    for (Point point : points)
        screen.push_back(m_geometry.pageToScreen(point));
    m_context.device().drawPolyline(screen, color);
}

void PagePainter::drawPictureStrip(const Picture& bitmap, std::int32_t x, std::int32_t y, std::int32_t stripHeight,
    std::int32_t pictureWidth, std::int32_t pictureHeight, std::int32_t sourceY)
{
    if (stripHeight <= 0 || pictureWidth <= 0)
        return;
    // Only the strip's own rows are drawn, so each line of a tall picture paints its slice as the
    // lines are walked.
    Rect destination = m_geometry.rectToScreen({ x, y, x + pictureWidth, y + stripHeight });
    std::int32_t sourceX = 0;
    std::int32_t sourceRow = sourceY;
    // The source offset finds the strip's rows sourceY to sourceY + stripHeight within the bitmap:
    // as columns from sourceY at 900, as rows counted from the bottom at 1800 (height 100, sourceY
    // 20, strip 30 gives row 50), and as columns counted from the right at 2700.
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
    m_context.device().drawPicture(bitmap, destination, { sourceX, sourceRow });
}

void PagePainter::paintColumn(const Rect& update, const Rect& column, const ColumnLines& lines, std::int32_t margin,
    Book* book, const FileState* marks)
{
    const Color background = m_colors.color(ColorTable::Background);
    std::int32_t y = column.top;
    for (const LayoutLine& line : lines.lines) {
        Rect lineRect { column.left, y, column.right, y + line.height };
        // Lines outside the update rectangle are not painted, but y still advances past them so
        // later lines land where they belong.
        if (lineRect.intersects(update)) {
            const std::int32_t x = margin + line.x;
            if (line.flags & LineFlag::PictureStrip) {
                PictureRef picture;
                // Without a book, a picture id, a fetched picture or its bitmap, the line's area
                // is only filled with background.
                bool shown = book && line.pictureId
                    && book->document().getPicture(line.pictureId, 0, line.ascent, line.pictureMaxHeight,
                        m_geometry.orientation, picture)
                    && picture.bitmap;
                if (shown) {
                    // The indent left of the picture and the space to its right are filled apart,
                    // since the strip covers only picture.width pixels.
                    if (x != 0)
                        fillRect({ lineRect.left, lineRect.top, lineRect.left + x, lineRect.bottom }, background);
                    fillRect({ lineRect.left + x + picture.width, lineRect.top, lineRect.right, lineRect.bottom },
                        background);
                    drawPictureStrip(*picture.bitmap, lineRect.left + x, y, line.height, picture.width,
                        picture.height, line.sourceY);
                } else {
                    fillRect(lineRect, background);
                }
            } else if (line.flags & LineFlag::PlainLine) {
                m_context.selectRelativeFont(0, 0, false);
                std::int32_t fontAscent = m_context.lineMetrics().ascent;
                fillRect(lineRect, background);
                // Placing the text at line.ascent - fontAscent puts the font's baseline on the
                // line's: with line ascent 20 and font ascent 16 the text cell starts 4 pixels
                // down.
                drawText(lineRect.left + x, y + line.ascent - fontAscent, textOf(line, 0, line.length()),
                    advancesOf(line, 0, line.length()), m_colors.color(ColorTable::Text));
            } else {
                paintLine(lineRect, x, line);
            }
        }
        y += line.height;
    }
    // The space below the last line down to the column's bottom is cleared too.
    fillRect({ column.left, y, column.right, column.bottom }, background);

    if (!marks || lines.lines.empty())
        return;
    const Color tick = m_colors.color(ColorTable::BookmarkTick);
    y = column.top;
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        const LayoutLine& line = lines.lines[i];
        Position from = line.position;
        // A line covers positions up to the next line's start, or the following column's first
        // line after the last line; with neither, the range is empty and the line gets no tick.
        Position to = i + 1 < lines.lines.size() ? lines.lines[i + 1].position
            : lines.next                          ? lines.next->position
                                                  : from;
        for (const ContentsEntry& entry : marks->entries()) {
            if (!entry.isBookmark() || entry.position < from || !(entry.position < to))
                continue;
            // A bookmark in a later paragraph than the line's start but before its end is ticked
            // at the line's end, after all line.count characters.
            std::int32_t characters = entry.position.paragraph == from.paragraph
                ? entry.position.offset - from.offset
                : line.count;
            std::int32_t mx = column.left + margin + line.x + sumOf(line.advances, 0, characters);
            // The tick is a vertical stroke the height of the line with a 3-pixel flag to the
            // right at its top.
            drawSegment({ mx, y }, { mx, y + line.height }, tick);
            drawSegment({ mx, y }, { mx + 3, y }, tick);
        }
        y += line.height;
    }
}

void PagePainter::paintLine(const Rect& lineRect, std::int32_t xOffset, const LayoutLine& line)
{
    const std::int32_t length = line.length();
    const std::uint16_t* attributes = line.attributes.data();
    // Only a line holding a selected character paints run by run; any other line takes one fill
    // for its whole width.
    const bool opaque = std::any_of(line.attributes.begin(), line.attributes.end(),
        [](std::uint16_t attribute) { return (attribute & CharAttribute::Selection) != 0; });
    const Color background = m_colors.color(ColorTable::Background);
    if (!opaque) {
        fillRect(lineRect, background);
    } else if (xOffset > 0) {
        // The indent before the first run is not part of any run; it keeps
        // the page background whether or not the first word is selected.
        fillRect({ lineRect.left, lineRect.top, lineRect.left + xOffset, lineRect.bottom }, background);
    }

    std::int32_t a = xOffset;
    std::int32_t start = 0;
    while (start < length) {
        std::uint16_t attribute = attributes[start];
        std::int32_t end = start + 1;
        // A run is the longest stretch of characters sharing one attribute word, drawn with a
        // single font and color.
        while (end < length && attributes[end] == attribute)
            ++end;
        const bool selected = (attribute & CharAttribute::Selection) != 0;
        const bool last = end == length;
        std::int32_t width = sumOf(line.advances, start, end - start);
        Rect runRect { lineRect.left + a, lineRect.top, lineRect.left + a + width, lineRect.bottom };
        // The last unselected run stretches to the line's right edge so its fill clears the rest
        // of the line; a selected last run stops at its text, keeping the highlight off the empty
        // space.
        if (last && !selected)
            runRect.right = std::max(runRect.right, lineRect.right);

        m_context.selectRelativeFont(CharAttribute::sizeDelta(attribute), FontStyle::fromAttribute(attribute), false);
        std::int32_t fontAscent = m_context.lineMetrics().ascent;
        // A line with a selection paints each run's own background; a line
        // without one was filled whole above.
        if (opaque)
            fillRect(runRect, selected ? m_colors.color(ColorTable::HighlightedBackground) : background);
        drawText(lineRect.left + a, lineRect.top + line.ascent - fontAscent, textOf(line, start, end - start),
            advancesOf(line, start, end - start), m_colors.textColor(CharAttribute::colorIndex(attribute)));
        // Taking a from runRect.right puts it at the line's end after a stretched last run, so the
        // fill after the loop only happens when a selected run ends the line.
        a = runRect.right - lineRect.left;
        start = end;
    }
    if (opaque && lineRect.left + a < lineRect.right)
        fillRect({ lineRect.left + a, lineRect.top, lineRect.right, lineRect.bottom }, background);
}

void PagePainter::paintEntryBox(const Rect& box, std::u16string_view text)
{
    // The entry box text is drawn in a bold font four steps larger, 2 pixels in from the box's
    // corner, with the font's own advances.
    m_context.selectRelativeFont(4, FontStyle::Bold, false);
    fillRect(box, m_colors.color(ColorTable::UserInputBackground));
    drawText(box.left + 2, box.top + 2, text, {}, m_colors.color(ColorTable::UserInputColor));
}

void PagePainter::paintPopup(const Rect& box, std::span<const LayoutLine> lines, Book* book)
{
    // The first point is repeated to close the frame; right and bottom are exclusive, so the frame
    // runs along their last pixels inside.
    const Point frame[] = {
        { box.left, box.top },
        { box.right - 1, box.top },
        { box.right - 1, box.bottom - 1 },
        { box.left, box.bottom - 1 },
        { box.left, box.top },
    };
    drawPolyline(frame, 0x000000);
    const Rect inside { box.left + 1, box.top + 1, box.right - 1, box.bottom - 1 };
    const Rect text { inside.left, inside.top + PopupPadding, inside.right, inside.bottom };
    // paintColumn starts at text.top, so the padding strip above the first line is filled here;
    // passing inside as the update rectangle paints every line.
    fillRect({ inside.left, inside.top, inside.right, text.top }, m_colors.color(ColorTable::Background));
    paintColumn(inside, text, { lines, nullptr }, PopupPadding, book, nullptr);
}

}
