/*
 * Keeps the history as a vector of page starts plus an optional current index, where no index
 * means the newest end. Back and Forward swap the position they return with the page being left.
 * push cuts off the Forward path. Dictionary pages, marked by a negative body, are stepped over or
 * removed by the dictionary helpers.
 */
#include "view/History.h"

#include <algorithm>
#include <utility>

namespace zelbo {

void History::clear()
{
    m_entries.clear();
    m_current.reset();
}

void History::push(const Position& pageStart)
{
    // Cutting at the current index drops the Forward path. At the newest end, currentOrEnd is the
    // size, so nothing is cut.
    m_entries.resize(currentOrEnd());
    m_entries.push_back(pageStart);
    // With 100 entries, a push makes 101, and the oldest one is erased.
    if (m_entries.size() > Capacity)
        m_entries.erase(m_entries.begin(), m_entries.end() - Capacity);
    m_current.reset();
}

std::optional<Position> History::back(const Position& pageStart)
{
    if (!canGoBack())
        return std::nullopt;
    // Example: with 3 entries and no current index, Back returns entry 2 and makes it current; a
    // second Back returns entry 1.
    const std::size_t index = currentOrEnd() - 1;
    m_current = index;
    return std::exchange(m_entries[index], pageStart);
}

std::optional<Position> History::forward(const Position& pageStart)
{
    if (!m_current)
        return std::nullopt;
    const std::size_t index = *m_current;
    Position target = std::exchange(m_entries[index], pageStart);
    // Going Forward from the last entry clears the index, which puts the reader back at the newest
    // end.
    if (index + 1 < m_entries.size())
        m_current = index + 1;
    else
        m_current.reset();
    return target;
}

std::optional<Position> History::leaveDictionary(const Position& pageStart)
{
    if (m_entries.empty() || pageStart.body != -1)
        return std::nullopt;
    std::size_t index = currentOrEnd();
    if (index == 0)
        return std::nullopt;
    Position reached = pageStart;
    while (index > 0) {
        --index;
        // Each older slot takes the position carried from the newer one, starting with the page
        // being left. The loop stops at the first book page it takes out, or it ends on entry 0.
        std::swap(m_entries[index], reached);
        if (reached.body >= 0)
            break;
    }
    m_current = index;
    return reached;
}

void History::dropDictionaryEntries()
{
    std::vector<Position> kept;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].body < 0)
            continue;
        // The current entry, or the first kept after a dropped current one.
        if (!current && m_current && i >= *m_current)
            current = kept.size();
        kept.push_back(m_entries[i]);
    }
    m_entries = std::move(kept);
    m_current = current;
}

Position History::bookPosition(const Position& pageStart) const
{
    if (pageStart.body != -1)
        return pageStart;
    for (std::size_t i = currentOrEnd(); i > 0; --i) {
        if (m_entries[i - 1].body != -1)
            return m_entries[i - 1];
    }
    return Position {};
}

}
