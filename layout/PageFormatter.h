#pragma once

#include "layout/DrawContext.h"
#include "layout/LayoutLine.h"
#include "layout/LineBreaker.h"
#include "document/Position.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelbo {

class Book;

// The page on show: where it starts and ends in the book, the lines of each
// of its columns, the settings line breaking reads, and the selection. Pages
// are never cached; every movement formats the new page from the book's
// paragraphs, laying a paragraph out from its first character (or, paging
// back deep inside a long one, from a word start a few thousand characters
// before the cut, see layoutBeforeCut) so that page boundaries are the same
// whichever way the reader arrived.
class PageFormatter {
public:
    explicit PageFormatter(Book& book);

    // textWidth = columnWidth - 2 x margin (at least 1); the height and the
    // number of columns are at least 1.
    void setGeometry(std::int32_t columnWidth, std::int32_t margin, std::int32_t height, std::int32_t columns,
        std::int32_t orientation);
    void setJustify(bool justify) { m_settings.justify = justify; }
    void setHyphenate(bool hyphenate) { m_settings.hyphenate = hyphenate; }

    // A position at or past the end of its paragraph moves to the start of the next.
    void normalizeForward(Position& position) const;
    // A position at the start of a paragraph moves to the end of the previous
    // one; one past the last paragraph moves to the end of the last.
    void normalizeBackward(Position& position) const;

    // The page that starts at the position. False, with the page untouched,
    // when the position is past the end of its body.
    bool formatForward(DrawContext& context, Position position);
    // The page that ends at the position. With an anchor other than (0, 0, 0)
    // the page starts before the anchor even when line heights differ. A page
    // that would reach the top of the body is formatted forward from there.
    // False, with the page untouched, at the start of the body.
    bool formatBackward(DrawContext& context, Position position, Position anchor);
    // The page, among those reached by paging forward from the paragraph's
    // start, that shows the position. False when it is already shown.
    bool formatContaining(DrawContext& context, Position position);

    // Where the next formatForward from start() begins (a restored reading
    // position); the page itself is not touched.
    void setStart(Position position) { m_start = position; }

    // A text shown above the page that formatForward makes from `at` (what a
    // dictionary has instead of the word looked up), in the text's font at
    // the top of the first column, whose lines it takes (half the column at
    // most). Its lines cover no character: each sits at the page's start
    // with a count of 0, so taps and selections pass them by. An empty text
    // shows nothing.
    void setHeading(Position at, std::u16string text);
    const std::u16string& heading() const { return m_heading; }

    bool atDocumentStart() const;
    bool atDocumentEnd() const;
    // One past the last paragraph of the page's body.
    Position documentEnd() const;

    void setSelection(Position position, std::int32_t length);
    // Marks the selected characters of the page's lines and keeps each line's
    // PlainLine flag true to its attributes.
    void markSelection();

    // Characters from a to b in the body (negative when a is after b), every
    // paragraph counting at least one character.
    std::int32_t charDistance(Position a, Position b) const;
    void advanceChars(Position& position, std::int32_t n) const;

    Position start() const { return m_start; }
    Position end() const { return m_end; }
    Book& book() const { return m_book; }
    std::int32_t columns() const { return m_columns; }
    std::int32_t textWidth() const { return m_settings.textWidth; }
    std::int32_t columnWidth() const { return m_settings.columnWidth; }
    std::int32_t margin() const { return m_settings.margin; }
    std::int32_t pageHeight() const { return m_settings.pageHeight; }
    std::int32_t orientation() const { return m_settings.orientation; }
    bool justify() const { return m_settings.justify; }
    bool hyphenate() const { return m_settings.hyphenate; }
    const LineSettings& lineSettings() const { return m_settings; }
    Position selection() const { return m_selection; }
    std::int32_t selectionLength() const { return m_selectionLength; }

    // Every line of the page: column 0's, column 1's and so on, then the
    // sentinel (an empty line of height 1 at `end`).
    const std::vector<LayoutLine>& lines() const { return m_lines; }
    // The number of lines of column k; 0 for a column that does not exist.
    std::int32_t linesPerColumn(std::int32_t column) const;
    // The index in lines() of column k's first line.
    std::int32_t columnStart(std::int32_t column) const;
    // Column k's lines; the line after them (lines()[columnStart + count]) is
    // the next column's first line or the sentinel.
    std::span<const LayoutLine> columnLines(std::int32_t column) const;

private:
    std::int32_t paragraphCount(std::int32_t body) const;
    std::int32_t lengthOf(std::int32_t body, std::int32_t paragraph) const;
    void appendSentinel();
    // Appends the heading's lines when the page starts where it belongs;
    // their height.
    std::int32_t appendHeading(DrawContext& context);
    void collectBackward(DrawContext& context, Position q, std::vector<LayoutLine>& column);
    // The paragraph, whole, into m_paragraph. The one fetched last is kept:
    // every page inside a paragraph of megabytes would otherwise read and
    // decode all of it again, and find its hyphenation points again.
    void fetch(std::int32_t body, std::int32_t index);

    Book& m_book;
    Position m_start;
    Position m_end;
    LineSettings m_settings;
    std::int32_t m_columns { 1 };
    std::vector<std::int32_t> m_linesPerColumn;
    std::vector<LayoutLine> m_lines;
    Position m_selection;
    std::int32_t m_selectionLength { 0 };
    Position m_headingAt;
    std::u16string m_heading;
    Paragraph m_paragraph; // reused for every paragraph fetched
    struct Fetched {
        std::int32_t body { 0 };
        std::int32_t index { -1 };
        std::uint32_t version { 0 };
        std::int32_t length { 0 };
    } m_fetched;
};

}
