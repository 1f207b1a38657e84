#pragma once

#include "layout/PlatformFont.h"

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <memory>

namespace zelbo {

// One font of a pixel height. Advances are whole pixels as the font gives them
// at that size, looked up in a table per font that fills one page of 256
// characters on first use, so measuring costs a table look-up per character.
class QtFont final : public PlatformFont {
public:
    QtFont(const QFont& font, std::int32_t orientation);

    FontMetrics metrics() override;
    TextExtent measureText(const char16_t* text, std::int32_t count, std::int32_t maxExtent,
        std::int32_t* partialExtents) override;

    // The advance of one UTF-16 unit; a surrogate pair's advance goes to its
    // first unit and the second gets 0.
    std::int32_t advance(const char16_t* text, std::int32_t index, std::int32_t count);

    const QFont& font() const { return m_font; }
    // Made on first use: only fonts that draw need one.
    const QRawFont& rawFont();
    // Tenths of a degree, counter-clockwise as the reader sees it.
    std::int32_t orientation() const { return m_orientation; }

private:
    using Page = std::array<std::int16_t, 256>;
    // No advance is this wide.
    static constexpr std::int16_t Unmeasured = INT16_MIN;

    QFont m_font;
    QFontMetrics m_metrics;
    std::int32_t m_orientation;
    std::array<std::unique_ptr<Page>, 256> m_pages;
    QRawFont m_raw;
    bool m_haveRaw { false };
};

}
