/*
 * Tests how routedCommandState and routeCommand split a command between an optional pane and the
 * frame. The pane is asked first, and the frame is asked only when the pane has no state for the
 * id. A table-driven target answers states from a map and records each id it runs, so tests
 * compare both the state and who ran it.
 */
#include "view/CommandTarget.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace zelbo {
namespace {

// Handles the ids in its table, with the states given there, and records what
// it runs.
class TableTarget final : public CommandTarget {
public:
    // Ids missing from the table give nullopt, meaning the target does not handle them; any id
    // present counts as handled, even when its state is disabled.
    explicit TableTarget(std::map<int, CommandState> states)
        : m_states(std::move(states))
    {
    }
    std::optional<CommandState> commandState(int id) const override
    {
        auto found = m_states.find(id);
        return found == m_states.end() ? std::nullopt : std::optional(found->second);
    }
    void runCommand(int id) override { ran.push_back(id); }

    std::vector<int> ran;

private:
    std::map<int, CommandState> m_states;
};

TEST(CommandTargetTest, ThePaneAnswersFirstAndTheFrameOnlyForWhatThePaneDoesNotHandle)
{
    const CommandState enabled {};
    const CommandState disabled { false, false };
    const CommandState checked { true, true };
    TableTarget pane({ { 1, enabled }, { 2, disabled } });
    TableTarget frame({ { 2, enabled }, { 3, checked }, { 4, disabled } });

    struct Case {
        int id;
        std::optional<CommandState> state;
        std::vector<int> paneRan;
        std::vector<int> frameRan;
    };
    // A disabled command runs nowhere. Id 2 is disabled in the pane, so the frame, which has it
    // enabled, is never asked. Id 4 is disabled in the frame itself, and id 5 is unknown to both,
    // so it gives no state.
    const Case cases[] = {
        { 1, enabled, { 1 }, {} },
        { 2, disabled, {}, {} }, // the pane has it disabled: the frame never sees it
        { 3, checked, {}, { 3 } },
        { 4, disabled, {}, {} },
        { 5, std::nullopt, {}, {} },
    };
    for (const auto& c : cases) {
        pane.ran.clear();
        frame.ran.clear();
        auto state = routedCommandState(&pane, frame, c.id);
        ASSERT_EQ(state.has_value(), c.state.has_value()) << c.id;
        if (state) {
            EXPECT_EQ(state->enabled, c.state->enabled) << c.id;
            EXPECT_EQ(state->checked, c.state->checked) << c.id;
        }
        routeCommand(&pane, frame, c.id);
        EXPECT_EQ(pane.ran, c.paneRan) << c.id;
        EXPECT_EQ(frame.ran, c.frameRan) << c.id;
    }
}

TEST(CommandTargetTest, WithoutAPaneTheFrameHandlesAlone)
{
    TableTarget frame({ { 2, CommandState {} } });
    // A null pane is accepted, and the frame then answers and runs the command alone.
    EXPECT_FALSE(routedCommandState(nullptr, frame, 1).has_value());
    EXPECT_TRUE(routedCommandState(nullptr, frame, 2).has_value());
    routeCommand(nullptr, frame, 1);
    routeCommand(nullptr, frame, 2);
    EXPECT_EQ(frame.ran, std::vector<int> { 2 });
}

}
}
