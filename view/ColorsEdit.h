#pragma once

#include "layout/ColorTable.h"

#include <array>
#include <cstdint>
#include <string>

namespace zelbo {

class SettingsStore;

// A scroll bar of the Colors dialog: its range and page. The position stays
// within minimum .. maximum - page + 1, so that a thumb one page wide ends at
// the right end of the range.
struct ScrollBarRange {
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t page;

    constexpr std::int32_t lastPosition() const { return maximum - page + 1; }
};

// The red, green and blue bars run over 0..255, the gamma bar over
// 10000..50000 (gamma 1.00 to 5.00 in steps of 1/10000).
inline constexpr ScrollBarRange ColorBar { 0, 286, 32 };
inline constexpr ScrollBarRange GammaBar { 10000, 51999, 2000 };

// What the user asked a bar to do.
enum class ScrollRequest { LineLeft, LineRight, PageLeft, PageRight, Thumb, LeftEnd, RightEnd };

// The position a bar moves to from `position`; a moved or dragged thumb
// gives `thumb`. Always within the bar's positions.
std::int32_t scrollBarPosition(const ScrollBarRange& bar, std::int32_t position, ScrollRequest request,
    std::int32_t thumb = 0);

// The gamma as the dialog shows a bar position: "%1.2f" of position / 10000.
std::string gammaText(std::int32_t position);

// The Colors dialog's working copies of the fifteen colours and of the display
// gamma. Nothing reaches the colour table or the settings before commit.
class ColorsEdit {
public:
    static constexpr int Red = 0;
    static constexpr int Green = 1;
    static constexpr int Blue = 2;

    // `storedGamma` is "Gamma" (gamma × 1000000); the dialog works in units of
    // 1/10000, so a value that is not a multiple of 100 is cut down to one,
    // and one outside the bar is brought to its nearest end.
    ColorsEdit(const ColorTable& table, std::int32_t storedGamma);

    // The colour being edited, 0..14.
    int current() const { return m_current; }
    // True when the index is another colour's; an index outside 0..14 is
    // ignored.
    bool select(int index);
    Color working(int index) const;
    // A channel's byte of the current colour's working copy.
    std::int32_t channel(int which) const;
    // Moves one channel of the current colour; true when the colour changed,
    // so that the values and the sample are shown again.
    bool setChannel(int which, std::int32_t value);

    std::int32_t gamma() const { return m_gamma; }
    void setGamma(std::int32_t position);

    // OK: every colour whose working copy differs becomes the table's and the
    // gamma the stored one when it differs from `storedGamma`. When anything
    // changed, the changed colours and "Gamma" are written; true then.
    bool commit(ColorTable& table, SettingsStore& store, std::int32_t storedGamma) const;

private:
    std::array<Color, ColorTable::Count> m_working {};
    std::int32_t m_gamma;
    int m_current { 0 };
};

}
