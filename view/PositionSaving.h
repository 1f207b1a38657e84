#pragma once

#include "document/Position.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace zelbo {

// When the reading position is written: about a second after the page
// stops moving, so that a reader killed (power lost, the system short of
// memory) loses at most that second, while pages turned in a run cost one
// small write. Pages that never stop (a held key, fast automatic scrolling)
// are written every few seconds all the same. The view's save timer runs
// with the delays this gives; the schedule itself keeps no time.
class PositionSaving {
public:
    using Clock = std::chrono::steady_clock;
    // How long the page must stay before its position is written.
    static constexpr std::chrono::milliseconds Quiet { 1000 };
    // The longest a moved position waits, however the page keeps moving.
    static constexpr std::chrono::milliseconds LongestWait { 5000 };

    // The page shows `position` at `now`. The delay to start (or restart)
    // the save timer with, or nothing when it is to be left as it is: the
    // position is the one written, or the one waiting already.
    std::optional<std::chrono::milliseconds> shown(const Position& position, Clock::time_point now);
    // `position` is what the store holds now (the timer ran out, or the book
    // was saved for another reason, or it was just opened there): nothing
    // waits.
    void saved(const Position& position);
    // Whether a moved position waits to be written.
    bool waiting() const { return m_waiting.has_value(); }

private:
    std::optional<Position> m_saved;
    std::optional<Position> m_waiting;
    Clock::time_point m_firstMove;
};

}
