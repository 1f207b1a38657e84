/*
 * Keeps the save timer's schedule without timing anything itself: shown ignores a position already
 * written or already waiting, or gives the delay to restart the timer with, and saved records the
 * stored position and ends any wait.
 */
#include "view/PositionSaving.h"

#include <algorithm>

namespace zelbo {

std::optional<std::chrono::milliseconds> PositionSaving::shown(const Position& position, Clock::time_point now)
{
    if (m_waiting) {
        if (position == *m_waiting)
            return std::nullopt;
        // Moved again: wait for quiet, but no longer than the first move
        // allows.
        m_waiting = position;
        // Time left of LongestWait since the first move: moved again 4.5 s after it, 500 ms
        // remain; past it, the clamp gives 0.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_firstMove + LongestWait - now);
        return std::clamp(left, std::chrono::milliseconds::zero(), Quiet);
    }
    if (m_saved && position == *m_saved)
        return std::nullopt;
    m_waiting = position;
    m_firstMove = now;
    return Quiet;
}

void PositionSaving::saved(const Position& position)
{
    m_saved = position;
    m_waiting.reset();
}

}
