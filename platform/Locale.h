#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelbo {

// The case-insensitive sort key of `text` for a Windows locale identifier, as
// bytes without the terminating zero. A locale ICU cannot map falls back to
// the user's default locale.
std::string sortKey(std::uint32_t locale, std::u16string_view text);
// `text` lowered with the user's default locale.
std::u16string lowercase(std::u16string_view text);

}
