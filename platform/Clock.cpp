/*
 * Provides the platform clocks: a process-wide steady millisecond tick, and the local wall time
 * and UTC offset from the C library's localtime_r.
 */
#include "platform/Clock.h"

#include <ctime>

namespace zelbo {

namespace {

class SteadyClock final : public MillisecondClock {
public:
    std::uint32_t tick() override
    {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        // Cutting the count to 32 bits makes the tick wrap about every 49.7 days, so only
        // differences between ticks stay meaningful across a wrap.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
};

}

MillisecondClock& systemClock()
{
    static SteadyClock clock;
    return clock;
}

LocalTime localTimeNow()
{
    LocalTime time;
    std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local)) {
        time.hour = local.tm_hour;
        time.minute = local.tm_min;
    }
    return time;
}

std::int64_t utcOffsetAt(std::chrono::system_clock::time_point moment)
{
    std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    std::tm local {};
    // tm_gmtoff is in seconds east of UTC, for example 3600 for UTC+1.
    return ::localtime_r(&seconds, &local) ? std::int64_t { local.tm_gmtoff } : 0;
}

}
