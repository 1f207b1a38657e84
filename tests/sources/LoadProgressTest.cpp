/*
 * Drives LoadProgress through a window that logs every call and a clock the test sets by hand,
 * then checks the exact calls each report causes. The fixture builds the progress at tick 0, so
 * the title call from its constructor is already in the log. reportAt sets the tick, clears the
 * log and reports one position. The expected texts fix these rules: the window shows only when
 * more than 700 ms have passed since setRange. After that the text changes at most once per 501
 * ms. The speed is the bytes carried by at most 128 samples of the last second, divided by the
 * milliseconds since the oldest of them, in units of 1024.
 */
#include "sources/LoadProgress.h"
#include "sources/LoadStopped.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelbo {
namespace {

using Calls = std::vector<std::string>;

// Records what the progress logic does to its window, one string per call.
class RecordingWindow final : public ProgressWindow {
public:
    explicit RecordingWindow(Calls& calls)
        : m_calls(calls)
    {
    }
    void setTitle(const Message& title) override { m_calls.push_back("title " + title.text()); }
    void setBarRange(std::uint32_t total) override { m_calls.push_back("range " + std::to_string(total)); }
    void setBarPosition(std::uint32_t position) override { m_calls.push_back("bar " + std::to_string(position)); }
    void setText(const Message& text) override { m_calls.push_back("text " + text.text()); }
    void show() override { m_calls.push_back("show"); }
    void repaint() override { m_calls.push_back("repaint"); }
    void repaintText() override { m_calls.push_back("repaint text"); }
    bool cancelRequested() override { return cancel; }

    bool cancel { false };

private:
    Calls& m_calls;
};

class ManualClock final : public MillisecondClock {
public:
    std::uint32_t tick() override { return now; }
    std::uint32_t now { 0 };
};

struct ProgressFixture : ::testing::Test {
    Calls calls;
    ManualClock clock;
    // Declared after calls and clock, which it refers to, so both exist before it is built.
    LoadProgress progress { "/books/war.fb2", std::make_unique<RecordingWindow>(calls), clock };

    // Reports `position` at `tick` and gives the window calls it caused.
    Calls reportAt(std::uint32_t tick, std::uint32_t position)
    {
        clock.now = tick;
        calls.clear();
        progress.report(position);
        return calls;
    }
};

TEST_F(ProgressFixture, TitleAndRange)
{
    EXPECT_EQ(calls, Calls { "title Loading /books/war.fb2..." });
    calls.clear();
    progress.setRange(5000000);
    EXPECT_EQ(calls, Calls { "range 5000000" });
}

TEST_F(ProgressFixture, ALoadWithinSevenTenthsOfASecondIsNeverShown)
{
    clock.now = 10000;
    progress.setRange(1 << 24);
    for (std::uint32_t i = 0; i <= 7; ++i)
        EXPECT_EQ(reportAt(10000 + 100 * i, (i + 1) * 100000), Calls { "bar " + std::to_string((i + 1) * 100000) });
    // The nine samples from 10000 on carry 900000 bytes over 701 ms, which gives 1253 KB/s; 900000
    // / 1024 rounds down to 878 KB.
    EXPECT_EQ(reportAt(10701, 900000), (Calls { "bar 900000", "show", "repaint", "text 878 KB  1253 KB/s", "repaint text" }));
}

TEST_F(ProgressFixture, DrawsOncePerSixtyFourKilobytes)
{
    progress.setRange(1 << 20);
    EXPECT_EQ(reportAt(1, 100), Calls { "bar 100" });
    // After the first bar, positions up to 65536 draw nothing, a repeat of 100 included.
    for (std::uint32_t position : { 100u, 5000u, 65535u, 65536u })
        EXPECT_EQ(reportAt(2, position), Calls {}) << position;
    EXPECT_EQ(reportAt(3, 65537), Calls { "bar 65537" });
    // 131072 is only 65535 past the bar drawn at 65537, so nothing is drawn.
    EXPECT_EQ(reportAt(3, 131072), Calls {});
    EXPECT_EQ(reportAt(3, UINT32_MAX), Calls { "bar 4294967295" });
    EXPECT_EQ(reportAt(3, UINT32_MAX), Calls {});
}

TEST_F(ProgressFixture, TextShowsAmountAndSpeedAtMostEvery501Milliseconds)
{
    progress.setRange(1 << 24);
    // Alone in the window, the sample shares the current tick: no speed yet.
    EXPECT_EQ(reportAt(800, 1048576), (Calls { "bar 1048576", "show", "repaint", "text 1024 KB  0 KB/s", "repaint text" }));
    EXPECT_EQ(reportAt(1300, 1048576 + 65537), Calls { "bar 1114113" }) << "500 ms after the last text";
    // The three samples, from 800 on, carry 1179650 bytes over 501 ms.
    EXPECT_EQ(reportAt(1301, 1048576 + 2 * 65537), (Calls { "bar 1179650", "text 1152 KB  2299 KB/s", "repaint text" }));
    // More than a second later both older samples have left the window.
    EXPECT_EQ(reportAt(2302, 1048576 + 3 * 65537), (Calls { "bar 1245187", "text 1216 KB  0 KB/s", "repaint text" }));
}

TEST_F(ProgressFixture, SpeedCountsTheLast128SamplesWithinASecond)
{
    clock.now = 0;
    progress.setRange(UINT32_MAX);
    // One report every 4 ms, each 64 KiB further than the last: texts at
    // 1000 and 1504, then at 2008, over the 128 samples from 1500 on.
    Calls last;
    // The last report is k = 252 at tick 2008. The samples k = 125 to 252 carry 128 * 65536 bytes
    // over 508 ms, which gives 16125 KB/s, although samples back to 1008 lie within the second.
    for (std::uint32_t k = 0; k <= 252; ++k)
        last = reportAt(1000 + 4 * k, 65536 * k + 1);
    EXPECT_EQ(last, (Calls { "bar 16515073", "text 16128 KB  16125 KB/s", "repaint text" }));
}

TEST(LoadProgress, CancelStopsTheLoadAtTheNextReportOnceTheWindowShows)
{
    Calls calls;
    ManualClock clock;
    auto window = std::make_unique<RecordingWindow>(calls);
    // Kept so the test can set the cancel flag after ownership has moved into the progress.
    RecordingWindow& pressed = *window;
    LoadProgress progress("x", std::move(window), clock);
    progress.setRange(1 << 24);
    pressed.cancel = true;
    clock.now = 100;
    // 100 ms after setRange the window is still hidden, so the raised flag must not stop the load.
    EXPECT_NO_THROW(progress.report(100000)) << "a hidden window has no button to press";
    // At 800 ms the window shows, and the same report must throw LoadStopped.
    clock.now = 800;
    try {
        progress.report(200000);
        FAIL() << "the load went on";
    } catch (const LoadStopped& stop) {
        EXPECT_EQ(stop.reason(), LoadStopped::Reason::Cancelled);
    }
}

TEST(LoadProgress, TicksThatWrapAroundStillCount)
{
    Calls calls;
    ManualClock clock;
    clock.now = UINT32_MAX - 100;
    LoadProgress progress("x", std::make_unique<RecordingWindow>(calls), clock);
    progress.setRange(1000000);
    clock.now = 500; // 601 ms later
    calls.clear();
    progress.report(10);
    EXPECT_EQ(calls, Calls { "bar 10" });
    clock.now = 700;
    calls.clear();
    progress.report(70000);
    // 801 ms since setRange is enough to show the window. The samples at 500 and 700 carry 10 +
    // 69990 bytes over 200 ms, which gives 341 KB/s.
    EXPECT_EQ(calls, (Calls { "bar 70000", "show", "repaint", "text 68 KB  341 KB/s", "repaint text" }));
}

}
}
