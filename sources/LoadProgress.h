#pragma once

#include "platform/Clock.h"
#include "platform/Message.h"
#include "sources/ProgressSink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zelbo {

// The window a LoadProgress drives: a progress bar and one line of text under
// a title. It is created hidden; the load runs on the user-interface thread,
// so every change that must be seen is followed by an explicit repaint.
// The Qt window implements it; tests record the calls.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void setTitle(const Message& title) = 0;
    virtual void setBarRange(std::uint32_t total) = 0; // the bar runs from 0 to total
    virtual void setBarPosition(std::uint32_t position) = 0;
    virtual void setText(const Message& text) = 0;
    virtual void show() = 0;
    // Paints the whole window at once.
    virtual void repaint() = 0;
    // Paints the text line at once.
    virtual void repaintText() = 0;
    // Whether the user asked to stop the load (the window's Cancel button);
    // asked after every repaint.
    virtual bool cancelRequested() = 0;
};

// Shows how far a load has come: the bar at most once per 64 KiB of progress,
// the window only when the load is still running after 0.7 seconds (short
// loads cause no flicker), and "%d KB  %d KB/s" at most about twice a second,
// the speed taken over the last second or so. Once the window is shown, a
// press of its Cancel button stops the load: the next report throws
// LoadStopped (Reason::Cancelled), which leaves the loader like a read error.
class LoadProgress final : public ProgressSink {
public:
    // Takes the window (destroyed with this object) and titles it
    // "Loading <path>...". The clock must outlive this object.
    LoadProgress(std::string_view path, std::unique_ptr<ProgressWindow> window, MillisecondClock& clock);

    void setRange(std::uint32_t total) override;
    void report(std::uint32_t position) override;

private:
    static constexpr std::uint32_t ReportStep = 65536;
    static constexpr std::size_t SpeedSamples = 128;
    static constexpr std::uint32_t SpeedWindowMs = 1000;
    static constexpr std::uint32_t ShowAfterMs = 700;
    static constexpr std::uint32_t TextEveryMs = 501;

    struct Sample {
        std::uint32_t tick;
        std::uint32_t bytes;
    };

    std::unique_ptr<ProgressWindow> m_window;
    MillisecondClock& m_clock;
    std::uint32_t m_nextReportAt { 0 };
    std::uint32_t m_startTick { 0 };
    Sample m_samples[SpeedSamples] {};
    std::size_t m_firstSample { 0 };
    std::size_t m_sampleCount { 0 };
    std::uint64_t m_sampleSum { 0 };
    std::uint32_t m_lastPosition { 0 };
    std::uint32_t m_lastTextTick { 0 };
    bool m_shown { false };
};

}
