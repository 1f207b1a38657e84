/*
 * Tests the colour dialog's logic. It covers how a scroll request moves a colour or gamma bar, how
 * gamma values print, and how ColorsEdit keeps a working copy of each table colour until commit
 * writes the changed colours and the gamma. The stored gamma is 100 times finer than the bar
 * position: a stored 2200000 shows as 22000 on the bar and prints as 2.20. Nothing reaches the
 * table or the store before commit.
 */
#include "view/ColorsEdit.h"

#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace zelbo {
namespace {

// Colour bars run 0 to 255 and gamma bars 10000 to 50000; every request, a dragged thumb included,
// is clamped to those ends.
TEST(ColorsEditTest, BarsStopWhereAThumbOnePageWideEnds)
{
    struct Case {
        const char* what;
        ScrollBarRange bar;
        std::int32_t from;
        ScrollRequest request;
        std::int32_t thumb;
        std::int32_t to;
    };
    // A colour page is 32 steps (100 to 132) and a gamma page is 2000 (2.20 to 2.40), and neither
    // moves past its bar's end.
    const Case cases[] = {
        { "red to the right end", ColorBar, 0, ScrollRequest::RightEnd, 0, 255 },
        { "red to the left end", ColorBar, 200, ScrollRequest::LeftEnd, 0, 0 },
        { "a line right at the end", ColorBar, 255, ScrollRequest::LineRight, 0, 255 },
        { "a line left at the start", ColorBar, 0, ScrollRequest::LineLeft, 0, 0 },
        { "a page right", ColorBar, 100, ScrollRequest::PageRight, 0, 132 },
        { "a page right near the end", ColorBar, 250, ScrollRequest::PageRight, 0, 255 },
        { "a page left near the start", ColorBar, 10, ScrollRequest::PageLeft, 0, 0 },
        { "thumb dragged past the end", ColorBar, 10, ScrollRequest::Thumb, 286, 255 },
        { "thumb dragged", ColorBar, 10, ScrollRequest::Thumb, 77, 77 },
        { "gamma 2.20 a page right", GammaBar, 22000, ScrollRequest::PageRight, 0, 24000 },
        { "gamma 4.90 a page right", GammaBar, 49000, ScrollRequest::PageRight, 0, 50000 },
        { "gamma to the right end", GammaBar, 22000, ScrollRequest::RightEnd, 0, 50000 },
        { "gamma 1.00 a line left", GammaBar, 10000, ScrollRequest::LineLeft, 0, 10000 },
        { "gamma 1.10 a page left", GammaBar, 11000, ScrollRequest::PageLeft, 0, 10000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(scrollBarPosition(c.bar, c.from, c.request, c.thumb), c.to) << c.what;

    // Two decimals are shown, so 10001 prints as 1.00 and its extra precision does not appear.
    EXPECT_EQ(gammaText(22000), "2.20");
    EXPECT_EQ(gammaText(24000), "2.40");
    EXPECT_EQ(gammaText(50000), "5.00");
    EXPECT_EQ(gammaText(10001), "1.00");
}

TEST(ColorsEditTest, OkCommitsChangedColoursAndTheGamma)
{
    MemorySettingsStore store;
    ColorTable table;
    ColorsEdit edit(table, 2200000);
    EXPECT_EQ(edit.gamma(), 22000);
    // setChannel reports whether the value changed, so setting red to 255 a second time returns
    // false.
    EXPECT_TRUE(edit.setChannel(ColorsEdit::Red, 255));
    EXPECT_FALSE(edit.setChannel(ColorsEdit::Red, 255));
    ASSERT_TRUE(edit.select(ColorTable::Background));
    EXPECT_EQ(edit.channel(ColorsEdit::Green), 255);
    EXPECT_TRUE(edit.setChannel(ColorsEdit::Blue, 0x80));
    // Working colours keep red in the low byte and blue in the third byte: blue 0x80 on a colour
    // whose other channels are 0xFF gives 0x80FFFF.
    EXPECT_EQ(edit.working(ColorTable::Background), 0x80FFFFu);
    // Nothing reaches the table before OK.
    EXPECT_EQ(table.color(ColorTable::Text), 0u);

    // Commit compares against the stored gamma it is given and returns true because colours
    // changed; only the two changed colours go to the Colors section.
    EXPECT_TRUE(edit.commit(table, store, 2200000));
    EXPECT_EQ(table.color(ColorTable::Text), 0xFFu);
    EXPECT_EQ(table.color(ColorTable::Background), 0x80FFFFu);
    EXPECT_EQ(store.readDword("Colors", "Text"), 0xFFu);
    EXPECT_EQ(store.readDword("Colors", "Background"), 0x80FFFFu);
    EXPECT_EQ(store.values("Colors").size(), 2u);
    EXPECT_EQ(store.readDword("Parameters", "Gamma"), 2200000u);
}

TEST(ColorsEditTest, WhatOkWritesAtTheEdges)
{
    struct Case {
        const char* what;
        std::int32_t storedGamma;
        std::function<void(ColorsEdit&)> edit;
        bool changed;
        std::optional<std::uint32_t> gammaAfter;
    };
    // Each case starts from a fresh store and table and ends with no colour changed, so Colors
    // stays empty. The gamma is written only when the stored value differs from the bar's: 2200050
    // becomes 2200000, 9000000 becomes 5000000 and 0 becomes 1000000.
    const Case cases[] = {
        { "nothing", 2200000, [](ColorsEdit&) { }, false, std::nullopt },
        { "a colour changed and moved back", 2200000,
            [](ColorsEdit& e) {
                e.select(3);
                e.setChannel(ColorsEdit::Green, 17);
                e.setChannel(ColorsEdit::Green, 0);
            },
            false, std::nullopt },
        { "gamma paged and back", 2200000,
            [](ColorsEdit& e) {
                e.setGamma(24000);
                e.setGamma(22000);
            },
            false, std::nullopt },
        { "gamma not a multiple of 100", 2200050, [](ColorsEdit&) { }, true, 2200000 },
        { "gamma above the bar", 9000000, [](ColorsEdit&) { }, true, 5000000 },
        { "gamma below the bar", 0, [](ColorsEdit&) { }, true, 1000000 },
        { "gamma paged to 2.40", 2200000, [](ColorsEdit& e) { e.setGamma(24000); }, true, 2400000 },
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        ColorTable table;
        ColorsEdit edit(table, c.storedGamma);
        c.edit(edit);
        // Commit returns whether anything was written; gammaAfter is nullopt when the Parameters
        // gamma must stay unwritten.
        EXPECT_EQ(edit.commit(table, store, c.storedGamma), c.changed) << c.what;
        EXPECT_EQ(store.readDword("Parameters", "Gamma"), c.gammaAfter) << c.what;
        EXPECT_TRUE(store.values("Colors").empty()) << c.what;
    }
}

TEST(ColorsEditTest, EachColourKeepsItsWorkingCopyWhileAnotherIsEdited)
{
    ColorTable table;
    // Table colours keep blue in the high byte, so 0x123456 reads back as red 0x56, green 0x34 and
    // blue 0x12.
    table.setColor(ColorTable::Gauge, 0x123456);
    ColorsEdit edit(table, 2200000);
    // select returns false when nothing changes: index 0 is already current, and 15 is refused.
    EXPECT_FALSE(edit.select(0)); // already the current one
    EXPECT_FALSE(edit.select(15));
    edit.select(ColorTable::Gauge);
    EXPECT_EQ(edit.channel(ColorsEdit::Red), 0x56);
    EXPECT_EQ(edit.channel(ColorsEdit::Green), 0x34);
    EXPECT_EQ(edit.channel(ColorsEdit::Blue), 0x12);
    edit.setChannel(ColorsEdit::Red, 0);
    edit.select(1);
    edit.setChannel(ColorsEdit::Blue, 1);
    edit.select(ColorTable::Gauge);
    // Switching colours keeps each working copy: Gauge keeps red cleared, giving 0x123400, and
    // colour 1 keeps blue set to 1 over its old 0xC00000.
    EXPECT_EQ(edit.working(ColorTable::Gauge), 0x123400u);
    EXPECT_EQ(edit.working(1), 0x010000u); // "Highlight 1" was 0xC00000
}

}
}
