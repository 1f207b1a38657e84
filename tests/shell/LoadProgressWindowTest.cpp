/*
 * Drives LoadProgress with a hand-set clock and checks the LoadProgressWindow it takes over. The
 * window stays hidden early in a load, then appears showing size and speed. A pressed cancel
 * button makes the next report throw LoadStopped. The bar scales sizes too large for its int
 * range.
 */
#include "shell/LoadProgressWindow.h"

#include "sources/LoadStopped.h"
#include "tests/shell/ShellTestSupport.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace zelbo {
namespace {

// Returns whatever now holds, so each test moves time by adding to now.
class FakeClock final : public MillisecondClock {
public:
    std::uint32_t tick() override { return now; }
    std::uint32_t now { 1000 };
};

TEST(LoadProgressWindowTest, ShowsTheBarAndSpeedOnlyForALongLoad)
{
    QWidget owner;
    auto window = std::make_unique<LoadProgressWindow>(&owner);
    LoadProgressWindow* shown = window.get();
    FakeClock clock;
    {
        LoadProgress progress("/books/war.fb2", std::move(window), clock);
        EXPECT_EQ(shown->windowTitle(), "Loading /books/war.fb2...");
        progress.setRange(4 * 1048576);
        EXPECT_EQ(shown->bar()->maximum(), 4 * 1048576);
        clock.now += 100;
        progress.report(100000);
        // 100 ms into the load is too early for the window, though the bar still follows.
        EXPECT_FALSE(shown->isVisible()); // a load this short shows nothing
        EXPECT_EQ(shown->bar()->value(), 100000);

        clock.now += 700;
        progress.report(1048576);
        EXPECT_TRUE(shown->isVisible());
        // 1048576 bytes is 1024 KB, and 1024 KB in the 700 ms since the first report is 1462 KB/s,
        // rounded down.
        EXPECT_EQ(shown->label()->text(), "1024 KB  1462 KB/s");
        EXPECT_EQ(shown->parentWidget(), &owner);
    }
}

TEST(LoadProgressWindowTest, CancelButtonStopsTheLoadAtItsNextReport)
{
    QWidget owner;
    auto window = std::make_unique<LoadProgressWindow>(&owner);
    LoadProgressWindow* shown = window.get();
    FakeClock clock;
    LoadProgress progress("/books/war.fb2", std::move(window), clock);
    progress.setRange(4 * 1048576);
    clock.now += 800;
    progress.report(1048576);
    ASSERT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->cancelRequested());
    shown->cancelButton()->click();
    // The click only sets a flag. The throw comes from the next report, 600 ms later.
    EXPECT_TRUE(shown->cancelRequested());
    clock.now += 600;
    EXPECT_THROW(progress.report(2 * 1048576), LoadStopped);
}

TEST(LoadProgressWindowTest, SizesBeyondTheBarsRangeAreScaledDown)
{
    LoadProgressWindow window(nullptr);
    // 0xFFFFFFF0 exceeds the int range of a QProgressBar maximum, so the window must scale it to a
    // positive value.
    window.setBarRange(0xFFFFFFF0u);
    EXPECT_GT(window.bar()->maximum(), 0);
    window.setBarPosition(0xFFFFFFF0u);
    EXPECT_EQ(window.bar()->value(), window.bar()->maximum());
    window.setBarPosition(0x7FFFFFF8u);
    // Half the scaled-down size lands within one of half the maximum, so scaling keeps the
    // proportion.
    EXPECT_NEAR(window.bar()->value(), window.bar()->maximum() / 2, 1);
}

}
}
