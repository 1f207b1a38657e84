#pragma once

#include <cstdint>

namespace zelbo {

class SettingsStore;

// The automatic scrolling values of the reading view, as the view works from
// them and the Autoscroll settings dialog edits them.
struct AutoscrollSettings {
    // Line and page forward start scrolling automatically.
    bool enable { false };
    // The clock and battery show in the status line.
    bool clock { true };
    // 0 one line per step, 1 one page per step.
    std::int32_t mode { 0 };
    // Seconds between steps.
    std::int32_t timeout { 9 };

    // Every value with its default; nothing is range-checked.
    static AutoscrollSettings read(const SettingsStore& store);

    friend bool operator==(const AutoscrollSettings&, const AutoscrollSettings&) = default;
};

// Writes the four values together: a change of one rewrites them all.
void writeAutoscrollSettings(SettingsStore& store, const AutoscrollSettings& values);

}
