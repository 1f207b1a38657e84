#pragma once

#include "layout/DisplaySettings.h"

#include <cstdint>
#include <optional>

namespace zelbo {

class SettingsStore;

// The Miscellaneous options as the "General..." dialog shows and edits them.
// The three numbers are kept as typed; OK normalises them.
struct GeneralOptions {
    // Several readers may run ("AllowOnlyOneInstance" 0).
    bool multipleInstances { false };
    bool useDictionary { true };
    bool rotateButtons { true };
    std::int32_t fontCacheSize { 6 };
    // "FileBufSize" in kilobytes.
    std::int32_t fileBufferKb { 16 };
    std::int32_t numBookmarks { 64 };
    bool notePopup { false };
    bool tapZones { false };

    // The stored values, the view's two flags, and for an absent "TapZones"
    // the default the reader decides at run time. The font cache and the
    // buffer show what is used: a font cache outside its range as the
    // default, the buffer as the block size it gives.
    static GeneralOptions read(const SettingsStore& store, bool useDictionary, bool rotateButtons, bool tapZonesDefault);

    friend bool operator==(const GeneralOptions&, const GeneralOptions&) = default;
};

// The arrows of the two number boxes stop at these (the font cache's,
// MinFontCacheSize and MaxFontCacheSize, are the display settings'); typed
// numbers are brought into them on OK.
inline constexpr std::int32_t MinFileBufferKb = 8;
inline constexpr std::int32_t MaxFileBufferKb = 1024;

// The font cache size a typed number stores: 2..32.
std::int32_t fontCacheSizeForTyped(std::int32_t typed);
// The "FileBufSize" a typed number of kilobytes stores: brought into
// 8..1024 KB, then the largest power of two not above it.
std::int32_t fileBufSizeForTyped(std::int32_t kilobytes);

// What OK changed that the open reader takes on at once. The other values
// take effect when they are next read: the single-instance rule and the
// block size at the next start, the number of books kept when the view
// closes.
struct GeneralChanges {
    std::optional<bool> useDictionary;
    std::optional<bool> rotateButtons;
    std::optional<std::int32_t> fontCacheSize;
    std::optional<bool> notePopup;
    std::optional<bool> tapZones;
};

// OK of the dialog: each value is written alone and only when it differs,
// the flags from what the dialog showed, the numbers, normalised, from what
// is stored. "AllowOnlyOneInstance" is written only when its meaning changes
// (absent already means one reader), "TapZones" only when the user changed
// the box, so an absent value keeps following the screen. A change of
// "RotateButtons" rewrites the four page values, the others of which come
// from `page`.
GeneralChanges commitGeneralOptions(SettingsStore& store, const GeneralOptions& shown, const GeneralOptions& edited,
    const DisplaySettings& page);

}
