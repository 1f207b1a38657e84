/*
 * Tests FontCache and DrawContext over the fixed-metrics backend. The backend records each font
 * request in `created` and counts live fonts in `alive`. The tests cover the accepted limit
 * values, which configuration changes empty the cache, least-recently-used order and recycling,
 * entries held past the limit, flushed fonts that stay valid while a context holds them, and what
 * a context passes to the recording device when it draws.
 */
#include "layout/DrawContext.h"
#include "layout/FixedMetricsBackend.h"
#include "layout/FixedMetricsFont.h"
#include "layout/FontCache.h"
#include "layout/RecordingDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zelbo {
namespace {

class FontCacheTest : public ::testing::Test {
protected:
    // The fixture starts with "Test Face" at size 10, not bold, without ClearType, at orientation
    // 900.
    FontCacheTest() { cache.configureFonts("Test Face", 10, false, false, 900); }

    // Sizes in list order, oldest first; a hit moves an entry to the end.
    std::vector<std::int32_t> listedSizes() const
    {
        std::vector<std::int32_t> sizes;
        for (const FontEntry* entry : cache.entries())
            sizes.push_back(entry->size);
        return sizes;
    }

    // Selects one font in a short context, as a formatting step would.
    void use(std::int32_t size, std::uint32_t style = 0, bool upright = true)
    {
        DrawContext context(cache, device);
        context.selectFont(size, style, upright);
    }

    FixedMetricsBackend backend;
    FontCache cache { &backend };
    RecordingDevice device;
};

TEST_F(FontCacheTest, LimitAcceptsOnlyOneToNinetyNine)
{
    struct Case {
        std::int32_t value;
        std::int32_t expected;
    };
    // Values outside 1 to 99 give the default of 6.
    for (auto [value, expected] : std::vector<Case> { { 0, 6 }, { -3, 6 }, { 100, 6 }, { 250, 6 }, { 1, 1 }, { 99, 99 } }) {
        FontCache fresh(&backend);
        fresh.setFontCacheLimit(value);
        EXPECT_EQ(fresh.limit(), expected) << "limit setting " << value;
    }
}

TEST_F(FontCacheTest, OnlyFaceAndClearTypeChangesEmptyTheCache)
{
    struct Case {
        const char* what;
        const char* face;
        std::int32_t size;
        bool bold;
        bool clearType;
        std::int32_t orientation;
        bool flushed;
    };
    // Size, bold and orientation changes keep the entries; a face that differs only in letter
    // case, or a ClearType change, empties the cache.
    const Case cases[] = {
        { "base size", "Test Face", 14, false, false, 900, false },
        { "bold", "Test Face", 10, true, false, 900, false },
        { "orientation", "Test Face", 10, false, false, 2700, false },
        { "face letter case", "test face", 10, false, false, 900, true },
        { "ClearType", "Test Face", 10, false, true, 900, true },
    };
    for (const auto& c : cases) {
        // Each case starts from the fixture's configuration with one cached entry, and ends with a
        // flush.
        cache.configureFonts("Test Face", 10, false, false, 900);
        use(10);
        ASSERT_EQ(cache.entries().size(), 1u);
        cache.configureFonts(c.face, c.size, c.bold, c.clearType, c.orientation);
        EXPECT_EQ(cache.entries().empty(), c.flushed) << c.what;
        EXPECT_EQ(cache.face(), c.face);
        EXPECT_EQ(cache.baseSize(), c.size);
        EXPECT_EQ(cache.orientation(), c.orientation);
        cache.flushFonts();
    }
    // After all the flushes, no font created by the backend is still alive.
    EXPECT_EQ(backend.alive, 0);
}

TEST_F(FontCacheTest, GlobalBoldMakesRegularAndBoldOneFontButKeepWeightStaysRegular)
{
    cache.configureFonts("Test Face", 10, true, false, 0);
    {
        DrawContext context(cache, device);
        context.selectFont(10, 0, true);
        const FontEntry* regular = context.font();
        context.selectFont(10, FontStyle::Bold, true);
        // Under global bold, a Bold request returns the regular entry, which was created bold.
        EXPECT_EQ(context.font(), regular);
        EXPECT_TRUE(backend.created.back().bold);

        // KeepWeight is exempt from global bold, so it needs a second, regular entry.
        context.selectFont(10, FontStyle::KeepWeight, true);
        EXPECT_NE(context.font(), regular);
        EXPECT_FALSE(backend.created.back().bold);
    }
    EXPECT_EQ(cache.entries().size(), 2u);
}

TEST_F(FontCacheTest, RequestCarriesStyleFaceAndOrientation)
{
    // The face is cut to its first 31 characters, which gives "A face name that is longer than".
    cache.configureFonts("A face name that is longer than thirty-one characters", 10, false, true, 1800);
    {
        DrawContext context(cache, device);
        // A request that is not upright takes the configured orientation, 1800.
        context.selectFont(15, FontStyle::Italic | FontStyle::Underline, false);
        // FixedFace asks for "Tahoma", and an upright request has orientation 0.
        context.selectFont(9, FontStyle::KeepWeight | FontStyle::FixedFace, true);
    }
    ASSERT_EQ(backend.created.size(), 2u);
    const FontRequest& rotated = backend.created[0];
    EXPECT_EQ(rotated.face, u"A face name that is longer than");
    EXPECT_EQ(rotated.size, 15);
    EXPECT_TRUE(rotated.italic);
    EXPECT_TRUE(rotated.underline);
    EXPECT_FALSE(rotated.bold);
    EXPECT_EQ(rotated.orientation, 1800);
    EXPECT_TRUE(rotated.clearType);
    EXPECT_EQ(backend.created[1].face, u"Tahoma");
    EXPECT_EQ(backend.created[1].orientation, 0);
}

TEST_F(FontCacheTest, UprightAndRotatedRequestsAreTwoEntries)
{
    use(10, 0, true);
    // The same size, not upright, is a second entry at the fixture's 900.
    use(10, 0, false);
    auto entries = cache.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->orientation, 0);
    EXPECT_EQ(entries[1]->orientation, 900);
}

TEST_F(FontCacheTest, HitsMoveToTheRecentEndAndTheOldestFreeEntryIsRecycled)
{
    // With a limit of 3, sizes 10, 11 and 12 fill the cache; reusing 10 is the only hit, and 13
    // then takes the oldest free entry.
    cache.setFontCacheLimit(3);
    use(10);
    use(11);
    use(12);
    use(10); // a hit: 10 becomes the most recent
    EXPECT_EQ(listedSizes(), (std::vector<std::int32_t> { 11, 12, 10 }));
    EXPECT_EQ(cache.hits(), 1u);
    // The recycled font replaces 11, so three fonts stay alive, and 10, 11, 12 and 13 make four
    // misses.
    use(13); // recycles 11
    EXPECT_EQ(listedSizes(), (std::vector<std::int32_t> { 12, 10, 13 }));
    EXPECT_EQ(backend.alive, 3);
    EXPECT_EQ(cache.misses(), 4u);
}

TEST_F(FontCacheTest, RecycledEntryMeasuresItsNewFont)
{
    // With a limit of 1, the second selection must reuse the only entry.
    cache.setFontCacheLimit(1);
    const FontEntry* first = nullptr;
    {
        DrawContext context(cache, device);
        context.selectFont(8, 0, true);
        first = context.font();
        // The fixed metrics give size 8 a line height of 8, an ascent of 6 and a hyphen width of
        // 4; size 20 gives 20, 15 and 10.
        EXPECT_EQ(context.lineMetrics().lineHeight, 8);
        EXPECT_EQ(context.lineMetrics().ascent, 6);
        EXPECT_EQ(context.hyphenWidth(), 4);
    }
    DrawContext context(cache, device);
    context.selectFont(20, 0, true);
    // The entry object is the same, but its metrics must be those of the new font.
    EXPECT_EQ(context.font(), first) << "the single entry should have been reused";
    EXPECT_EQ(context.lineMetrics().lineHeight, 20);
    EXPECT_EQ(context.lineMetrics().ascent, 15);
    EXPECT_EQ(context.hyphenWidth(), 10);
    EXPECT_EQ(backend.alive, 1);
}

TEST_F(FontCacheTest, HeldFontsGrowTheListBeyondTheLimitUntilReleased)
{
    // All four contexts stay alive, so no entry is free to recycle and the list grows to four;
    // once they are released, it is trimmed to the two most recent, 12 and 13.
    cache.setFontCacheLimit(2);
    {
        std::vector<std::unique_ptr<DrawContext>> contexts;
        for (std::int32_t size : { 10, 11, 12, 13 }) {
            contexts.push_back(std::make_unique<DrawContext>(cache, device));
            contexts.back()->selectFont(size, 0, true);
        }
        EXPECT_EQ(cache.entries().size(), 4u);
    }
    EXPECT_EQ(listedSizes(), (std::vector<std::int32_t> { 12, 13 }));
    EXPECT_EQ(backend.alive, 2);
}

TEST_F(FontCacheTest, FlushedFontSurvivesUntilItsContextEnds)
{
    {
        DrawContext context(cache, device);
        context.selectFont(10, 0, true);
        const FontEntry* held = context.font();
        // The flush takes the entry off the list, but the context still holds it, so its font
        // stays alive and drawable.
        cache.flushFonts();
        EXPECT_TRUE(cache.entries().empty());
        EXPECT_EQ(backend.alive, 1);
        context.drawText(0, 0, u"a", {}, 0);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].font, held->handle.get());
        EXPECT_EQ(context.lineMetrics().lineHeight, 10);
        // A new selection of the same key cannot reuse the flushed entry.
        context.selectFont(10, 0, true);
        // The second font is created.
        EXPECT_EQ(backend.created.size(), 2u);
    }
    // When the context ends, the flushed font is destroyed, leaving only the second one, which the
    // cache lists.
    EXPECT_EQ(backend.alive, 1);
    EXPECT_EQ(cache.entries().size(), 1u);
}

TEST_F(FontCacheTest, ContextDrawsTextInItsCurrentFontAndNothingWithoutOne)
{
    DrawContext context(cache, device);
    // No font has been selected, so nothing reaches the device.
    context.drawText(0, 0, u"no font yet", {}, 0x000000);
    EXPECT_TRUE(device.draws.empty());

    context.selectFont(10, 0, true);
    const PlatformFont* upright = context.font()->handle.get();
    context.drawText(1, 2, u"ab", {}, 0x123456);
    context.selectFont(10, 0, false);
    const std::int32_t advances[] = { 7, 8 };
    // Explicit advances are recorded as given; an empty list is passed through as empty.
    context.drawText(3, 4, u"cd", advances, 0x00FF00);

    ASSERT_EQ(device.draws.size(), 2u);
    const RecordedDraw& first = device.draws[0];
    EXPECT_EQ(first.font, upright);
    EXPECT_EQ((Point { first.x, first.y }), (Point { 1, 2 }));
    EXPECT_EQ(first.text, u"ab");
    EXPECT_TRUE(first.advances.empty());
    EXPECT_EQ(first.color, 0x123456u);

    const RecordedDraw& second = device.draws[1];
    ASSERT_NE(second.font, upright);
    // The second draw uses the rotated font, at the fixture's orientation of 900.
    EXPECT_EQ(dynamic_cast<const FixedMetricsFont&>(*second.font).request().orientation, 900);
    EXPECT_EQ(second.advances, (std::vector<std::int32_t> { 7, 8 }));
    EXPECT_EQ(second.color, 0x00FF00u);
}

TEST_F(FontCacheTest, RelativeSizesFollowTheBaseSize)
{
    DrawContext context(cache, device);
    // Relative sizes add to the current base size: -2 from 10 gives 8, and after the base becomes
    // 16, +3 gives 19.
    context.selectRelativeFont(-2, 0, true);
    EXPECT_EQ(context.font()->size, 8);
    cache.configureFonts("Test Face", 16, false, false, 900);
    context.selectRelativeFont(3, 0, true);
    EXPECT_EQ(context.font()->size, 19);
}

}
}
