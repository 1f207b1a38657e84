/*
 * Layout measures text by adding up the advances of single UTF-16 units. advance caches each
 * unit's width in 256-entry pages that are created on first use and indexed by the unit's high
 * byte. A surrogate pair is measured as a whole and charged to its first unit. measureText sums
 * these advances to find how many units fit. rawFont builds the QRawFont once.
 */
#include "qt/QtFont.h"

#include <QChar>
#include <QString>

#include <algorithm>

namespace zelbo {

QtFont::QtFont(const QFont& font, std::int32_t orientation)
    : m_font(font)
    , m_metrics(font)
    , m_orientation(orientation)
{
}

FontMetrics QtFont::metrics()
{
    // A negative leading from the metrics counts as none.
    return { m_metrics.ascent(), m_metrics.descent(), std::max(m_metrics.leading(), 0) };
}

std::int32_t QtFont::advance(const char16_t* text, std::int32_t index, std::int32_t count)
{
    const char16_t c = text[index];
    if (QChar::isHighSurrogate(c) && index + 1 < count && QChar::isLowSurrogate(text[index + 1])) {
        const QChar pair[2] = { QChar(c), QChar(text[index + 1]) };
        return m_metrics.horizontalAdvance(QString(pair, 2));
    }
    // A low surrogate after its high one gets 0, so the pair adds up to exactly the width measured
    // at its first unit.
    if (QChar::isLowSurrogate(c) && index > 0 && QChar::isHighSurrogate(text[index - 1]))
        return 0;
    // The high byte picks the page and the low byte the slot, so U+0416 lands in page 4, slot
    // 0x16.
    auto& page = m_pages[c >> 8];
    if (!page) {
        page = std::make_unique<Page>();
        page->fill(Unmeasured);
    }
    std::int16_t& width = (*page)[c & 0xFF];
    // Measured as each unit is first met, never a whole page at once: a code
    // the font lacks (control codes, rare letters) sends the font system
    // through its fallback fonts, loading each.
    if (width == Unmeasured)
        width = QChar::isSurrogate(c) ? 0 : static_cast<std::int16_t>(m_metrics.horizontalAdvance(QChar(c)));
    return width;
}

TextExtent QtFont::measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
    std::int32_t* partialExtents)
{
    TextExtent extent;
    bool fitting = true;
    for (std::int32_t i = 0; i < count; ++i) {
        extent.total += advance(text, i, count);
        // Once a unit overruns, fit stays put. With a maxExtent of 10 and advances 4, 4, 4, fit is
        // 2, the partial extents are 4 and 8, and the total is 12.
        if (fitting && extent.total <= maxExtent) {
            if (partialExtents)
                partialExtents[i] = extent.total;
            extent.fit = i + 1;
        } else {
            fitting = false;
        }
    }
    return extent;
}

const QRawFont& QtFont::rawFont()
{
    // The flag, not the font's validity, marks the attempt, so an invalid raw font is not made
    // again.
    if (!m_haveRaw) {
        m_raw = QRawFont::fromFont(m_font);
        m_haveRaw = true;
    }
    return m_raw;
}

}
