#pragma once

#include "layout/ColorTable.h"
#include "layout/DrawContext.h"
#include "layout/LayoutLine.h"
#include "layout/PageGeometry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelbo {

class Book;
class FileState;
class PageFormatter;
class ReadingView;
class StatusSource;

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

    // Text with its top left at page point (x, y), in `pageRect` (filled first
    // with the background colour when opaque); with no text, only the fill.
    // The font's own advances are used when `advances` is null.
    void drawTextAt(std::int32_t x, std::int32_t y, const Rect& pageRect, const char16_t* text, std::int32_t count,
        const std::int32_t* advances, bool opaque);
    void fillRect(const Rect& pageRect) { drawTextAt(pageRect.left, pageRect.top, pageRect, nullptr, 0, nullptr, true); }
    // A line from a to b (b itself not drawn) with the current pen.
    void drawSegment(Point a, Point b);
    void drawPolyline(std::span<const Point> points);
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
    // A black frame around the popup and its lines inside.
    void paintPopup(const Rect& box, std::span<const LayoutLine> lines, Book* book);

private:
    DrawContext& m_context;
    const PageGeometry& m_geometry;
    const ColorTable& m_colors;
};

// Everything one paint of the reading view reads.
struct PageScene {
    const PageFormatter* formatter { nullptr }; // none: the page is blank
    Book* book { nullptr };
    const FileState* fileState { nullptr };
    std::int32_t margin { 3 };
    bool showProgress { true };
    // The status line: the clock and battery when the clock is on, and the
    // width kept for them at the right end.
    bool clockEnable { true };
    std::int32_t clockAreaWidth { 60 };
    StatusSource* status { nullptr };
    // The direct-entry box and the popup, in page coordinates.
    Rect entryBox;
    std::u16string entryText;
    bool entryBoxVisible { false };
    Rect popup;
    std::span<const LayoutLine> popupLines;
    bool popupVisible { false };
};

// The scene of a reading view's page: its formatter, book, file state,
// margin, progress strip and the place of the direct-entry box. The clock,
// the typed text and the popup are the caller's to add.
PageScene sceneOf(const ReadingView& view);

// Paints the columns of the page, the status line, the direct-entry box and
// the popup where they meet the window rectangle `update`.
void paintPage(DrawContext& context, const PageGeometry& geometry, const ColorTable& colors, const PageScene& scene,
    const Rect& update);

}
