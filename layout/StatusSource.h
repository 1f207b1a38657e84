#pragma once

namespace zelbo {

// What the status line shows besides the book: the local time and the
// battery level.
struct StatusReading {
    int hour { 0 };
    int minute { 0 };
    // 0..100, or 255 when no level can be read.
    int batteryPercent { 255 };
};

class StatusSource {
public:
    virtual ~StatusSource() = default;
    virtual StatusReading read() = 0;
};

}
