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

}
