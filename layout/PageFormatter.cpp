/*
 * Lays out pages of a book body, each with one or more columns, either forward from a start
 * position (formatForward) or backward from an end (formatBackward). It keeps the lines of all
 * columns in order, each column's line count, the page's start and end positions, and a trailing
 * one-pixel sentinel line at the end. Paragraphs are read through fetch, which keeps the last one
 * fetched and restores its length after paging back has shortened it. Selection marks live in the
 * lines' attribute copies: markSelection runs after each page is built, and setSelection rewrites
 * the marks.
 */
#include "layout/PageFormatter.h"

#include "reading/Book.h"

#include <algorithm>

namespace zelbo {

namespace {

bool atBodyTop(const Position& position)
{
    return position.paragraph <= 0 && position.offset <= 0;
}

// Where a fetched paragraph's text ends: its length, or less when the text
// holds fewer characters.
std::int32_t textEnd(const Paragraph& paragraph)
{
    return std::min(paragraph.length, static_cast<std::int32_t>(paragraph.text.size()));
}

}

// Pictures are looked up in the book's document through the line settings.
PageFormatter::PageFormatter(Book& book)
    : m_book(book)
{
    m_settings.pictures = &book.document();
}

void PageFormatter::setGeometry(std::int32_t columnWidth, std::int32_t margin, std::int32_t height,
    std::int32_t columns, std::int32_t orientation)
{
    m_settings.columnWidth = columnWidth;
    m_settings.margin = margin;
    // Example: a column of 300 with a margin of 10 gives a text width of 280, and a margin that
    // leaves nothing gives 1. Height and columns are floored at 1 as well.
    m_settings.textWidth = columnWidth - 2 * margin > 0 ? columnWidth - 2 * margin : 1;
    m_settings.pageHeight = height > 0 ? height : 1;
    m_settings.orientation = orientation;
    m_columns = columns > 0 ? columns : 1;
}

std::int32_t PageFormatter::paragraphCount(std::int32_t body) const
{
    return m_book.paragraphCount(body);
}

std::int32_t PageFormatter::lengthOf(std::int32_t body, std::int32_t paragraph) const
{
    // An empty paragraph counts as one character, so normalising, distances and advancing treat it
    // as having an offset to move past.
    return std::max(m_book.paragraphLength(body, paragraph), 1);
}

// Moves an offset at or past the paragraph's end to the start of the next paragraph; positions
// outside the body are left alone.
void PageFormatter::normalizeForward(Position& position) const
{
    if (position.paragraph < 0 || position.paragraph >= paragraphCount(position.body))
        return;
    if (position.offset >= lengthOf(position.body, position.paragraph)) {
        ++position.paragraph;
        position.offset = 0;
    }
}

// Offset 0 becomes the end of the previous paragraph, and a position past the last paragraph
// becomes the end of the last one. Paragraph 0 is left as it is, so the body's top stays (0, 0).
void PageFormatter::normalizeBackward(Position& position) const
{
    if (position.paragraph < 1)
        return;
    std::int32_t count = paragraphCount(position.body);
    if (position.paragraph < count) {
        if (position.offset != 0)
            return;
        --position.paragraph;
    } else {
        if (count == 0)
            return;
        position.paragraph = count - 1;
    }
    position.offset = lengthOf(position.body, position.paragraph);
}

void PageFormatter::fetch(std::int32_t body, std::int32_t index)
{
    const std::uint32_t version = m_book.contentVersion();
    // The same paragraph from the same content version is reused. A negative index is always read
    // from the book.
    if (m_fetched.index == index && m_fetched.body == body && m_fetched.version == version && index >= 0) {
        // Paging back cuts the length short; the text is all there.
        m_paragraph.length = m_fetched.length;
        return;
    }
    m_book.getParagraph(m_paragraph, body, index);
    m_fetched = { body, index, version, m_paragraph.length };
}

void PageFormatter::appendSentinel()
{
    // The sentinel follows all the column lines, is counted in no column, and carries the page's
    // end position.
    LayoutLine sentinel;
    sentinel.position = m_end;
    sentinel.flags = LineFlag::Empty;
    sentinel.height = 1;
    m_lines.push_back(std::move(sentinel));
}

void PageFormatter::setHeading(Position at, std::u16string text)
{
    m_headingAt = at;
    m_heading = std::move(text);
}

std::int32_t PageFormatter::appendHeading(DrawContext& context)
{
    // The heading shows only on a page that starts exactly at its position.
    if (m_heading.empty() || m_start != m_headingAt)
        return 0;
    std::int32_t width = m_settings.textWidth;
    // It may take up to half the page, and the height it uses is what the first column loses.
    std::int32_t height = m_settings.pageHeight / 2;
    std::vector<LayoutLine> lines;
    layoutFreeText(m_settings, context, width, height, 0, m_heading, lines);
    for (LayoutLine& line : lines) {
        line.position = m_start;
        // A count of 0 means the heading lines cover no paragraph characters.
        line.count = 0;
        m_lines.push_back(std::move(line));
    }
    return height;
}

bool PageFormatter::formatForward(DrawContext& context, Position p)
{
    // A position before the body (a broken saved value) means its start.
    if (p.paragraph < 0 || p.offset < 0)
        p = { std::max(p.paragraph, 0), p.paragraph < 0 ? 0 : std::max(p.offset, 0), p.body };
    normalizeForward(p);
    const std::int32_t count = paragraphCount(p.body);
    if (p.paragraph >= count)
        return false;

    // A false return above leaves the previous page untouched; from here on, the page is rebuilt.
    m_lines.clear();
    m_linesPerColumn.assign(static_cast<std::size_t>(m_columns), 0);
    m_start = p;
    const std::int32_t pageHeight = m_settings.pageHeight;
    for (std::int32_t k = 0; k < m_columns; ++k) {
        std::size_t before = m_lines.size();
        std::int32_t used = k == 0 ? appendHeading(context) : 0;
        while (p.paragraph < count) {
            fetch(p.body, p.paragraph);
            // Each paragraph gets the height left in the column. A result of -1 means the column
            // is full, and p names the first character that did not fit, where the next column
            // starts.
            std::int32_t r = layoutParagraph(m_settings, context, m_paragraph, p, m_lines, pageHeight - used);
            if (r < 0)
                break;
            // A paragraph whose text ends before the length the book gives it
            // (a short read, a text that would not decode) ends where its
            // text does: waiting for the rest would never end.
            if (p.offset >= textEnd(m_paragraph))
                p = { p.paragraph + 1, 0, p.body };
            else
                normalizeForward(p);
            used += r;
            if (used >= pageHeight)
                break;
        }
        m_linesPerColumn[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(m_lines.size() - before);
    }
    // Marking comes before the sentinel is appended, so the sentinel stays unmarked.
    m_end = p;
    markSelection();
    appendSentinel();
    return true;
}

void PageFormatter::collectBackward(DrawContext& context, Position q, std::vector<LayoutLine>& column)
{
    // A column that follows one starting at a paragraph's first character
    // continues from the end of the paragraph before; cutting at offset 0 would
    // make a line of nothing.
    normalizeBackward(q);
    std::vector<LayoutLine> fresh;
    std::int32_t used = 0;
    // Stops once a page's height is gathered or the body's top is reached. The lines include those
    // above the page's share, so `used` may exceed the page.
    while (used < m_settings.pageHeight && !atBodyTop(q)) {
        fetch(q.body, q.paragraph);
        // The paragraph is cut at q.offset by shortening only its length; fetch restores the
        // length on the next call for the same paragraph. An offset beyond the length is pulled
        // back to it.
        if (q.offset < m_paragraph.length)
            m_paragraph.length = q.offset;
        else
            q.offset = m_paragraph.length;
        fresh.clear();
        // Twice the page: the lines above the page's share are laid out only
        // so that they start where paging forward starts them.
        layoutBeforeCut(m_settings, context, m_paragraph, q, fresh,
            static_cast<std::int32_t>(std::min<std::int64_t>(2 * std::int64_t(m_settings.pageHeight), INT32_MAX)));
        for (const auto& line : fresh)
            used += line.height;
        // Paragraphs are gathered from the bottom up, so each paragraph's lines go before those
        // already collected.
        column.insert(column.begin(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        // Offset 0 of this paragraph normalises to the end of the paragraph before, or stays at
        // (0, 0) at the top.
        q = { q.paragraph, 0, q.body };
        normalizeBackward(q);
    }
}

bool PageFormatter::formatBackward(DrawContext& context, Position p, Position anchor)
{
    normalizeBackward(p);
    if (atBodyTop(p) || paragraphCount(p.body) == 0)
        return false;

    const Position end = p;
    const std::int32_t pageHeight = m_settings.pageHeight;
    std::vector<LayoutLine> page;
    std::vector<std::int32_t> counts(static_cast<std::size_t>(m_columns), 0);
    // Columns are filled from the last to the first, and each column ends where the one to its
    // right begins.
    for (std::int32_t k = m_columns - 1; k >= 0; --k) {
        std::vector<LayoutLine> column;
        collectBackward(context, p, column);
        if (!column.empty()) {
            const std::int32_t e = static_cast<std::int32_t>(column.size()) - 1;
            if (column[static_cast<std::size_t>(e)].height > pageHeight) {
                // A line taller than the page is shown alone rather than not at all.
                column.erase(column.begin(), column.begin() + e);
            } else {
                std::int32_t f = -1;
                std::int32_t height = 0;
                // Sums heights from the bottom line up. f becomes the lowest line that no longer
                // fits, or stays -1 when every line fits. Example with a page of 100 and bottom
                // lines of 40, 40 and 30: the sums are 40, 80 and 110, so f is the third line from
                // the bottom and the two below it are kept.
                for (std::int32_t i = e; i >= 0; --i) {
                    height += column[static_cast<std::size_t>(i)].height;
                    if (height > pageHeight) {
                        f = i;
                        break;
                    }
                }
                // The anchor decides where the page starts, so only the first
                // column heeds it: a page that would not begin before the
                // anchor begins with the line just above it instead.
                if (k == 0 && f >= 0 && anchor != Position {}
                    && column[static_cast<std::size_t>(f) + 1].position >= anchor) {
                    // g starts at f and becomes the lowest line that begins before the anchor, if
                    // there is one.
                    std::int32_t g = f;
                    for (std::int32_t i = e; i >= 0; --i) {
                        if (column[static_cast<std::size_t>(i)].position < anchor) {
                            g = i;
                            break;
                        }
                    }
                    const LayoutLine& above = column[static_cast<std::size_t>(g)];
                    if (above.height <= pageHeight)
                        return formatForward(context, above.position);
                    // Too tall for any page: it makes a page of its own.
                    m_lines.assign(1, above);
                    m_linesPerColumn.assign(static_cast<std::size_t>(m_columns), 0);
                    m_linesPerColumn[0] = 1;
                    m_start = above.position;
                    // The page ends at the next collected line's position, or at the backward
                    // page's end when the tall line was the last one.
                    m_end = static_cast<std::size_t>(g) < column.size() - 1 ? column[static_cast<std::size_t>(g) + 1].position
                                                                             : end;
                    markSelection();
                    appendSentinel();
                    return true;
                }
                // Drops line f and every line above it.
                column.erase(column.begin(), column.begin() + (f + 1));
            }
        }
        counts[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(column.size());
        page.insert(page.begin(), std::make_move_iterator(column.begin()), std::make_move_iterator(column.end()));
        if (page.empty())
            break;
        // The next column to the left ends where this column begins.
        p = page.front().position;
        // Once the body's top is reached, the page is rebuilt forward from the start, so the first
        // page is laid out as paging forward lays it out.
        if (atBodyTop(p))
            return formatForward(context, { 0, 0, p.body });
    }
    // With no lines at all, the body's first page is formatted instead.
    if (page.empty())
        return formatForward(context, { 0, 0, end.body });

    m_lines = std::move(page);
    m_linesPerColumn = std::move(counts);
    m_start = m_lines.front().position;
    m_end = end;
    markSelection();
    appendSentinel();
    return true;
}

bool PageFormatter::formatContaining(DrawContext& context, Position q)
{
    // Returns false only when the current page already holds q. Otherwise it formats and returns
    // true, even when formatting failed.
    if (!m_lines.empty() && m_start <= q && q < m_end)
        return false;
    // The page is first formatted from the start of q's paragraph. If q lies beyond that page,
    // pages are stepped forward from each end while the page still starts in q's paragraph.
    if (!formatForward(context, { q.paragraph, 0, q.body }) || m_start.paragraph != q.paragraph || q < m_end)
        return true;
    for (;;) {
        Position previousEnd = m_end;
        if (!formatForward(context, m_end) || m_start.paragraph != q.paragraph || q < m_end)
            return true;
        // A page that cannot advance (a line taller than the page) would
        // otherwise be formatted for ever.
        if (m_end == previousEnd)
            return true;
    }
}

bool PageFormatter::atDocumentStart() const
{
    Position position = m_start;
    normalizeBackward(position);
    // True only when the page starts at (0, 0); a start after paragraph 0 normalises to a nonzero
    // offset or stays past offset 0.
    return position.offset == 0 && position.paragraph == 0;
}

bool PageFormatter::atDocumentEnd() const
{
    Position position = m_end;
    normalizeForward(position);
    // The page ends the document when its end, moved past a finished paragraph, lies at or beyond
    // the last paragraph.
    return position.paragraph >= paragraphCount(position.body);
}

Position PageFormatter::documentEnd() const
{
    // One past the last paragraph of the page's body, at offset 0, which is how normalizeForward
    // leaves a position at the end.
    return { paragraphCount(m_start.body), 0, m_start.body };
}

std::int32_t PageFormatter::linesPerColumn(std::int32_t column) const
{
    // Columns outside the page have no lines.
    if (column < 0 || column >= static_cast<std::int32_t>(m_linesPerColumn.size()))
        return 0;
    return m_linesPerColumn[static_cast<std::size_t>(column)];
}

std::int32_t PageFormatter::columnStart(std::int32_t column) const
{
    std::int32_t start = 0;
    for (std::int32_t k = 0; k < column && k < static_cast<std::int32_t>(m_linesPerColumn.size()); ++k)
        start += m_linesPerColumn[static_cast<std::size_t>(k)];
    return start;
}

std::span<const LayoutLine> PageFormatter::columnLines(std::int32_t column) const
{
    // The span covers only the column's own lines; the sentinel is in no column's count, so it is
    // never part of one.
    std::int32_t count = linesPerColumn(column);
    if (count == 0)
        return {};
    return std::span<const LayoutLine>(m_lines).subspan(static_cast<std::size_t>(columnStart(column)),
        static_cast<std::size_t>(count));
}

void PageFormatter::setSelection(Position position, std::int32_t length)
{
    // An unchanged selection, or going from no selection to none, leaves the marks as they are.
    if (length == m_selectionLength && (length == 0 || position == m_selection))
        return;
    // Old marks are cleared from every line first, because markSelection only adds marks.
    for (auto& line : m_lines) {
        for (auto& attribute : line.attributes)
            attribute &= ~CharAttribute::Selection;
    }
    m_selection = position;
    m_selectionLength = length;
    markSelection();
}

void PageFormatter::markSelection()
{
    if (m_selectionLength == 0 || m_selection.body != m_start.body)
        return;
    std::int32_t i = m_selection.paragraph;
    std::int32_t o = m_selection.offset;
    std::int32_t n = m_selectionLength;
    for (std::size_t index = 0; index < m_lines.size(); ++index) {
        LayoutLine& line = m_lines[index];
        const std::int32_t lineOffset = line.position.offset;
        const std::int32_t lineEnd = lineOffset + line.length();
        // A line takes marks when it is in the selection's current paragraph and [o, o + n)
        // overlaps its characters; an added hyphen counts as the line's last character.
        if (line.position.paragraph == i && o - lineOffset < line.count && lineOffset < o + n && o < lineEnd) {
            for (std::int32_t c = std::max(o, lineOffset); c < std::min(o + n, lineEnd); ++c)
                line.attributes[static_cast<std::size_t>(c - lineOffset)] |= CharAttribute::Selection;
            line.flags &= ~LineFlag::PlainLine;
        } else {
            // Every other line gets PlainLine recomputed, since clearing the marks may have left
            // its attributes all zero again.
            bool plain = std::all_of(line.attributes.begin(), line.attributes.end(),
                [](std::uint16_t attribute) { return attribute == 0; });
            line.flags = plain ? (line.flags | LineFlag::PlainLine) : (line.flags & ~LineFlag::PlainLine);
        }
        // On the last line of paragraph i in the page, any part of the selection past the
        // paragraph's end moves on to the next paragraph. Example: (3, 8) with n = 10 and a
        // paragraph of 12 marks 4 characters there, then continues as (4, 0) with n = 6.
        if (line.position.paragraph == i && index + 1 < m_lines.size()
            && m_lines[index + 1].position.paragraph > i) {
            std::int32_t length = lengthOf(m_selection.body, i);
            if (length < o + n) {
                n -= length - o;
                ++i;
                o = 0;
            }
        }
    }
}

std::int32_t PageFormatter::charDistance(Position a, Position b) const
{
    // The result is signed: it is negative when b comes before a.
    const bool reversed = b < a;
    Position s = reversed ? b : a;
    Position e = reversed ? a : b;
    const std::int32_t count = paragraphCount(s.body);
    // Clamping keeps both ends inside the body. Negative parts become 0, a paragraph past the last
    // becomes (count, 0), and an offset is cut to its paragraph's length.
    auto clamp = [&](Position& p) {
        p.paragraph = std::max(p.paragraph, 0);
        p.offset = std::max(p.offset, 0);
        if (p.paragraph >= count)
            p = { count, 0, p.body };
        else
            p.offset = std::min(p.offset, lengthOf(p.body, p.paragraph));
    };
    clamp(s);
    clamp(e);
    std::int64_t distance;
    if (s.paragraph == e.paragraph) {
        distance = e.offset - s.offset;
    } else {
        // Example: from (2, 5) to (4, 3), with 10 characters in paragraph 2 and 7 in paragraph 3,
        // gives 10 − 5 + 7 + 3 = 15.
        distance = std::int64_t(lengthOf(s.body, s.paragraph)) - s.offset + e.offset;
        for (std::int32_t i = s.paragraph + 1; i < e.paragraph; ++i)
            distance += lengthOf(s.body, i);
    }
    // The sum is kept in 64 bits and capped, so a long body cannot wrap the int32 result.
    distance = std::min<std::int64_t>(distance, INT32_MAX);
    return static_cast<std::int32_t>(reversed ? -distance : distance);
}

void PageFormatter::advanceChars(Position& position, std::int32_t n) const
{
    const std::int32_t count = paragraphCount(position.body);
    // A non-positive n, or a position past the last paragraph, leaves the position unchanged;
    // running off the end stops at (count, 0).
    while (n > 0 && position.paragraph < count) {
        std::int32_t length = lengthOf(position.body, position.paragraph);
        // Landing exactly on the paragraph's length moves to the next paragraph's start, so this
        // loop never leaves the position at offset == length. Example: offset 8 of 10 plus 2 gives
        // (next, 0).
        if (position.offset + n < length) {
            position.offset += n;
            return;
        }
        n -= length - position.offset;
        position = { position.paragraph + 1, 0, position.body };
    }
}

}
