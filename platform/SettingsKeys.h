#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Every section, value name and default of the settings, defined once. Code
// that reads or writes a setting names it through these constants.
namespace zelbo::settings {

namespace section {
inline constexpr std::string_view Parameters = "Parameters";
inline constexpr std::string_view Bookmarks = "Bookmarks";
inline constexpr std::string_view Colors = "Colors";
inline constexpr std::string_view Styles = "Styles";
inline constexpr std::string_view Keys = "Keys";
}

// An integer value of "Parameters" with its default.
struct IntSetting {
    std::string_view name;
    int defaultValue;
};

// A string value of "Parameters" with its default.
struct StringSetting {
    std::string_view name;
    std::string_view defaultValue;
};

inline constexpr IntSetting AllowOnlyOneInstance { "AllowOnlyOneInstance", 1 };
inline constexpr StringSetting OpenPath { "OpenPath", "" };
inline constexpr IntSetting FileBufSize { "FileBufSize", 16384 };
inline constexpr StringSetting ZipEncoding { "ZipEncoding", "" };
inline constexpr IntSetting NumBookmarks { "NumBookmarks", 64 };
// Absent until the first dictionary is added; the empty default stands for absent.
inline constexpr StringSetting Dictionary { "Dictionary", "" };
inline constexpr IntSetting UseDictionary { "UseDictionary", 1 };
inline constexpr StringSetting FontFace { "FontFace", "Tahoma" };
inline constexpr IntSetting FontSize { "FontSize", 12 };
inline constexpr IntSetting FontBold { "FontBold", 1 };
inline constexpr IntSetting FontCleartype { "FontCleartype", 1 };
inline constexpr IntSetting Orientation { "Orientation", 0 };
inline constexpr IntSetting Margins { "Margins", 3 };
inline constexpr IntSetting Justify { "Justify", 1 };
inline constexpr IntSetting Hyphenate { "Hyphenate", 0 };
inline constexpr IntSetting BottomMargin { "BottomMargin", 6 };
// Any stored value outside 1..4 reads as 1.
inline constexpr IntSetting Columns { "Columns", 1 };
inline constexpr IntSetting ShowProgress { "ShowProgress", 1 };
inline constexpr IntSetting RotateButtons { "RotateButtons", 1 };
inline constexpr IntSetting FontCacheSize { "FontCacheSize", 6 };
inline constexpr IntSetting Gamma { "Gamma", 2200000 };
inline constexpr IntSetting AutoscrollEnable { "AutoscrollEnable", 0 };
inline constexpr IntSetting ClockEnable { "ClockEnable", 1 };
inline constexpr IntSetting AutoscrollMode { "AutoscrollMode", 0 };
inline constexpr IntSetting AutoscrollTimeout { "AutoscrollTimeout", 9 };
// 1: a tap on a note link shows the note in a popup instead of jumping to it.
inline constexpr IntSetting NotePopup { "NotePopup", 0 };
// Whether an HTML or EPUB book's own style sheets format its text.
inline constexpr IntSetting PublisherStyles { "PublisherStyles", 1 };
// 1: a tap in the left or right fifth of the page (not on a link) turns the
// page. Its default is decided at run time: 1 where a touch screen is present.
inline constexpr std::string_view TapZones = "TapZones";

// The fifteen named colours of the "Colors" section, 0x00BBGGRR, in their order.
struct ColorSetting {
    std::string_view name;
    std::uint32_t defaultValue;
};

inline constexpr std::array<ColorSetting, 15> ColorDefaults { {
    { "Text", 0x000000 },
    { "Highlight 1", 0xC00000 },
    { "Highlight 2", 0x000081 },
    { "Highlight 3", 0xC000C0 },
    { "Highlight 4", 0x007000 },
    { "Highlight 5", 0x707000 },
    { "Highlight 6", 0x00C000 },
    { "Highlight 7", 0x808080 },
    { "Background", 0xFFFFFF },
    { "Highlighted Background", 0xFFC010 },
    { "Gauge", 0x969696 },
    { "Section Tick", 0x000000 },
    { "Bookmark Tick", 0x0000FF },
    { "User input color", 0x008000 },
    { "User input background", 0xC7E0CB },
} };

// "List" of the "Keys" section: the key codes that have a stored command.
inline constexpr std::string_view KeysList = "List";

}
