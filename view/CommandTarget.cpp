/*
 * Decides where a command goes by asking the pane and then the frame for its state. A pane that
 * answers for an id, enabled or not, keeps that id from the frame.
 */
#include "view/CommandTarget.h"

namespace zelbo {

std::optional<CommandState> routedCommandState(const CommandTarget* pane, const CommandTarget& frame, int id)
{
    if (pane) {
        if (auto state = pane->commandState(id))
            return state;
    }
    return frame.commandState(id);
}

void routeCommand(CommandTarget* pane, CommandTarget& frame, int id)
{
    if (pane) {
        if (auto state = pane->commandState(id)) {
            if (state->enabled)
                pane->runCommand(id);
            return;
        }
    }
    if (auto state = frame.commandState(id); state && state->enabled)
        frame.runCommand(id);
}

}
