#pragma once

#include <cstdint>

namespace zelbo {

// How common each pair of adjacent Russian letters is in running text,
// indexed by the letter classes of the earlier and the later letter (see
// BuiltInCodePage::letterClasses). The largest weight is 1026; pairs that do
// not occur weigh 0.
extern const std::uint16_t PairWeights[33][33];

}
