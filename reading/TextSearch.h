#pragma once

#include "document/Paragraph.h"
#include "document/Position.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelbo {

class Book;

// The failure table of Knuth-Morris-Pratt for `pattern`: pattern.size() + 1
// entries, the first -1. Entries that would only lead to the same mismatch
// again skip ahead to the entry they would reach. Empty for an empty pattern.
std::vector<std::int32_t> failureTable(std::u16string_view pattern);

// The leftmost occurrence of `pattern` in `text` starting at or after
// `start`, with the pattern's failure table; -1 when there is none (or the
// pattern is empty). A start below 0 counts as 0.
std::int32_t searchText(std::u16string_view text, std::u16string_view pattern, std::span<const std::int32_t> failure,
    std::int32_t start);

// A search for one text through the paragraphs of a body, exact or with case
// ignored. With case ignored the pattern and each paragraph are lowered with
// the user's locale (to their own lengths, so offsets stay the paragraph's);
// the paragraphs themselves are never changed. A match never spans two
// paragraphs.
class TextFinder {
public:
    // The pattern as it is typed; lowered here when case is ignored.
    TextFinder(std::u16string_view pattern, bool matchCase);

    // The pattern searched for (lowered when case is ignored).
    const std::u16string& pattern() const { return m_pattern; }
    bool matchCase() const { return m_matchCase; }
    std::int32_t length() const { return static_cast<std::int32_t>(m_pattern.size()); }

    // The first match at or after `from` in from's body, paragraph by
    // paragraph (an empty paragraph reads as one space; the paragraph count
    // is read again after each one). Nothing when the body holds no further
    // match, or the pattern is empty.
    std::optional<Position> next(Book& book, Position from);

    // The lowered form of a pattern when case is ignored, as the finder
    // stores it.
    static std::u16string fold(std::u16string_view pattern, bool matchCase);

private:
    std::u16string m_pattern;
    bool m_matchCase;
    std::vector<std::int32_t> m_failure;
    // Reused across paragraphs, so a search allocates once.
    Paragraph m_paragraph;
    std::u16string m_lowered;
};

}
