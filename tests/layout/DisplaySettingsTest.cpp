// Stored display values are read through the ranges the dialogs offer.

#include "layout/DisplaySettings.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace zelbo {
namespace {

TEST(DisplaySettingsTest, StoredValuesOutsideTheDialogsRangesReadAsTheDefault)
{
    // The case name labels the failure message.
    struct Case {
        const char* name;
        std::int32_t stored;
        std::int32_t read;
    };
    struct Value {
        const char* name;
        std::function<std::int32_t(const DisplaySettings&)> of;
        std::vector<Case> cases;
    };
    // From these cases: FontSize accepts 1 to 50 with default 12, Margins accepts at least 0 to 50
    // with default 3, BottomMargin accepts 12 and falls back to 6 at -1 and 51, and FontCacheSize
    // accepts 2 to 32 with default 6.
    const Value values[] = {
        { "FontSize", [](const DisplaySettings& s) { return s.fontSize; },
            { { "0", 0, 12 }, { "-7", -7, 12 }, { "500", 500, 12 }, { "51", 51, 12 }, { "1", 1, 1 }, { "50", 50, 50 },
                { "17", 17, 17 } } },
        { "Margins", [](const DisplaySettings& s) { return s.margins; },
            { { "-1", -1, 3 }, { "1000", 1000, 3 }, { "0", 0, 0 }, { "50", 50, 50 } } },
        { "BottomMargin", [](const DisplaySettings& s) { return s.bottomMargin; },
            { { "-1", -1, 6 }, { "51", 51, 6 }, { "12", 12, 12 } } },
        { "FontCacheSize", [](const DisplaySettings& s) { return s.fontCacheSize; },
            { { "0", 0, 6 }, { "1", 1, 6 }, { "33", 33, 6 }, { "2", 2, 2 }, { "32", 32, 32 } } },
    };
    for (const auto& value : values) {
        for (const auto& c : value.cases) {
            // Each case uses a fresh store, so only the value under test is set.
            MemorySettingsStore store;
            store.writeInt("Parameters", value.name, c.stored);
            EXPECT_EQ(value.of(DisplaySettings::read(store)), c.read) << value.name << " " << c.name;
        }
    }
    // Extremes of the 32 bits too.
    MemorySettingsStore store;
    // The 32-bit extremes must also read as the defaults: 12 for FontSize and 3 for Margins.
    store.writeInt("Parameters", "FontSize", std::numeric_limits<std::int32_t>::min());
    store.writeInt("Parameters", "Margins", std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(DisplaySettings::read(store).fontSize, 12);
    EXPECT_EQ(DisplaySettings::read(store).margins, 3);
}

TEST(DisplaySettingsTest, AnEmptyFaceIsTheDefaultFace)
{
    struct Case {
        const char* stored;
        const char* read;
    };
    // An empty or all-space face reads as "Tahoma"; any other name is kept as stored.
    const Case cases[] = { { "", "Tahoma" }, { "  ", "Tahoma" }, { "DejaVu Serif", "DejaVu Serif" } };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        store.writeString("Parameters", "FontFace", c.stored);
        EXPECT_EQ(DisplaySettings::read(store).fontFace, c.read) << '"' << c.stored << '"';
    }
    // With no stored face at all, the default is read too.
    EXPECT_EQ(DisplaySettings::read(MemorySettingsStore()).fontFace, "Tahoma");
}

}
}
