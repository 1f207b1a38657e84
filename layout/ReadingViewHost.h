#pragma once

#include "layout/Rect.h"
#include "document/Position.h"

namespace zelbo {

// What the view asks of the window and of the navigation history that live
// above it. Every operation may be left as it is by a host that has no use
// for it (tests, the command-line tool).
class ReadingViewHost {
public:
    virtual ~ReadingViewHost() = default;
    // Repaint the whole window / one window rectangle.
    virtual void invalidateAll() { }
    virtual void invalidateRect(const Rect&) { }
    // Record the place being left before a jump; forget every place.
    virtual void pushHistory() { }
    virtual void clearHistory() { }
    // The place in the book proper that the reader is at, for saving: the
    // page start unless a dictionary article is shown.
    virtual Position currentBookPosition(const Position& pageStart)
    {
        return pageStart.body == -1 ? Position {} : pageStart;
    }
};

}
