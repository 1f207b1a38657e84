/*
 * Checks how the General dialog's options are read from and written back to the "Parameters"
 * section. GeneralOptions::read combines stored values with three flags passed in by the caller.
 * commitGeneralOptions takes the options as shown, the options as edited and the display page's
 * settings, writes what changed, and returns a GeneralChanges naming what the open reader should
 * take on. Every test follows one path: fill a MemorySettingsStore, read, copy and edit the copy,
 * commit, then compare the whole section or the returned changes.
 */
#include "view/GeneralOptions.h"

#include "layout/DisplaySettings.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace zelbo {
namespace {

// Section that every value these tests write, read or expect lives in.
constexpr std::string_view Parameters = "Parameters";

// Flattens the section into a name-to-dword map, so a test compares the complete contents at once
// and any unexpected write shows up as an extra entry.
std::map<std::string, std::uint32_t> storedValues(const SettingsStore& store)
{
    std::map<std::string, std::uint32_t> values;
    for (const auto& value : store.values(Parameters))
        values[value.name] = value.dword;
    return values;
}

TEST(GeneralOptionsTest, ReadShowsTheStoredValuesAndTheViewsFlags)
{
    MemorySettingsStore store;
    // With an empty store the test expects the fall-backs: a cache of 6 fonts, a 16 KB buffer and
    // 64 bookmarks.
    GeneralOptions shown = GeneralOptions::read(store, false, true, true);
    EXPECT_FALSE(shown.multipleInstances);
    EXPECT_FALSE(shown.useDictionary);
    EXPECT_TRUE(shown.rotateButtons);
    EXPECT_EQ(shown.fontCacheSize, 6);
    EXPECT_EQ(shown.fileBufferKb, 16);
    EXPECT_EQ(shown.numBookmarks, 64);
    EXPECT_FALSE(shown.notePopup);
    EXPECT_TRUE(shown.tapZones); // absent: the run-time default

    store.writeInt(Parameters, "AllowOnlyOneInstance", 0);
    store.writeInt(Parameters, "FileBufSize", 20000);
    store.writeInt(Parameters, "TapZones", 0);
    store.writeInt(Parameters, "NotePopup", 1);
    shown = GeneralOptions::read(store, true, false, true);
    EXPECT_TRUE(shown.multipleInstances);
    // 20000 bytes lies between 16384 and 32768, so it reads as 16 KB, the power of two at or below
    // it.
    EXPECT_EQ(shown.fileBufferKb, 16); // the block size 20000 gives
    EXPECT_FALSE(shown.tapZones);
    EXPECT_TRUE(shown.notePopup);
}

TEST(GeneralOptionsTest, TypedNumbersAreNormalisedAndWrittenOnlyWhenTheyDiffer)
{
    struct Case {
        const char* what;
        std::function<void(GeneralOptions&)> edit;
        std::map<std::string, std::uint32_t> stored;
    };
    // Default display page, passed to every commit; its values reach the store only in the
    // rotate-buttons case below.
    const DisplaySettings page;
    // The cases pin the normalisation: the font cache is held within 2..32 (100 becomes 32, 1
    // becomes 2). A buffer in KB becomes the power of two in bytes at or below it, within
    // 8192..1048576 (15 KB = 15360 bytes gives 8192, 100 KB gives 65536, 2000 KB gives 1048576, 0
    // gives 8192). A value equal to the one shown, such as 6 fonts, writes nothing. Turning rotate
    // buttons off also writes the page group.
    const Case cases[] = {
        { "nothing", [](GeneralOptions&) { }, { { "FileBufSize", 32768 } } },
        { "100 fonts", [](GeneralOptions& o) { o.fontCacheSize = 100; }, { { "FileBufSize", 32768 }, { "FontCacheSize", 32 } } },
        { "1 font", [](GeneralOptions& o) { o.fontCacheSize = 1; }, { { "FileBufSize", 32768 }, { "FontCacheSize", 2 } } },
        { "6 fonts, the default", [](GeneralOptions& o) { o.fontCacheSize = 6; }, { { "FileBufSize", 32768 } } },
        { "15 KB", [](GeneralOptions& o) { o.fileBufferKb = 15; }, { { "FileBufSize", 8192 } } },
        { "16 KB", [](GeneralOptions& o) { o.fileBufferKb = 16; }, { { "FileBufSize", 16384 } } },
        { "100 KB", [](GeneralOptions& o) { o.fileBufferKb = 100; }, { { "FileBufSize", 65536 } } },
        { "2000 KB", [](GeneralOptions& o) { o.fileBufferKb = 2000; }, { { "FileBufSize", 1048576 } } },
        { "0 KB", [](GeneralOptions& o) { o.fileBufferKb = 0; }, { { "FileBufSize", 8192 } } },
        { "5 books, as typed", [](GeneralOptions& o) { o.numBookmarks = 5; }, { { "FileBufSize", 32768 }, { "NumBookmarks", 5 } } },
        { "dictionary off", [](GeneralOptions& o) { o.useDictionary = false; }, { { "FileBufSize", 32768 }, { "UseDictionary", 0 } } },
        { "note popup on", [](GeneralOptions& o) { o.notePopup = true; }, { { "FileBufSize", 32768 }, { "NotePopup", 1 } } },
        { "rotate buttons off", [](GeneralOptions& o) { o.rotateButtons = false; },
            { { "FileBufSize", 32768 }, { "RotateButtons", 0 }, { "BottomMargin", 6 }, { "ShowProgress", 1 }, { "Columns", 1 } } },
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        // Every case starts with 32 KB stored, so FileBufSize appears in each expected map; "16
        // KB" rewrites it as 16384 because it differs from the 32 KB shown.
        store.writeInt(Parameters, "FileBufSize", 32768);
        const GeneralOptions shown = GeneralOptions::read(store, true, true, false);
        GeneralOptions edited = shown;
        c.edit(edited);
        // Only fields where edited differs from shown are expected in the store afterwards.
        commitGeneralOptions(store, shown, edited, page);
        EXPECT_EQ(storedValues(store), c.stored) << c.what;
    }
}

// AllowOnlyOneInstance: absent or any non-zero value means one reader, 0 means several. A commit
// writes it only when the edit flips that meaning, writing 0 or 1, and leaves a stored 5 as it is.
TEST(GeneralOptionsTest, OneInstanceIsWrittenOnlyWhenItsMeaningChanges)
{
    struct Case {
        std::optional<int> stored;
        bool multiple;
        std::optional<std::uint32_t> after;
    };
    const Case cases[] = {
        { std::nullopt, false, std::nullopt }, // absent already means one reader
        { std::nullopt, true, 0 },
        { 0, false, 1 },
        { 0, true, 0 },
        { 5, false, 5 }, // any value but 0 means one reader
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        if (c.stored)
            store.writeInt(Parameters, "AllowOnlyOneInstance", *c.stored);
        const GeneralOptions shown = GeneralOptions::read(store, true, true, false);
        GeneralOptions edited = shown;
        edited.multipleInstances = c.multiple;
        commitGeneralOptions(store, shown, edited, DisplaySettings {});
        // readDword yields an empty optional for an absent name, so the first case checks that the
        // key was never created.
        EXPECT_EQ(store.readDword(Parameters, "AllowOnlyOneInstance"), c.after)
            << (c.stored ? *c.stored : -1) << " " << c.multiple;
    }
}

TEST(GeneralOptionsTest, AbsentTapZonesStaysAbsentUntilTheUserChangesTheBox)
{
    MemorySettingsStore store;
    const GeneralOptions shown = GeneralOptions::read(store, true, true, true);
    GeneralOptions edited = shown;
    edited.fontCacheSize = 8;
    // Only the font cache differs, so the absent TapZones is not written, even though shown holds
    // its run-time default of true.
    GeneralChanges changes = commitGeneralOptions(store, shown, edited, DisplaySettings {});
    EXPECT_FALSE(store.readDword(Parameters, "TapZones"));
    EXPECT_FALSE(changes.tapZones);
    EXPECT_EQ(changes.fontCacheSize, 8);

    edited.tapZones = false;
    // shown is still the first read, so fontCacheSize 8 still differs from it; the test expects no
    // font change to be reported, because the store already holds 8.
    changes = commitGeneralOptions(store, shown, edited, DisplaySettings {});
    EXPECT_EQ(store.readDword(Parameters, "TapZones"), 0u);
    EXPECT_EQ(changes.tapZones, false);
    EXPECT_FALSE(changes.fontCacheSize); // stored by the first OK
}

TEST(GeneralOptionsTest, ChangesNameWhatTheOpenReaderTakesOn)
{
    MemorySettingsStore store;
    const GeneralOptions shown = GeneralOptions::read(store, true, true, false);
    GeneralOptions edited = shown;
    edited.useDictionary = false;
    edited.rotateButtons = false;
    edited.numBookmarks = 100;
    edited.fileBufferKb = 64;
    // numBookmarks and fileBufferKb are edited as well; fields left as shown, such as the font
    // cache and the note popup, come back empty in the changes.
    const GeneralChanges changes = commitGeneralOptions(store, shown, edited, DisplaySettings {});
    EXPECT_EQ(changes.useDictionary, false);
    EXPECT_EQ(changes.rotateButtons, false);
    EXPECT_FALSE(changes.fontCacheSize);
    EXPECT_FALSE(changes.notePopup);
}

}
}
