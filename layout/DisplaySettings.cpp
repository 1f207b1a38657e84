/*
 * Reads the reading view's display values with range checks, compares two snapshots to tell which
 * of two groups changed, and writes each group back to the "Parameters" section. A caller can read
 * the settings, compare old and new, then call writeTextValues and writePageValues only for the
 * groups displayChanges flags.
 */
#include "layout/DisplaySettings.h"

#include "platform/SettingsStore.h"

namespace zelbo {

namespace {

// The stored value when it lies in minimum..maximum, else the default.
std::int32_t settingWithin(const SettingsStore& store, const settings::IntSetting& setting, std::int32_t minimum,
    std::int32_t maximum)
{
    const std::int32_t value = getSetting(store, setting);
    // The setting's default stands in for any out-of-range value, not the nearest bound: a stored
    // FontSize of 0 or 80 gives the default, not 1 or 50.
    return value >= minimum && value <= maximum ? value : setting.defaultValue;
}

}

DisplaySettings DisplaySettings::read(const SettingsStore& store)
{
    DisplaySettings s;
    s.fontFace = getSetting(store, settings::FontFace);
    // No face of that name: the one the reader starts with.
    if (s.fontFace.find_first_not_of(" \t") == std::string::npos)
        s.fontFace = settings::FontFace.defaultValue;
    s.fontSize = settingWithin(store, settings::FontSize, SmallestFontSize, LargestFontSize);
    s.fontBold = getSetting(store, settings::FontBold) != 0;
    s.clearType = getSetting(store, settings::FontCleartype) != 0;
    s.orientation = getSetting(store, settings::Orientation);
    // Orientation is in tenths of a degree, so only the quarter turns 0, 90, 180 and 270 degrees
    // are kept; 450 reads as 0.
    if (s.orientation != 0 && s.orientation != 900 && s.orientation != 1800 && s.orientation != 2700)
        s.orientation = 0;
    s.margins = settingWithin(store, settings::Margins, 0, LargestMargin);
    s.justify = getSetting(store, settings::Justify) != 0;
    s.hyphenate = getSetting(store, settings::Hyphenate) != 0;
    s.bottomMargin = settingWithin(store, settings::BottomMargin, 0, LargestMargin);
    s.columns = getSetting(store, settings::Columns);
    if (s.columns < 1 || s.columns > 4)
        s.columns = 1;
    s.showProgress = getSetting(store, settings::ShowProgress) != 0;
    // The font cache size is checked against 2..32 like the other ranged values, and read is the
    // only function here that touches it.
    s.fontCacheSize = settingWithin(store, settings::FontCacheSize, MinFontCacheSize, MaxFontCacheSize);
    return s;
}

DisplayChanges displayChanges(const DisplaySettings& from, const DisplaySettings& to)
{
    DisplayChanges changes;
    // fontCacheSize is in neither group, so a change to it alone leaves any() false.
    changes.text = from.fontFace != to.fontFace || from.fontSize != to.fontSize || from.fontBold != to.fontBold
        || from.clearType != to.clearType || from.orientation != to.orientation || from.margins != to.margins
        || from.justify != to.justify || from.hyphenate != to.hyphenate;
    changes.page = from.bottomMargin != to.bottomMargin || from.showProgress != to.showProgress
        || from.columns != to.columns;
    return changes;
}

void writeTextValues(SettingsStore& store, const DisplaySettings& values)
{
    store.writeString(settings::section::Parameters, settings::FontFace.name, values.fontFace);
    store.writeInt(settings::section::Parameters, settings::FontSize.name, values.fontSize);
    store.writeInt(settings::section::Parameters, settings::FontBold.name, values.fontBold ? 1 : 0);
    store.writeInt(settings::section::Parameters, settings::FontCleartype.name, values.clearType ? 1 : 0);
    store.writeInt(settings::section::Parameters, settings::Orientation.name, values.orientation);
    store.writeInt(settings::section::Parameters, settings::Margins.name, values.margins);
    store.writeInt(settings::section::Parameters, settings::Justify.name, values.justify ? 1 : 0);
    store.writeInt(settings::section::Parameters, settings::Hyphenate.name, values.hyphenate ? 1 : 0);
}

void writePageValues(SettingsStore& store, const DisplaySettings& values, bool rotateButtons)
{
    store.writeInt(settings::section::Parameters, settings::BottomMargin.name, values.bottomMargin);
    store.writeInt(settings::section::Parameters, settings::ShowProgress.name, values.showProgress ? 1 : 0);
    store.writeInt(settings::section::Parameters, settings::Columns.name, values.columns);
    // RotateButtons comes from the caller, as DisplaySettings has no field for it, yet it is
    // stored with the page group.
    store.writeInt(settings::section::Parameters, settings::RotateButtons.name, rotateButtons ? 1 : 0);
}

}
