#pragma once

#include <string>
#include <string_view>

namespace zelbo {

// To and from a character set ICU knows by name ("UTF-8", "ISO8859-5",
// "KOI8-R"), as Hunspell dictionaries declare theirs. Empty when the name is
// unknown or a character does not fit; `ok` says which.
std::string encodeCharset(std::u16string_view units, const char* charset, bool& ok);
std::u16string decodeCharset(std::string_view bytes, const char* charset, bool& ok);

}
