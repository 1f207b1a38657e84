/*
 * Turns a loader's positions into window updates, rationed three ways: the bar moves once per 64
 * KiB step, the window appears 700 ms after the tick taken in setRange, and the text line changes
 * every 501 ms. The speed comes from a ring of per-report byte increments that spans the last
 * second.
 */
#include "sources/LoadProgress.h"

#include "sources/LoadStopped.h"

#include <algorithm>
#include <climits>
#include <string>

namespace zelbo {

LoadProgress::LoadProgress(std::string_view path, std::unique_ptr<ProgressWindow> window, MillisecondClock& clock)
    : m_window(std::move(window))
    , m_clock(clock)
{
    m_window->setTitle({ "Loading %s...", { std::string(path) } });
}

void LoadProgress::setRange(std::uint32_t total)
{
    m_window->setBarRange(total);
    m_startTick = m_clock.tick();
}

void LoadProgress::report(std::uint32_t position)
{
    if (position <= m_nextReportAt)
        return;
    // Rounded up to the next step; near the top of the range it stays there.
    std::uint64_t next = (std::uint64_t { position } + ReportStep - 1) / ReportStep * ReportStep;
    // Example: position 100000 becomes 131072, so every report up to 131072 returns at once. A
    // position near UINT32_MAX would round past it and is clamped there.
    m_nextReportAt = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, UINT32_MAX));
    m_window->setBarPosition(position);

    // Positions only grow past m_nextReportAt, which is never below the last
    // position, so the increment is positive.
    const std::uint32_t now = m_clock.tick();
    const std::uint32_t increment = position - m_lastPosition;
    m_lastPosition = position;

    // Ticks wrap, so ages are unsigned differences.
    while (m_sampleCount > 0
        && (now - m_samples[m_firstSample].tick > SpeedWindowMs || m_sampleCount == SpeedSamples)) {
        m_sampleSum -= m_samples[m_firstSample].bytes;
        m_firstSample = (m_firstSample + 1) % SpeedSamples;
        --m_sampleCount;
    }
    m_samples[(m_firstSample + m_sampleCount) % SpeedSamples] = { now, increment };
    ++m_sampleCount;
    m_sampleSum += increment;

    if (!m_shown && now - m_startTick > ShowAfterMs) {
        m_window->show();
        m_window->repaint();
        m_shown = true;
    }
    if (m_shown && now - m_lastTextTick >= TextEveryMs) {
        const std::uint32_t oldest = m_samples[m_firstSample].tick;
        // Bytes over the milliseconds they span, scaled to KB/s: 2097152 bytes over 1000 ms gives
        // 2048.
        std::uint64_t speed = now == oldest ? 0 : m_sampleSum * 1000 / (now - oldest) / 1024;
        m_window->setText({ "%s KB  %s KB/s",
            { std::to_string(static_cast<int>(position / 1024)),
                std::to_string(static_cast<int>(std::min<std::uint64_t>(speed, INT_MAX))) } });
        m_window->repaintText();
        m_lastTextTick = now;
    }
    if (m_shown && m_window->cancelRequested())
        throw LoadStopped::cancelled();
}

}
