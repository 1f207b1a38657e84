#pragma once

#include "layout/Color.h"

#include <array>
#include <string_view>

namespace zelbo {

class SettingsStore;

// The fifteen named display colours (0x00BBGGRR), each with a flag that says
// whether it was changed since it was read, so that only changed colours are
// written back.
class ColorTable {
public:
    enum Index : int {
        Text = 0, // text of colour index 0; indexes 1..7 are "Highlight 1".."Highlight 7"
        Background = 8,
        HighlightedBackground = 9,
        Gauge = 10,
        SectionTick = 11,
        BookmarkTick = 12,
        UserInputColor = 13,
        UserInputBackground = 14,
    };
    static constexpr int Count = 15;

    // Every colour at its default, none changed.
    ColorTable();

    // Reads each colour from the DWORD named like it under "Colors"; a missing
    // value or one of another type gives the default. Clears the changed flags.
    void load(const SettingsStore& store);
    // Writes the changed colours and clears their flags.
    void saveChanged(SettingsStore& store);

    // An index outside 0..14 gives the text colour.
    Color color(int index) const;
    // Sets a colour and marks it changed when it differs.
    void setColor(int index, Color color);
    bool changed(int index) const;
    static std::string_view name(int index);

    // The colour text of colour index 0..7 of an attribute word is drawn in.
    Color textColor(int colorIndex) const { return color(colorIndex & 7); }

private:
    struct Entry {
        Color color;
        bool changed;
    };
    std::array<Entry, Count> m_entries;
};

}
