#pragma once

#include "document/Position.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace zelbo {

// The way back: the page starts of the pages the reader jumped away from,
// oldest first, and the entry Back last returned to. Without a current entry
// the reader is at the newest end, with nothing to go forward to. Moving
// through the history swaps positions: the entry returned to takes the page
// start being left, so that the opposite move comes back to it.
class History {
public:
    static constexpr std::size_t Capacity = 100;

    void clear();

    // Before a jump: drops the entries from the current one on (the Forward
    // path), appends the page being left, keeps the newest Capacity entries.
    void push(const Position& pageStart);

    bool canGoBack() const { return !m_entries.empty() && m_current != 0; }
    bool canGoForward() const { return m_current.has_value(); }

    // Where Back and Forward go from the page starting at `pageStart`; nothing
    // when there is no such entry.
    std::optional<Position> back(const Position& pageStart);
    std::optional<Position> forward(const Position& pageStart);

    // From a dictionary page: steps back as Back does until a page of the
    // book (body 0 or more) or the oldest entry is reached, and gives it;
    // nothing when the history is empty or there is no older entry.
    std::optional<Position> leaveDictionary(const Position& pageStart);

    // After another dictionary is chosen its pages are meaningless: drops
    // every entry in a dictionary (a negative body). A dropped current entry
    // passes the part to the next one kept.
    void dropDictionaryEntries();

    // The place in the book the reader is at: the page start, or on a
    // dictionary page the newest book page left before the current entry;
    // the book's start when there is none.
    Position bookPosition(const Position& pageStart) const;

    const std::vector<Position>& entries() const { return m_entries; }
    std::optional<std::size_t> current() const { return m_current; }

private:
    std::size_t currentOrEnd() const { return m_current.value_or(m_entries.size()); }

    std::vector<Position> m_entries;
    std::optional<std::size_t> m_current;
};

}
