/*
 * Keeps the Colors dialog's working colours and gamma apart from the colour table until commit,
 * and keeps its scroll bars within their ranges. Each channel is one byte of a Color, with red in
 * bits 0–7, green in 8–15 and blue in 16–23. Gamma is held in units of 1/10000 and stored
 * multiplied by 100.
 */
#include "view/ColorsEdit.h"

#include "platform/SettingsStore.h"

#include <algorithm>
#include <cstdio>

namespace zelbo {

std::int32_t scrollBarPosition(const ScrollBarRange& bar, std::int32_t position, ScrollRequest request,
    std::int32_t thumb)
{
    // The sum is worked in 64 bits so a position plus a page cannot overflow before the clamp.
    // Example: the colour bar at 250 paged right gives 282, which is clamped to its last position,
    // 286 - 32 + 1 = 255.
    std::int64_t next = position;
    switch (request) {
    case ScrollRequest::LineLeft:
        next -= 1;
        break;
    case ScrollRequest::LineRight:
        next += 1;
        break;
    case ScrollRequest::PageLeft:
        next -= bar.page;
        break;
    case ScrollRequest::PageRight:
        next += bar.page;
        break;
    case ScrollRequest::Thumb:
        next = thumb;
        break;
    case ScrollRequest::LeftEnd:
        next = bar.minimum;
        break;
    case ScrollRequest::RightEnd:
        next = bar.maximum;
        break;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, bar.minimum, bar.lastPosition()));
}

std::string gammaText(std::int32_t position)
{
    char text[32];
    // Example: 12345 gives "1.23".
    std::snprintf(text, sizeof text, "%1.2f", position / 10000.0);
    return text;
}

// Example: a stored 2500000 gives 25000, that is 2.50; a stored 9999999 gives 99999, which is
// brought down to 50000.
ColorsEdit::ColorsEdit(const ColorTable& table, std::int32_t storedGamma)
    : m_gamma(std::clamp(storedGamma / 100, GammaBar.minimum, GammaBar.lastPosition()))
{
    for (int i = 0; i < ColorTable::Count; ++i)
        m_working[static_cast<std::size_t>(i)] = table.color(i);
}

bool ColorsEdit::select(int index)
{
    if (index < 0 || index >= ColorTable::Count || index == m_current)
        return false;
    m_current = index;
    return true;
}

Color ColorsEdit::working(int index) const
{
    return index >= 0 && index < ColorTable::Count ? m_working[static_cast<std::size_t>(index)] : 0;
}

std::int32_t ColorsEdit::channel(int which) const
{
    if (which < Red || which > Blue)
        return 0;
    return static_cast<std::int32_t>(working(m_current) >> (8 * which) & 0xFF);
}

bool ColorsEdit::setChannel(int which, std::int32_t value)
{
    if (which < Red || which > Blue)
        return false;
    // A value outside 0..255, such as 300, is brought to 255 before the byte is placed.
    const auto byte = static_cast<Color>(std::clamp(value, 0, 255));
    Color& color = m_working[static_cast<std::size_t>(m_current)];
    // Clears the channel's byte and puts the new one in its place. An unchanged colour returns
    // false, so nothing is shown again.
    const Color composed = (color & ~(Color { 0xFF } << (8 * which))) | byte << (8 * which);
    if (composed == color)
        return false;
    color = composed;
    return true;
}

void ColorsEdit::setGamma(std::int32_t position)
{
    m_gamma = std::clamp(position, GammaBar.minimum, GammaBar.lastPosition());
}

bool ColorsEdit::commit(ColorTable& table, SettingsStore& store, std::int32_t storedGamma) const
{
    bool changed = false;
    for (int i = 0; i < ColorTable::Count; ++i) {
        if (m_working[static_cast<std::size_t>(i)] != table.color(i)) {
            table.setColor(i, m_working[static_cast<std::size_t>(i)]);
            changed = true;
        }
    }
    // m_gamma goes back to stored units here, so 25000 becomes 2500000.
    const std::int32_t gamma = m_gamma * 100;
    if (gamma != storedGamma)
        changed = true;
    if (!changed)
        return false;
    table.saveChanged(store);
    store.writeInt(settings::section::Parameters, settings::Gamma.name, gamma);
    return true;
}

}
