#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace zelbo {

// The width and height a PNG, JPEG or GIF picture's header gives, without
// decoding the picture; nothing for other bytes or a header that breaks off.
std::optional<std::pair<std::int32_t, std::int32_t>> pictureSize(const unsigned char* bytes, std::size_t count);

}
