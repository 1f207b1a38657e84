#pragma once

// Every command id of the reader. Menu items, command-bar buttons, keys and
// taps all become one of these; the view sees them first, the frame second.
namespace zelbo::command {

inline constexpr int Ok = 1; // leaves the dictionary
inline constexpr int NoFiles = 1; // the grey item of an empty Recent Files menu
inline constexpr int LineBackward = 110;
inline constexpr int LineForward = 111;
inline constexpr int PageBackward = 112;
inline constexpr int PageForward = 113;
inline constexpr int EndOfFile = 115;
inline constexpr int StartOfFile = 116;
inline constexpr int NextSection = 117;
inline constexpr int PreviousSection = 118;
inline constexpr int RecentFirst = 500; // 500..507: the recent books, newest first
inline constexpr int RecentLast = 507;
inline constexpr int DictionaryFirst = 508; // 508..608: the configured dictionaries
inline constexpr int DictionaryLast = 608;
inline constexpr int Fullscreen = 32771;
inline constexpr int Display = 32773;
inline constexpr int FileFormat = 32774;
inline constexpr int Back = 32775;
inline constexpr int Find = 32776;
inline constexpr int FindNext = 32777;
inline constexpr int ConfigureDictionaries = 32790;
inline constexpr int StartupOpen = 32792;
inline constexpr int Colors = 32794;
inline constexpr int AddBookmark = 32796;
inline constexpr int Contents = 32797;
inline constexpr int Buttons = 32798;
inline constexpr int FindStep = 32803;
inline constexpr int Styles = 32804;
inline constexpr int RotateRight = 32805;
inline constexpr int General = 32808;
inline constexpr int Forward = 32820;
inline constexpr int ToolsMenuButton = 32822;
inline constexpr int OptionsMenuButton = 32823;
inline constexpr int Autoscroll = 32825;
inline constexpr int RotateLeft = 32826;
inline constexpr int Open = 57601;
inline constexpr int Copy = 57634;
inline constexpr int About = 57664;
inline constexpr int Exit = 57665;

}
