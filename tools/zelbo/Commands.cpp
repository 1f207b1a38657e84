#include "tools/zelbo/Command.h"

#include <array>

namespace zelbo::cli {

// Each subcommand lives in its own file and is listed here once.

namespace {

constexpr std::array<Command, 0> Commands {};

}

std::span<const Command> commands()
{
    return Commands;
}

}
