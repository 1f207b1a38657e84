/*
 * Checks measureText against QFontMetrics: each partial entry must equal the running sum of
 * single-character advances, and the total covers the whole text whatever the maximum.
 */
#include "qt/QtFont.h"

#include "qt/QtFontBackend.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

FontRequest request(std::u16string face, std::int32_t size, bool bold = false)
{
    FontRequest r;
    r.face = std::move(face);
    r.size = size;
    r.bold = bold;
    r.clearType = true;
    return r;
}

TEST(QtFontTest, MeasuresWithWholePixelAdvancesOfEachCharacter)
{
    QtFontBackend backend;
    auto font = backend.createFont(request(u"Tahoma", 14));
    const std::u16string text = u"Съешь же ещё этих булок";
    const auto count = static_cast<std::int32_t>(text.size());
    std::vector<std::int32_t> partial(text.size());
    // 100000 is past any sum here, so every character fits.
    TextExtent all = font->measureText(text.data(), count, 100000, partial.data());
    EXPECT_EQ(all.fit, count);

    QFontMetrics metrics(dynamic_cast<QtFont*>(font.get())->font());
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        sum += metrics.horizontalAdvance(QChar(text[static_cast<std::size_t>(i)]));
        EXPECT_EQ(partial[static_cast<std::size_t>(i)], sum) << i;
    }
    EXPECT_EQ(all.total, sum);

    // The fit stops at the first character past the maximum; the total still covers all.
    TextExtent cut = font->measureText(text.data(), count, partial[4], partial.data());
    EXPECT_EQ(cut.fit, 5);
    EXPECT_EQ(cut.total, sum);
    // A null partial array is allowed when only fit and total are wanted.
    TextExtent none = font->measureText(text.data(), count, 0, nullptr);
    EXPECT_EQ(none.fit, 0);
    EXPECT_EQ(none.total, sum);

    FontMetrics m = font->metrics();
    EXPECT_GE(m.ascent + m.descent, 14);
    EXPECT_LE(m.ascent + m.descent, 20);

    auto bold = backend.createFont(request(u"Tahoma", 14, true));
    // Bold must widen the text, showing that the request's bold flag reaches the font.
    EXPECT_GT(bold->measureText(text.data(), count, 0, nullptr).total, sum);
}

}
}
