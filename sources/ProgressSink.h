#pragma once

#include <cstdint>

namespace zelbo {

// What a loader sees of the load progress window: the total size once, then
// positions as it goes.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setRange(std::uint32_t total) = 0;
    virtual void report(std::uint32_t position) = 0;
};

}
