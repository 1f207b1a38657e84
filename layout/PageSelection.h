#pragma once

#include "layout/Rect.h"
#include "document/Position.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelbo {

class Book;
class PageFormatter;
struct PageGeometry;

// Where a page point falls in the text of the page.
struct PageHit {
    Position position;
    bool onCharacter { false };
};

// The character under a page point: left of the page the page start, right
// of it the page end, above a column its first line, below its last line the
// end of that line, in a picture strip the strip's position, in a line the
// character whose advance spans the point (past the line's last character,
// the end of the line).
PageHit hitTest(const PageFormatter& formatter, const PageGeometry& geometry, Point page);

// A stretch of text: from `start`, `length` characters of the body.
struct TextRange {
    Position start;
    std::int32_t length { 0 };
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The text between the characters under two page points, in reading order;
// the character under the later point is not included.
TextRange selectionFromPoints(const PageFormatter& formatter, const PageGeometry& geometry, Point down, Point current);

// The page rectangles of the lines that text between positions a and b
// touches, one per column; none when b is not after a or ends before the page.
std::vector<Rect> rangeRectangles(const PageFormatter& formatter, const PageGeometry& geometry, Position a, Position b);

// The page rectangles to repaint when the selection changes from `before` to
// `after`: both ranges when they do not overlap, else only the stretches
// between their starts and between their ends.
std::vector<Rect> selectionChangeRectangles(const PageFormatter& formatter, const PageGeometry& geometry,
    const TextRange& before, const TextRange& after);

// The selected characters, paragraphs joined by LF (the line end of text on
// this platform's clipboard, which does not count against the length); empty
// for an empty selection.
std::u16string selectedText(Book& book, const TextRange& range);

}
