/*
 * Tests that ColorTable reads integer values from the "Colors" section over its defaults, falls
 * back when a value has another type or an index is out of range, and that saveChanged writes only
 * colours whose value actually changed, under their display names.
 */
#include "layout/ColorTable.h"

#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

namespace zelbo {
namespace {

TEST(ColorTableTest, ReadsStoredColoursOverTheDefaults)
{
    MemorySettingsStore store;
    store.writeInt("Colors", "Highlight 3", 0x123456);
    store.writeString("Colors", "Background", "not a colour"); // another type: the default
    ColorTable table;
    table.load(store);
    EXPECT_EQ(table.color(3), 0x123456u);
    EXPECT_EQ(table.textColor(3), 0x123456u);
    EXPECT_EQ(table.color(ColorTable::Background), 0xFFFFFFu);
    EXPECT_EQ(table.color(ColorTable::HighlightedBackground), 0xFFC010u);
    EXPECT_EQ(table.color(ColorTable::UserInputBackground), 0xC7E0CBu);
    // An index past the table reads as the Text colour.
    EXPECT_EQ(table.color(99), table.color(ColorTable::Text));
    EXPECT_EQ(ColorTable::name(12), "Bookmark Tick");
    for (int i = 0; i < ColorTable::Count; ++i)
        EXPECT_FALSE(table.changed(i));
}

TEST(ColorTableTest, WritesOnlyChangedColours)
{
    MemorySettingsStore store;
    ColorTable table;
    table.load(store);
    table.setColor(ColorTable::Gauge, 0x969696); // the same value: no change
    table.setColor(ColorTable::SectionTick, 0x0000FF);
    // Only Section Tick differs from its default, so one value is written, and saving clears its
    // changed flag.
    table.saveChanged(store);
    auto written = store.values("Colors");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, "Section Tick");
    EXPECT_EQ(written[0].dword, 0x0000FFu);
    EXPECT_FALSE(table.changed(ColorTable::SectionTick));
}

}
}
