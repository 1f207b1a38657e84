#pragma once

#include "layout/ColorTable.h"
#include "layout/DrawContext.h"
#include "layout/LayoutLine.h"
#include "layout/PageGeometry.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zelbo {

class Book;
class FileState;

// The space between a popup's frame and its lines, on each side.
inline constexpr std::int32_t PopupPadding = 5;

// The lines one column painter is given: the column's own lines and the line
// after them (the next column's first line or the page's sentinel), whose
// position ends the last line's range.
struct ColumnLines {
    std::span<const LayoutLine> lines;
    const LayoutLine* next { nullptr };
};

// Draws in page coordinates through the orientation transforms of the page
// geometry, with the context's fonts turned by the page's orientation, so one
// code path serves the four orientations.
class PagePainter {
public:
    PagePainter(DrawContext& context, const PageGeometry& geometry, const ColorTable& colors);

    DrawContext& context() { return m_context; }
    const PageGeometry& geometry() const { return m_geometry; }
    const ColorTable& colors() const { return m_colors; }

    // An empty rectangle draws nothing.
    void fillRect(const Rect& pageRect, Color color);
    // Text in the context's current font with the top left of its first
    // character cell at page point (x, y), on no background. The font's own
    // advances are used when `advances` is empty. Empty text draws nothing.
    void drawText(std::int32_t x, std::int32_t y, std::u16string_view text, std::span<const std::int32_t> advances,
        Color color);
    // A line from a to b (b itself not drawn).
    void drawSegment(Point a, Point b, Color color);
    void drawPolyline(std::span<const Point> points, Color color);
    // Rows sourceY .. sourceY + stripHeight of a picture of page size
    // pictureWidth x pictureHeight whose bitmap is already turned for the
    // orientation, drawn with its top left at page point (x, y).
    void drawPictureStrip(const Picture& bitmap, std::int32_t x, std::int32_t y, std::int32_t stripHeight,
        std::int32_t pictureWidth, std::int32_t pictureHeight, std::int32_t sourceY);

    // The lines of one column from its top; what is below them is filled with
    // the background. Bookmark marks come from `marks` when given.
    void paintColumn(const Rect& update, const Rect& column, const ColumnLines& lines, std::int32_t margin,
        Book* book, const FileState* marks);
    // One line of text in runs of equal attributes, `xOffset` from the left of
    // the line rectangle.
    void paintLine(const Rect& lineRect, std::int32_t xOffset, const LayoutLine& line);
    // The typed text on its own colours.
    void paintEntryBox(const Rect& box, std::u16string_view text);
    // A black frame around the popup and its lines inside, PopupPadding
    // from it.
    void paintPopup(const Rect& box, std::span<const LayoutLine> lines, Book* book);

private:
    DrawContext& m_context;
    const PageGeometry& m_geometry;
    const ColorTable& m_colors;
};

}
