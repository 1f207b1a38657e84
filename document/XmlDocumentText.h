#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelbo {

// Conversions between the parser's UTF-8 and the documents' UTF-16. Invalid
// UTF-8 (which the parser never delivers) becomes U+FFFD per bad byte.
std::u16string utf8ToUtf16(std::string_view text);
void appendUtf8AsUtf16(std::u16string& out, std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// Decodes one UTF-8 sequence at `text[i]`, advancing `i`; the code point, or
// U+FFFD for a malformed sequence (one byte consumed).
char32_t decodeUtf8(std::string_view text, std::size_t& i);

}
