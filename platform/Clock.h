#pragma once

#include <chrono>
#include <cstdint>

namespace zelbo {

// A millisecond tick that wraps around at 2^32, like the platform's tick count.
class MillisecondClock {
public:
    virtual ~MillisecondClock() = default;
    virtual std::uint32_t tick() = 0;
};

// A monotonic clock for the application.
MillisecondClock& systemClock();

// The wall clock as the user reads it.
struct LocalTime {
    int hour { 0 };
    int minute { 0 };
};
// Now, in the system's time zone; midnight when the time cannot be read.
LocalTime localTimeNow();
// How far the local time is ahead of UTC at `moment`, in seconds (0 when the
// time zone cannot be read).
std::int64_t utcOffsetAt(std::chrono::system_clock::time_point moment);

}
