#pragma once

#include <cstdint>

namespace zelbo {

// A colour in the form 0x00BBGGRR (red in the low byte), as the settings
// store keeps colours.
using Color = std::uint32_t;

}
