#pragma once

#include <cstdint>
#include <string>

namespace zelbo {

class SettingsStore;

// The ranges the settings dialogs offer: the Display dialog's font size and
// margins, and the General dialog's font cache. A stored value outside its
// range is no value the user chose there (a size of 0 would lay the whole
// book out in specks): it reads as the default, which the page uses and the
// dialog shows.
inline constexpr std::int32_t SmallestFontSize = 1;
inline constexpr std::int32_t LargestFontSize = 50;
inline constexpr std::int32_t LargestMargin = 50;
inline constexpr std::int32_t MinFontCacheSize = 2;
inline constexpr std::int32_t MaxFontCacheSize = 32;

// The display settings of the "Parameters" section that the reading view
// works from, with their defaults.
struct DisplaySettings {
    std::string fontFace { "Tahoma" };
    std::int32_t fontSize { 12 };
    bool fontBold { true };
    bool clearType { true };
    std::int32_t orientation { 0 };
    std::int32_t margins { 3 };
    bool justify { true };
    bool hyphenate { false };
    std::int32_t bottomMargin { 6 };
    std::int32_t columns { 1 };
    bool showProgress { true };
    std::int32_t fontCacheSize { 6 };

    // Reads every value with its default, which also stands for a value
    // outside its range: "Columns" outside 1..4 reads as 1, an orientation
    // other than the four turns as 0, an empty "FontFace" is the default
    // face, and so on for the numbers above.
    static DisplaySettings read(const SettingsStore& store);

    friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// Which of the two groups of values differ between two display settings: the
// font and text values ("FontFace" compared exactly, "FontSize", "FontBold",
// "FontCleartype", "Orientation", "Margins", "Justify", "Hyphenate"), and the
// page values ("BottomMargin", "ShowProgress", "Columns").
struct DisplayChanges {
    bool text { false };
    bool page { false };

    bool any() const { return text || page; }
};
DisplayChanges displayChanges(const DisplaySettings& from, const DisplaySettings& to);

// The values of each group are stored together, so that the settings never
// hold half of a change: the eight font and text values, and the four page
// values, which include "RotateButtons".
void writeTextValues(SettingsStore& store, const DisplaySettings& values);
void writePageValues(SettingsStore& store, const DisplaySettings& values, bool rotateButtons);

}
