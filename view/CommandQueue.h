#pragma once

#include <deque>
#include <optional>

namespace zelbo {

// Command ids issued from key and tap handlers, run first in, first out from
// the message loop rather than inside the handler that issued them.
class CommandQueue {
public:
    void queue(int id) { m_ids.push_back(id); }
    // The last id queued, or 0 when the queue is empty (a held key does not
    // queue its command again while it still waits).
    int last() const { return m_ids.empty() ? 0 : m_ids.back(); }
    std::optional<int> takeFirst()
    {
        if (m_ids.empty())
            return std::nullopt;
        int id = m_ids.front();
        m_ids.pop_front();
        return id;
    }
    bool isEmpty() const { return m_ids.empty(); }
    void clear() { m_ids.clear(); }

private:
    std::deque<int> m_ids;
};

}
