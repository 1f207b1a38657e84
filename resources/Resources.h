#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace zelbo {

// The bytes of a resource file compiled into the program, by its name under
// resources/ ("sample.txt"). Empty when there is no such resource.
std::optional<std::span<const unsigned char>> resourceData(std::string_view name);

}
