#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between UTF-8, UTF-16 and other character sets that the
// dictionary code needs: the compiler reads UTF-8 sources, Hunspell takes
// words in its dictionary's character set, and the tool prints UTF-8.
namespace zelbo::text {

// The length of the longest prefix of `bytes` that is valid UTF-8 (no
// overlong forms, no surrogates, nothing past U+10FFFF): `bytes.size()` when
// all of it is.
std::size_t validUtf8Length(std::string_view bytes);

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view bytes);
// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view units);
void appendUtf8(std::string& out, std::u16string_view units);

// To and from a character set ICU knows by name ("UTF-8", "ISO8859-5",
// "KOI8-R"). Empty when the name is unknown or a character does not fit;
// `ok` says which.
std::string encodeCharset(std::u16string_view units, const char* charset, bool& ok);
std::u16string decodeCharset(std::string_view bytes, const char* charset, bool& ok);

}
