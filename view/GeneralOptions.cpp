/*
 * Reads the Miscellaneous settings into the dialog's values and, on OK, writes back only the ones
 * that changed. The values the running reader applies at once are reported in a GeneralChanges.
 * The two typed numbers pass through the clamping helpers before they are compared with the store,
 * so a typed number that normalises to the stored value writes nothing.
 */
#include "view/GeneralOptions.h"

#include "layout/DisplaySettings.h"
#include "platform/SettingsStore.h"
#include "sources/DataSource.h"

#include <algorithm>

namespace zelbo {

namespace {

// A flag is stored as an integer in the Parameters section: 1 for on, 0 for off.
void writeFlag(SettingsStore& store, std::string_view name, bool on)
{
    store.writeInt(settings::section::Parameters, name, on ? 1 : 0);
}

}

GeneralOptions GeneralOptions::read(const SettingsStore& store, bool useDictionary, bool rotateButtons,
    bool tapZonesDefault)
{
    GeneralOptions options;
    // The stored setting has the opposite sense, so the box is on only when the value reads 0.
    options.multipleInstances = getSetting(store, settings::AllowOnlyOneInstance) == 0;
    options.useDictionary = useDictionary;
    options.rotateButtons = rotateButtons;
    // What the display settings read, and the font cache uses.
    options.fontCacheSize = DisplaySettings::read(store).fontCacheSize;
    // What is used, as a load reads in blocks of it.
    options.fileBufferKb = static_cast<std::int32_t>(blockSizeSetting(store) / 1024);
    options.numBookmarks = getSetting(store, settings::NumBookmarks);
    options.notePopup = getSetting(store, settings::NotePopup) != 0;
    // This is read directly with the caller's default, so an absent value keeps following the
    // run-time choice rather than a fixed one.
    options.tapZones = store.getInt(settings::section::Parameters, settings::TapZones, tapZonesDefault ? 1 : 0) != 0;
    return options;
}

std::int32_t fontCacheSizeForTyped(std::int32_t typed)
{
    return std::clamp(typed, MinFontCacheSize, MaxFontCacheSize);
}

std::int32_t fileBufSizeForTyped(std::int32_t kilobytes)
{
    // Kilobytes are clamped before they become bytes. For example, a typed 3000 becomes 1024 KB,
    // which is 1048576 bytes, before the block size is taken.
    return static_cast<std::int32_t>(blockSizeForSetting(std::clamp(kilobytes, MinFileBufferKb, MaxFileBufferKb) * 1024));
}

GeneralChanges commitGeneralOptions(SettingsStore& store, const GeneralOptions& shown, const GeneralOptions& edited,
    const DisplaySettings& page)
{
    GeneralChanges changes;
    if (edited.useDictionary != shown.useDictionary) {
        writeFlag(store, settings::UseDictionary.name, edited.useDictionary);
        changes.useDictionary = edited.useDictionary;
    }
    if (edited.multipleInstances != (getSetting(store, settings::AllowOnlyOneInstance) == 0))
        writeFlag(store, settings::AllowOnlyOneInstance.name, !edited.multipleInstances);
    if (edited.rotateButtons != shown.rotateButtons) {
        writePageValues(store, page, edited.rotateButtons);
        changes.rotateButtons = edited.rotateButtons;
    }
    const std::int32_t cacheSize = fontCacheSizeForTyped(edited.fontCacheSize);
    if (cacheSize != getSetting(store, settings::FontCacheSize)) {
        store.writeInt(settings::section::Parameters, settings::FontCacheSize.name, cacheSize);
        changes.fontCacheSize = cacheSize;
    }
    const std::int32_t bufferSize = fileBufSizeForTyped(edited.fileBufferKb);
    if (bufferSize != getSetting(store, settings::FileBufSize))
        store.writeInt(settings::section::Parameters, settings::FileBufSize.name, bufferSize);
    if (edited.numBookmarks != getSetting(store, settings::NumBookmarks))
        store.writeInt(settings::section::Parameters, settings::NumBookmarks.name, edited.numBookmarks);
    if (edited.notePopup != shown.notePopup) {
        writeFlag(store, settings::NotePopup.name, edited.notePopup);
        changes.notePopup = edited.notePopup;
    }
    if (edited.tapZones != shown.tapZones) {
        writeFlag(store, settings::TapZones, edited.tapZones);
        changes.tapZones = edited.tapZones;
    }
    return changes;
}

}
