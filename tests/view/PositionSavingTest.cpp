#include "view/PositionSaving.h"

#include <gtest/gtest.h>

#include <optional>

namespace zelbo {
namespace {

using namespace std::chrono_literals;
using Delay = std::optional<std::chrono::milliseconds>;

TEST(PositionSavingTest, WritesASecondAfterTheLastMoveAndAtLatestFiveAfterTheFirst)
{
    const auto t0 = PositionSaving::Clock::time_point {} + 1h;
    PositionSaving saving;
    saving.saved({ 0, 0, 0 });
    EXPECT_EQ(saving.shown({ 0, 0, 0 }, t0), Delay {}) << "where it was written";
    EXPECT_FALSE(saving.waiting());

    // Pages turned now and then: each turn restarts the second.
    EXPECT_EQ(saving.shown({ 10, 0, 0 }, t0), Delay { 1000ms });
    EXPECT_TRUE(saving.waiting());
    EXPECT_EQ(saving.shown({ 10, 0, 0 }, t0 + 300ms), Delay {}) << "a repaint that moved nothing";
    EXPECT_EQ(saving.shown({ 20, 0, 0 }, t0 + 800ms), Delay { 1000ms });
    EXPECT_EQ(saving.shown({ 30, 0, 0 }, t0 + 3500ms), Delay { 1000ms });
    // Turning on and on: the wait ends five seconds after the first move.
    EXPECT_EQ(saving.shown({ 40, 0, 0 }, t0 + 4300ms), Delay { 700ms });
    EXPECT_EQ(saving.shown({ 50, 0, 0 }, t0 + 6000ms), Delay { 0ms });
    saving.saved({ 50, 0, 0 });
    EXPECT_FALSE(saving.waiting());

    // The next move starts a wait of its own.
    EXPECT_EQ(saving.shown({ 60, 0, 0 }, t0 + 6100ms), Delay { 1000ms });
    EXPECT_EQ(saving.shown({ 70, 0, 0 }, t0 + 6500ms), Delay { 1000ms });
}

}
}
