#pragma once

#include "document/Position.h"
#include "tools/zelbo/Command.h"

#include <cstdint>
#include <string>

namespace zelbo::cli {

// Options shared by the subcommands that format pages. Each reads its option
// when given and leaves the value alone when not; a malformed option sets
// `error` and gives false.

// --size WxH: the page in pixels, each side 1..limit.
bool readPageSize(const Arguments& arguments, std::int32_t limit, std::int32_t& width, std::int32_t& height,
    std::string& error);
// --from P:O[:B]: where the first page starts (body 0 when not given).
bool readStartPosition(const Arguments& arguments, Position& from, std::string& error);
// --rotate 0|900|1800|2700.
bool readOrientation(const Arguments& arguments, std::int32_t& orientation, std::string& error);

// "P:O:B", as the page listings print positions.
std::string formatPosition(const Position& position);

}
