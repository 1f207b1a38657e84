/*
 * Maps between page points and text, and between text ranges and page rectangles. hitTest finds
 * the column by x and the line by summing line heights, then the character by summing the line's
 * advances. selectionFromPoints runs two hits and orders them with the formatter's character
 * distance. rangeRectangles gives one full-width band per column for the lines a range touches,
 * and selectionChangeRectangles combines such bands to repaint after a change. selectedText reads
 * the range back from the book paragraph by paragraph, staying in the start's body.
 */
#include "layout/PageSelection.h"

#include "reading/Book.h"
#include "layout/PageFormatter.h"
#include "layout/PageGeometry.h"

#include <algorithm>

namespace zelbo {

namespace {

// The position just past the line's last character, in the same paragraph and body.
Position endOf(const LayoutLine& line)
{
    return { line.position.paragraph, line.position.offset + line.count, line.position.body };
}

}

PageHit hitTest(const PageFormatter& formatter, const PageGeometry& geometry, Point page)
{
    // At least 1, so a zero column width cannot divide by zero.
    const std::int32_t columnWidth = std::max(geometry.columnWidth, 1);
    // Truncating towards zero, as the columns are numbered.
    const std::int32_t k = page.x / columnWidth;
    // Since division truncates, x = -100 with width 240 gives k = 0. Only x <= -240 reaches this
    // branch.
    if (k < 0)
        return { formatter.start(), false };
    if (k >= formatter.columns())
        return { formatter.end(), false };
    auto lines = formatter.columnLines(k);
    if (lines.empty())
        return { formatter.end(), false };
    if (page.y < 0)
        return { lines.front().position, false };
    // top is the y of the current line. Example: heights 12, 12, 12 and y 30 skip two lines (top
    // 24) and stop in the third.
    std::int32_t top = 0;
    for (const LayoutLine& line : lines) {
        if (page.y >= top + line.height) {
            top += line.height;
            continue;
        }
        if (line.flags & LineFlag::PictureStrip)
            return { line.position, false };
        // x relative to the first character: column left, line indent and formatter margin
        // removed. Example: k 1, width 240, x 300, line.x 10, margin 3 give xr 47.
        std::int32_t xr = page.x - k * columnWidth - line.x - formatter.margin();
        if (xr < 0)
            return { line.position, false };
        std::int32_t sum = 0;
        // Bounded by both the line's count and its advances, whichever is shorter.
        for (std::int32_t j = 0; j < line.count && j < static_cast<std::int32_t>(line.advances.size()); ++j) {
            std::int32_t advance = line.advances[static_cast<std::size_t>(j)];
            // Each character owns the half-open span [sum, sum + advance). Example: with advances
            // 8, 7, 9, xr 10 falls in character 1.
            if (xr >= sum && xr < sum + advance)
                return { { line.position.paragraph, line.position.offset + j, line.position.body }, true };
            sum += advance;
        }
        return { endOf(line), false };
    }
    // Below the column's last line.
    return { endOf(lines.back()), false };
}

TextRange selectionFromPoints(const PageFormatter& formatter, const PageGeometry& geometry, Point down, Point current)
{
    Position from = hitTest(formatter, geometry, down).position;
    Position to = hitTest(formatter, geometry, current).position;
    std::int32_t distance = formatter.charDistance(from, to);
    // A negative distance means the current point comes first. Example: from offset 10 and to
    // offset 4 give distance -6 and the range {to, 6}.
    if (distance < 0)
        return { to, -distance };
    return { from, distance };
}

std::vector<Rect> rangeRectangles(const PageFormatter& formatter, const PageGeometry& geometry, Position a, Position b)
{
    std::vector<Rect> rectangles;
    const auto& all = formatter.lines();
    // No rectangles when a is not before b, the page has no lines, or b is at or before the page's
    // first line.
    if (!(a < b) || all.empty() || !(all.front().position < b))
        return rectangles;
    for (std::int32_t k = 0; k < formatter.columns(); ++k) {
        std::int32_t y = 0;
        // -1 means no line of this column touched yet.
        std::int32_t top = -1;
        std::int32_t bottom = -1;
        for (const LayoutLine& line : formatter.columnLines(k)) {
            // Overlap of the half-open ranges [a, b) and [line start, line end).
            if (a < endOf(line) && line.position < b) {
                if (top < 0)
                    top = y;
                bottom = y + line.height;
            }
            y += line.height;
        }
        if (top >= 0)
            rectangles.push_back({ k * geometry.columnWidth, top, (k + 1) * geometry.columnWidth, bottom });
    }
    return rectangles;
}

std::vector<Rect> selectionChangeRectangles(const PageFormatter& formatter, const PageGeometry& geometry,
    const TextRange& before, const TextRange& after)
{
    Position beforeEnd = before.start;
    // The end positions of both ranges, reached by walking their lengths forward.
    formatter.advanceChars(beforeEnd, before.length);
    Position afterEnd = after.start;
    formatter.advanceChars(afterEnd, after.length);
    std::vector<Rect> rectangles;
    auto add = [&](Position a, Position b) {
        auto found = rangeRectangles(formatter, geometry, a, b);
        rectangles.insert(rectangles.end(), found.begin(), found.end());
    };
    // Ranges that meet only at an edge count as disjoint. Otherwise only the differences repaint.
    // Example: before [10,20) and after [10,25) give add(10,10), which is empty, and add(20,25).
    if (afterEnd <= before.start || beforeEnd <= after.start) {
        add(before.start, beforeEnd);
        add(after.start, afterEnd);
    } else {
        add(std::min(before.start, after.start), std::max(before.start, after.start));
        add(std::min(beforeEnd, afterEnd), std::max(beforeEnd, afterEnd));
    }
    return rectangles;
}

std::u16string selectedText(Book& book, const TextRange& range)
{
    std::u16string text;
    if (range.length <= 0)
        return text;
    std::int32_t remaining = range.length;
    Position at = range.start;
    // The count of the start's body only, so the text never runs into another body.
    const std::int32_t count = book.paragraphCount(at.body);
    Paragraph paragraph;
    bool first = true;
    while (remaining > 0 && at.paragraph < count) {
        book.getParagraph(paragraph, at.body, at.paragraph);
        // Only the first paragraph starts mid-way; its offset is clamped into 0..length.
        std::int32_t from = first ? std::clamp(at.offset, 0, paragraph.length) : 0;
        std::int32_t take = std::min(remaining, paragraph.length - from);
        // The LF goes before each later paragraph and is not taken from remaining.
        if (!first)
            text += u'\n';
        text.append(paragraph.text.data() + from, static_cast<std::size_t>(std::max(take, 0)));
        remaining -= std::max(take, 0);
        first = false;
        // The loop stops when the length is spent or the body's paragraphs run out. A range past
        // the body's end therefore gives shorter text.
        ++at.paragraph;
    }
    return text;
}

}
