#pragma once

#include <optional>

namespace zelbo {

// Whether a command can run now and whether its menu item shows a check.
struct CommandState {
    bool enabled { true };
    bool checked { false };
};

// An object that commands are routed to: the reading pane first, then the
// frame. A target answers nothing for an id it does not handle; an id that
// nobody handles is unavailable.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    virtual std::optional<CommandState> commandState(int id) const = 0;
    // Called only for an id the target handles and has enabled.
    virtual void runCommand(int id) = 0;
};

// A command as the frame routes it: to the pane first, when there is one, and
// to the frame only when the pane does not handle it. The state is nothing
// when neither handles the id; a command runs only where it is enabled, and
// one that the pane handles but has disabled never reaches the frame.
std::optional<CommandState> routedCommandState(const CommandTarget* pane, const CommandTarget& frame, int id);
void routeCommand(CommandTarget* pane, CommandTarget& frame, int id);

}
