/*
 * Finds text in a book paragraph by paragraph using Knuth–Morris–Pratt matching. failureTable
 * builds the table once per pattern, and searchText scans one string with it. TextFinder lowers
 * the pattern and each paragraph when case does not matter, then walks the paragraphs of one body
 * until it finds a match.
 */
#include "reading/TextSearch.h"

#include "platform/Locale.h"
#include "reading/Book.h"

#include <algorithm>

namespace zelbo {

// The entry for j is where matching resumes after a mismatch at pattern index j; when the
// character there equals pattern[j], it would fail again, so its entry is taken over instead. For
// "aab" the table is -1, -1, 1, 0.
std::vector<std::int32_t> failureTable(std::u16string_view pattern)
{
    const auto k = static_cast<std::int32_t>(pattern.size());
    if (k == 0)
        return {};
    std::vector<std::int32_t> f(static_cast<std::size_t>(k) + 1);
    f[0] = -1;
    std::int32_t i = -1;
    std::int32_t j = 0;
    while (j < k) {
        if (i >= 0) {
            while (pattern[static_cast<std::size_t>(j)] != pattern[static_cast<std::size_t>(i)]) {
                i = f[static_cast<std::size_t>(i)];
                if (i < 0)
                    break;
            }
        }
        ++i;
        ++j;
        if (j < k && i < k && pattern[static_cast<std::size_t>(i)] == pattern[static_cast<std::size_t>(j)])
            f[static_cast<std::size_t>(j)] = f[static_cast<std::size_t>(i)];
        else
            f[static_cast<std::size_t>(j)] = i;
    }
    return f;
}

// Returns the first match at or after `start` (a negative start counts as 0), or -1 when there is
// none. For example, searching "aab" in "aaab" from 0: the mismatch at text index 2 falls back to
// pattern index 1, and the match is found at 1.
std::int32_t searchText(std::u16string_view text, std::u16string_view pattern, std::span<const std::int32_t> failure,
    std::int32_t start)
{
    const auto k = static_cast<std::int32_t>(pattern.size());
    const auto n = static_cast<std::int32_t>(text.size());
    if (k == 0 || failure.size() != pattern.size() + 1)
        return -1;
    const char16_t* t = text.data();
    const char16_t* p = pattern.data();
    const std::int32_t* f = failure.data();
    std::int32_t a = std::max(start, 0);
    std::int32_t i = 0;
    while (a < n) {
        if (i >= 0) {
            while (t[a] != p[i]) {
                i = f[i];
                if (i < 0)
                    break;
            }
        }
        ++i;
        ++a;
        if (i == k)
            return a - k;
    }
    return -1;
}

std::u16string TextFinder::fold(std::u16string_view pattern, bool matchCase)
{
    if (matchCase)
        return std::u16string(pattern);
    std::u16string lowered;
    lowercaseKeepingOffsets(pattern, lowered);
    return lowered;
}

TextFinder::TextFinder(std::u16string_view pattern, bool matchCase)
    : m_pattern(fold(pattern, matchCase))
    , m_matchCase(matchCase)
    , m_failure(failureTable(m_pattern))
{
}

std::optional<Position> TextFinder::next(Book& book, Position from)
{
    if (m_pattern.empty())
        return std::nullopt;
    Position at = from;
    // A deleted or rewritten body may hold fewer paragraphs on each read.
    while (at.paragraph < book.paragraphCount(at.body)) {
        // A position before the first paragraph restarts at paragraph 0, offset 0, of the same
        // body.
        if (at.paragraph < 0)
            at = { 0, 0, at.body };
        book.getParagraph(m_paragraph, at.body, at.paragraph);
        std::u16string_view text(m_paragraph.text.data(), static_cast<std::size_t>(std::max(m_paragraph.length, 0)));
        if (!m_matchCase) {
            lowercaseKeepingOffsets(text, m_lowered);
            text = m_lowered;
        }
        // The offset found in the lowered text is returned as a paragraph offset, which holds
        // because the lowering keeps each character's offset.
        const std::int32_t found = searchText(text, m_pattern, m_failure, at.offset);
        if (found >= 0)
            return Position { at.paragraph, found, at.body };
        // Later paragraphs are searched from their start, and the search never leaves at.body.
        at = { at.paragraph + 1, 0, at.body };
    }
    return std::nullopt;
}

}
